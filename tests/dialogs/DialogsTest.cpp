/*
 * Drives the plugin's modal dialogs end to end: each test builds a DialogRig, opens a dialog
 * through a callable held by the processor or through a menu item or button that leads there, and
 * works the controls of the content object kept by the host. Results are then read from the
 * settings tree, the box data, the event buses, config.ini and the files in the cache folder.
 * Button handlers are mostly called directly and take effect before they return, while text edits
 * and calls from a worker thread arrive as posted messages, so those need the message loop pumped
 * before anything is checked. The theme loops leave snapshots of the open dialogs.
 */
#include "common/GuiHarness.h"
#include "dialogs/ModalsEditor.h"
#include "editor/KrAudioProcessorEditor.h"
#include "editor/MainMenu.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "samples/MediaDatabase.h"
#include "samples/SampleLoader.h"
#include "tqgui/components/DialogOverlay.h"
#include <gtest/gtest.h>
#include <thread>

namespace
{
// The real editor on a real processor, with the dialog host the editor built.
struct DialogRig
{
    // Gives access to the processor, the editor and the settings. The accessors below ask it
    // afresh on each call instead of keeping references, and after closeEditor() the tests go on
    // with the processor only.
    vbtest::EditorHarness h;
    // The cast is to a reference, so an editor of another type throws std::bad_cast at once
    // instead of handing out a null pointer.
    KrAudioProcessorEditor& editor() { return dynamic_cast<KrAudioProcessorEditor&> (h.editor()); }
    ModalsEditor& host() { return editor().modalsEditor; }
    tq::DialogOverlay& overlay() { return editor().dialogOverlay; }
    // Both halves are needed: the overlay can be visible with another dialog in it. The content's
    // own visibility is not looked at, so whether a dialog is hidden beneath a second one has to
    // be checked with isVisible().
    bool showing (juce::Component& content) { return overlay().isVisible() && content.getParentComponent() == &overlay(); }
    juce::String title() { return overlay().getDialog().title; }
    // Converted to float because the expectations compare against Point<float>.
    juce::Point<float> size (juce::Component& content) { return { (float) content.getWidth(), (float) content.getHeight() }; }
    juce::ValueTree& settings() { return h.settings(); }
};

// Runs the action and returns the launchpad command codes published on the modal bus meanwhile, in
// order. Only what is published before the action returns is caught; a command sent by a posted
// message would be missed.
std::vector<int> launchpadCommands (Context& context, const std::function<void()>& action)
{
    std::vector<int> codes;
    const int id = context.modalBus.subscribe ([&codes] (ModalTypes type, juce::var payload)
    {
        // Other modal types travel on the same bus and are skipped, so their payloads are never
        // read as command codes.
        if (type == ModalTypes::launchpadCommand)
            codes.push_back (getLaunchpadCommandCode (payload));
    });
    action();
    // The subscriber holds a reference to the local vector, so it has to go before this function
    // returns; a later event would otherwise write into a dead object.
    context.modalBus.unsubscribe (id);
    return codes;
}
} // namespace

// Covers the path shared by the dialogs: a call on the message thread shows the content
// immediately, a call from a worker is posted, dialogs stack, and closing the editor empties the
// processor's callables. The same generic text content serves both openings, so the second one
// must replace title, size and text.
TEST (DialogHost, OpensFromAnyThreadAndNothingAfterTheEditorIsGone)
{
    DialogRig rig;
    auto& p = rig.h.processor();
    auto& text = rig.host().genericTextContent;

    // On the message thread the dialog shows at once, at the caller's size and title.
    p.openGenericTextDialog ("Two lines", "first\nsecond", 500, 400);
    EXPECT_TRUE (rig.showing (text));
    EXPECT_EQ (rig.title(), "Two lines");
    EXPECT_EQ (rig.size (text), (juce::Point<float> (500.0f, 400.0f)));
    EXPECT_EQ (text.textField.getText(), "first\nsecond");
    EXPECT_TRUE (text.textField.editor.isReadOnly());
    // Calling the handler directly runs the close on this thread, so the overlay can be checked on
    // the next line without pumping. Closing also has to detach the content from the overlay,
    // which the null parent shows.
    text.closeButton.onClick();
    EXPECT_FALSE (rig.overlay().isVisible());
    EXPECT_EQ (text.getParentComponent(), nullptr);

    // From a worker the call waits for the message thread; the caller's strings may go at once.
    std::thread worker ([&p]
    {
        // The title lives only inside the thread's lambda and is destroyed before the message loop
        // runs again. Seeing the right title afterwards proves that the posted call carries its
        // own copy.
        juce::String title ("From a worker");
        p.openGenericTextDialog (title, "text", 640, 300);
    });
    // Joining first guarantees that the call has returned. No messages have been pumped since, so
    // a dialog visible at this point could only have been put there by the worker itself.
    worker.join();
    EXPECT_FALSE (rig.showing (text)) << "nothing is shown off the message thread";
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return rig.showing (text); }));
    EXPECT_EQ (rig.title(), "From a worker");
    EXPECT_EQ (rig.size (text), (juce::Point<float> (640.0f, 300.0f)));

    // A second dialog opens over the first and takes the frame; closing it removes only itself and
    // shows the first again under its own title.
    p.openAboutDialog();
    EXPECT_EQ (rig.title(), "About");
    EXPECT_TRUE (rig.showing (rig.host().aboutContent));
    EXPECT_FALSE (text.isVisible());
    rig.host().aboutContent.closeButton.onClick();
    EXPECT_EQ (rig.host().aboutContent.getParentComponent(), nullptr);
    EXPECT_TRUE (rig.showing (text));
    EXPECT_EQ (rig.title(), "From a worker");
    text.closeButton.onClick();
    EXPECT_FALSE (rig.overlay().isVisible());

    // A call posted from a worker just before the editor goes is dropped; afterwards the members
    // are empty, so callers skip them.
    auto pending = p.openExampleDialog;
    // The thread calls its own copy of the callable and not the processor's member, so the call is
    // valid even though the member is emptied when the editor closes.
    std::thread late ([pending] { pending(); });
    // The join fixes the order: the call is posted before the editor goes, and pumping afterwards
    // gives the leftover message its chance to run with no editor there.
    late.join();
    rig.h.closeEditor();
    vbtest::pumpMessages (50);
    EXPECT_FALSE (p.openExampleDialog);
    EXPECT_FALSE (p.openGenericTextDialog);
    EXPECT_FALSE (p.openChangeTempoDialog);
    EXPECT_FALSE (p.openAboutDialog);
    EXPECT_FALSE (p.openProjectInfoDialog);
    EXPECT_FALSE (p.openRenderDialog);
}

