#include "launchpad/GridRig.h"
#include "model/AllocationCounter.h"
#include "engine/ControllerPanelProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "tqgui/themes/Themes.h"
#include "model/Palette.h"
#include <gtest/gtest.h>
#include <thread>

using vbtest::GridRig;

namespace
{
struct Expected
{
    int type, value, velocity;
};

void expectEvents (const std::vector<LaunchpadEvent>& events, std::vector<Expected> expected)
{
    ASSERT_EQ (events.size(), expected.size());
    for (size_t i = 0; i < events.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (events[i].type, expected[i].type);
        EXPECT_EQ (events[i].value, expected[i].value);
        EXPECT_EQ ((int) events[i].velocity, expected[i].velocity);
        EXPECT_EQ (events[i].samplePosition, 0);
    }
}

// A page with one box of every type, in type order, and variants the painters treat apart.
void fillEveryType (GridRig& rig)
{
    rig.setBox (0, 0, R"({"type": 0})");
    rig.setBox (0, 1, R"({"type": 1, "group": 2, "color": 5, "no": 60, "name": "Kick"})");
    rig.setBox (0, 2, R"({"type": 2, "group": 3, "color": 9, "name": "Beat", "loop": false})");
    rig.setBox (0, 3, R"({"type": 3, "group": 4})");
    rig.setBox (0, 4, R"({"type": 4, "color": 13, "name": "Prog"})");
    rig.setBox (0, 5, R"({"type": 5, "id": 6, "color": 10, "name": "Snare"})");
    rig.setBox (0, 6, R"({"type": 6, "id": 7, "group": 1, "color": 1, "name": "Groove", "bpm": 90, "warning": true})");
    rig.setBox (0, 7, R"({"type": 7, "bpm": 128})");
    rig.setBox (0, 8, R"({"type": 1, "color": 7, "iconPresent": true, "iconNo": 191, "name": "Hat"})");
    rig.setBox (0, 9, R"({"type": 5, "id": 10, "color": 3, "icon": 228, "name": "With icon"})");
    rig.setBox (0, 10, R"({"type": 5, "id": 11, "color": 3, "name": "Missing", "error": true})");
    rig.setBox (0, 11, R"({"type": 6, "id": 12, "color": 16, "icon": 18, "name": "Loop icon", "bpm": 120})");
    // The same name with an emoji and with a character none of the faces has.
    rig.setBox (0, 12, juce::String::fromUTF8 ("{\"type\": 5, \"id\": 13, \"color\": 3, \"name\": \"B\xc3\xa4sse \xf0\x9f\xa5\x81\"}"));
    rig.setBox (0, 13, juce::String::fromUTF8 ("{\"type\": 5, \"id\": 14, \"color\": 3, \"name\": \"B\xc3\xa4sse \xf4\x8f\xbf\xbd\"}"));
}

// A loaded sample box in cell 0 and a loaded loop box of the group in cell 1, shown.
void sampleAndLoop (GridRig& rig, int group)
{
    rig.setBox (0, 0, R"({"type": 5, "id": 1, "color": 3, "name": "One"})");
    rig.setBox (0, 1, R"({"type": 6, "id": 2, "group": )" + juce::String (group)
                          + R"(, "color": 5, "name": "Loop", "bpm": 120})");
    rig.loadAudio (1);
    rig.loadAudio (2);
    rig.showPage();
}

const char* typeNames[] = { "empty", "note", "beat", "stop", "program", "sample", "loop", "tempo" };

// Whether any pixel of the area is near the colour.
bool anyPixelNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (vbtest::nearColour (image.getPixelAt (x, y), colour, tolerance))
                return true;
    return false;
}
} // namespace

