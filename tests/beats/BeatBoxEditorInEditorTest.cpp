#include "beats/BeatBoxOnTheGrid.h"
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