// Follows the render choice through cancel, confirm and reopen. Format ids 1 and 3 stand for WAV
// and MP3, as the strings handed to the callback show, and the bit rate is both the select's id
// and the number passed on.
TEST (RenderDialog, RemembersAConfirmedChoiceAndForgetsACancelledOne)
{
    DialogRig rig;
    auto& p = rig.h.processor();
    auto& content = rig.host().renderContent;
    // Each confirmed render is appended here by the callbacks, so the vector's size tells how
    // often any of them ran.
    std::vector<std::pair<juce::String, int>> renders;
    auto open = [&]
    {
        p.openRenderDialog ([&renders] (juce::String format, int bitrate) { renders.emplace_back (format, bitrate); });
    };

    // First opening: WAV, no bit rate shown, the device's rate; MP3 shows the bit rate at 256.
    open();
    ASSERT_TRUE (rig.showing (content));
    EXPECT_EQ (rig.title(), "Render Audio");
    EXPECT_EQ (rig.size (content), (juce::Point<float> (265.0f, 165.0f)));
    EXPECT_EQ (content.formatSelect.selectedId, 1);
    EXPECT_FALSE (content.bitrateSelect.isVisible());
    EXPECT_EQ (content.sampleRateText, "44.1 kHz");
    content.formatSelect.setSelectedId (3, true);
    EXPECT_TRUE (content.bitrateSelect.isVisible());
    EXPECT_EQ (content.bitrateSelect.selectedId, 256);

    // Cancel forgets the choice and writes nothing.
    content.cancelButton.onClick();
    EXPECT_FALSE (rig.overlay().isVisible());
    EXPECT_TRUE (renders.empty());
    // Absence is tested, not a default value: a cancel that wrote even the unchanged format would
    // fail here.
    EXPECT_FALSE (rig.settings().hasProperty (IDs::renderFormat));
    open();
    EXPECT_EQ (content.format, 1);

    // MP3 at 320 rendered: stored, the dialog already closed when the callback runs.
    content.formatSelect.setSelectedId (3, true);
    content.bitrateSelect.setSelectedId (320, true);
    bool closedFirst = false;
    // The dialog from the open() above is still up when it is opened again with a different
    // callback. Both callbacks append to the same vector, so the single entry together with
    // closedFirst shows that only the newer one ran.
    p.openRenderDialog ([&] (juce::String format, int bitrate)
    {
        // Has to be read inside the callback; once onClick() has returned the overlay is closed
        // whichever came first.
        closedFirst = ! rig.overlay().isVisible();
        renders.emplace_back (format, bitrate);
    });
    // The choice is made once more after the second opening, so the result does not depend on
    // whether reopening keeps unconfirmed selections.
    content.formatSelect.setSelectedId (3, true);
    content.bitrateSelect.setSelectedId (320, true);
    content.renderButton.onClick();
    EXPECT_TRUE (closedFirst);
    ASSERT_EQ (renders.size(), 1u);
    EXPECT_EQ (renders[0], (std::pair<juce::String, int> ("MP3", 320)));
    EXPECT_EQ ((int) rig.settings()[IDs::renderFormat], 3);
    EXPECT_EQ ((int) rig.settings()[IDs::renderBitrate], 320);

    // The next opening starts from the stored choice; WAV passes the bit rate along too.
    open();
    EXPECT_EQ (content.formatSelect.selectedId, 3);
    EXPECT_EQ (content.bitrateSelect.selectedId, 320);
    // Only the format changes here. The bit rate is still the stored 320, although the WAV format
    // has no use for it, and the callback gets the pair WAV and 320.
    content.formatSelect.setSelectedId (1, true);
    content.renderButton.onClick();
    EXPECT_EQ (renders.back(), (std::pair<juce::String, int> ("WAV", 320)));

    // The first pair is spelled out to fix the list's element type; the other braces convert to
    // it. The label is the rate in thousands with one decimal, so 44100 gives 44.1 and 96000 keeps
    // its zero as 96.0.
    for (const auto& [rate, label] : { std::pair<double, const char*> { 96000.0, "96.0 kHz" }, { 48000.0, "48.0 kHz" }, { 44100.0, "44.1 kHz" } })
        EXPECT_EQ (RenderContent::sampleRateLabel (rate), label);
    for (const auto& theme : vbtest::themeNames())
    {
        rig.h.setTheme (theme);
        open();
        content.formatSelect.setSelectedId (3, true);
        vbtest::saveSnapshot (rig.editor(), "dialogs", "render-mp3-" + theme);
        // Cancelling stores nothing and closes the dialog, so the next theme starts from a fresh
        // opening.
        content.cancelButton.onClick();
    }
}

