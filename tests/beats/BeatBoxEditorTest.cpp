#include "beats/BeatBoxEditor.h"
#include "beats/BeatPreviewPlayer.h"
#include "launchpad/BoxEditorControls.h"
#include "launchpad/BoxEditorRig.h"
#include "model/Palette.h"
#include "tqgui/themes/Themes.h"

#include <gtest/gtest.h>

// The beat box editor's step grid: binding a box and leaving it, the click cycle of a step, the
// columns a press lands in, mute, solo, select and audition cells, the play cursor, and what the grid
// looks like in both themes.
namespace
{
struct BeatBoxEditorTest : ::testing::Test, vbtest::BoxEditorRig
{
    BeatBoxEditorTest()
    {
        editor.setBounds (0, 0, 464, 627);
        editor.clock = [this] { return now; };
    }

    ~BeatBoxEditorTest() override
    {
        editor.unbindBox();
        processor().getBeatPreview().stop();
    }

    juce::DynamicObject* bind (const juce::String& dataJson, const juce::String& extra = R"("group": 2, "color": 9, "name": "Funk", "out": 3)")
    {
        auto* box = setBox (0, 3, R"({"type": 2, "id": 4, )" + extra + R"(, "data": )" + dataJson + "}");
        editor.bindBox (0, page (0), box);
        return box;
    }

    juce::var track (int t) { return box (0, 3)[IDs::data][IDs::g][t]; }
    juce::String steps (int t) { return JsonText::write (track (t)[IDs::d], true); }

    juce::Point<float> stepCentre (int t, int j) const
    {
        return { BeatBoxEditor::x0 + 2 * BeatBoxEditor::rowHeight + 5.5f + ((float) j + 0.5f) * editor.stepWidth,
                 BeatBoxEditor::y0 + (float) t * BeatBoxEditor::rowHeight + 6.0f };
    }
    juce::Point<float> cellCentre (int t, float x) const { return { x + 5.0f, BeatBoxEditor::y0 + (float) t * BeatBoxEditor::rowHeight + 6.0f }; }
    static constexpr float playX = BeatBoxEditor::x0 + 1, selectX = BeatBoxEditor::rowHeight + BeatBoxEditor::x0 + 1,
                           muteX = 34 * BeatBoxEditor::rowHeight + BeatBoxEditor::x0 + 12,
                           soloX = 35 * BeatBoxEditor::rowHeight + BeatBoxEditor::x0 + 12;

    void click (juce::Point<float> p, juce::int64 afterMs = 100)
    {
        now += afterMs;
        mouse.click (p);
    }

    juce::Colour boxEditorThemeBackground() { return boxEditorTheme (processor()).backgroundColor(); }
    // The theme's text colour at `amount` laid over `under`, as the grid draws its parts.
    juce::Colour inked (float amount, juce::Colour under)
    {
        return under.overlaidWith (boxEditorTheme (processor()).textColor().withMultipliedAlpha (amount));
    }
    juce::Colour cellOff() { return inked (BeatBoxEditor::cellOffInk, boxEditorThemeBackground()); }

    juce::int64 now = 1000000;
    BeatBoxEditor editor { processor() };
    vbtest::Mouse mouse { editor };
};

juce::Colour over (juce::Colour background, juce::uint32 argb) { return background.overlaidWith (juce::Colour (argb)); }
} // namespace

