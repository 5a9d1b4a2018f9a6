/*
 * Drives the load, save and export dialogs of a running editor with mouse clicks and checks what
 * each step leaves in the box's JSON, the preview player and the beat library. Each test builds
 * its own BeatBoxOnTheGrid, which opens a box in the beat editor; the clicks then go through its
 * harness. Dialogs are awaited by pumping messages until the modal host shows or hides, and the
 * next step relies on that wait. Sound is checked separately, by rendering blocks through the
 * processor on the test's own thread.
 */
#include "beats/BeatBoxOnTheGrid.h"
#include "beats/BeatLibrary.h"
#include "beats/BeatPreviewPlayer.h"
#include "beats/LoadBeatModal.h"
#include "beats/SaveBeatModal.h"
#include "common/GuiHarness.h"
#include "editor/KrAudioProcessorEditor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/JsonText.h"

#include <gtest/gtest.h>

// A musician in the running editor: a beat box opened from the grid, a built-in beat loaded into it
// through "LOAD BEAT", a step changed, the beat auditioned, and the result saved as their own
// through "SAVE Beat", still there for the next processor on the same user folder.
namespace
{
// Selects the row by id to learn its index, then clicks the middle of that row so the list's own
// mouse handling runs too. The list's coordinates are converted to those of root, the component
// the mouse acts on.
void clickRow (vbtest::Mouse& mouse, juce::Component& root, MyScrollableList& list, int id)
{
    const int index = list.setSelectedId (id);
    auto& rows = list.getList();
    const int rowHeight = rows.getStyle().rowHeight;
    // rowOffset is read after the selection, so the click still lands right if selecting moved the
    // rows. With an offset of 0 and rows 20 high, index 3 is clicked at y = 70.
    mouse.click (root.getLocalPoint (&rows, juce::Point<float> (20.0f, (float) (rows.rowOffset + index * rowHeight + rowHeight / 2))));
}

// The audio device's part: blocks rendered between the musician's steps, as a running device would.
float renderBlocks (KrAudioProcessor& processor, int blocks, bool untilSound = false)
{
    // The peak covers all blocks rendered so far. With untilSound the loop ends after the first
    // block that lifts it above 0.01, the same threshold the callers expect, so such a check fails
    // only if all the blocks stay below it.
    float peak = 0.0f;
    for (int block = 0; block < blocks && ! (untilSound && peak > 0.01f); ++block)
    {
        juce::AudioBuffer<float> out (processor.getTotalNumOutputChannels(), 512);
        juce::MidiBuffer midi;
        // A new AudioBuffer holds undefined samples, which could otherwise be measured as sound.
        out.clear();
        processor.processBlock (out, midi);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            peak = juce::jmax (peak, out.getMagnitude (ch, 0, 512));
    }
    return peak;
}

// Finds the id of the first row whose text matches exactly. A missing row is recorded as a failure
// but does not stop the test: the caller goes on with -1.
int rowId (MyScrollableList& list, const juce::String& text)
{
    auto& rows = list.getList();
    for (int i = 0; i < rows.getNumItems(); ++i)
        if (rows.getItem (i).text == text)
            return rows.getItem (i).id;
    ADD_FAILURE() << "no row " << text;
    return -1;
}
} // namespace