//==============================================================================
TEST (LaunchpadEditor, PaintsEveryBoxTypeInBothThemes)
{
    vbtest::ThemeScope themeScope;
    GridRig rig;
    rig.settings().setProperty (IDs::launchpadType, 2, nullptr); // empty boxes show the pads' notes
    fillEveryType (rig);
    rig.showPage();

    for (const auto& themeName : vbtest::themeNames())
    {
        SCOPED_TRACE (themeName);
        themeScope.select (themeName);
        const auto& theme = *tq::Themes::getInstance().theme;
        const auto page = vbtest::saveSnapshot (*rig.grid, "launchpad", "grid-every-type-" + themeName);
        EXPECT_EQ (page.getWidth(), 583);
        EXPECT_EQ (page.getHeight(), 583);

        // The frame: the panel, an idle group button, the current page's button.
        EXPECT_TRUE (vbtest::nearColour (page.getPixelAt (3, 300), theme.colors[32])) << vbtest::colourAt (page, 3, 300);
        EXPECT_TRUE (vbtest::nearColour (page.getPixelAt (12, 12), theme.colors[35])) << vbtest::colourAt (page, 12, 12);
        EXPECT_TRUE (vbtest::nearColour (page.getPixelAt (520, 78), theme.colors[34])) << vbtest::colourAt (page, 520, 78);
        EXPECT_TRUE (vbtest::nearColour (page.getPixelAt (520, 78 + 63), theme.colors[33]));

        for (int type = 0; type < 8; ++type)
        {
            SCOPED_TRACE (typeNames[type]);
            auto& cell = rig.grid->getCell (type);
            EXPECT_EQ (rig.grid->getBoxState (type).kind, type);
            const auto image = vbtest::saveSnapshot (cell, "launchpad", juce::String ("box-") + typeNames[type] + "-" + themeName);

            const juce::Colour fills[] = {
                theme.paletteColors[0], theme.paletteColors[5], theme.paletteColors[9],
                juce::Colour (boxPaletteColour (stopIdlePalettePosition)), theme.paletteColors[13],
                theme.paletteColors[10], theme.paletteColors[1], theme.paletteColors[17]
            };
            EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (4, 56), fills[type])) << vbtest::colourAt (image, 4, 56);
        }

        // The fixes: note names on empty boxes in the text colour; program boxes with their badge.
        const auto empty = vbtest::snapshot (rig.grid->getCell (0));
        EXPECT_TRUE (anyPixelNear (empty, { 10, 20, 40, 20 }, theme.colors[13]));
        const auto program = vbtest::snapshot (rig.grid->getCell (4));
        EXPECT_TRUE (vbtest::nearColour (program.getPixelAt (42, 8), theme.colors[13])) << vbtest::colourAt (program, 42, 8);

        // The box in error fills with the error colour and shows its mark.
        const auto error = vbtest::saveSnapshot (rig.grid->getCell (10), "launchpad", "box-sample-error-" + themeName);
        EXPECT_TRUE (vbtest::nearColour (error.getPixelAt (4, 56), theme.colors[37]));
        EXPECT_TRUE (anyPixelNear (error, { 42, 2, 15, 15 }, juce::Colour (0xfff6b034), 8));

        for (int cell : { 8, 9, 11 })
            vbtest::saveSnapshot (rig.grid->getCell (cell), "launchpad", "box-" + juce::String (cell) + "-icon-" + themeName);

        // An emoji in a name is drawn, not the empty box of a character no face has.
        const auto emoji = vbtest::saveSnapshot (rig.grid->getCell (12), "launchpad", "box-emoji-name-" + themeName);
        const auto box = vbtest::snapshot (rig.grid->getCell (13));
        int differing = 0;
        for (int y = 0; y < emoji.getHeight(); ++y)
            for (int x = 0; x < emoji.getWidth(); ++x)
                differing += emoji.getPixelAt (x, y) != box.getPixelAt (x, y) ? 1 : 0;
        EXPECT_GT (differing, 20);
    }
}