TEST_F (BeatBoxEditorTest, BindingReadsTheBeatAndLeavingMakesTheBoxTheNextTemplate)
{
    settings().setProperty (IDs::lastBeat, JsonText::parse (R"({"name": "Old"})"), nullptr);
    auto* bound = bind (R"({"s": 16, "g": [{"n": 38, "d": [100]}, {"d": []}]})");

    EXPECT_TRUE (editor.loaded);
    EXPECT_TRUE (editor.isVisible());
    EXPECT_EQ (editor.tracks, 2);
    EXPECT_EQ (editor.steps, 16);
    EXPECT_EQ (editor.stepWidth, 24.0f);
    EXPECT_EQ (editor.group, 2);
    EXPECT_EQ (editor.colour, 9);
    EXPECT_EQ (editor.selectedTrack, -1);
    EXPECT_EQ (settings()[IDs::lastBeat][IDs::name].toString(), "Funk");
    EXPECT_NE (editor.posInfoSubscription, -1);
    EXPECT_NE (editor.modalSubscription, -1);
    // The encoder's beat is the box's own data object: edits land in the document.
    EXPECT_EQ (editor.beat.getDynamicObject(), bound->getProperty (IDs::data).getDynamicObject());
    auto& preview = processor().getBeatPreview();
    EXPECT_EQ (preview.group, 2);
    EXPECT_EQ (preview.outputPair, 3);
    EXPECT_EQ (preview.steps, 16);
    EXPECT_EQ (preview.trackCount, 2);

    click (stepCentre (1, 2));
    EXPECT_EQ (steps (1), "[131, 100]");

    editor.unbindBox();
    EXPECT_FALSE (editor.loaded);
    EXPECT_EQ (editor.box, nullptr);
    EXPECT_EQ (editor.posInfoSubscription, -1);
    EXPECT_EQ (editor.modalSubscription, -1);
    const auto lastBeat = settings()[IDs::lastBeat];
    EXPECT_EQ (JsonText::write (lastBeat, true), JsonText::write (box (0, 3), true));
    EXPECT_NE (lastBeat.getDynamicObject(), bound);
    EXPECT_NE (lastBeat[IDs::data].getDynamicObject(), bound->getProperty (IDs::data).getDynamicObject());

    // Unbound, a press writes nothing.
    click (stepCentre (0, 5));
    EXPECT_EQ (steps (0), "[100]");
}

TEST_F (BeatBoxEditorTest, ABeatWithoutTracksLeavesTheEditorInactive)
{
    bind (R"({"s": 8})");
    EXPECT_FALSE (editor.loaded);
    EXPECT_EQ (editor.tracks, 0);
    click (stepCentre (0, 0));
    EXPECT_FALSE (box (0, 3)[IDs::data].hasProperty (IDs::g));
    EXPECT_EQ (countBoxesChanged(), 0);
    vbtest::saveSnapshot (editor, "beats", "beat-editor-no-tracks");

    // A box with tracks bound after it works as usual, and leaving the trackless one wrote it as the template.
    editor.unbindBox();
    EXPECT_EQ (JsonText::write (settings()[IDs::lastBeat][IDs::data], true), R"({"s": 8})");
    bind (R"({"g": [{"d": []}]})");
    EXPECT_TRUE (editor.loaded);
    EXPECT_EQ (editor.steps, 32);
}

TEST_F (BeatBoxEditorTest, AStepCyclesThroughTheClickVelocitiesWhileClicksComeWithinHalfASecond)
{
    bind (R"({"g": [{"d": []}, {"d": [0, 0, 100]}]})");
    const struct
    {
        int track, step;
        juce::int64 after;
        const char* expected;
    } clicks[] = {
        { 0, 0, 1000, "[100]" },            // an empty step: click1
        { 0, 0, 400, "[127]" },             // again within 500 ms: click2
        { 0, 0, 500, "[70]" },              // exactly 500 ms still counts: click3
        { 0, 0, 100, "[]" },                // the fourth clears it
        { 0, 0, 100, "[100]" },             // and the cycle starts over
        { 0, 0, 501, "[]" },                // a filled step clicked later is cleared
        { 0, 0, 1000, "[100]" },
        { 0, 3, 100, "[100, 132, 100]" },   // another step within 500 ms starts its own cycle
        { 0, 3, 100, "[100, 132, 127]" },
        { 1, 1, 100, "[]" },                // a filled step on another track: cleared
    };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (juce::String (c.track) + ":" + juce::String (c.step) + " " + c.expected);
        click (stepCentre (c.track, c.step), c.after);
        EXPECT_EQ (steps (c.track), c.expected);
    }
    EXPECT_EQ (countBoxesChanged(), (int) std::size (clicks)) << "every edit is announced";

    // The velocities come from the settings.
    settings().setProperty (IDs::click1, 90, nullptr);
    settings().setProperty (IDs::click2, 20, nullptr);
    click (stepCentre (0, 1), 1000);
    click (stepCentre (0, 1));
    EXPECT_EQ (steps (0), "[100, 128, 20, 130, 127]");
}

