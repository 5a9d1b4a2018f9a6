#include "beats/BeatBoxOnTheGrid.h"
#include "beats/BeatFormat.h"
#include "beats/BeatPreviewPlayer.h"
#include "common/GuiHarness.h"
#include "editor/KrAudioProcessorEditor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/JsonText.h"

#include <gtest/gtest.h>

// The running editor: a press on a beat box shows its step grid in the box editor panel, a click
// there edits the box, and its Play sounds the beat through the processor on the box's output pair.
TEST (BeatBoxEditorInTheEditor, ABeatBoxIsShownEditedAndAuditioned)
{
    vbtest::BeatBoxOnTheGrid grid (R"({"type": 2, "id": 3, "name": "Groove", "color": 5, "group": 1, "out": 2,
        "data": {"s": 16, "g": [{"n": 36, "d": [120, 0, 0, 0, 0, 0, 0, 0, 120]}, {"n": 38, "d": [131, 110]}]}})");
    ASSERT_TRUE (grid.opened);
    auto& h = grid.h;
    auto* editor = grid.editor;
    auto& page = grid.page;
    auto& boxes = editor->controllerPanel.boxEditor;
    auto& beatEditor = grid.beatEditor();
    EXPECT_TRUE (beatEditor.loaded);
    EXPECT_EQ (beatEditor.tracks, 2);
    for (const auto& theme : vbtest::themeNames())
    {
        h.setTheme (theme);
        vbtest::saveSnapshot (*editor, "beats", "box-editor-beat-" + theme.toLowerCase());
    }

    // A click on step 1 of the snare track, through the whole editor.
    const auto stepCentre = juce::Point<float> (BeatBoxEditor::x0 + 2 * BeatBoxEditor::rowHeight + 5.5f + 1.5f * beatEditor.stepWidth,
                                                BeatBoxEditor::y0 + BeatBoxEditor::rowHeight + 6.0f);
    h.mouse().click (grid.inEditor (stepCentre));
    EXPECT_EQ (JsonText::write (page[2][IDs::data][IDs::g][1][IDs::d], true), "[129, 100, 128, 110]");

    // Play: the beat sounds on output pair 2 (channels 4 and 5) and nowhere else.
    h.mouse().clickOn (beatEditor.playBtn);
    auto& preview = h.processor().getBeatPreview();
    EXPECT_TRUE (preview.playing);
    EXPECT_EQ (preview.outputPair, 2);
    juce::AudioBuffer<float> out (h.processor().getTotalNumOutputChannels(), 512);
    float onPair = 0.0f, elsewhere = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        juce::MidiBuffer midi;
        out.clear();
        h.processor().processBlock (out, midi);
        onPair = juce::jmax (onPair, out.getMagnitude (4, 0, 512), out.getMagnitude (5, 0, 512));
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            if (ch != 4 && ch != 5)
                elsewhere = juce::jmax (elsewhere, out.getMagnitude (ch, 0, 512));
    }
    EXPECT_GT (onPair, 0.01f);
    EXPECT_EQ (elsewhere, 0.0f);

    // The play position reaches the cursor.
    vbtest::pumpMessages (120);
    EXPECT_GT (beatEditor.cursorPosition.load(), 0.0f);

    // Play again stops it; leaving the box stops the preview too.
    h.mouse().clickOn (beatEditor.playBtn);
    EXPECT_FALSE (preview.playing);
    h.mouse().clickOn (beatEditor.playBtn);
    h.context().modalBus.emit (ModalTypes::hideBoxEditor, {});
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! boxes.isVisible(); }, 2000));
    EXPECT_FALSE (preview.playing);
    EXPECT_FALSE (beatEditor.loaded);
    EXPECT_EQ (JsonText::write (h.settings()[IDs::lastBeat][IDs::name], true), "\"Groove\"");
}