// Checks the tempo field against its range of 40 to 200: what is shown on opening, when Convert is
// available, how the step buttons clamp, and what Convert leaves for the grid.
TEST (ChangeTempoDialog, ValidatesStepsAndConverts)
{
    DialogRig rig;
    auto& p = rig.h.processor();
    auto& content = rig.host().changeTempoContent;
    auto open = [&] (const juce::var& bpm)
    {
        // The dialog takes its starting tempo from the settings, so the value has to be in the
        // tree before the call. The null argument means the write goes into no undo manager.
        rig.settings().setProperty (IDs::bpm, bpm, nullptr);
        p.openChangeTempoDialog();
    };
    auto typed = [&] (const juce::String& text)
    {
        content.tempoField.editor.setText (text, true);
        vbtest::pumpMessages (10); // the field reports edits through a posted message
    };

    // A fractional tempo is cut, not rounded: 128.7 shows as 128.
    open (128.7);
    ASSERT_TRUE (rig.showing (content));
    EXPECT_EQ (rig.title(), "Convert Loop Tempo");
    EXPECT_EQ (rig.size (content), (juce::Point<float> (300.0f, 140.0f)));
    EXPECT_EQ (content.tempoField.getText(), "128");
    EXPECT_FALSE (content.convertButton.disabled);

    // An out-of-range tempo is shown as it is and only blocks Convert. One press of decrease then
    // lands on 200 and not 249, because the stepped value is clamped to the range, and the tooltip
    // with the range goes away.
    open (250);
    EXPECT_EQ (content.tempoField.getText(), "250");
    EXPECT_TRUE (content.convertButton.disabled);
    EXPECT_EQ (content.tempoField.editor.getTooltip(), "Allowed range: 40 - 200");
    content.decreaseButton.onClick();
    vbtest::pumpMessages (10);
    EXPECT_EQ (content.tempoField.getText(), "200");
    EXPECT_FALSE (content.convertButton.disabled);
    EXPECT_EQ (content.tempoField.editor.getTooltip(), "");
    content.increaseButton.onClick();
    EXPECT_EQ (content.tempoField.getText(), "200") << "the top of the range does not move";

    // An empty field goes to the lower limit in both directions. The other two rows touch the
    // limits: 40 lowered stays 40, and 199 raised reaches 200.
    const struct { const char* start; int delta; const char* after; bool convertEnabled; } steps[] = {
        { "", +1, "40", true }, { "", -1, "40", true }, { "40", -1, "40", true }, { "199", +1, "200", true },
    };
    for (const auto& step : steps)
    {
        typed (step.start);
        (step.delta > 0 ? content.increaseButton : content.decreaseButton).onClick();
        vbtest::pumpMessages (10);
        EXPECT_EQ (content.tempoField.getText(), step.after) << "from '" << step.start << "'";
        EXPECT_EQ (! content.convertButton.disabled, step.convertEnabled) << step.start;
    }

    typed ("39");
    EXPECT_TRUE (content.convertButton.disabled);
    // Has the allowed number of digits but exceeds 200, so the length limit alone would not catch
    // it.
    typed ("390");
    EXPECT_TRUE (content.convertButton.disabled);
    // The field is emptied first because existing characters would count towards the limit of
    // three. Text inserted at the caret passes the editor's input filter, which setText()
    // bypasses, so "1234x" loses both the fourth digit and the letter.
    content.tempoField.editor.setText ({}, false);
    content.tempoField.editor.insertTextAtCaret ("1234x");
    EXPECT_EQ (content.tempoField.getText(), "123") << "digits only, at most three";

    // Cancel writes nothing; Convert writes "tmp" and asks the grid once, then closes.
    typed ("90");
    content.cancelButton.onClick();
    // Passes when "tmp" is missing or holds some other number; only the cancelled 90 must not be
    // there.
    EXPECT_FALSE (rig.settings().hasProperty (IDs::tmp) && (int) rig.settings()[IDs::tmp] == 90);
    open (120);
    typed ("90");
    // Comparing the whole vector proves both the command and that it was sent exactly once.
    const auto codes = launchpadCommands (rig.h.context(), [&] { content.convertButton.onClick(); });
    EXPECT_EQ (codes, (std::vector<int> { (int) LaunchpadCommand::convertSelectedTempo }));
    EXPECT_EQ ((int) rig.settings()[IDs::tmp], 90);
    EXPECT_FALSE (rig.overlay().isVisible());

    for (const auto& theme : vbtest::themeNames())
    {
        rig.h.setTheme (theme);
        open (133);
        vbtest::saveSnapshot (rig.editor(), "dialogs", "change-tempo-" + theme);
        content.cancelButton.onClick();
    }
}

// Covers the dialogs with little logic of their own. Project notes get the closest look, since
// they have two ways out: Close must leave the stored text alone, while Save must write whatever
// is in the editor, even nothing.
TEST (SimpleDialogs, AboutNotesAndExample)
{
    DialogRig rig;
    auto& p = rig.h.processor();
    auto& notes = rig.host().projectInfoContent;

    p.openAboutDialog();
    const auto lines = juce::StringArray::fromLines (rig.host().aboutContent.aboutText);
    ASSERT_EQ (lines.size(), 3);
    // Compared in full, so this text has to change together with the version the dialog reports;
    // the build line is checked by its prefix only.
    EXPECT_EQ (lines[0], "Velbrook ver 1.2.0");
    EXPECT_TRUE (lines[2].startsWith ("Built: ")) << lines[2];
    rig.host().aboutContent.closeButton.onClick();

    // Notes: opened with the stored text and the caret at its end; Close drops edits, Save stores.
    rig.settings().setProperty (IDs::projectNotes, "Verse at bar 9", nullptr);
    p.openProjectInfoDialog();
    ASSERT_TRUE (rig.showing (notes));
    EXPECT_EQ (rig.title(), "Project Notes");
    EXPECT_EQ (notes.editor.getText(), "Verse at bar 9");
    EXPECT_EQ (notes.editor.getCaretPosition(), notes.editor.getTotalNumChars());
    // Goes in at the caret, which opening placed at the end, so the edit would extend the stored
    // sentence if it were kept.
    notes.editor.insertTextAtCaret (", chorus at 17");
    notes.closeButton.onClick();
    EXPECT_EQ (rig.settings()[IDs::projectNotes].toString(), "Verse at bar 9");
    p.openProjectInfoDialog();
    EXPECT_EQ (notes.editor.getText(), "Verse at bar 9") << "a closed edit is not kept";
    // Empty notes are a valid choice: Save has to store the empty text rather than treat it as no
    // change.
    notes.editor.setText ("", false);
    notes.saveButton.onClick();
    EXPECT_EQ (rig.settings()[IDs::projectNotes].toString(), "");
    EXPECT_FALSE (rig.overlay().isVisible());

    // A theme switch while closed reaches the editor's colours at the next opening; the text stays.
    for (const auto& theme : vbtest::themeNames())
    {
        rig.h.setTheme (theme);
        rig.settings().setProperty (IDs::projectNotes, "Notes in " + theme, nullptr);
        p.openProjectInfoDialog();
        // The expected colour is read from the active theme at this moment, so the check holds for
        // every theme in the loop and fails if the editor keeps a colour from the previous one.
        EXPECT_EQ (notes.editor.findColour (juce::TextEditor::backgroundColourId),
                   tq::Themes::getInstance().theme->colors[3]) << theme;
        EXPECT_EQ (notes.editor.getText(), "Notes in " + theme);
        vbtest::saveSnapshot (rig.editor(), "dialogs", "project-notes-" + theme);
        notes.closeButton.onClick();
        p.openAboutDialog();
        vbtest::saveSnapshot (rig.editor(), "dialogs", "about-" + theme);
        rig.host().aboutContent.closeButton.onClick();
        p.openExampleDialog();
        EXPECT_EQ (rig.title(), "Example Dialog Content");
        vbtest::saveSnapshot (rig.editor(), "dialogs", "example-" + theme);
        rig.host().exampleContent.closeButton.onClick();
        EXPECT_FALSE (rig.overlay().isVisible());
    }
}