TEST_F (BeatBoxEditorTest, ReEncodingKeepsTheOffsetsALoadedBeatCameWith)
{
    bind (R"({"g": [{"d": [110, 10, 129, 100]}, {"d": [129, 100, 7]}]})");
    click (stepCentre (0, 1), 1000);
    EXPECT_EQ (steps (0), "[110, 10, 100, 128, 100]");
    // Clearing a step keeps its offset; a row that ends silent drops its trailing zeros.
    click (stepCentre (1, 1), 1000);
    EXPECT_EQ (steps (1), "[130, 7]");
    EXPECT_EQ (editor.stepGrid[1][3], 7);
}

TEST_F (BeatBoxEditorTest, PressesLandInTheColumnsOfTheGrid)
{
    bind (R"({"s": 5, "g": [{"d": []}, {"d": []}, {"d": []}]})");
    EXPECT_FLOAT_EQ (editor.stepWidth, 76.8f);
    using C = BeatBoxEditor::Column;
    const struct
    {
        int x;
        C column;
        int step;
    } cases[] = {
        { 0, C::play, -1 },    { 22, C::play, -1 },    { 23, C::select, -1 },   { 34, C::select, -1 },
        { 35, C::none, -1 },   { 39, C::none, -1 },    { 40, C::step, 0 },      { 116, C::step, 0 },
        { 117, C::step, 1 },   { 423, C::step, 4 },    { 424, C::none, -1 },    { 425, C::none, -1 },
        { 429, C::none, -1 },  { 430, C::mute, -1 },   { 441, C::mute, -1 },    { 442, C::solo, -1 },
        { 453, C::solo, -1 },  { 454, C::none, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_EQ (editor.columnAt (c.x), c.column);
        EXPECT_EQ (editor.stepAt (c.x), c.step);
    }
    const std::pair<int, int> rows[] = { { 81, -1 }, { 82, 0 }, { 93, 0 }, { 94, 1 }, { 117, 2 }, { 118, -1 }, { 500, -1 } };
    for (const auto& [y, t] : rows)
        EXPECT_EQ (editor.trackAt (y), t) << y;

    // At 32 steps the step area is the same 384 pixels wide, in cells of 12.
    bind (R"({"g": [{"d": []}]})");
    EXPECT_EQ (editor.stepAt (40), 0);
    EXPECT_EQ (editor.stepAt (52), 1);
    EXPECT_EQ (editor.stepAt (423), 31);
    EXPECT_EQ (editor.stepAt (424), -1);
    EXPECT_EQ (editor.columnAt (425), C::none);

    // A press below the last track changes nothing.
    click ({ 50.0f, 100.0f }, 1000);
    EXPECT_EQ (steps (0), "[]");
}

TEST_F (BeatBoxEditorTest, MuteSoloSelectAndPlayCells)
{
    bind (R"({"g": [{"n": 38, "d": [100], "so": true}, {"d": [100], "mu": true}, "0100000000"]})");
    click (cellCentre (0, muteX));
    EXPECT_TRUE ((bool) track (0)[IDs::mu]);
    EXPECT_FALSE ((bool) track (0)[IDs::so]);
    click (cellCentre (1, soloX));
    EXPECT_TRUE ((bool) track (1)[IDs::so]);
    EXPECT_FALSE ((bool) track (1)[IDs::mu]);
    EXPECT_EQ (countBoxesChanged(), 2);
    // A track text (the older form) becomes the track object it stands for, which takes the mute.
    click (cellCentre (2, muteX));
    ASSERT_TRUE (track (2).isObject());
    EXPECT_TRUE ((bool) track (2)[IDs::mu]);
    EXPECT_EQ ((int) track (2)[IDs::n], 1);
    EXPECT_EQ (countBoxesChanged(), 3);

    // The select cell selects, and again deselects; the panel frame opens below the grid.
    click (cellCentre (0, selectX));
    EXPECT_EQ (editor.selectedTrack, 0);
    EXPECT_TRUE (editor.trackPanelShown);
    EXPECT_EQ (editor.trackPanelY, 3 * 12 + 90);
    click (cellCentre (0, selectX));
    EXPECT_EQ (editor.selectedTrack, -1);
    EXPECT_FALSE (editor.trackPanelShown);

    // The play cell auditions the track's note and lights until released.
    auto& preview = processor().getBeatPreview();
    const auto before = preview.pendingNotes.size();
    now += 100;
    mouse.press (cellCentre (0, playX));
    EXPECT_EQ (editor.playCellTrack, 0);
    ASSERT_EQ (preview.pendingNotes.size(), before + 2);
    const auto& on = preview.pendingNotes[before];
    const auto& off = preview.pendingNotes[before + 1];
    EXPECT_TRUE (on.noteOn);
    EXPECT_FALSE (off.noteOn);
    EXPECT_EQ (on.note, 38);
    EXPECT_EQ (off.note, 38);
    EXPECT_EQ (on.group, 2);
    EXPECT_GE ((int) on.velocity, 80);
    EXPECT_LE ((int) on.velocity, 109);
    EXPECT_FLOAT_EQ (off.time - on.time, 0.5f);
    const auto pressed = vbtest::snapshot (editor);
    EXPECT_TRUE (vbtest::nearColour (pressed.getPixelAt ((int) playX + 4, 88), juce::Colour (0xff2caf17)));
    mouse.release();
    EXPECT_EQ (editor.playCellTrack, -1);

    // A box without a group auditions nothing.
    bind (R"({"g": [{"d": []}]})", R"("name": "NoGroup")");
    const auto count = preview.pendingNotes.size();
    click (cellCentre (0, playX));
    EXPECT_EQ (preview.pendingNotes.size(), count);
}

TEST_F (BeatBoxEditorTest, CellsAreDrawnInTheirTracksColoursAndStatesInBothThemes)
{
    // Steps at full velocity: the colour shows unblended. Track 2's colour and track 3's note index
    // nothing, so they draw the neutral colour.
    const auto full = R"({"g": [{"n": 36, "d": [127]}, {"l": 9, "d": [127]}, {"l": 200, "d": [127]},
                                {"n": -5, "d": [127]}, {"l": 9, "mu": true, "d": [127]}, {"n": 38, "d": [63]}]})";
    const auto cellPixel = [] (int t, int j) { return juce::Point<int> (46 + 12 * j, 82 + 12 * t + 6); };
    for (const auto& theme : vbtest::themeNames())
    {
        SCOPED_TRACE (theme);
        setTheme (theme);
        bind (full);
        auto image = vbtest::saveSnapshot (editor, "beats", "beat-editor-colours-" + theme.toLowerCase());
        const auto at = [&] (juce::Point<int> p) { return image.getPixelAt (p.x, p.y); };
        EXPECT_TRUE (vbtest::nearColour (at (cellPixel (0, 0)), juce::Colour (boxPaletteColour (5))));
        EXPECT_TRUE (vbtest::nearColour (at (cellPixel (1, 0)), juce::Colour (boxPaletteColour (9))));
        EXPECT_TRUE (vbtest::nearColour (at (cellPixel (2, 0)), juce::Colour (boxPaletteColour (51))));
        EXPECT_TRUE (vbtest::nearColour (at (cellPixel (3, 0)), juce::Colour (boxPaletteColour (51))));
        EXPECT_TRUE (vbtest::nearColour (at (cellPixel (4, 0)), juce::Colour (0xff808080)));
        // Half velocity: half opacity over the shaded background.
        const auto background = inked (BeatBoxEditor::shadedGroupInk, boxEditorThemeBackground());
        EXPECT_TRUE (vbtest::nearColour (at (cellPixel (5, 0)), background.interpolatedWith (juce::Colour (boxPaletteColour (38 % 16 + 1)), 63.0f / 127.0f), 4));
        // The mute cell of the muted track is red, the others grey; the column letters sit above.
        EXPECT_TRUE (vbtest::nearColour (at ({ (int) muteX + 4, 82 + 48 + 5 }), juce::Colour (0xffe92f10)));
        EXPECT_TRUE (vbtest::nearColour (at ({ (int) muteX + 4, 82 + 5 }), cellOff()));

        // With track 1 soloed every other track draws grey and its mute cell dark red.
        track (1).getDynamicObject()->setProperty (IDs::so, true);
        image = vbtest::saveSnapshot (editor, "beats", "beat-editor-solo-" + theme.toLowerCase());
        EXPECT_TRUE (vbtest::nearColour (at (cellPixel (0, 0)), juce::Colour (0xff808080)));
        EXPECT_TRUE (vbtest::nearColour (at (cellPixel (1, 0)), juce::Colour (boxPaletteColour (9))));
        EXPECT_TRUE (vbtest::nearColour (at ({ (int) soloX + 4, 82 + 12 + 5 }), juce::Colour (0xff2caf17)));
        EXPECT_TRUE (vbtest::nearColour (at ({ (int) muteX + 4, 82 + 12 + 5 }), cellOff()));
        EXPECT_TRUE (vbtest::nearColour (at ({ (int) muteX + 4, 82 + 5 }), juce::Colour (0xff6d362d)));
        // A selected track lights its select cell.
        click (cellCentre (2, selectX), 1000);
        image = vbtest::saveSnapshot (editor, "beats", "beat-editor-selected-" + theme.toLowerCase());
        EXPECT_TRUE (vbtest::nearColour (at ({ (int) selectX + 4, 82 + 24 + 5 }), juce::Colour (0xffffa500)));
        editor.unbindBox();
    }
}

