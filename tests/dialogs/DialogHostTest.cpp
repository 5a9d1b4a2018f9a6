#include "beats/BeatPreviewPlayer.h"
#include "beats/LoadBeatModal.h"
#include "common/GuiHarness.h"
#include "dialogs/ModalsEditor.h"
#include "editor/KrAudioProcessorEditor.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "tqgui/components/DialogOverlay.h"
#include <gtest/gtest.h>

// The dialog overlay as the musician meets it: what a stray press, a second dialog and the keyboard
// do to an open dialog, and the alert's buttons.
namespace
{
struct HostRig
{
    vbtest::EditorHarness h;
    KrAudioProcessor& p = h.processor();
    KrAudioProcessorEditor& editor() { return dynamic_cast<KrAudioProcessorEditor&> (h.editor()); }
    ModalsEditor& host() { return editor().modalsEditor; }
    tq::DialogOverlay& overlay() { return editor().dialogOverlay; }
    juce::ValueTree& settings() { return h.settings(); }

    // Shown to the musician: in the overlay, visible, and the overlay visible.
    bool showing (juce::Component& content)
    {
        return overlay().isVisible() && content.isVisible() && content.getParentComponent() == &overlay();
    }

    // A point of the dimmed area, well outside any dialog frame.
    juce::Point<float> dimmedCorner() const { return { 4.0f, 4.0f }; }