namespace
{
// Records every settings property written, in order (also unchanged rewrites that notify nobody are
// missed, as they should be).
struct SettingsWrites : juce::ValueTree::Listener
{
    explicit SettingsWrites (juce::ValueTree& t) : tree (t) { tree.addListener (this); }
    // The tree outlives this object in the test, so without the removal it would go on calling a
    // destroyed listener.
    ~SettingsWrites() override { tree.removeListener (this); }
    // Ids are added even when already present, so a property that changes twice appears twice;
    // looking one up yields its first position.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { order.add (id.toString()); }
    // Must be a reference: JUCE registers listeners on the particular ValueTree object, not on the
    // shared data, so a copy would receive its own registration and removal.
    juce::ValueTree& tree;
    juce::StringArray order;
};
} // namespace

// Reads the controls after opening by two routes, the main menu and a worker thread, first with
// the settings missing and then with unusual values stored.
TEST (SettingsDialog, OpensFromTheMenuAndAnyThreadWithTheStoredValues)
{
    DialogRig rig;
    auto& p = rig.h.processor();
    auto& content = rig.host().settingsContent;

    // Missing values: controller 1, 100%, Light, relative paths off (one default everywhere).
    for (auto id : { IDs::launchpadType, IDs::windowScale, IDs::theme, IDs::relativePaths, IDs::latencyCom })
        rig.settings().removeProperty (id, nullptr);
    MainMenu menu (p);
    auto built = menu.getMenuForIndex (1, {});
    auto* item = vbtest::findMenuItem (built, "Project Settings");
    ASSERT_NE (item, nullptr);
    item->action();
    ASSERT_TRUE (rig.showing (content));
    EXPECT_EQ (rig.title(), "Project Settings");
    EXPECT_EQ (rig.size (content), (juce::Point<float> (390.0f, 250.0f)));
    EXPECT_EQ (content.launchpadTypeSelect.selectedId, 1);
    // The zoom ids are percent times 100: 10000 is 100%, and 17500 further down is 175%.
    EXPECT_EQ (content.zoomSelect.selectedId, 10000);
    EXPECT_EQ (content.themeSelect.selectedId, 1);
    EXPECT_FALSE (content.relativePaths);
    EXPECT_FALSE (content.relativePathsCheckbox.active);
    // A missing latency setting counts as on, the opposite of relative paths, so the two need
    // different defaults when read.
    EXPECT_TRUE (content.latencyCheckbox.active);
    content.closeButton.onClick();
    EXPECT_FALSE (rig.overlay().isVisible());

    // From a worker: shown once the message thread runs, with what the tree holds then; any theme
    // name but "Light" selects Dark.
    rig.settings().setProperty (IDs::theme, "Midnight", nullptr);
    rig.settings().setProperty (IDs::windowScale, 17500, nullptr);
    rig.settings().setProperty (IDs::launchpadType, 3, nullptr);
    // The tree is filled before the worker starts and not touched until the dialog is up, so the
    // values expected below are the same whenever the posted call reads them.
    std::thread worker ([&p] { p.openSettingsDialog(); });
    worker.join();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return rig.showing (content); }));
    EXPECT_EQ (content.themeSelect.selectedId, 2);
    EXPECT_EQ (content.zoomSelect.selectedId, 17500);
    EXPECT_EQ (content.launchpadTypeSelect.selectedId, 3);
    content.closeButton.onClick();
    rig.settings().setProperty (IDs::windowScale, 10000, nullptr);

    rig.h.closeEditor();
    EXPECT_FALSE (p.openSettingsDialog);
}