TEST_F (BeatBoxEditorTest, StepsAreShadedInGroupsByTheStepCount)
{
    // Steps in the same group share a shade; neighbouring groups alternate.
    const struct
    {
        int steps;
        std::vector<int> groupStarts;
    } cases[] = { { 5, { 0 } }, { 12, { 0, 3, 6, 9 } }, { 32, { 0, 4, 8, 28 } }, { 7, { 0 } }, { 10, { 0, 5 } } };
    for (const auto& theme : vbtest::themeNames())
    {
        setTheme (theme);
        const auto background = boxEditorThemeBackground();
        for (const auto& c : cases)
        {
            SCOPED_TRACE (theme + " " + juce::String (c.steps));
            bind (R"({"s": )" + juce::String (c.steps) + R"(, "g": [{"d": []}, {"d": []}]})");
            const auto image = vbtest::saveSnapshot (editor, "beats", "beat-editor-groups-" + juce::String (c.steps) + "-" + theme.toLowerCase());
            const int size = BeatBoxEditor::groupSizeOf (c.steps);
            for (int start : c.groupStarts)
            {
                // An empty step over its group's shade: every other group shaded.
                const auto shaded = (start / size) % 2 == 0 ? inked (BeatBoxEditor::shadedGroupInk, background) : background;
                const auto shade = inked (BeatBoxEditor::emptyStepInk, shaded);
                for (int j : { start, start + size - 1 })
                {
                    const auto p = stepCentre (1, j).toInt();
                    EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (p.x, p.y), shade, 3)) << "step " << j;
                }
            }
            // The grid lines run between the cells (at 32 steps exactly on a pixel column).
            if (c.steps == 32)
                for (int i : { 1, 5, 32 })
                    EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (39 + 12 * i, 100), inked (BeatBoxEditor::lineInk, background))) << i;
            editor.unbindBox();
        }
    }
}