TEST (LaunchpadEditor, HoverSelectionAndPressStatesDraw)
{
    vbtest::ThemeScope themeScope ("Dark");
    GridRig rig;
    fillEveryType (rig);
    rig.loadAudio (7, 40); // the loop of cell 6 on an output pair the processor does not have
    rig.showPage();

    rig.mouse->moveTo (GridRig::cellCentre (6));
    EXPECT_EQ (rig.grid->getHoveredCell(), 6);
    EXPECT_TRUE (rig.grid->getCell (6).getState().hovered);
    rig.mouse->press (GridRig::cellCentre (6));
    rig.grid->timerCallback();
    EXPECT_TRUE (rig.grid->getCell (6).getState().highlighted);
    EXPECT_FALSE (rig.grid->getCell (6).getState().outputOk);
    const auto pressed = vbtest::saveSnapshot (rig.grid->getCell (6), "launchpad", "box-loop-hovered-pressed-no-output");
    EXPECT_TRUE (vbtest::nearColour (pressed.getPixelAt (2, 30), juce::Colour (0xffff4444), 30)) << vbtest::colourAt (pressed, 2, 30);
    rig.mouse->release();

    // The box editor selects the pressed box: an orange frame.
    rig.settings().setProperty (IDs::boxEdited, true, nullptr);
    rig.mouse->click (GridRig::cellCentre (2));
    rig.grid->timerCallback();
    EXPECT_EQ (rig.grid->getEditedBox(), 2);
    EXPECT_TRUE (rig.grid->isCellSelected (2));
    const auto selected = vbtest::saveSnapshot (rig.grid->getCell (2), "launchpad", "box-beat-selected");
    EXPECT_TRUE (vbtest::nearColour (selected.getPixelAt (2, 30), juce::Colour (0xffffa500), 30)) << vbtest::colourAt (selected, 2, 30);
}

//==============================================================================
TEST (LaunchpadEditor, PressesAndReleasesEmitTheControllersEvents)
{
    GridRig rig;

    rig.mouse->press (GridRig::cellCentre (9));
    EXPECT_EQ (rig.grid->getHighlightedCells(), std::vector<int> { 9 });
    rig.mouse->release();
    EXPECT_TRUE (rig.grid->getHighlightedCells().empty());

    // Released elsewhere: the release is for the pressed cell.
    rig.mouse->press (GridRig::cellCentre (10));
    rig.mouse->dragTo (GridRig::cellCentre (30));
    rig.mouse->release (GridRig::cellCentre (30));

    // The stop strip: group c, pressed and released; shown with a frame while held.
    rig.mouse->press ({ 8.0f + 63.0f * 3 + 30.0f, 30.0f });
    EXPECT_EQ (rig.grid->getPressedStopButtons(), std::vector<int> { 3 });
    rig.mouse->release();

    // A page button is a child of its own.
    rig.mouse->click (rig.mouse->centreOf (rig.grid->getPageButton (5)));

    expectEvents (rig.events, {
        { LaunchpadEvent::padPressed, 9, 127 }, { LaunchpadEvent::padReleased, 9, 0 },
        { LaunchpadEvent::padPressed, 10, 127 }, { LaunchpadEvent::padReleased, 10, 0 },
        { LaunchpadEvent::stopButtonPressed, 3, 127 }, { LaunchpadEvent::stopButtonReleased, 3, 0 },
        { LaunchpadEvent::pageButtonPressed, 5, 127 }, { LaunchpadEvent::pageButtonReleased, 5, 0 },
    });
    EXPECT_TRUE (rig.grid->getPressedStopButtons().empty());
}