// Saves the settings three times and closes once without saving, comparing what reaches the tree,
// the buses, the theme, config.ini and the editor's scale.
TEST (SettingsDialog, CloseDropsSaveWritesInOrderAndAppliesZoomAndTheme)
{
    DialogRig rig;
    auto& p = rig.h.processor();
    auto& context = rig.h.context();
    auto& content = rig.host().settingsContent;
    rig.h.setTheme ("Light");
    rig.settings().setProperty (IDs::launchpadType, 1, nullptr);
    rig.settings().setProperty (IDs::windowScale, 10000, nullptr);

    int boxesChanged = 0, applied = 0;
    // The comparison yields 0 or 1, so adding it counts only events of that type.
    const int padId = context.launchpadBus.subscribe ([&] (LaunchpadEvent& e) { boxesChanged += e.type == LaunchpadEvent::boxesChanged; });
    const int modalId = context.modalBus.subscribe ([&] (ModalTypes t, juce::var) { applied += t == ModalTypes::settingsApplied; });

    // Close drops every choice.
    p.openSettingsDialog();
    content.launchpadTypeSelect.setSelectedId (3, true);
    content.autoConvertTempoCheckbox.onClick();
    content.closeButton.onClick();
    EXPECT_EQ ((int) rig.settings()[IDs::launchpadType], 1);
    EXPECT_EQ (boxesChanged, 0);
    EXPECT_EQ (applied, 0);

    // Save: controller (one boxesChanged), zoom, theme, the switches, then config.ini and the notice.
    p.openSettingsDialog();
    EXPECT_TRUE (content.autoConvertTempoCheckbox.active) << "reopening reloads the tree's values";
    content.launchpadTypeSelect.setSelectedId (3, true);
    content.zoomSelect.setSelectedId (12500, true);
    content.themeSelect.setSelectedId (2, true);
    content.autoConvertTempoCheckbox.onClick();
    EXPECT_FALSE (content.autoConvertTempo);
    // Starts listening after the choices are made and directly before Save, so the recorded order
    // holds nothing but what Save and its consequences write.
    SettingsWrites writes (rig.settings());
    content.saveButton.onClick();
    EXPECT_FALSE (rig.overlay().isVisible());
    EXPECT_EQ ((int) rig.settings()[IDs::launchpadType], 3);
    EXPECT_EQ (boxesChanged, 1);
    EXPECT_EQ (applied, 1);
    // A property that was never written gives -1. Since the first position is required to be at
    // least 0 and each later one must be greater, the chain of comparisons also proves that all
    // four were written.
    const auto pos = [&] (const juce::Identifier& id) { return writes.order.indexOf (id.toString()); };
    ASSERT_GE (pos (IDs::launchpadType), 0) << writes.order.joinIntoString (",");
    EXPECT_LT (pos (IDs::launchpadType), pos (IDs::windowScale));
    EXPECT_LT (pos (IDs::windowScale), pos (IDs::theme));
    EXPECT_LT (pos (IDs::theme), pos (IDs::autoConvertTempo));
    EXPECT_EQ (tq::Themes::getInstance().theme->name, "Dark");
    EXPECT_FALSE (context.appSettings.autoConvertTempo);
    EXPECT_TRUE (context.appSettings.iniFile.loadFileAsString().contains ("Dark"));
    EXPECT_FALSE ((bool) rig.settings()[IDs::strictMode]);
    // The stored 12500 becomes a scale of 1.25. It is awaited by pumping, as the transform need
    // not be in place when Save returns.
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return rig.editor().getTransform() == juce::AffineTransform::scale (1.25f); }));

    // Relative paths: written only once the box paths could be rewritten against the project folder.
    const auto docFolder = rig.settings()[IDs::docFolder];
    // With no project folder there is nothing to make paths relative to. The original value is
    // kept above and put back at the end.
    rig.settings().setProperty (IDs::docFolder, "", nullptr);
    p.openSettingsDialog();
    content.relativePathsCheckbox.onClick();
    content.saveButton.onClick();
    EXPECT_FALSE ((bool) rig.settings().getProperty (IDs::relativePaths, false)) << "no project folder";
    EXPECT_EQ (applied, 2) << "the other settings are still saved";
    rig.settings().setProperty (IDs::docFolder, rig.h.userFolder().getFullPathName(), nullptr);
    p.openSettingsDialog();
    // The refused attempt stored nothing, so the reopened check box is off again and a single
    // click turns it on.
    content.relativePathsCheckbox.onClick();
    content.saveButton.onClick();
    EXPECT_TRUE ((bool) rig.settings().getProperty (IDs::relativePaths, false));
    rig.settings().setProperty (IDs::docFolder, docFolder, nullptr);

    rig.settings().setProperty (IDs::windowScale, 10000, nullptr);
    // The subscribers refer to local counters, which are destroyed before the rig. Unsubscribing
    // here keeps an event during the rig's teardown from reaching them.
    context.launchpadBus.unsubscribe (padId);
    context.modalBus.unsubscribe (modalId);
}

// Clears the cache once with the question declined and once while the loader is busy, then clears
// the media database. Files of different kinds are planted in the cache folder to show exactly
// which ones the clearing may delete.
TEST (SettingsDialog, ClearsTheCacheAfterABusyLoaderAndTheMediaDatabase)
{
    DialogRig rig;
    auto& p = rig.h.processor();
    auto& context = rig.h.context();
    auto& content = rig.host().settingsContent;
    auto& loader = p.getSampleLoader();
    // The startup job has to be over before files are planted and the busy flag is set by hand;
    // otherwise it could still be using the loader.
    ASSERT_TRUE (rig.h.waitForStartupLoad());

    const auto cache = context.appSettings.cacheFolder;
    ASSERT_TRUE (cache.isDirectory());
    // Looks like one of the cache's own copies: 64 hexadecimal digits, "ab" repeated 32 times,
    // plus the extension. A file of any other name, or one with such a name in a subfolder, has to
    // survive.
    const auto copy = cache.getChildFile (juce::String::repeatedString ("ab", 32) + ".wav");
    const auto userFile = cache.getChildFile ("notes.txt");
    const auto nested = cache.getChildFile ("sub").getChildFile (juce::String::repeatedString ("cd", 32) + ".wav");
    const auto database = cache.getChildFile (MediaDatabase::fileName);
    // Plain ASCII text takes one byte per character, so the size expected in the dialog is 700
    // bytes; counting notes.txt as well would give 704.
    ASSERT_TRUE (copy.replaceWithText (juce::String::repeatedString ("x", 700)));
    ASSERT_TRUE (userFile.replaceWithText ("mine"));
    // Creates the missing parent folder along with the file. The file is empty, so only its
    // survival is tested, not whether the size leaves it out.
    ASSERT_TRUE (nested.create().wasOk());
    ASSERT_TRUE (database.replaceWithText (juce::String::repeatedString ("y", 300)));

    std::vector<int> answers; // scripted confirmations: 0 cancel, 1 OK
    juce::StringArray asked;
    // Stands in for the confirmation box and answers before it returns, so the outcome of a click
    // is settled when onClick() comes back. Each question uses up one answer; with none left the
    // reply is cancel.
    p.confirm = [&] (juce::String title, juce::String, juce::String confirmText, std::function<void (bool)> result)
    {
        asked.add (title + "/" + confirmText);
        const bool ok = ! answers.empty() && answers.front() == 1;
        if (! answers.empty())
            answers.erase (answers.begin());
        result (ok);
    };
    int spinnerShown = 0, spinnerHidden = 0;
    const int modalId = context.modalBus.subscribe ([&] (ModalTypes t, juce::var)
    {
        spinnerShown += t == ModalTypes::showSpinner;
        spinnerHidden += t == ModalTypes::hideSpinner;
    });

    p.openSettingsDialog();
    EXPECT_EQ (content.cacheSizeText, "700 bytes") << "only the cache's own copies count";
    EXPECT_EQ (content.mediaDbSizeText, "300 bytes");

    // Cancelled: nothing happens.
    answers = { 0 };
    content.clearCacheButton.onClick();
    EXPECT_EQ (asked[0], "Clear Cache/OK");
    EXPECT_FALSE (content.isClearingCache());
    EXPECT_TRUE (copy.existsAsFile());

    // Confirmed while the loader runs another job: the clearing waits for it and then happens.
    loader.busy = true; // another job holds the loader
    answers = { 1 };
    content.clearCacheButton.onClick();
    EXPECT_TRUE (content.isClearingCache());
    EXPECT_EQ (spinnerShown, 1);
    // Gives the waiting job ample time to start by mistake; without pumping, the following checks
    // would pass for lack of any activity.
    vbtest::pumpMessages (300);
    EXPECT_TRUE (copy.existsAsFile()) << "nothing is started on a busy loader";
    EXPECT_TRUE (content.isClearingCache()) << "the spinner stays while it waits";
    // Counted from here because other work may hide the spinner too; only the increase by one
    // belongs to the clearing.
    const int hiddenWhileWaiting = spinnerHidden;
    loader.busy = false;
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! content.isClearingCache(); }));
    EXPECT_EQ (spinnerHidden, hiddenWhileWaiting + 1) << "the clearing's end hides the spinner";
    EXPECT_FALSE (copy.existsAsFile());
    EXPECT_TRUE (userFile.existsAsFile());
    EXPECT_TRUE (nested.existsAsFile());
    EXPECT_TRUE (database.existsAsFile());
    EXPECT_EQ (content.cacheSizeText, "0 bytes");

    // The media database: the file goes and nothing is kept to be written back.
    answers = { 1 };
    content.clearMediaDbButton.onClick();
    // Index 2 is the third question: the declined cache clearing, the confirmed one, then this
    // one.
    EXPECT_EQ (asked[2], "Clear Media Database/OK");
    // Checked with no pumping in between: unlike the cache, the database is cleared before the
    // click returns. The record count covers the copy in memory, which could otherwise be saved
    // again.
    EXPECT_FALSE (database.existsAsFile());
    EXPECT_EQ (context.mediaDatabase.getNumRecords(), 0);
    EXPECT_EQ (content.mediaDbSizeText, "0 bytes");
    EXPECT_TRUE (rig.showing (content)) << "the dialog stays open";
    content.closeButton.onClick();
    context.modalBus.unsubscribe (modalId);
}