TEST_F (BeatBoxEditorTest, TheCursorFollowsThePlayPosition)
{
    bind (R"({"s": 16, "g": [{"d": [100]}]})");
    auto& bus = posInfoBus();
    PosInfo info { 3.5 };
    bus.emit (info);
    EXPECT_FLOAT_EQ (editor.cursorPosition.load(), 7.0f);
    editor.timerCallback();
    // Step 14 of 16 (sixteenths: four per quarter note), in cells of 24.
    EXPECT_FLOAT_EQ (editor.cursorX, 14.0f * 24.0f + 10.0f + 0.5f + 24.0f + 5.0f);
    EXPECT_TRUE (editor.repaintPending);

    // While the load dialog is open positions are ignored.
    editor.loadDialogPending = true;
    info.position = 1.0;
    bus.emit (info);
    EXPECT_FLOAT_EQ (editor.cursorPosition.load(), 7.0f);
    context().modalBus.emit (ModalTypes::beatModalClosed, {});
    EXPECT_FALSE (editor.loadDialogPending.load());

    // While the preview is not playing the cursor rests at the left of the steps and the readout shows 0.0.
    vbtest::saveSnapshot (editor, "beats", "beat-editor-cursor-stopped");
    EXPECT_FLOAT_EQ (editor.cursorX, 39.0f);
    EXPECT_FALSE (editor.repaintPending);
}