TEST (LaunchpadEditor, GapsAndTheLabelEmitNothing)
{
    GridRig rig;
    const juce::Point<float> nowhere[] = {
        { 69.5f, 100.0f },  // between columns 0 and 1
        { 100.0f, 135.5f }, // between rows 0 and 1
        { 100.0f, 71.0f },  // between the strip and the first row
        { 540.0f, 30.0f },  // the "pages" label
        { 4.0f, 300.0f },   // the margin
        { 512.0f, 300.0f }, // between the last column and the page column
    };
    for (auto point : nowhere)
    {
        SCOPED_TRACE (point.toString());
        rig.mouse->click (point);
        EXPECT_EQ (rig.grid->getHoveredCell(), -1);
    }
    EXPECT_TRUE (rig.events.empty());

    // Interval ends belong to the cell.
    EXPECT_EQ (LaunchpadEditor::columnAt (8.0f), 0);
    EXPECT_EQ (LaunchpadEditor::columnAt (68.0f), 0);
    EXPECT_EQ (LaunchpadEditor::columnAt (68.5f), -1);
    EXPECT_EQ (LaunchpadEditor::columnAt (509.0f), 7);
    EXPECT_EQ (LaunchpadEditor::rowAt (575.0f), 7);
    EXPECT_EQ (LaunchpadEditor::rowAt (73.9f), -1);
}

TEST (LaunchpadEditor, HotCornerStopsAPlayingSampleOrLoopInsteadOfTriggering)
{
    GridRig rig;
    sampleAndLoop (rig, 2);

    // Idle: the corner triggers like the rest of the box.
    rig.mouse->click (GridRig::hotCorner (0));
    expectEvents (rig.events, { { LaunchpadEvent::padPressed, 0, 127 }, { LaunchpadEvent::padReleased, 0, 0 } });
    rig.events.clear();

    // Playing sample: stopped at once, nothing emitted.
    ASSERT_TRUE (rig.processor->getSamplePlayer().playSample (1, 127, 0, 0, 0, false));
    rig.mouse->moveTo (GridRig::hotCorner (0));
    EXPECT_TRUE (rig.grid->isHotCorner());
    rig.mouse->click (GridRig::hotCorner (0));
    EXPECT_FALSE (rig.playing (1));
    EXPECT_TRUE (rig.events.empty());

    // Playing loop of group 2: its slot's voice stops and both slots go idle.
    auto& loops = rig.processor->getLoopPlayer();
    ASSERT_TRUE (rig.processor->getSamplePlayer().playSample (2, 127, 0, 0, 0, false));
    {
        const juce::ScopedLock lock (rig.context().timelineLock);
        loops.currentSlots[1].state = LoopSlot::start;
        loops.currentSlots[1].boxNo = 2;
        loops.pendingSlots[1].state = LoopSlot::start;
    }
    rig.mouse->click (GridRig::hotCorner (1));
    EXPECT_FALSE (rig.playing (2));
    EXPECT_EQ (loops.currentSlots[1].state, LoopSlot::idle);
    EXPECT_EQ (loops.pendingSlots[1].state, LoopSlot::idle);
    EXPECT_TRUE (rig.events.empty());

    // Just outside the 9 x 9 corner the press triggers.
    ASSERT_TRUE (rig.processor->getSamplePlayer().playSample (1, 127, 0, 0, 0, false));
    rig.mouse->click ({ 8.0f + 12.5f, 74.0f + 5.0f });
    EXPECT_FALSE (rig.events.empty());
}

TEST (LaunchpadEditor, ControllerValuesOutsideThePageAreIgnored)
{
    GridRig rig;
    for (const auto& e : { LaunchpadEvent { LaunchpadEvent::padPressed, 64, 127, 0 },
                           LaunchpadEvent { LaunchpadEvent::padPressed, -1, 127, 0 },
                           LaunchpadEvent { LaunchpadEvent::stopButtonPressed, 8, 127, 0 },
                           LaunchpadEvent { LaunchpadEvent::stopButtonPressed, -3, 127, 0 } })
    {
        auto event = e;
        rig.grid->onLaunchpadEvent (event);
    }
    rig.grid->timerCallback();
    EXPECT_TRUE (rig.grid->getHighlightedCells().empty());
    EXPECT_TRUE (rig.grid->getPressedStopButtons().empty());
}