TEST (BeatDialogsInTheEditor, ABuiltInBeatIsLoadedChangedAuditionedAndSavedAsTheUsersOwn)
{
    // The single empty track matters: a beat without tracks never counts as loaded, and the grid
    // would report that it did not open.
    vbtest::BeatBoxOnTheGrid grid (R"({"type": 2, "id": 3, "name": "Mine", "color": 5, "group": 1, "out": 0,
        "data": {"g": [{"d": []}]}})");
    // Must come before any use of grid.editor, which can be null when opening failed.
    ASSERT_TRUE (grid.opened);
    auto& h = grid.h;
    auto* editor = grid.editor;
    auto& page = grid.page;
    auto& beatEditor = grid.beatEditor();
    auto& host = editor->modalsOld;
    auto* load = dynamic_cast<LoadBeatModal*> (host.loadBeatModal.get());
    auto* save = dynamic_cast<SaveBeatModal*> (host.saveBeatModal.get());
    ASSERT_NE (load, nullptr);
    ASSERT_NE (save, nullptr);

    // Load: the dialog opens over the editor; the musician picks Hi-Hat in the Default collection.
    h.mouse().clickOn (beatEditor.loadBtn);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return load->isVisible() && host.isVisible(); }, 2000));
    EXPECT_EQ (load->getBounds(), editor->getLocalBounds());
    clickRow (h.mouse(), *editor, load->presetList, rowId (load->presetList, "Hi-Hat"));
    // Stops here if the click did not pick the beat, since all later checks depend on it.
    ASSERT_EQ (load->presetName, "Hi-Hat");
    ASSERT_FALSE (load->playBtn.isDisabled());
    h.mouse().clickOn (load->playBtn);
    EXPECT_TRUE (h.processor().getBeatPreview().playing);
    EXPECT_GT (renderBlocks (h.processor(), 200, true), 0.01f) << "the audition sounds";
    for (const auto& theme : vbtest::themeNames())
    {
        h.setTheme (theme);
        const auto picture = vbtest::saveSnapshot (*editor, "beats", "load-beat-dialog-" + theme.toLowerCase());
        EXPECT_TRUE (vbtest::nearColour (picture.getPixelAt (load->x + 3, load->y + 3), load->panelFill, 8));
    }

    h.mouse().clickOn (load->actionButton);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! host.isVisible(); }, 2000));
    EXPECT_FALSE (h.processor().getBeatPreview().playing);
    renderBlocks (h.processor(), 4);
    EXPECT_FALSE (beatEditor.loadDialogPending.load());
    // Fetched after the load, which may have put a new object in the box. The var shares that
    // object instead of copying it, so the edits made below show up through it.
    const auto data = page[2][IDs::data];
    EXPECT_EQ (data[IDs::y].toString(), "Hi-Hat");
    // The box came with one track, so three show that the loaded beat replaced its tracks.
    EXPECT_EQ (beatEditor.tracks, 3);
    EXPECT_EQ ((int) data[IDs::g][0][IDs::n], 42);

    // Changed: step 1 of the hi-hat track set, its velocity lowered.
    const auto stepCentre = juce::Point<float> (BeatBoxEditor::x0 + 2 * BeatBoxEditor::rowHeight + 5.5f + 1.5f * beatEditor.stepWidth,
                                                BeatBoxEditor::y0 + 6.0f);
    // Kept as text because a var would share the array and could change along with it.
    const auto before = JsonText::write (data[IDs::g][0][IDs::d], true);
    h.mouse().click (grid.inEditor (stepCentre));
    EXPECT_NE (JsonText::write (data[IDs::g][0][IDs::d], true), before);
    // With x0 = 10 and rows of 12, x = 29 falls in the select column, which spans 23 to 34; the
    // track has to be selected before its velocity is edited.
    h.mouse().click (grid.inEditor ({ BeatBoxEditor::x0 + 19.0f, BeatBoxEditor::y0 + 6.0f }));
    ASSERT_EQ (beatEditor.selectedTrack, 0);
    beatEditor.trackVelocity.setText ("90", true);
    // Gives the text field's change notice time to be handled before the value is read.
    vbtest::pumpMessages (10);
    EXPECT_EQ ((int) data[IDs::g][0][IDs::v], 90);

    // Auditioned: it sounds.
    h.mouse().clickOn (beatEditor.playBtn);
    ASSERT_TRUE (h.processor().getBeatPreview().playing);
    EXPECT_GT (renderBlocks (h.processor(), 200, true), 0.01f);

    // Saved as their own.
    h.mouse().clickOn (beatEditor.saveBtn);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return save->isVisible() && host.isVisible(); }, 2000));
    // Opening the save dialog ends the audition started above.
    EXPECT_FALSE (h.processor().getBeatPreview().playing);
    EXPECT_TRUE (save->document.getAllContent().contains ("\"Hi-Hat\""));
    save->nameField.setText ("My Hi-Hat", true);
    vbtest::pumpMessages (10);
    for (const auto& theme : vbtest::themeNames())
    {
        h.setTheme (theme);
        vbtest::saveSnapshot (*editor, "beats", "save-beat-dialog-" + theme.toLowerCase());
    }
    ASSERT_FALSE (save->actionButton.isDisabled());
    h.mouse().clickOn (save->actionButton);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! host.isVisible(); }, 2000));
    EXPECT_EQ (host.openCount, 0);

    // A second processor has its own library, so finding the beat there shows that it reached the
    // user folder and not just the first processor's memory.
    KrAudioProcessor next (h.userFolder());
    // Stays void when no entry has the name, which the isObject check then catches.
    juce::var mine;
    for (const auto& entry : *next.getBeatLibrary().getBeats().getArray())
        if (entry[IDs::y].toString() == "My Hi-Hat")
            mine = entry;
    ASSERT_TRUE (mine.isObject());
    EXPECT_EQ ((int) mine[IDs::g][0][IDs::v], 90);
    // Matching step rows show that the edited pattern was saved, not the built-in one.
    EXPECT_EQ (JsonText::write (mine[IDs::g][0][IDs::d], true), JsonText::write (data[IDs::g][0][IDs::d], true));

    // The next load offers it.
    h.mouse().clickOn (beatEditor.loadBtn);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return load->isVisible(); }, 2000));
    EXPECT_NE (load->presetList.getList().getNumItems(), 0);
    bool listed = false;
    for (int i = 0; i < load->presetList.getList().getNumItems(); ++i)
        listed = listed || load->presetList.getList().getItem (i).text == "My Hi-Hat";
    EXPECT_TRUE (listed);
    h.mouse().clickOn (load->closeButton);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! host.isVisible(); }, 2000));
}