    // Input as the window gets it from the display, dispatched by the framework (presses move the
    // keyboard focus, keys go to the focused component and up its parents).
    void showInWindow()
    {
        // Clear of the display's own pointer, which other test programs' windows may move.
        h.editor().setTopLeftPosition (juce::Desktop::getMousePosition() + juce::Point<int> (20, 20));
        h.showOnDesktop();
        ASSERT_NE (h.editor().getPeer(), nullptr);
        ASSERT_TRUE (vbtest::takeWindowFocus (h.editor())) << "the window never got the display's keyboard focus";
    }
    void windowMouse (juce::Point<float> at, juce::ModifierKeys buttons)
    {
        h.editor().getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                                juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
    void windowClick (juce::Component& target, juce::Point<int> local)
    {
        const auto at = h.editor().getLocalPoint (&target, local).toFloat();
        windowMouse (at, {});
        windowMouse (at, juce::ModifierKeys::leftButtonModifier);
        windowMouse (at, {});
        vbtest::pumpMessages (20);
    }
    bool windowKey (const juce::KeyPress& key)
    {
        const bool used = h.editor().getPeer()->handleKeyPress (key);
        vbtest::pumpMessages (20);
        return used;
    }

    static bool focusInside (juce::Component& c)
    {
        auto* f = juce::Component::getCurrentlyFocusedComponent();
        return f == &c || c.isParentOf (f);
    }

    void setBox (int boxNo, const char* json) { h.context().getBoxVar (boxNo) = juce::JSON::parse (json); }
    void select (int left, int right)
    {
        auto& c = h.context();
        c.selectionActive = true;
        c.selectionLeft = left;
        c.selectionRight = right;
        c.selectionTop = c.selectionBottom = 0;
    }
};
} // namespace

TEST (DialogHost, APressOnTheDimmedAreaKeepsTheDialogAndWhatWasChosen)
{
    HostRig rig;
    rig.settings().setProperty (IDs::pageNo, 0, nullptr);
    rig.settings().setProperty (IDs::projectNotes, "", nullptr);
    rig.setBox (1, R"({"type": 5, "name": "Hit"})");
    rig.select (0, 0);
    auto& host = rig.host();

    struct Case
    {
        const char* what;
        juce::Component& content;
        std::function<void()> open, choose, check;
    };
    const Case cases[] = {
        { "notes", host.projectInfoContent,
          [&] { rig.p.openProjectInfoDialog(); },
          [&] { host.projectInfoContent.editor.insertTextAtCaret ("chorus at bar 17"); },
          [&] { EXPECT_EQ (host.projectInfoContent.editor.getText(), "chorus at bar 17"); } },
        { "edit box colour", host.editBoxContent,
          [&] { rig.p.openEditBoxDialog(); },
          [&] {
              auto& picker = host.editBoxContent.colourPicker;
              picker.setSelectedId (13);
              picker.onChange (13, juce::Colours::red, "Red"); // what a pick in its list reports
          },
          [&] {
              EXPECT_EQ (host.editBoxContent.colourPicker.selectedCode, 13);
              EXPECT_FALSE (host.editBoxContent.applyButton.disabled);
          } },
        { "settings", host.settingsContent,
          [&] { rig.p.openSettingsDialog(); },
          [&] { host.settingsContent.themeSelect.setSelectedId (2, true); },
          [&] { EXPECT_EQ (host.settingsContent.theme, "Dark"); } },
        { "render", host.renderContent,
          [&] { rig.p.openRenderDialog ([] (juce::String, int) {}); },
          [&] { host.renderContent.formatSelect.setSelectedId (3, true); },
          [&] { EXPECT_EQ (host.renderContent.formatSelect.selectedId, 3); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.open();
        ASSERT_TRUE (rig.showing (c.content));
        c.choose();
        rig.h.mouse().click (rig.dimmedCorner());
        rig.h.mouse().press (rig.dimmedCorner(), juce::ModifierKeys::rightButtonModifier);
        rig.h.mouse().release();
        EXPECT_TRUE (rig.showing (c.content));
        c.check();
        rig.overlay().close();
    }

    // What was typed before the stray press is what Save stores.
    rig.p.openProjectInfoDialog();
    host.projectInfoContent.editor.insertTextAtCaret ("Intro: 8 bars");
    rig.h.mouse().click (rig.dimmedCorner());
    host.projectInfoContent.saveButton.onClick();
    EXPECT_EQ (rig.settings()[IDs::projectNotes].toString(), "Intro: 8 bars");
    EXPECT_FALSE (rig.overlay().isVisible());
}

TEST (DialogHost, ClosingADialogOpenedOverAnotherShowsTheLowerOneAgain)
{
    HostRig rig;
    auto& host = rig.host();
    auto& notes = host.projectInfoContent;
    auto& update = host.checkForUpdatesContent;
    auto& overlay = rig.overlay();
    const auto frameSize = [&] { return juce::Point<float> (overlay.getDialog().contentWidth, overlay.getDialog().contentHeight); };

    // Notes with typed text; the update check's answer arrives over them.
    rig.settings().setProperty (IDs::projectNotes, "", nullptr);
    rig.p.openProjectInfoDialog();
    notes.editor.insertTextAtCaret ("Bridge after the second chorus");
    rig.p.openCheckForUpdatesDialog ("Update Available", "Version 1.3.0 is available.", "");
    EXPECT_TRUE (rig.showing (update));
    EXPECT_FALSE (notes.isVisible()) << "the lower dialog is not drawn around the upper one";
    EXPECT_EQ (overlay.getDialog().title, "Update Available");
    EXPECT_EQ (frameSize(), juce::Point<float> (302.0f, 122.0f));
    vbtest::saveSnapshot (rig.editor(), "dialogs", "stacked-update-over-notes");

    // Closing the answer shows the notes again, in their own frame, title and size, with the text.
    update.closeButton.onClick();
    EXPECT_EQ (update.getParentComponent(), nullptr);
    ASSERT_TRUE (rig.showing (notes));
    EXPECT_EQ (overlay.getDialog().title, "Project Notes");
    EXPECT_EQ (frameSize(), juce::Point<float> (502.0f, 402.0f));
    EXPECT_EQ (notes.getBounds().getWidth(), 500);
    EXPECT_EQ (notes.editor.getText(), "Bridge after the second chorus");
    vbtest::saveSnapshot (rig.editor(), "dialogs", "stacked-notes-again");
    notes.saveButton.onClick();
    EXPECT_EQ (rig.settings()[IDs::projectNotes].toString(), "Bridge after the second chorus");
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (notes.getParentComponent(), nullptr);

    // The next dialog is alone in the overlay: nothing of the notes is drawn around it or left live.
    rig.p.openAboutDialog();
    EXPECT_EQ (overlay.getNumChildComponents(), 2) << "the frame and the About content";
    EXPECT_EQ (notes.getParentComponent(), nullptr);
    const auto picture = vbtest::saveSnapshot (rig.editor(), "dialogs", "about-after-stacked");
    const auto notesArea = overlay.getLocalBounds().withSizeKeepingCentre (500, 400);
    EXPECT_FALSE (vbtest::nearColour (picture.getPixelAt (notesArea.getX() + 30, notesArea.getY() + 30),
                                      tq::Themes::getInstance().theme->colors[3], 0))
        << "no notes editor background around About";
    host.aboutContent.closeButton.onClick();

    // A lower dialog closed while another is on top goes alone; the top one stays.
    rig.p.openSettingsDialog();
    rig.p.openAboutDialog();
    host.settingsContent.closeButton.onClick(); // as a stale closer of the lower one would
    EXPECT_EQ (host.settingsContent.getParentComponent(), nullptr);
    EXPECT_TRUE (rig.showing (host.aboutContent));
    EXPECT_EQ (overlay.getDialog().title, "About");
    host.aboutContent.closeButton.onClick();
    EXPECT_FALSE (overlay.isVisible());

    // A dialog opened again while lower in the stack comes to the top once, not twice.
    rig.p.openSettingsDialog();
    rig.p.openAboutDialog();
    rig.p.openSettingsDialog();
    EXPECT_EQ (overlay.getNumOpenDialogs(), 2);
    EXPECT_TRUE (rig.showing (host.settingsContent));
    host.settingsContent.closeButton.onClick();
    EXPECT_TRUE (rig.showing (host.aboutContent));
    host.aboutContent.closeButton.onClick();
    EXPECT_FALSE (overlay.isVisible());
}

TEST (DialogHost, KeysUnderAnOpenDialogDoNotReachThePanels)
{
    HostRig rig;
    auto& context = rig.h.context();
    auto& panel = rig.editor().controllerPanel;
    rig.settings().setProperty (IDs::pageNo, 0, nullptr);
    rig.setBox (1, R"({"type": 5, "name": "Kick", "id": 1})");
    rig.setBox (2, R"({"type": 5, "name": "Snare", "id": 2})");
    rig.showInWindow();
    context.modalBus.emit (ModalTypes::showPageEditor, {});
    vbtest::pumpMessages (50);
    ASSERT_TRUE (panel.pageEditor.isVisible());
    rig.select (0, 1);
    panel.pageEditor.updateButtons();
    ASSERT_FALSE (panel.pageEditor.delBtn.disabled);
    ASSERT_FALSE (panel.pageEditor.editBtn.disabled);
    panel.launchpadEditor.grabKeyboardFocus();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return panel.launchpadEditor.hasKeyboardFocus (false); }, 2000));