//==============================================================================
TEST (LaunchpadEditor, ControllerPressesFromTheAudioThreadWaitForTheNextTickWithoutAllocating)
{
    GridRig rig;
    rig.settings().setProperty (IDs::launchpadType, 2, nullptr);
    rig.grid->timerCallback();
    auto& panel = rig.processor->getControllerPanel();

    auto block = [&] (std::initializer_list<int> bytes, long& allocations) {
        std::thread audio ([&] {
            juce::MidiBuffer midi;
            midi.ensureSize (16384); // room for the light messages of the block
            std::vector<juce::uint8> raw (bytes.begin(), bytes.end());
            midi.addEvent (raw.data(), (int) raw.size(), 0);
            const vbtest::ScopedAllocationCount count;
            panel.processBlock (midi, 512);
            allocations = count.count();
        });
        audio.join();
    };

    // Not active yet: the press leaves no mark.
    rig.grid->setActive (false);
    long allocations = -1;
    block ({ 0x90, 81, 100 }, allocations);
    rig.grid->setActive (true);
    rig.grid->timerCallback();
    EXPECT_TRUE (rig.grid->getHighlightedCells().empty());

    // Pad 0 (note 81) and stop button 2 (controller 93): recorded, then taken over by the tick.
    block ({ 0x90, 81, 100 }, allocations);
    EXPECT_EQ (allocations, 0);
    block ({ 0xb0, 93, 127 }, allocations);
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (rig.grid->getHighlightedCells().empty()) << "the audio thread changes no list";
    EXPECT_TRUE (rig.grid->isRepaintRequested());

    const int before = rig.cellRepaints();
    rig.grid->timerCallback();
    EXPECT_EQ (rig.grid->getHighlightedCells(), std::vector<int> { 0 });
    EXPECT_EQ (rig.grid->getPressedStopButtons(), std::vector<int> { 2 });
    EXPECT_TRUE (rig.grid->getCell (0).getState().highlighted);
    EXPECT_EQ (rig.cellRepaints() - before, 64) << "a repaint request refreshes every cell";

    block ({ 0x80, 81, 0 }, allocations);
    EXPECT_EQ (allocations, 0);
    rig.grid->timerCallback();
    EXPECT_TRUE (rig.grid->getHighlightedCells().empty());

    // The players' notices and the host's play state only ask for a repaint, without allocating.
    std::thread players ([&] {
        const vbtest::ScopedAllocationCount count;
        playerBus().emit (PlayerEvent { PlayerEvent::started, 1, 0, 0, 0 });
        juce::AudioPlayHead::CurrentPositionInfo position;
        position.isPlaying = true;
        hostPositionBus().emit (position);
        allocations = count.count();
    });
    players.join();
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (rig.grid->isRepaintRequested());
    rig.grid->timerCallback();
    EXPECT_FALSE (rig.grid->isRepaintRequested());
}

TEST (LaunchpadEditor, PageButtonOnTheControllerClearsTheSelectionOnTheMessageThread)
{
    GridRig rig;
    rig.context().selectionActive = true;
    rig.context().selectionLeft = rig.context().selectionTop = 0;
    rig.context().selectionRight = rig.context().selectionBottom = 1;
    int edits = 0;
    const int sub = rig.context().modalBus.subscribe ([&] (ModalTypes t, juce::var) { edits += t == ModalTypes::projectEdited; });

    std::thread audio ([&] {
        LaunchpadEvent e { LaunchpadEvent::pageButtonPressed, 1, 127, 0 };
        rig.grid->onLaunchpadEvent (e);
    });
    audio.join();
    EXPECT_TRUE (rig.context().selectionActive);
    EXPECT_EQ (edits, 0);

    rig.grid->timerCallback();
    EXPECT_FALSE (rig.context().selectionActive);
    EXPECT_EQ (rig.context().selectionLeft, -1);
    EXPECT_EQ (edits, 1);
    rig.context().modalBus.unsubscribe (sub);
}