// LOAD BEAT opens on the group of the box it loads into, so Import leaves a group-3 box in group 3
// (the dialog was laid out while "beatGroup" was still 1).
TEST (BeatDialogsInTheEditor, ImportKeepsTheBoxsGroup)
{
    // Group 3 differs from the default of 1, so a dialog that ignored the box's group would be
    // noticed.
    vbtest::BeatBoxOnTheGrid grid (R"({"type": 2, "id": 3, "name": "Three", "color": 5, "group": 3, "out": 0,
        "data": {"g": [{"d": []}]}})");
    ASSERT_TRUE (grid.opened);
    auto& h = grid.h;
    auto& host = grid.editor->modalsOld;
    auto* load = dynamic_cast<LoadBeatModal*> (host.loadBeatModal.get());
    ASSERT_NE (load, nullptr);
    auto& beatEditor = grid.beatEditor();
    ASSERT_EQ (beatEditor.group, 3);

    h.mouse().clickOn (beatEditor.loadBtn);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return load->isVisible() && host.isVisible(); }, 2000));
    EXPECT_EQ (load->groupCombo.getSelectedId(), 3);
    EXPECT_EQ (h.processor().getBeatPreview().group, 3);
    clickRow (h.mouse(), *grid.editor, load->presetList, rowId (load->presetList, "Hi-Hat"));
    h.mouse().clickOn (load->actionButton);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! host.isVisible(); }, 2000));
    EXPECT_EQ (grid.page[2][IDs::data][IDs::y].toString(), "Hi-Hat");
    // The group is held in the document, the editor and its combo box; all three have to agree
    // after the load.
    EXPECT_EQ ((int) grid.page[2][IDs::group], 3);
    EXPECT_EQ (beatEditor.group, 3);
    EXPECT_EQ (beatEditor.groupCombo.getSelectedId(), 3);
}

// The JSON views of SAVE Beat and of the export dialog show text to read and copy: typing into them
// changes nothing (Save stores the beat it was given, not the text).
TEST (BeatDialogsInTheEditor, TheJsonViewsAreReadOnly)
{
    vbtest::BeatBoxOnTheGrid grid (R"({"type": 2, "id": 3, "name": "Mine", "color": 5, "group": 1, "out": 0,
        "data": {"g": [{"d": [100]}]}})");
    ASSERT_TRUE (grid.opened);
    auto& h = grid.h;
    // A component can take keyboard focus only while it is showing on the desktop; without this
    // the keys might never reach the view and the test would prove nothing.
    h.showOnDesktop();
    auto& host = grid.editor->modalsOld;
    auto* save = dynamic_cast<SaveBeatModal*> (host.saveBeatModal.get());
    ASSERT_NE (save, nullptr);
    auto& beatEditor = grid.beatEditor();

    const auto typeInto = [&] (juce::CodeEditorComponent& view, juce::CodeDocument& document) {
        const auto before = document.getAllContent();
        // Makes sure there is text to damage, as an empty document could pass unchanged.
        EXPECT_TRUE (before.contains ("\"g\""));
        h.mouse().click (grid.editor->getLocalPoint (&view, juce::Point<float> (40.0f, 10.0f)));
        view.grabKeyboardFocus();
        vbtest::pressKey (*grid.editor, juce::KeyPress ('q', 0, 'q'));
        // Backspace would cancel out the q in an editable view, so the return key and the inserted
        // text are what would leave a visible change.
        vbtest::pressKey (*grid.editor, juce::KeyPress (juce::KeyPress::backspaceKey));
        vbtest::pressKey (*grid.editor, juce::KeyPress (juce::KeyPress::returnKey));
        // Inserts directly at the caret, a path that does not depend on key handling.
        view.insertTextAtCaret ("pasted");
        EXPECT_EQ (document.getAllContent(), before);
        EXPECT_TRUE (view.isReadOnly());
    };

    h.mouse().clickOn (beatEditor.saveBtn);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return save->isVisible() && host.isVisible(); }, 2000));
    ASSERT_NE (save->codeView, nullptr);
    typeInto (*save->codeView, save->document);
    h.mouse().clickOn (save->closeButton);
    // The host must be hidden first, or the next wait could see it still visible from this dialog.
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! host.isVisible(); }, 2000));

    h.mouse().clickOn (beatEditor.importBtn);
    // The button named importBtn is the one that opens the export dialog.
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return host.exportModal.isVisible() && host.isVisible(); }, 2000));
    ASSERT_NE (host.exportModal.codeEditor, nullptr);
    typeInto (*host.exportModal.codeEditor, host.exportModal.document);
    h.mouse().clickOn (host.exportModal.closeButton);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! host.isVisible(); }, 2000));
}