    int deletes = 0;
    const int id = context.modalBus.subscribe ([&] (ModalTypes type, juce::var payload)
    {
        deletes += type == ModalTypes::launchpadCommand && getLaunchpadCommandCode (payload) == (int) LaunchpadCommand::deleteBoxes;
    });
    const auto boxesKept = [&] { return (int) context.getBoxVar (1)[IDs::type] == 5 && (int) context.getBoxVar (2)[IDs::type] == 5; };

    // "Edit" pressed in the window: the dialog takes the keyboard; Backspace deletes nothing.
    rig.windowClick (panel.pageEditor.editBtn, panel.pageEditor.editBtn.getLocalBounds().getCentre());
    auto& editBox = rig.host().editBoxContent;
    ASSERT_TRUE (rig.showing (editBox));
    EXPECT_TRUE (HostRig::focusInside (rig.overlay()));
    for (const auto& key : { juce::KeyPress (juce::KeyPress::backspaceKey), juce::KeyPress (juce::KeyPress::deleteKey),
                             juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0) })
        rig.windowKey (key);
    EXPECT_EQ (deletes, 0);
    EXPECT_TRUE (boxesKept());
    EXPECT_TRUE (rig.showing (editBox));

    // Focus the window hands back to the grid (as when it gets the focus back) returns to the dialog.
    panel.launchpadEditor.grabKeyboardFocus();
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return HostRig::focusInside (rig.overlay()); }, 2000));
    rig.windowKey (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (deletes, 0);

    // Closed, the focus is back where it was (the panel the press on Edit gave it to).
    editBox.cancelButton.onClick();
    EXPECT_TRUE (HostRig::focusInside (panel));

    // The beat editor's older dialogs hold the keyboard the same way.
    context.modalBus.emit (ModalTypes::showLoadBeatModal, {});
    auto& old = rig.editor().modalsOld;
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return old.isVisible(); }));
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return HostRig::focusInside (old); }, 2000));
    rig.windowKey (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (deletes, 0);
    EXPECT_TRUE (boxesKept());
    old.loadBeatModal->close();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! old.isVisible(); }));
    EXPECT_TRUE (HostRig::focusInside (panel));

    // With no dialog open the page editor has its keys again.
    rig.windowKey (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (deletes, 1);
    context.modalBus.unsubscribe (id);
}