// Opening a beat box only shows it: the beat's defaults (the swing velocity among them) are shown
// without being written, so the project stays unchanged, and New or Open ask about nothing. Leaving
// it keeps the project unchanged too.
TEST (BeatBoxEditorInTheEditor, OpeningABeatBoxLeavesTheProjectUnchanged)
{
    vbtest::BeatBoxOnTheGrid grid (R"({"type": 2, "id": 3, "name": "Plain", "color": 5, "group": 1, "out": 0,
        "data": {"g": [{"n": 36, "d": [100]}]}})", false);
    ASSERT_TRUE (grid.placed);
    auto& context = grid.h.context();
    context.markProjectSaved();
    ASSERT_TRUE (grid.openBox());
    auto& beatEditor = grid.beatEditor();
    EXPECT_EQ (beatEditor.beatSwingVel.getText(), "100");
    EXPECT_FALSE (grid.page[2][IDs::data].hasProperty (IDs::sv));
    EXPECT_FALSE (context.isProjectChanged());

    context.modalBus.emit (ModalTypes::hideBoxEditor, {});
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! beatEditor.loaded; }, 2000));
    EXPECT_FALSE (context.isProjectChanged());

    // An edit does change it.
    ASSERT_TRUE (grid.openBox());
    beatEditor.beatSwingVel.setText ("80", true);
    vbtest::pumpMessages (10);
    EXPECT_EQ ((int) grid.page[2][IDs::data][IDs::sv], 80);
    EXPECT_TRUE (context.isProjectChanged());
}

// A beat from an older project may keep a track as a track text (note and steps in hex digits).
// It shows as the track it stands for, and the first edit turns it into a track object holding
// the edit: a step clicked on the grid, a value typed in the track panel.
TEST (BeatBoxEditorInTheEditor, AnEditToATrackTextIsSavedIntoTheBeat)
{
    vbtest::BeatBoxOnTheGrid grid (R"({"type": 2, "id": 3, "name": "Old", "color": 5, "group": 1, "out": 0,
        "data": {"g": ["2410101801", "2601400100"]}})", false);
    ASSERT_TRUE (grid.placed);
    auto& h = grid.h;
    h.context().markProjectSaved();
    ASSERT_TRUE (grid.openBox());
    auto& beatEditor = grid.beatEditor();
    const auto tracks = [&] { return grid.page[2][IDs::data][IDs::g]; };
    const auto json = [] (const juce::var& v) { return JsonText::write (v, true); };

    // Step 1 of the kick track (steps "10101801": 0, 11, 12, 20 and 28) clicked.
    const auto step1 = juce::Point<float> (BeatBoxEditor::x0 + 2 * BeatBoxEditor::rowHeight + 5.5f + 1.5f * beatEditor.stepWidth,
                                           BeatBoxEditor::y0 + 6.0f);
    h.mouse().click (grid.inEditor (step1));
    ASSERT_TRUE (tracks()[0].isObject());
    EXPECT_EQ ((int) tracks()[0][IDs::n], 0x24);
    EXPECT_EQ (json (tracks()[0][IDs::d]), json (BeatFormat::hexToRunLength ("10101803")));
    EXPECT_TRUE (tracks()[1].isString()) << "the other track stays as it was";
    EXPECT_TRUE (h.context().isProjectChanged());

    // The snare track selected: the panel shows its note; a velocity typed goes into its object.
    h.mouse().click (grid.inEditor ({ BeatBoxEditor::x0 + 19.0f, BeatBoxEditor::y0 + BeatBoxEditor::rowHeight + 6.0f }));
    ASSERT_EQ (beatEditor.selectedTrack, 1);
    EXPECT_EQ (beatEditor.noteCombo.getSelectedId(), 0x26);
    EXPECT_TRUE (tracks()[1].isString()) << "selecting is no edit";
    beatEditor.trackVelocity.setText ("90", true);
    vbtest::pumpMessages (10);
    ASSERT_TRUE (tracks()[1].isObject());
    EXPECT_EQ ((int) tracks()[1][IDs::v], 90);
    EXPECT_EQ ((int) tracks()[1][IDs::n], 0x26);
    EXPECT_EQ (json (tracks()[1][IDs::d]), json (BeatFormat::hexToRunLength ("01400100")));

    // Mute, through its cell, lands in the track too.
    h.mouse().click (grid.inEditor ({ BeatBoxEditor::x0 + 425.0f, BeatBoxEditor::y0 + BeatBoxEditor::rowHeight + 6.0f }));
    EXPECT_TRUE ((bool) tracks()[1][IDs::mu]);
}

