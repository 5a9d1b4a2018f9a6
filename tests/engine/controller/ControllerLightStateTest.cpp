/*
 * Drives the light state block by block and checks two results: the messages queued for the
 * controller and the display state in the context's boxStateTable. A typical test sets boxes,
 * calls refreshController, drains the messages this causes, then edits `activity` and runs blocks
 * until a refresh is due. That refresh reads the activity through readPlayers, updates the table
 * and queues the lights that changed. The expected lists compare whole messages in order, so the
 * order of sending is held fixed too.
 */
#include "ControllerFixture.h"
#include "engine/controller/ControllerInputMap.h"
#include "engine/controller/ControllerLightState.h"
#include "engine/controller/LaunchpadOut.h"
#include "model/AllocationCounter.h"
#include "model/Palette.h"
#include <gtest/gtest.h>
#include <thread>

using vbtest::messagesOf;
using Messages = std::vector<std::vector<int>>;

namespace
{
int code (int position) { return boxPalette[(size_t) position].code; }

// The light state of a "Launchpad X/Pro/MK3" with players the test drives through `activity`.
struct LightStateFixture : vbtest::ControllerFixture
{
    explicit LightStateFixture (int type = 3)
    {
        set (IDs::launchpadType, type);
        set (IDs::ctrlColor, 9);
        // Hands over what the test last wrote to `activity`, so an edit shows at the next refresh
        // and not at once.
        state.readPlayers = [this] (PlayerActivity& a) { a = activity; return true; };
        // 50 ms at 44100 Hz are 2205 frames, and 2205 / 512 = 4.3 rounds to 4 blocks, or 2048
        // frames.
        state.setLightPeriod (44100.0, 512); // every 4 blocks
    }

    // Empties the queue, so a later call returns only what came since; tests use it after the
    // setup to discard the first lights.
    Messages drain()
    {
        juce::MidiBuffer midi;
        lights.drainInto (midi);
        return messagesOf (midi);
    }

    // Runs blocks until the next light refresh has happened.
    void nextRefresh()
    {
        for (int i = 0; i < state.getLightPeriod(); ++i)
            state.refreshLights (512);
    }

    LaunchpadOut lights { context };
    ControllerLightState state { context, lights };
    PlayerActivity activity;
};

// The channel selects the mode: 1 steady, 2 flashing, 3 pulsing. light (3, 0, 5) gives { 0x92, 81,
// 5 }, and velocity 0 clears the pad's light in that mode.
std::vector<int> light (int channel, int pad, int velocity)
{
    return { 0x90 + channel - 1, LaunchpadOut::padNote (pad), velocity };
}
} // namespace

TEST (ControllerLightState, LightPeriodIsWholeBlocksAndNeverZero)
{
    struct Case { double rate; int block; int period; };
    // The period is 50 ms of frames divided by the block size, rounded to the nearest whole number
    // and at least 1: 2400 / 128 = 18.75 gives 19, while 2205 / 8192 = 0.27 would round to 0 and
    // is raised to 1.
    const Case cases[] = { { 44100.0, 512, 4 }, { 48000.0, 128, 19 }, { 44100.0, 8192, 1 }, { 96000.0, 64, 75 } };

    vbtest::ControllerFixture f;
    LaunchpadOut lights (f.context);
    ControllerLightState state (f.context, lights);
    EXPECT_EQ (state.getLightPeriod(), 10);
    for (const auto& c : cases)
    {
        state.setLightPeriod (c.rate, c.block);
        EXPECT_EQ (state.getLightPeriod(), c.period) << c.rate << " Hz, " << c.block;
    }
}

TEST (ControllerLightState, PageButtonShowsItsPage)
{
    LightStateFixture f;
    f.setBox (5, 0, R"({"type": 5, "color": 3})");
    f.setBox (5, 63, R"({"type": 6, "color": 4})");
    f.state.refreshController();
    f.drain();

    f.state.showPage (5);
    EXPECT_EQ ((int) f.context.settings[IDs::pageNo], 5);
    EXPECT_EQ (f.state.page.load(), 5);
    EXPECT_EQ (f.context.boxStateTable.records[0].kind, 5);

    const auto sent = f.drain();
    // Page buttons use note 89 - 10 * page, so page 5 is 39. Pads that are empty on both pages get
    // no message.
    const Messages expected { { 0x80, 89, 0 }, { 0x90, 39, code (9) }, light (1, 0, code (3)), light (1, 63, code (4)) };
    EXPECT_EQ (sent, expected) << "page 0's button goes dark, page 5's shows ctrlColor, then the page's pads";

    f.state.showPage (8); // no such page
    EXPECT_EQ ((int) f.context.settings[IDs::pageNo], 5);
    EXPECT_TRUE (f.drain().empty());
}