TEST (DialogHost, ProjectNotesOpenWithTheCaretInTheTextAndOneClickPlacesIt)
{
    HostRig rig;
    auto& notes = rig.host().projectInfoContent;
    rig.settings().setProperty (IDs::projectNotes, "Verse at bar 9", nullptr);
    rig.showInWindow();

    rig.p.openProjectInfoDialog();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return notes.editor.hasKeyboardFocus (false); }, 2000));
    rig.windowKey (juce::KeyPress ('!', {}, '!'));
    EXPECT_EQ (notes.editor.getText(), "Verse at bar 9!") << "typing goes to the end of the notes at once";

    // With the focus elsewhere in the dialog, one press in the text focuses it at the pressed spot.
    rig.overlay().grabKeyboardFocus();
    ASSERT_FALSE (notes.editor.hasKeyboardFocus (false));
    const auto spot = notes.editor.getCaretRectangleForCharIndex (5).getCentre();
    const int index = notes.editor.getTextIndexAt (spot.x, spot.y);
    ASSERT_GT (index, 0);
    rig.windowClick (notes.editor, spot);
    EXPECT_TRUE (notes.editor.hasKeyboardFocus (false));
    EXPECT_EQ (notes.editor.getCaretPosition(), index);
    rig.windowKey (juce::KeyPress ('x', {}, 'x'));
    EXPECT_EQ (notes.editor.getText(), juce::String ("Verse at bar 9!").replaceSection (index, 0, "x"));
    notes.closeButton.onClick();
}

// The note a one-step pattern on `note` sounds as, through the preview player's MIDI output.
int soundedAs (BeatPreviewPlayer& player, int note)
{
    const auto beat = juce::JSON::parse (R"({"g": [{"n": )" + juce::String (note) + R"(, "d": [100]}]})");
    player.loadBeat (beat);
    player.play (120);
    int sounded = -1;
    juce::AudioBuffer<float> buffer (32, 512);
    for (int block = 0; block < 8 && sounded < 0; ++block)
    {
        juce::MidiBuffer midi;
        buffer.clear();
        player.process (buffer, midi);
        for (const auto meta : midi)
            if (meta.getMessage().isNoteOn() && sounded < 0)
                sounded = meta.getMessage().getNoteNumber();
    }
    player.stop();
    return sounded;
}