// The grid reads in both themes: the cells left and right of the steps, the grid lines and the
// empty steps stand out from the panel, and the group list's pop-up shows whole key map names.
TEST (BeatBoxEditorInTheEditor, TheGridAndTheGroupListReadInBothThemes)
{
    vbtest::BeatBoxOnTheGrid grid (R"({"type": 2, "id": 3, "name": "Look", "color": 5, "group": 2, "out": 0,
        "data": {"g": [{"n": 36, "d": [127, 0, 0, 0, 100, 0, 0, 0, 70]}, {"n": 38, "mu": true, "d": [131, 110]},
                       {"n": 42, "d": []}, {"n": 46, "d": [100, 128, 100, 128, 100]}]}})");
    ASSERT_TRUE (grid.opened);
    auto& h = grid.h;
    auto& beatEditor = grid.beatEditor();
    h.mouse().click (grid.inEditor ({ BeatBoxEditor::x0 + 19.0f, BeatBoxEditor::y0 + 6.0f }));
    ASSERT_EQ (beatEditor.selectedTrack, 0);

    // Track 2 holds no hit and is neither selected, muted nor soloed.
    const int row = (int) (BeatBoxEditor::y0 + 2 * BeatBoxEditor::rowHeight + 6.0f);
    const int left = (int) (BeatBoxEditor::x0 + 2 * BeatBoxEditor::rowHeight + 5.0f);
    const int step = (int) beatEditor.stepWidth;
    const struct { const char* what; int x; float least; } spots[] = {
        { "play cell", (int) BeatBoxEditor::x0 + 6, 0.2f },
        { "select cell", (int) (BeatBoxEditor::x0 + BeatBoxEditor::rowHeight) + 6, 0.2f },
        { "mute cell", (int) (34 * BeatBoxEditor::rowHeight + BeatBoxEditor::x0) + 17, 0.2f },
        { "solo cell", (int) (35 * BeatBoxEditor::rowHeight + BeatBoxEditor::x0) + 17, 0.2f },
        { "grid line", left + 5 * step, 0.12f },
        { "empty step", left + 5 * step + step / 2, 0.06f },
    };

    for (const auto& theme : vbtest::themeNames())
    {
        SCOPED_TRACE (theme);
        h.setTheme (theme);
        const auto picture = vbtest::saveSnapshot (beatEditor, "beats", "beat-editor-cells-" + theme.toLowerCase());
        const auto panel = picture.getPixelAt (beatEditor.getWidth() - 4, row);
        for (const auto& spot : spots)
        {
            const auto colour = picture.getPixelAt (spot.x, row);
            EXPECT_GE (std::abs (colour.getPerceivedBrightness() - panel.getPerceivedBrightness()), spot.least)
                << spot.what << " " << vbtest::colourAt (picture, spot.x, row) << " on " << panel.toDisplayString (false);
        }
        // An empty step is not a grid line: the two are told apart too.
        EXPECT_GE (std::abs (picture.getPixelAt (left + 5 * step, row).getPerceivedBrightness()
                             - picture.getPixelAt (left + 5 * step + step / 2, row).getPerceivedBrightness()),
                   0.04f);

        // The group list open: every name fits its row.
        // Pressed on its box: open, the same press again closes it.
        const auto comboBox = grid.inEditor (beatEditor.groupCombo.getPosition().toFloat() + juce::Point<float> (10.0f, 10.0f));
        h.mouse().click (comboBox);
        ASSERT_TRUE (beatEditor.groupCombo.isOpen());
        vbtest::saveSnapshot (beatEditor, "beats", "beat-editor-group-list-" + theme.toLowerCase());
        auto& rows = beatEditor.groupCombo.getList().getList();
        const auto& style = beatEditor.style.scrollableCombo.list.list;
        const float room = (float) (rows.getWidth() - style.textLeft - style.textRight) - 4.0f * style.frameBorderWidth;
        ASSERT_EQ (rows.getNumItems(), 8);
        for (int i = 0; i < rows.getNumItems(); ++i)
            EXPECT_LE (style.font.withHeight (style.fontSize).getStringWidthFloat (rows.getItem (i).text), room) << rows.getItem (i).text;
        EXPECT_LE (beatEditor.groupCombo.getRight(), beatEditor.getWidth()) << "the pop-up stays inside the editor";
        h.mouse().click (comboBox);
        EXPECT_FALSE (beatEditor.groupCombo.isOpen());
        EXPECT_EQ (beatEditor.group, 2);
    }
}