//==============================================================================
TEST (LaunchpadEditor, BlinkAndPulseFollowTheTicks)
{
    GridRig rig;
    rig.setBox (0, 0, R"({"type": 2, "color": 9, "name": "Beat"})");
    rig.showPage();
    auto& table = rig.context().boxStateTable;
    vbtest::ManualClock clock;

    // A group with a stop pending blinks on the strip: 250 ms on, 250 ms off.
    table.groupStates[2] = 2;
    std::vector<juce::uint32> toggles;
    bool phase = rig.grid->getFlashPhase();
    const int stripBefore = rig.grid->stopStripRepaints;
    for (int tick = 0; tick < 20; ++tick)
    {
        clock.advance (LaunchpadEditor::timerIntervalMs);
        rig.grid->timerCallback();
        if (rig.grid->getFlashPhase() != phase)
        {
            phase = rig.grid->getFlashPhase();
            toggles.push_back (clock.now);
        }
    }
    ASSERT_EQ (toggles.size(), 4u);
    for (size_t i = 1; i < toggles.size(); ++i)
        EXPECT_EQ (toggles[i] - toggles[i - 1], 250u);
    EXPECT_EQ (rig.grid->stopStripRepaints - stripBefore, 1 + 4) << "the change, then each toggle";
    table.groupStates[2] = 0;
    rig.grid->timerCallback();

    // The pulse from 0: 11 rising ticks to about 0.825, 6 falling ones to about -0.075.
    GridRig fresh;
    std::vector<float> levels;
    for (int tick = 0; tick < 17; ++tick)
    {
        fresh.grid->timerCallback();
        levels.push_back (fresh.grid->getPulseLevel());
    }
    EXPECT_LT (levels[9], 0.75f);
    EXPECT_NEAR (levels[10], 0.825f, 1e-4f);
    EXPECT_LT (levels[11], levels[10]);
    EXPECT_NEAR (levels[16], -0.075f, 1e-4f);
    fresh.grid->timerCallback();
    EXPECT_GT (fresh.grid->getPulseLevel(), levels[16]) << "rising again";

    // Flashing cells switch with the phase; pulsing cells repaint every tick; idle cells never.
    table.flashing[0] = true;
    int before = rig.cellRepaints();
    int changes = 0;
    for (int tick = 0, shown = 0; tick < 10; ++tick)
    {
        rig.grid->timerCallback();
        const int now = rig.grid->getFlashPhase() ? 1 : 0;
        changes += now != shown ? 1 : 0;
        shown = now;
    }
    EXPECT_GE (changes, 2);
    EXPECT_EQ (rig.cellRepaints() - before, changes);
    table.flashing[0] = false;
    rig.grid->timerCallback();

    table.pulsing[0] = true;
    rig.grid->timerCallback();
    before = rig.cellRepaints();
    for (int tick = 0; tick < 10; ++tick)
        rig.grid->timerCallback();
    EXPECT_EQ (rig.cellRepaints() - before, 10);
    EXPECT_TRUE (rig.grid->getCell (0).getState().pulsing);
    table.pulsing[0] = false;
    rig.grid->timerCallback();

    before = rig.cellRepaints();
    const int strip = rig.grid->stopStripRepaints;
    for (int tick = 0; tick < 20; ++tick)
        rig.grid->timerCallback();
    EXPECT_EQ (rig.cellRepaints(), before) << "an idle grid repaints nothing";
    EXPECT_EQ (rig.grid->stopStripRepaints, strip);
}