TEST (DialogHost, ClosingTheEditorWithLoadBeatOpenGivesThePreviewPlayerBack)
{
    HostRig rig;
    auto& player = rig.p.getBeatPreview();
    rig.h.context().modalBus.emit (ModalTypes::showLoadBeatModal, {});
    auto* load = dynamic_cast<LoadBeatModal*> (rig.editor().modalsOld.loadBeatModal.get());
    ASSERT_NE (load, nullptr);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return load->isVisible(); }));
    EXPECT_TRUE (player.beatDialogOpen);
    EXPECT_TRUE (player.useTranslation);

    // A random note order: some note sounds as another while the dialog is open.
    rig.h.mouse().clickOn (load->randomBtn);
    ASSERT_TRUE (load->randomBtn.active);
    int moved = -1;
    for (int n = 0; n < 128 && moved < 0; ++n)
        if (player.noteOrder[(size_t) n] != n)
            moved = n;
    ASSERT_GE (moved, 0);
    EXPECT_NE (soundedAs (player, moved), moved);

    // The window closes with the dialog open: the box's own Play sounds its notes as they are.
    rig.h.closeEditor();
    EXPECT_FALSE (player.beatDialogOpen);
    EXPECT_FALSE (player.useTranslation);
    EXPECT_EQ (soundedAs (player, moved), moved);
    EXPECT_EQ (soundedAs (player, 36), 36);
    rig.h.reopenEditor();
    EXPECT_EQ (soundedAs (player, moved), moved);
}

TEST (DialogAlert, ButtonsAreAsWideAsTheirTexts)
{
    HostRig rig;
    auto& overlay = rig.editor().alertOverlay;
    auto& alert = overlay.getAlert();
    ASSERT_TRUE (rig.p.confirm);
    for (const auto& theme : vbtest::themeNames())
    {
        SCOPED_TRACE (theme);
        rig.h.setTheme (theme);
        const auto& style = tq::Themes::getInstance().theme->dialogStyles[0];

        // The start-up question with its long confirm text: both buttons take the width it needs.
        rig.p.confirm ("Audio Device Error",
                       "Failed to initialize audio device after 30 seconds. Would you like to open the audio settings to select a different device?",
                       "Open Audio Settings", [] (bool) {});
        ASSERT_TRUE (overlay.isVisible());
        const auto confirm = alert.confirmButton.getBounds(), cancel = alert.cancelButton.getBounds();
        EXPECT_GE ((float) confirm.getWidth(), std::floor (alert.confirmButton.getContentWidth()));
        EXPECT_GT ((float) confirm.getWidth(), style.alertButtonWidth);
        EXPECT_EQ (confirm.getWidth(), cancel.getWidth());
        EXPECT_NEAR (cancel.getX() - confirm.getRight(), 10, 1);
        EXPECT_NEAR ((confirm.getX() + cancel.getRight()) / 2.0, alert.getWidth() / 2.0, 1);
        EXPECT_GE (confirm.getX(), 0);
        EXPECT_LE (cancel.getRight(), alert.getWidth());
        vbtest::saveSnapshot (rig.editor(), "dialogs", "alert-audio-device-error-" + theme);
        alert.cancelButton.onClick();

        // A short text keeps the style's width, in every alert of the overlay.
        rig.p.alert ("Save Error", "The project could not be saved.");
        EXPECT_EQ (alert.cancelButton.getWidth(), juce::roundToInt (style.alertButtonWidth));
        alert.cancelButton.onClick();
        EXPECT_FALSE (overlay.isVisible());
    }
}

// An alert raised before the window shows (the start-up load's report) takes the keyboard once the
// window has it, and gives it to the grid when it closes.
TEST (DialogAlert, AnAlertRaisedBeforeTheWindowShowsHandsTheKeyboardToTheGridWhenClosed)
{
    HostRig rig;
    auto& overlay = rig.editor().alertOverlay;
    rig.p.alert ("File Loading Error", "The file \"kick.wav\" could not be loaded.");
    rig.showInWindow();
    auto& grid = rig.editor().controllerPanel.launchpadEditor;
    grid.grabKeyboardFocus(); // where the window's focus first goes
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return HostRig::focusInside (overlay); }, 2000));
    overlay.getAlert().cancelButton.onClick();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (grid.hasKeyboardFocus (false));
}