// Takes one picture per theme and checks that the dialog, opened after the switch, selects the
// matching entry: 1 for Light, 2 for anything else.
TEST (SettingsDialog, Snapshots)
{
    DialogRig rig;
    for (const auto& theme : vbtest::themeNames())
    {
        rig.h.setTheme (theme);
        rig.h.processor().openSettingsDialog();
        EXPECT_EQ (rig.host().settingsContent.themeSelect.selectedId, theme == "Light" ? 1 : 2);
        vbtest::saveSnapshot (rig.editor(), "dialogs", "settings-" + theme);
        rig.host().settingsContent.closeButton.onClick();
    }
}

// Takes the Edit Box dialog from opening to undo: first with no selection, then with a loop and a
// sample box, a rejected choke list and a corrected one.
TEST (EditBoxDialog, OpensFromThePageEditorEnablesBySelectionAndApplies)
{
    DialogRig rig;
    auto& p = rig.h.processor();
    auto& context = rig.h.context();
    auto& content = rig.host().editBoxContent;
    rig.settings().setProperty (IDs::pageNo, 0, nullptr);
    auto setBox = [&context] (int boxNo, int type)
    {
        auto* o = context.getBoxVar (boxNo).getDynamicObject();
        // ASSERT leaves only this lambda, not the test, so a missing box is reported as a failure
        // here while the test itself runs on.
        ASSERT_NE (o, nullptr);
        o->setProperty (IDs::type, type);
    };

    // No selection: only the common controls take input; the page editor's Edit button opens it.
    context.selectionActive = false;
    auto& pageEditor = rig.editor().controllerPanel.pageEditor;
    pageEditor.initArrangeBoxes();
    pageEditor.editBtn.onClick();
    ASSERT_TRUE (rig.showing (content));
    EXPECT_EQ (rig.title(), "Edit Box Content");
    EXPECT_EQ (rig.size (content), (juce::Point<float> (580.0f, 368.0f)));
    EXPECT_FALSE (content.groupSelect.isEnabled());
    EXPECT_FALSE (content.chokeField.isEnabled());
    EXPECT_FALSE (content.keySelect.isEnabled());
    EXPECT_TRUE (content.iconPicker.isEnabled());
    // Apply depends on changes made in the dialog, so it is off after every opening until
    // something is edited.
    EXPECT_TRUE (content.applyButton.disabled);
    content.cancelButton.onClick();

    // A loop and a sample box selected, opened from a worker: every section takes input.
    setBox (1, 6);
    setBox (2, 5);
    context.selectionActive = true;
    // The selection's bounds are inclusive: columns 0 to 1 in row 0 cover boxes 1 and 2, the two
    // prepared above.
    context.selectionLeft = context.selectionTop = 0;
    context.selectionRight = 1;
    context.selectionBottom = 0;
    std::thread worker ([&p] { p.openEditBoxDialog(); });
    worker.join();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return rig.showing (content); }));
    EXPECT_TRUE (content.groupSelect.isEnabled());
    EXPECT_TRUE (content.chokeField.isEnabled());
    EXPECT_TRUE (content.keySelect.isEnabled());

    // An invalid choke list, typed in full, blocks Apply with a message and writes nothing.
    content.chokeField.editor.setText ("12,600", true);
    // The edit is reported through a posted message, so Apply comes on only after pumping.
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! content.applyButton.disabled; })) << "typing enables Apply";
    content.applyButton.onClick();
    EXPECT_TRUE (content.errorText.isNotEmpty());
    EXPECT_TRUE (rig.showing (content)) << "the dialog stays open";
    // The 12 is acceptable on its own, but the list is refused as a whole, so the box has no choke
    // entry at all, not a shortened one.
    EXPECT_FALSE (context.getBoxVar (2).hasProperty (IDs::choke));

    // Corrected: written as typed at the end, with the group for the loop box; one undo takes it back.
    const auto undoDepth = context.undoStack.size();
    content.chokeField.editor.setText ("12, 60", true);
    content.groupSelect.setSelectedId (4, true);
    // No messages are pumped between typing and this click, so Apply has to read the field itself;
    // relying on the posted report would write the earlier "12,600".
    content.applyButton.onClick();
    EXPECT_FALSE (rig.overlay().isVisible());
    // Each value goes to the box type it applies to: the group to the loop box, the choke list to
    // the sample box, where 60 is the second entry.
    EXPECT_EQ ((int) context.getBoxVar (1)[IDs::group], 4);
    EXPECT_EQ ((int) context.getBoxVar (2)[IDs::choke][1], 60);
    // Two boxes were changed, yet the stack grows by one, which is why a single undo() is enough.
    EXPECT_EQ (context.undoStack.size(), undoDepth + 1);
    context.undo();
    EXPECT_FALSE (context.getBoxVar (2).hasProperty (IDs::choke));

    // Reopened, every field is blank again.
    p.openEditBoxDialog();
    EXPECT_EQ (content.chokeField.getText(), "");
    EXPECT_FALSE (content.changes.any());
    for (const auto& theme : vbtest::themeNames())
    {
        rig.h.setTheme (theme);
        vbtest::saveSnapshot (rig.editor(), "dialogs", "edit-box-" + theme);
    }
    content.cancelButton.onClick();
    rig.h.closeEditor();
    EXPECT_FALSE (p.openEditBoxDialog);
}