TEST (LaunchpadEditor, PlayingBoxesShowTheirProgress)
{
    vbtest::ThemeScope themeScope ("Light");
    GridRig rig;
    sampleAndLoop (rig, 4);
    rig.processor->getSamplePlayer().playSample (1, 127, 0, 0, 0, false);
    rig.processor->getSamplePlayer().playSample (2, 127, 0, 0, 0, false);
    {
        const juce::ScopedLock lock (rig.context().sampleLock);
        rig.context().getSampleVoice (1).position = 22050;
        rig.context().getSampleVoice (2).position = 33075;
    }
    rig.context().boxStateTable.pulsing[1] = true;
    for (int tick = 0; tick < 8; ++tick) // to a bright pulse
        rig.grid->timerCallback();

    const auto& state = rig.grid->getCell (0).getState();
    EXPECT_TRUE (state.progress.playing);
    EXPECT_EQ (state.progress.position, 22050);
    EXPECT_EQ (state.progress.length, 44100);

    rig.mouse->moveTo (GridRig::cellCentre (0));
    const auto sample = vbtest::saveSnapshot (rig.grid->getCell (0), "launchpad", "box-sample-playing-hovered");
    // Half played: the bar's left half darker than its right half; the stop marker in the corner.
    EXPECT_NE (sample.getPixelAt (20, 9), sample.getPixelAt (40, 9));
    EXPECT_NE (sample.getPixelAt (6, 6), sample.getPixelAt (6, 20));

    const auto loop = vbtest::saveSnapshot (rig.grid->getCell (1), "launchpad", "box-loop-playing-pulsing");
    // Three quarters round the ring, clockwise from the top: drawn upper right, not yet upper left.
    EXPECT_NE (loop.getPixelAt (17, 17), loop.getPixelAt (43, 17));

    // The player runs at another tempo than the loop's: shaded.
    rig.context().boxStateTable.pulsing[1] = false;
    rig.processor->getLoopPlayer().running = true;
    {
        const juce::ScopedLock lock (rig.context().timelineLock);
        rig.processor->getLoopPlayer().bpm = 90;
    }
    rig.grid->timerCallback();
    vbtest::saveSnapshot (rig.grid->getCell (1), "launchpad", "box-loop-other-tempo");
    EXPECT_EQ (rig.grid->getCell (1).getState().loopPlayerTempo, 90);
    rig.processor->getLoopPlayer().running = false;
}

//==============================================================================
namespace
{
// What a snapshot of the grid's area shows of a cell, and the cell painted directly (as a box that
// stands still is) under the same transform: a picture kept from an earlier frame must give the
// same pixels. The largest difference of a channel over the pixels the cell touches.
int differenceFromDirectPaint (GridRig& rig, int cell, juce::Rectangle<int> area, float scale)
{
    const auto shown = rig.grid->createComponentSnapshot (area, true, scale);
    auto& box = rig.grid->getCell (cell);
    juce::Image direct (shown.getFormat(), shown.getWidth(), shown.getHeight(), true);
    const auto transform = juce::AffineTransform::translation ((box.getPosition() - area.getPosition()).toFloat())
                               .scaled (scale);
    {
        juce::Graphics g (direct);
        g.addTransform (transform);
        g.reduceClipRegion (box.getLocalBounds());
        g.fillAll (tq::Themes::getInstance().theme->colors[GridColours::background]);
        const GridPaintSource source { rig.context().boxStateTable, rig.settings() };
        const BoxPainters painters;
        paintGridBox (g, source, painters, cell, box.getState(), {}, false);
    }
    int largest = 0;
    const auto pixels = box.getLocalBounds().transformedBy (transform).getIntersection (direct.getBounds());
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
        {
            const auto a = shown.getPixelAt (x, y), b = direct.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                  std::abs (a.getBlue() - b.getBlue()) });
        }
    return largest;
}
} // namespace