TEST (ControllerLightState, LoopFlashesWhileQueuedAndPulsesWhilePlaying)
{
    LightStateFixture f;
    // Group 2 sits at index 1 of the slots and group states below, and its top-row button is 91 +
    // 1 = 92.
    f.setBox (0, 9, R"({"type": 6, "color": 6, "group": 2})");
    f.setBox (0, 20, R"({"type": 3, "group": 2})");
    f.state.refreshController();
    f.drain();
    const int loopCode = code (6);

    // Queued: it flashes at the next refresh, not before.
    f.activity.pendingSlots[1] = { PlayerActivity::loopActive, 0, 9 };
    f.state.refreshLights (512);
    EXPECT_TRUE (f.drain().empty());
    f.nextRefresh();
    EXPECT_EQ (f.drain(), (Messages { light (1, 9, 0), light (2, 9, loopCode) }));
    EXPECT_TRUE (f.context.boxStateTable.flashing[9]);

    // Playing: it pulses; the group's stop box shows 5 and its top-row button 7.
    f.activity.pendingSlots[1] = {};
    f.activity.currentSlots[1] = { PlayerActivity::loopActive, 0, 9 };
    f.nextRefresh();
    EXPECT_EQ (f.drain(), (Messages { light (2, 9, 0), light (3, 9, loopCode), light (1, 20, 5), { 0x90, 92, 7 } }));
    // Group states are 0 for idle, 1 for playing and 2 for a pending stop.
    EXPECT_EQ (f.context.boxStateTable.groupStates[1], 1);
    f.nextRefresh();
    EXPECT_TRUE (f.drain().empty()) << "nothing changed, nothing is sent";

    // Stop pending: group button flashes, the stop box flashes from the refresh after.
    f.activity.pendingSlots[1] = { PlayerActivity::loopStopping, 0, 9 };
    f.nextRefresh();
    // Buttons are cleared by a note-off, pads by a note-on with velocity 0. The loop pad sends
    // nothing: its current slot is still active, so it keeps pulsing.
    EXPECT_EQ (f.drain(), (Messages { { 0x80, 92, 0 }, { 0x91, 92, 7 } }));
    EXPECT_EQ (f.context.boxStateTable.groupStates[1], 2);
    f.nextRefresh();
    EXPECT_EQ (f.drain(), (Messages { light (1, 20, 0), light (2, 20, 5) }));

    // Idle again: the loop pad returns to its static colour and the button goes dark; the stop box
    // takes its idle code while still flashing and stops flashing at the refresh after.
    f.activity = {};
    f.nextRefresh();
    EXPECT_EQ (f.drain(), (Messages { light (3, 9, 0), light (1, 9, loopCode), light (2, 20, 7), { 0x81, 92, 0 } }));
    EXPECT_EQ (f.context.boxStateTable.groupStates[1], 0);
    f.nextRefresh();
    EXPECT_EQ (f.drain(), (Messages { light (2, 20, 0), light (1, 20, 7) }));
    EXPECT_FALSE (f.lights.isPadPulsing (9) || f.lights.isPadFlashing (9) || f.lights.isPadFlashing (20));
}

TEST (ControllerLightState, OtherPagesActivityShowsOnlyInGroupLights)
{
    LightStateFixture f;
    f.set (IDs::pageNo, 3);
    f.setBox (3, 0, R"({"type": 6, "color": 6, "group": 1})");
    f.setBox (3, 1, R"({"type": 3, "group": 1})");
    f.state.refreshController();
    f.drain();

    f.activity.currentSlots[0] = { PlayerActivity::loopActive, 2, 0 }; // pad 0 of page 2
    f.nextRefresh();
    // The shown page has a box of the same group at the same pad number, so only the differing
    // page keeps it from pulsing.
    EXPECT_FALSE (f.context.boxStateTable.pulsing[0]);
    EXPECT_EQ (f.drain(), (Messages { light (1, 1, 5), { 0x90, 91, 7 } }));
}