namespace
{
// Sections of the Edit Box dialog and the controls in them.
struct EditBoxSections
{
    // Non-owning pointers to members of the dialog content, valid as long as the editor. Controls
    // under "typed" apply to loops and samples alike, but not to other boxes.
    std::vector<juce::Component*> loop, sample, typed;
};

// The braces fill the lists in the order loop, sample, typed. A control added to the dialog has to
// be entered here to be covered by the test below.
EditBoxSections sectionsOf (EditBoxContent& c)
{
    return { { &c.groupSelect, &c.durationSelect, &c.obpmField, &c.loopCheckbox },
             { &c.chokeField, &c.velocityCheckbox, &c.noteOffCheckbox },
             { &c.instrumentSelect, &c.keySelect } };
}
} // namespace

// Runs one selected box through several types and checks three things for each: which controls are
// enabled, that input on the disabled ones changes nothing, and that the enabled ones still
// respond.
TEST (EditBoxDialog, TheSelectionsBoxTypesDecideWhichSectionsTakeInput)
{
    DialogRig rig;
    auto& p = rig.h.processor();
    auto& context = rig.h.context();
    auto& content = rig.host().editBoxContent;
    auto& mouse = rig.h.mouse();
    rig.settings().setProperty (IDs::pageNo, 0, nullptr);
    context.selectionActive = true;
    // All four bounds at 0 select a single box, number 1.
    context.selectionLeft = context.selectionTop = context.selectionRight = context.selectionBottom = 0;

    // A box whose file went missing (a load error) counts by its type like any other.
    const struct { const char* what; const char* box; bool loop, sample; } cases[] = {
        { "samples only", R"({"type": 5, "name": "Hit"})", false, true },
        { "loops only", R"({"type": 6, "name": "Groove"})", true, false },
        { "a loop whose file went missing", R"({"type": 6, "error": true, "filePath": "/gone/loop.wav"})", true, false },
        { "a sample whose file went missing", R"({"type": 5, "error": true, "filePath": "/gone/hit.wav"})", false, true },
        { "a note box", R"({"type": 1, "note": 36})", false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Replaces the whole box rather than single properties, so nothing from the previous case
        // is left in it.
        context.getBoxVar (1) = juce::JSON::parse (c.box);
        p.openEditBoxDialog();
        ASSERT_TRUE (rig.showing (content));
        const auto sections = sectionsOf (content);
        for (auto* control : sections.loop)
            EXPECT_EQ (control->isEnabled(), c.loop);
        for (auto* control : sections.sample)
            EXPECT_EQ (control->isEnabled(), c.sample);
        // Enabled when either flag is set; with the note box both are false, and these controls
        // are off as well.
        for (auto* control : sections.typed)
            EXPECT_EQ (control->isEnabled(), c.loop || c.sample);
        EXPECT_TRUE (content.iconPicker.isEnabled());

        // Presses and typing on the controls that do not apply do nothing, and Apply stays off.
        auto tryAll = [&] (const std::vector<juce::Component*>& controls)
        {
            for (auto* control : controls)
            {
                // Uses the mouse and not onClick(), since a direct call would skip the enabled
                // check that is being tested.
                mouse.clickOn (*control);
                EXPECT_FALSE (rig.editor().widgetOverlay.isVisible()) << "a disabled list does not open";
                // Closes a list that opened against expectation, so one failure does not get in
                // the way of the clicks that follow.
                rig.editor().widgetOverlay.close();
            }
            for (auto* field : { &content.obpmField, &content.chokeField })
                if (! field->isEnabled())
                {
                    // The key is handed straight to the inner editor, so the field must refuse it
                    // even when it did not have to gain focus first.
                    field->editor.keyPressed (juce::KeyPress ('7', {}, '7'));
                    EXPECT_EQ (field->getText(), "");
                }
        };
        if (! c.loop)
            tryAll (sections.loop);
        if (! c.sample)
            tryAll (sections.sample);
        if (! c.loop && ! c.sample)
            tryAll (sections.typed);
        // Edits are reported through posted messages; without this wait a wrongly accepted key
        // could be missed by the checks below.
        vbtest::pumpMessages (20);
        EXPECT_FALSE (content.loopCheckbox.active || content.velocityCheckbox.active || content.noteOffCheckbox.active)
            << "no check box of a section that does not apply toggles";
        EXPECT_FALSE (content.changes.any());
        EXPECT_TRUE (content.applyButton.disabled);

        // The section that applies takes its clicks.
        if (c.loop)
        {
            // Also the counterpart to the clicks above: it shows that simulated clicks do reach
            // the controls, so their lack of effect came from the disabled state.
            mouse.clickOn (content.loopCheckbox);
            EXPECT_TRUE (content.loopCheckbox.active);
            EXPECT_FALSE (content.applyButton.disabled);
        }
        if (c.sample)
        {
            mouse.clickOn (content.velocityCheckbox);
            EXPECT_TRUE (content.velocityCheckbox.active);
        }
        // Drops the click made in this case, so the box is unchanged and the next opening starts
        // without pending changes.
        content.cancelButton.onClick();
    }

    // The missing loop's group is set like a loaded one's; a disabled section looks it in both themes.
    context.getBoxVar (1) = juce::JSON::parse (R"({"type": 6, "error": true, "filePath": "/gone/loop.wav", "group": 1})");
    p.openEditBoxDialog();
    content.groupSelect.setSelectedId (3, true);
    content.applyButton.onClick();
    // The stored group moves from 1 to 3, so neither the missing file nor the error flag prevents
    // the write.
    EXPECT_EQ ((int) context.getBoxVar (1)[IDs::group], 3);
    for (const auto& theme : vbtest::themeNames())
    {
        rig.h.setTheme (theme);
        p.openEditBoxDialog();
        // With only a loop selected, the sample section must report its disabled state to the
        // drawing code, not merely refuse input. The samples-only loop further down checks the
        // same for the loop section.
        EXPECT_EQ (content.velocityCheckbox.getState(), tq::buttonDisabled);
        EXPECT_EQ (content.chokeField.fieldState, 1);
        vbtest::saveSnapshot (rig.editor(), "dialogs", "edit-box-loop-only-" + theme);
        content.cancelButton.onClick();
    }
    context.getBoxVar (1) = juce::JSON::parse (R"({"type": 5, "name": "Hit"})");
    for (const auto& theme : vbtest::themeNames())
    {
        rig.h.setTheme (theme);
        p.openEditBoxDialog();
        EXPECT_TRUE (content.groupSelect.disabled);
        EXPECT_EQ (content.obpmField.fieldState, 1);
        vbtest::saveSnapshot (rig.editor(), "dialogs", "edit-box-samples-only-" + theme);
        content.cancelButton.onClick();
    }
}

// Separates a choke field that was edited and ended up blank from one never touched. Both look the
// same when Apply is pressed, but the first must empty the lists and the second must leave them
// alone.
TEST (EditBoxDialog, AnEmptiedChokeFieldClearsTheListsAnUntouchedOneKeepsThem)
{
    DialogRig rig;
    auto& p = rig.h.processor();
    auto& context = rig.h.context();
    auto& content = rig.host().editBoxContent;
    rig.settings().setProperty (IDs::pageNo, 0, nullptr);
    context.selectionActive = true;
    context.selectionLeft = context.selectionTop = context.selectionBottom = 0;
    context.selectionRight = 1;
    const auto typed = [&] (const juce::String& text)
    {
        content.chokeField.editor.setText (text, true);
        vbtest::pumpMessages (10); // the field reports edits through a posted message
    };

    // Both boxes start with [3, 4]. Typing "5" and deleting it gives [], toggling velocity leaves
    // [3, 4], and "9 , 12" gives [9, 12] with the spaces around the comma dropped.
    const struct { const char* what; std::function<void()> edit; const char* chokeAfter; } cases[] = {
        { "typed, then emptied", [&] { typed ("5"); typed (""); }, "[]" },
        { "untouched, another change applied", [&] { content.velocityCheckbox.onClick(); }, "[3, 4]" },
        { "typed anew", [&] { typed ("9 , 12"); }, "[9, 12]" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both selected boxes are rebuilt for each case, since the previous one has overwritten
        // their lists.
        for (int boxNo : { 1, 2 })
            context.getBoxVar (boxNo) = juce::JSON::parse (R"({"type": 5, "name": "Hit", "choke": [3, 4]})");
        p.openEditBoxDialog();
        c.edit();
        // Holds for the emptied field too, although its text is back to what it was on opening:
        // the edit counts, not the difference in text.
        EXPECT_FALSE (content.applyButton.disabled);
        content.applyButton.onClick();
        EXPECT_FALSE (rig.overlay().isVisible());
        // Printed on one line to compare the whole list at once. A removed property would not
        // print as [], so the first case requires an empty list to be stored.
        for (int boxNo : { 1, 2 })
            EXPECT_EQ (juce::JSON::toString (context.getBoxVar (boxNo)[IDs::choke], true), c.chokeAfter) << boxNo;
    }
}

// Makes saving config.ini fail, then succeed. The choices are made once only, so the second Save
// proves that the failed one left them in the dialog.
TEST (SettingsDialog, AConfigFileThatCannotBeWrittenIsReportedAndTheChoicesStay)
{
    DialogRig rig;
    auto& p = rig.h.processor();
    auto& content = rig.host().settingsContent;
    auto& alert = rig.editor().alertOverlay;
    const auto ini = rig.h.context().appSettings.iniFile;
    ASSERT_TRUE (ini.existsAsFile());
    // Kept because the file is about to be deleted; it is written back later to give the second
    // Save a normal file to replace.
    const auto kept = ini.loadFileAsString();
    rig.h.setTheme ("Light");

    // config.ini turned into a folder with something in it: no file can be renamed over it.
    ASSERT_TRUE (ini.deleteFile());
    ASSERT_TRUE (ini.createDirectory().wasOk());
    ASSERT_TRUE (ini.getChildFile ("in the way").replaceWithText ("x"));
    p.openSettingsDialog();
    content.launchpadTypeSelect.setSelectedId (3, true);
    content.autoConvertTempoCheckbox.onClick();
    content.saveButton.onClick();
    // The alert has an overlay of its own, so it can be shown and dismissed while the settings
    // dialog stays open beneath it.
    ASSERT_TRUE (alert.isVisible());
    EXPECT_EQ (alert.getAlert().title, "Save Error");
    EXPECT_TRUE (alert.getAlert().message.contains (ini.getFullPathName())) << alert.getAlert().message;
    EXPECT_TRUE (rig.showing (content)) << "the dialog stays open for another try";
    EXPECT_EQ (content.launchpadTypeSelect.selectedId, 3);
    EXPECT_FALSE (content.autoConvertTempo);
    vbtest::saveSnapshot (rig.editor(), "dialogs", "settings-save-error");
    alert.getAlert().cancelButton.onClick();
    EXPECT_TRUE (rig.showing (content));

    // Writable again: Save stores the same choices and closes.
    ASSERT_TRUE (ini.deleteRecursively());
    ASSERT_TRUE (ini.replaceWithText (kept));
    // Pressed without touching any control again; the 0 found in the file afterwards comes from
    // the check box click made before the failure.
    content.saveButton.onClick();
    EXPECT_FALSE (alert.isVisible());
    EXPECT_FALSE (rig.overlay().isVisible());
    EXPECT_TRUE (ini.loadFileAsString().contains ("autoConvertTempo=0")) << ini.loadFileAsString();
}
