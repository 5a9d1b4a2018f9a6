#include "PlayerRig.h"
#include <thread>

namespace
{
struct RenderRig : PlayerRig
{
    RenderRig()
    {
        prepare (44100.0, 512);
        makeLoop (1, 1, 2, 120);
        makeLoop (2, 2, 1, 90);
        makeLoop (3, 3, 4, 120);
        makeSample (10); // no tempo of its own
    }

    // Renders, and leaves the result where the rig's readers look.
    juce::AudioBuffer<float> render()
    {
        auto result = loops.getRenderRange();
        out.makeCopyOf (result);
        frames = result.getNumSamples();
        return result;
    }

    void markers (int start, int end)
    {
        setSetting (IDs::timelineStartActive, start >= 0);
        setSetting (IDs::timelineStart, juce::jmax (0, start));
        setSetting (IDs::timelineEndActive, end >= 0);
        setSetting (IDs::timelineEnd, juce::jmax (0, end));
    }
};

std::vector<std::vector<int>> bars (int count, std::initializer_list<std::pair<int, std::vector<int>>> at)
{
    std::vector<std::vector<int>> cells ((size_t) count);
    for (const auto& [bar, row] : at)
        cells[(size_t) bar] = row;
    return cells;
}
} // namespace

// How long the render of a range is: bars at the tempos they play at, between the markers.
TEST_F (RenderRig, RenderLengthFollowsTheRangeAndItsTempos)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<int>> cells;
        std::vector<std::pair<int, int>> samples;
        int start, end; // markers, -1 inactive
        int expected;
    };
    const Case cases[] = {
        { "16 bars at 120", bars (16, { { 0, { 1 } } }), {}, -1, -1, 1411200 },
        { "bars 4 to 7", bars (16, { { 0, { 1 } } }), {}, 4, 8, 4 * 88200 },
        { "90 from bar 2", bars (16, { { 0, { 1 } }, { 2, { 0, 2 } } }), {}, -1, -1, 2 * 88200 + 14 * 117600 },
        { "samples only, at the project tempo", bars (16, {}), { { 10, 100 } }, -1, -1, 1693440 },
        { "a project slower than its loops", bars (16, { { 2, { 1 } }, { 6, { 0, 2 } } }), { { 10, 100 } }, -1, -1,
          6 * 88200 + 10 * 117600 },
        { "90 inside the markers", bars (16, { { 2, { 1 } }, { 5, { 0, 2 } } }), {}, 3, 9, 2 * 88200 + 4 * 117600 },
        { "end before start", bars (16, { { 0, { 1 } } }), {}, 8, 4, 0 },
    };

    setSetting (IDs::bpm, 100);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        markers (c.start, c.end);
        setTimeline (c.cells, c.samples);
        const auto result = render();
        EXPECT_EQ (result.getNumChannels(), 2);
        EXPECT_EQ (result.getNumSamples(), c.expected);
    }
}

// The render plays the arrangement as live playback would, from the start marker on: passes and
// bars of the loops fall on the render's own bar-line frames.
TEST_F (RenderRig, RenderHoldsTheArrangementFromItsStartMarker)
{
    setTimeline (bars (8, { { 0, { 1 } } }));
    render();
    std::vector<std::pair<int, int>> expected;
    for (int b = 0; b < 8; ++b)
        expected.push_back ({ b * 88200, b % 2 });
    EXPECT_EQ (marks (0), expected);
    EXPECT_EQ (marks (1), expected);

    // A four-bar clip from bar 2, rendered from bar 4: its third bar opens the render.
    markers (4, 8);
    setTimeline (bars (8, { { 2, { 0, 0, 3 } } }));
    render();
    ASSERT_FALSE (marks (0).empty());
    EXPECT_EQ (marks (0).front(), (std::pair<int, int> { 0, 2 }));
}

// Only output pair 0 reaches the render's two channels; the render leaves the player stopped, the
// arrangement mode as it was and the live audio path running again.
TEST_F (RenderRig, RenderMixesPairZeroAndRestoresThePlayer)
{
    makeLoop (4, 4, 1, 120, true, 3);
    setTimeline (bars (4, { { 0, { 0, 0, 0, 4 } } }));
    setSetting (IDs::timelineActive, false);

    const auto result = render();
    EXPECT_EQ (result.getNumSamples(), 4 * 88200);
    EXPECT_EQ (result.getMagnitude (0, result.getNumSamples()), 0.0f) << "a loop on pair 3 is not in the mix";

    EXPECT_FALSE ((bool) context.settings[IDs::timelineActive]);
    EXPECT_FALSE (loops.timelineMode);
    EXPECT_FALSE (loops.running);
    EXPECT_FALSE (context.audioSuspended);
    for (const auto& slot : loops.currentSlots)
        EXPECT_EQ (slot.state, LoopSlot::idle);
}

// Bad tempo and time-signature data never divide by zero: boxes of tempo 0 are ignored and bars
// are at least a beat long.
TEST_F (RenderRig, RenderSurvivesZeroTemposAndTimeSignatures)
{
    setBox (1, { { IDs::bpm, 0 } });
    setSetting (IDs::timeSigNumerator, 0);
    setSetting (IDs::bpm, 0);
    setTimeline (bars (4, { { 0, { 1 } } }), { { 10, 100 } });
    const auto result = render();
    EXPECT_EQ (result.getNumSamples(), 4 * 22050 * 120 / 100) << "one beat a bar at the fallback tempo";
}

// The render covers its range once, on its own clock: the arrangement's loop switch does not start
// it over at the end marker, and a host that plays does not place its blocks. Both are back after.
TEST_F (RenderRig, RenderEndsAtItsRangeWhateverTheLoopSwitchAndTheHost)
{
    setTimeline (bars (8, { { 0, { 1 } }, { 4, { 0, 2 } } }));
    setSetting (IDs::timelineLoop, true);
    markers (-1, 6);
    loops.hostPlaying = true;

    const auto result = render();
    EXPECT_EQ (result.getNumSamples(), 4 * 88200 + 2 * 117600);
    EXPECT_TRUE (context.timelineLoop);
    EXPECT_FALSE (loops.running);
}

// Suspending the audio waits for a block that may have read the flag clear, and only for such a
// block: with none running it returns at once.
TEST (AudioSuspension, WaitsOnlyForABlockThatIsRunning)
{
    vbtest::TempFolder temp;
    Context context (temp.get());
    context.suspendAudioAndWait();
    EXPECT_TRUE (context.audioSuspended);
    context.audioSuspended = false;

    std::atomic<bool> blockEnded { false };
    ++context.audioBlockEdges; // a block is running
    std::thread audio ([&]
    {
        juce::Thread::sleep (100);
        blockEnded = true;
        ++context.audioBlockEdges;
    });
    context.suspendAudioAndWait();
    EXPECT_TRUE (blockEnded);
    EXPECT_TRUE (context.audioSuspended);
    audio.join();
}