TEST (ControllerLightState, BeatRecordsFlashWaitingAndPulsePlaying)
{
    LightStateFixture f;
    f.setBox (0, 2, R"({"type": 2, "color": 12, "group": 4})");
    f.setBox (0, 3, R"({"type": 2, "color": 13, "group": 4})");
    f.state.refreshController();
    f.drain();

    f.activity.beatRunning = true;
    // Step 37 lies before 48, so the stop and the start set for that step are both still ahead.
    f.activity.beatStep = 37;
    // Record 6 plays with a stop at 48, record 7 waits to start there: the group still plays.
    f.activity.beats[6] = { true, true, 0, 48, 0, 2 };
    // The -1 means no stop is set. The last two fields are page and pad, so record 7 lights pad 3:
    // record and pad numbers are independent.
    f.activity.beats[7] = { false, true, 48, -1, 0, 3 };
    f.nextRefresh();
    EXPECT_TRUE (f.context.boxStateTable.pulsing[2]);
    EXPECT_TRUE (f.context.boxStateTable.flashing[3]);
    EXPECT_EQ (f.context.boxStateTable.groupStates[3], 1);
    EXPECT_TRUE (f.lights.isPadPulsing (2));
    EXPECT_TRUE (f.lights.isPadFlashing (3));

    // Only the stop left: a stop is pending. With the transport stopped everything is idle.
    f.activity.beats[7] = {};
    f.nextRefresh();
    EXPECT_EQ (f.context.boxStateTable.groupStates[3], 2);
    // Record 6 still says it is playing; the stopped transport overrides it.
    f.activity.beatRunning = false;
    f.nextRefresh();
    EXPECT_EQ (f.context.boxStateTable.groupStates[3], 0);
    EXPECT_EQ (f.context.boxStateTable.countPulsing(), 0);
}

TEST (ControllerLightState, WithoutLightControllerTheDisplayStateStillFollows)
{
    LightStateFixture f (1);
    f.setBox (0, 9, R"({"type": 6, "color": 6, "group": 2})");
    f.state.refreshController();

    f.activity.currentSlots[1] = { PlayerActivity::loopActive, 0, 9 };
    f.nextRefresh();
    EXPECT_TRUE (f.context.boxStateTable.pulsing[9]);
    EXPECT_EQ (f.context.boxStateTable.groupStates[1], 1);
    // Nothing was drained in this test, so refreshController queued no message either.
    EXPECT_EQ (f.lights.getNumWaiting(), 0);
}

TEST (ControllerLightState, InvalidValuesShowNoLightAndDoNoHarm)
{
    LightStateFixture f;
    f.setBox (0, 0, R"({"type": 3, "group": 0})");
    f.setBox (0, 1, R"({"type": 3, "group": 12})");
    f.setBox (0, 2, R"({"type": 6, "color": 200})");
    f.set (IDs::ctrlColor, 77);
    f.state.refreshController();
    const auto sent = f.drain();
    for (const auto& m : sent)
    {
        if (m.size() == 3 && m[1] >= 81 && m[1] <= 83)
        {
            EXPECT_EQ (m[2], 0) << "pad note " << m[1];
        }
    }

    // Players reporting pads and pages out of range change nothing.
    f.activity.currentSlots[0] = { PlayerActivity::loopActive, 0, 64 };
    // Pads run from 0 to 63, so 64 and -1 miss on either side.
    f.activity.pendingSlots[0] = { PlayerActivity::loopActive, 0, -1 };
    f.activity.beatRunning = true;
    f.activity.beats[0] = { true, true, 0, -1, 0, 99 };
    f.nextRefresh();
    EXPECT_EQ (f.context.boxStateTable.countPulsing(), 0);
    EXPECT_TRUE (f.context.boxStateTable.getFlashingBoxes().empty());
}