TEST (LaunchpadEditor, PlayingBoxesDrawFromKeptPicturesThatFollowTheirInputs)
{
    vbtest::ThemeScope themeScope ("Light");
    GridRig rig;
    sampleAndLoop (rig, 8);
    for (const int boxNo : { 1, 2 })
        rig.processor->getSamplePlayer().playSample (boxNo, 127, 0, 0, 0, false);
    rig.context().boxStateTable.pulsing[1] = true;

    // Cells 0 and 1; at 150 % cell 1 starts half a pixel into one.
    const juce::Rectangle<int> area (0, 69, 140, 70);
    auto expectSameAsDirect = [&] (float scale) {
        for (const int cell : { 0, 1 })
        {
            SCOPED_TRACE ("cell " + juce::String (cell));
            EXPECT_LE (differenceFromDirectPaint (rig, cell, area, scale), 2);
        }
    };
    auto advance = [&] {
        const juce::ScopedLock lock (rig.context().sampleLock);
        for (auto& voice : rig.context().voices)
            voice.position = (voice.position + 1500) % 40000;
    };

    // Two rounds of the pulse at each scale: the second round's frames come from kept pictures,
    // at most one for each pulse level, while the ring and the bar move on.
    for (const float scale : { 1.5f, 1.0f })
    {
        SCOPED_TRACE (scale);
        constexpr int ticks = 30;
        for (int tick = 0; tick < ticks; ++tick)
        {
            SCOPED_TRACE (tick);
            advance();
            rig.grid->timerCallback();
            expectSameAsDirect (scale);
        }
        EXPECT_EQ (rig.grid->getCell (0).keptPictureCount(), 1);
        EXPECT_GE (rig.grid->getCell (1).keptPictureCount(), 10);
        EXPECT_LE (rig.grid->getCell (1).keptPictureCount(), 16);
    }

    // Whatever the picture is drawn from shows at the next paint: the kept pictures go and the
    // frame is made anew (one picture, where the pulse level alone would have added one).
    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        { "label and colour", [&] {
              rig.setBox (0, 1, R"({"type": 6, "id": 2, "group": 8, "color": 12, "name": "Other", "bpm": 120})");
              rig.showPage();
          } },
        { "hovered", [&] { rig.mouse->moveTo (GridRig::cellCentre (1)); } },
        { "theme", [&] { themeScope.select ("Dark"); } },
        { "player at another tempo", [&] {
              rig.processor->getLoopPlayer().running = true;
              const juce::ScopedLock lock (rig.context().timelineLock);
              rig.processor->getLoopPlayer().bpm = 90;
          } },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        change.apply();
        rig.grid->timerCallback();
        expectSameAsDirect (1.0f);
        EXPECT_EQ (rig.grid->getCell (1).keptPictureCount(), 1);
    }
    vbtest::saveSnapshot (rig.grid->createComponentSnapshot (area), "launchpad", "kept-pictures-changed");

    // Stopped: the pictures go.
    rig.processor->getLoopPlayer().running = false;
    rig.context().boxStateTable.pulsing[1] = false;
    rig.processor->getSamplePlayer().stopSampleNow (1);
    rig.processor->getSamplePlayer().stopSampleNow (2);
    rig.grid->timerCallback();
    EXPECT_EQ (rig.grid->getCell (0).keptPictureCount(), 0);
    EXPECT_EQ (rig.grid->getCell (1).keptPictureCount(), 0);
}

//==============================================================================
TEST (LaunchpadEditor, PageButtonsSwitchThePageShown)
{
    GridRig rig;
    rig.setBox (2, 0, R"({"type": 7, "bpm": 99})");
    rig.showPage();
    EXPECT_TRUE (rig.grid->getPageButton (0).isCurrent());
    EXPECT_EQ (rig.grid->getBoxState (0).kind, 0);

    rig.context().selectionActive = true;
    rig.context().selectionLeft = rig.context().selectionTop = rig.context().selectionRight = rig.context().selectionBottom = 0;
    rig.mouse->click (rig.mouse->centreOf (rig.grid->getPageButton (2)));
    rig.grid->timerCallback();

    EXPECT_EQ ((int) rig.settings()[IDs::pageNo], 2);
    EXPECT_TRUE (rig.grid->getPageButton (2).isCurrent());
    EXPECT_FALSE (rig.grid->getPageButton (0).isCurrent());
    EXPECT_EQ (rig.grid->getBoxState (0).kind, 7);
    EXPECT_FALSE (rig.context().selectionActive) << "a page press clears the selection";

    vbtest::saveSnapshot (*rig.grid, "launchpad", "grid-page-3");
}