TEST (ControllerLightState, BusyLightsDelayTheRefreshByOneBlockOnly)
{
    LightStateFixture f;
    f.setBox (0, 9, R"({"type": 6, "color": 6, "group": 2})");
    f.state.refreshController();
    f.drain();
    f.activity.currentSlots[1] = { PlayerActivity::loopActive, 0, 9 };

    std::atomic<bool> held { false }, release { false };
    std::thread messageThread ([&] {
        // The batch is held by a second thread, so the refresh below meets a lock that its own
        // thread does not own; `held` tells the test when it is taken.
        f.lights.beginBatch();
        held = true;
        while (! release)
            std::this_thread::yield();
        f.lights.endBatch();
    });
    while (! held)
        std::this_thread::yield();

    f.nextRefresh(); // the refresh falls on a busy lock: skipped without waiting
    // Keep this an EXPECT: a failing ASSERT would return before the join, and destroying a
    // joinable std::thread ends the program.
    EXPECT_FALSE (f.context.boxStateTable.pulsing[9]);
    release = true;
    messageThread.join();

    // The skipped refresh stays due, so the fifth block performs it instead of the eighth.
    f.state.refreshLights (512); // the very next block catches up
    EXPECT_TRUE (f.context.boxStateTable.pulsing[9]);
}

TEST (ControllerLightState, PressAndLightCycleAllocatesNothing)
{
    LightStateFixture f;
    f.setBox (0, 0, R"({"type": 6, "color": 6, "group": 1})");
    f.state.refreshController();
    ControllerInputMap input (f.context, f.mirror);
    juce::MidiBuffer midi, out;
    midi.ensureSize (64);
    out.ensureSize (4096);
    f.drain();

    const juce::uint8 press[] = { 0x90, 81, 100 };
    for (int block = 0; block < 40; ++block)
    {
        midi.addEvent (press, 3, 0);
        // Active for four blocks, then idle for four. With a period of four blocks, successive
        // refreshes fall in opposite halves, so the pad's light keeps changing and the counted
        // calls have real work to do.
        f.activity.currentSlots[0] = { block % 8 < 4 ? PlayerActivity::loopActive : PlayerActivity::loopIdle, 0, 0 };
        f.activity.pendingSlots[0] = { block % 8 == 2 ? PlayerActivity::loopStopping : PlayerActivity::loopIdle, 0, 0 };

        const vbtest::ScopedAllocationCount count;
        input.processInput (midi);
        f.lights.drainInto (out);
        f.state.refreshLights (512);
        out.clear();
        EXPECT_EQ (count.count(), 0) << "block " << block;
    }
    // Without events, the zero counts would say nothing about the input path.
    EXPECT_FALSE (f.events.empty());
}

// The light period is 50 ms of frames, whatever the blocks: blocks of changing size, single frames
// among them and blocks longer than the period, refresh as often as blocks of the prepared size.
TEST (ControllerLightState, RefreshesFollowFramesNotBlocks)
{
    LightStateFixture f;
    int refreshes = 0;
    f.state.readPlayers = [&refreshes] (PlayerActivity&) { ++refreshes; return true; };

    struct Case
    {
        std::vector<int> sizes;
        int expected; // refreshes in 2048 * 40 frames (4 blocks of 512 a period)
    };
    // The second list sums to 2730 frames, so its blocks do not line up with 2048 and the surplus
    // must carry over. A block of 4096 spans two periods but refreshes once, hence 81920 / 4096 =
    // 20.
    for (const auto& c : { Case { { 512 }, 40 }, Case { { 512, 256, 256, 128, 128, 128, 128, 512, 170, 512 }, 40 },
                           Case { { 1, 1, 1, 2045 }, 40 }, Case { { 4096 }, 20 } })
    {
        refreshes = 0;
        f.state.setLightPeriod (44100.0, 512);
        long long frames = 0;
        for (size_t i = 0; frames + c.sizes[i % c.sizes.size()] <= 2048 * 40; ++i)
        {
            const int n = c.sizes[i % c.sizes.size()];
            f.state.refreshLights (n);
            frames += n;
        }
        // The mixed list ends at 30 * 2730 = 81900 frames, just short of 40 periods, so its last
        // refresh may be missing; the tolerance of one allows for that.
        EXPECT_NEAR (refreshes, c.expected, 1) << c.sizes.size() << " sizes from " << c.sizes.front();
    }
}
