#include "PlayerRig.h"
#include "model/AllocationCounter.h"
#include <set>
#include <thread>

namespace
{
struct LaunchCase
{
    double rate;
    int bpm;
    int block;
    int numerator;
};

struct LoopLaunch : PlayerRig, ::testing::WithParamInterface<LaunchCase>
{
};
} // namespace

// Group 1 runs a one-bar loop from the start; a loop launched in group 2 in the middle of bar 2
// enters on the first frame of bar 3, from its own first frame, and every pass of the looping one
// restarts exactly on a bar line.
TEST_P (LoopLaunch, LoopsEnterOnTheNextBarLineFrameExactly)
{
    const auto c = GetParam();
    prepare (c.rate, c.block, 2);
    setSetting (IDs::timeSigNumerator, c.numerator);
    setSetting (IDs::bpm, c.bpm);
    makeLoop (1, 1, 1, c.bpm);
    makeLoop (2, 2, 1, c.bpm, true, 1);
    const double bar = c.numerator;

    loops.queueLoop (context.getBoxVar (1), 0.0, -1, -1);
    EXPECT_TRUE (loops.running);
    runUntilFrame (ownClockFrame (2.5 * bar, c.bpm));
    loops.queueLoop (context.getBoxVar (2), 0.0, -1, -1);
    runUntilFrame (ownClockFrame (5.0 * bar, c.bpm) + 10);

    std::vector<int> group1, group2;
    for (int b = 0; b <= 5; ++b)
        group1.push_back (ownClockFrame (b * bar, c.bpm));
    for (int b = 3; b <= 5; ++b)
        group2.push_back (ownClockFrame (b * bar, c.bpm));

    EXPECT_EQ (passFrames (marks (0)), group1);
    EXPECT_EQ (passFrames (marks (2)), group2);
    EXPECT_TRUE (out.getMagnitude (2, 0, group2.front()) == 0.0f) << "group 2 is silent before its bar line";
}

INSTANTIATE_TEST_SUITE_P (TemposAndBlocks, LoopLaunch,
                          ::testing::Values (LaunchCase { 44100.0, 120, 512, 4 }, LaunchCase { 48000.0, 100, 128, 4 },
                                             LaunchCase { 44100.0, 130, 1000, 4 }, LaunchCase { 44100.0, 140, 64, 4 },
                                             LaunchCase { 44100.0, 120, 256, 6 }, LaunchCase { 96000.0, 87, 333, 3 }));

// A two-bar loop: looping, it restarts on every second bar line with its inner bar marker in
// between; as a one-pass loop it plays its two bars once and is silent afterwards.
TEST_F (PlayerRig, LoopingAndOnePassLoops)
{
    for (const bool loop : { true, false })
    {
        SCOPED_TRACE (loop ? "looping" : "one pass");
        prepare (44100.0, 512);
        loops.resetTransport();
        makeLoop (loop ? 1 : 2, 1, 2, 120, loop);
        loops.queueLoop (context.getBoxVar (loop ? 1 : 2), 0.0, -1, -1);
        runUntilFrame (ownClockFrame (22.0, 120));

        std::vector<std::pair<int, int>> expected { { ownClockFrame (0, 120), 0 }, { ownClockFrame (4, 120), 1 } };
        if (loop)
        {
            for (int b = 2; b < 6; ++b)
                expected.push_back ({ ownClockFrame (4.0 * b, 120), b % 2 });
        }
        EXPECT_EQ (marks (0), expected);
        if (! loop)
        {
            EXPECT_TRUE (silentFrom (ownClockFrame (8, 120) + 1000));
        }
    }
}

// A looping loop restarting on a bar line that lies anywhere in a block, up to the last frame of
// a 2048-frame block: the old pass sounds up to the frame where the new one begins (its fade ends
// there), so no frame between two passes is silent. The loop body is never silent, so every frame
// from the first pass on must sound; a release counted from the block start used to leave up to
// 1600 frames of silence before each late bar line.
TEST_F (PlayerRig, LoopRestartLeavesNoSilenceBeforeTheBarLine)
{
    for (const int blockSize : { 64, 128, 256, 441, 512, 1000, 1024, 2048 })
    {
        for (const int bpm : { 120, 98, 126 }) // bars of whole frames: the loop's audio fills its bar
        {
            SCOPED_TRACE (::testing::Message() << "block " << blockSize << ", " << bpm << " bpm");
            prepare (44100.0, blockSize);
            loops.resetTransport();
            setSetting (IDs::bpm, bpm);
            makeLoop (bpm, 1, 1, bpm);
            loops.queueLoop (context.getBoxVar (bpm), 0.0, -1, -1);
            runUntilFrame (ownClockFrame (4.0 * 6 + 1.0, bpm));

            const auto passes = passFrames (marks (0));
            ASSERT_EQ (passes.size(), 7u);
            std::set<int> positions; // where the bar lines fell in their blocks
            for (const int pass : passes)
                positions.insert (pass % blockSize);
            const float* data = out.getReadPointer (0);
            int silent = 0;
            for (int f = passes.front(); f < frames; ++f)
                silent += data[f] == 0.0f ? 1 : 0;
            EXPECT_EQ (silent, 0) << "bar lines at block frames " << juce::String (*positions.begin()) << " to "
                                  << juce::String (*positions.rbegin());
        }
    }
}

// A loop launched from the message thread right after a block that played a bar line enters on the
// next bar line, from its first frame: the line just heard is not the one it waits for.
TEST_F (PlayerRig, ALoopQueuedJustAfterABarLineTakesTheNextOne)
{
    prepare (44100.0, 512, 2);
    makeLoop (1, 1, 1, 120);
    makeLoop (2, 2, 1, 120, true, 1);
    loops.queueLoop (context.getBoxVar (1), 0.0, -1, -1);
    const int line = ownClockFrame (8.0, 120);
    runUntilFrame (line + 1); // the block holding the bar line of bar 2 has been played
    loops.queueLoop (context.getBoxVar (2), 0.0, -1, -1);
    runUntilFrame (ownClockFrame (16.0, 120) + 10);
    EXPECT_EQ (passFrames (marks (2)), (std::vector<int> { ownClockFrame (12.0, 120), ownClockFrame (16.0, 120) }));
}

// A loop of tempo 100 launched while a loop of 120 plays: the 120 loop finishes its bar and stops
// on the bar line where the new loop starts; from there the clock runs at 100 without a jump.
TEST_F (PlayerRig, PendingTempoTakesEffectAtTheBarLine)
{
    prepare (44100.0, 512, 2);
    makeLoop (1, 1, 1, 120);
    makeLoop (2, 2, 1, 100, true, 1);
    loops.queueLoop (context.getBoxVar (1), 0.0, -1, -1);
    runUntilFrame (ownClockFrame (6.0, 120));
    loops.queueLoop (context.getBoxVar (2), 0.0, -1, -1);
    EXPECT_EQ (loops.pendingBpm, 100);
    EXPECT_EQ (loops.bpm, 120) << "a tempo change waits for the bar line";

    double last = loops.position;
    const int barLine = ownClockFrame (8.0, 120);
    const int bar100 = (int) samplesPerBar (100);
    while (frames < barLine + 3 * bar100 + 10)
    {
        runBlock();
        EXPECT_GT (loops.position, last);
        EXPECT_LE (loops.position - last, 2 * 512 * 2.0 / 44100.0) << "the position never jumps";
        last = loops.position;
    }

    EXPECT_EQ (loops.bpm, 100);
    EXPECT_EQ (passFrames (marks (0)), (std::vector<int> { ownClockFrame (0, 120), ownClockFrame (4, 120) }));
    EXPECT_EQ (passFrames (marks (2)), (std::vector<int> { barLine, barLine + bar100, barLine + 2 * bar100, barLine + 3 * bar100 }));
    EXPECT_TRUE (silentFrom (barLine + 1000, 0));
}

// 6/8 bars are six beats long: the denominator plays no part.
TEST_F (PlayerRig, BarsFollowTheNumeratorOnly)
{
    setSetting (IDs::timeSigNumerator, 6);
    setSetting (IDs::timeSigDenominator, 8);
    prepare (44100.0, 512);
    EXPECT_EQ (loops.beatsPerBar, 6.0);
    EXPECT_EQ (loops.samplesPerBar, 6 * 22050.0);

    setSetting (IDs::timeSigNumerator, 0); // bad state data: bars of at least one beat
    EXPECT_EQ (loops.beatsPerBar, 1.0);
}

TEST_F (PlayerRig, TimingAtTheReferenceRate)
{
    prepare (44100.0, 512);
    EXPECT_NEAR (loops.beatsPerBlock, 0.0232, 1e-4);
    EXPECT_DOUBLE_EQ (loops.samplesPerBeat, 22050.0);
    EXPECT_DOUBLE_EQ (loops.samplesPerBar, 88200.0);
    EXPECT_NEAR (loops.jumpThreshold, 0.0464, 1e-4);
}

//==============================================================================
// The host starts the transport and drives the position; a loop queued meanwhile enters on the
// host's next bar line (latency compensated, so at the host's own frame); the host's stop stops
// everything.
TEST_F (PlayerRig, FollowsTheHostsPlayAndStop)
{
    prepare (44100.0, 512);
    makeLoop (1, 1, 1, 120);
    useHost = true;
    host.playing = true;
    runBlock();
    EXPECT_TRUE (loops.hostPlaying);
    EXPECT_TRUE (loops.running);

    loops.queueLoop (context.getBoxVar (1), 0.0, -1, -1);
    runUntilFrame (3 * 88200 + 100);
    EXPECT_EQ (passFrames (marks (0)), (std::vector<int> { 88200, 2 * 88200, 3 * 88200 }));

    host.playing = false;
    const int stopFrame = frames;
    runBlock();
    EXPECT_FALSE (loops.hostPlaying);
    EXPECT_FALSE (loops.running);
    runUntilFrame (stopFrame + 4096);
    EXPECT_TRUE (silentFrom (stopFrame + 2048)) << "stopped voices fade out";
}

// The host jumps back by a bar while the arrangement plays: playback starts again and joins the
// arrangement at the new host position; the clip's next bar line brings the loop's bar that the
// arrangement demands there.
TEST_F (PlayerRig, HostJumpRejoinsTheArrangement)
{
    prepare (44100.0, 512);
    makeLoop (1, 1, 4, 120);
    setTimeline ({ { 1 }, {}, {}, {}, {}, {}, {}, {} });
    setSetting (IDs::timelineActive, true);
    useHost = true;
    host.playing = true;
    runUntilFrame (22050 * 10); // host beat 10, bar 2.5

    host.ppq = 4.5;
    const int jumpFrame = frames;
    runBlock();
    EXPECT_TRUE (loops.running);
    runUntilFrame (jumpFrame + 22050 * 4);

    const int barLine = jumpFrame + (int) std::lround (3.5 * 22050);
    const auto after = marks (0, jumpFrame);
    ASSERT_FALSE (after.empty());
    EXPECT_EQ (after.front(), (std::pair<int, int> { barLine, 2 }));
    EXPECT_GT (out.getMagnitude (0, jumpFrame + 1024, 2048), 0.0f) << "the loop is joined right after the jump";
}

//==============================================================================
// An arrangement clip of a two-bar loop with a stop marker at bar 4.
TEST_F (PlayerRig, TimelineClipsAndStopMarkers)
{
    prepare (44100.0, 512);
    makeLoop (1, 1, 2, 120);
    setTimeline ({ { 1 }, {}, {}, {}, { -1 }, {}, {}, {} });
    setSetting (IDs::timelineActive, true);
    loops.play();
    runUntilFrame (ownClockFrame (7 * 4.0, 120));

    const std::vector<std::pair<int, int>> expected { { ownClockFrame (0, 120), 0 }, { ownClockFrame (4, 120), 1 },
                                                      { ownClockFrame (8, 120), 0 }, { ownClockFrame (12, 120), 1 } };
    EXPECT_EQ (marks (0), expected);
    EXPECT_TRUE (silentFrom (ownClockFrame (16, 120) + 1000));
}

// A clip that began at bar 2 with length 4, played from a start marker at bar 5: it is queued
// three bars into its audio and enters on the start bar line there.
TEST_F (PlayerRig, TimelineClipJoinedInItsMiddleStartsAtItsPhase)
{
    prepare (44100.0, 512);
    makeLoop (1, 1, 4, 120);
    setTimeline ({ {}, {}, { 1 }, {}, {}, {}, {}, {}, {}, {} });
    setSetting (IDs::timelineActive, true);
    setSetting (IDs::timelineStartActive, true);
    setSetting (IDs::timelineStart, 5);
    loops.play();
    runUntilFrame (ownClockFrame (8.0, 120));

    const auto found = marks (0);
    ASSERT_GE (found.size(), 2u);
    EXPECT_EQ (found[0], (std::pair<int, int> { ownClockFrame (0, 120), 3 }));
    EXPECT_EQ (found[1], (std::pair<int, int> { ownClockFrame (4, 120), 0 }));
}

// The end marker ends playback on its bar line.
TEST_F (PlayerRig, EndMarkerStopsOnItsBarLine)
{
    prepare (44100.0, 512);
    makeLoop (1, 1, 2, 120);
    setTimeline ({ { 1 }, {}, {}, {}, {}, {}, {}, {} });
    setSetting (IDs::timelineActive, true);
    setSetting (IDs::timelineEndActive, true);
    setSetting (IDs::timelineEnd, 4);
    loops.play();
    const int endLine = ownClockFrame (16.0, 120);
    runUntilFrame (endLine + (int) samplesPerBar (120) * 3 / 2);

    EXPECT_FALSE (loops.running);
    EXPECT_GT (out.getMagnitude (0, endLine - 400, 400), 0.0f) << "the loop sounds up to the end bar line";
    EXPECT_TRUE (silentFrom (endLine));
}

// With the loop marker the arrangement goes round on the bar grid: the end bar line is the start
// bar line, and the clip that starts there enters with its first frame exactly on it, whatever the
// block size (the clock used to restart a block late and join the clip some 290 frames in). The
// clip of bar 0 then runs on as the first time round: its bar 1 one bar later.
TEST_F (PlayerRig, LoopMarkerGoesRoundOnTheStartBarLine)
{
    struct Case
    {
        int block;
        int start; // start marker, -1 inactive
        int end;
    };
    for (const auto c : { Case { 64, -1, 4 }, Case { 128, -1, 4 }, Case { 333, -1, 3 }, Case { 512, -1, 4 },
                          Case { 1000, -1, 4 }, Case { 2048, -1, 4 }, Case { 512, 2, 6 }, Case { 1024, 1, 4 } })
    {
        SCOPED_TRACE (::testing::Message() << "block " << c.block << ", start " << c.start << ", end " << c.end);
        prepare (44100.0, c.block);
        loops.resetTransport();
        makeLoop (1, 1, 2, 120);
        std::vector<std::vector<int>> bars (8);
        bars[(size_t) juce::jmax (0, c.start)] = { 1 };
        setTimeline (bars);
        setSetting (IDs::timelineActive, true);
        setSetting (IDs::timelineStartActive, c.start >= 0);
        setSetting (IDs::timelineStart, juce::jmax (0, c.start));
        setSetting (IDs::timelineEndActive, true);
        setSetting (IDs::timelineEnd, c.end);
        setSetting (IDs::timelineLoop, true);
        loops.play();

        const int bars0 = c.end - juce::jmax (0, c.start);
        const int round1 = ownClockFrame (4.0 * bars0, 120);
        const int bar = (int) samplesPerBar (120);
        runUntilFrame (round1 + 2 * bar + 10);

        EXPECT_TRUE (loops.running);
        const auto after = marks (0, round1 - 10);
        const std::vector<std::pair<int, int>> expected { { round1, 0 }, { round1 + bar, 1 }, { round1 + 2 * bar, 0 } };
        EXPECT_EQ (after, expected);
        EXPECT_GT (out.getMagnitude (0, round1 - 300, 300), 0.0f) << "the first time round sounds up to the line";
    }
}

// A clip plays in the group of the row it was placed in, through an alias voice of its box; in
// strict mode the arrangement refuses a clip outside its box's own group, which then stays silent.
TEST_F (PlayerRig, ClipsPlayInTheirRowGroupUnlessStrict)
{
    struct Case
    {
        bool strict;
        int row;     // loop group 1-8 the clip is placed in
        int playsIn; // group that plays it; 0 none
    };
    for (const auto& c : { Case { false, 3, 3 }, Case { true, 3, 0 }, Case { true, 5, 5 } })
    {
        SCOPED_TRACE (juce::String (c.strict ? "strict" : "free") + ", row " + juce::String (c.row));
        prepare (44100.0, 512);
        loops.resetTransport();
        makeLoop (1, 5, 1, 120);
        setSetting (IDs::strictMode, c.strict);
        std::vector<int> cells (8, 0);
        cells[(size_t) c.row - 1] = 1;
        setTimeline ({ cells, {}, {}, {} });
        setSetting (IDs::timelineActive, true);
        loops.play();
        runUntilFrame (ownClockFrame (2.0, 120));
        for (int g = 1; g <= 8; ++g)
            EXPECT_EQ (loops.currentSlots[(size_t) g - 1].state, g == c.playsIn ? LoopSlot::start : LoopSlot::idle) << g;
        if (c.playsIn > 0)
        {
            EXPECT_EQ (LaunchpadData::baseBoxNo (loops.currentSlots[(size_t) c.playsIn - 1].boxNo), 1);
        }
        EXPECT_EQ (out.getMagnitude (0, 0, frames) > 0.0f, c.playsIn > 0);
    }
}

// Sample events fire at their beats, frame-exactly, with their velocities.
TEST_F (PlayerRig, TimelineSampleEventsFireAtTheirBeats)
{
    prepare (44100.0, 512);
    makeSample (10);
    setTimeline ({ {}, {}, {}, {} }, { { 0, 0 }, { 10, 100 }, { 10, 50 }, { 0, 0 } });
    setSetting (IDs::timelineActive, true);
    loops.play();
    runUntilFrame (ownClockFrame (13.0, 120));

    const float* left = out.getReadPointer (0);
    for (const auto& [bar, velocity] : { std::pair<int, int> { 1, 100 }, { 2, 50 } })
    {
        const int at = ownClockFrame (4.0 * bar, 120);
        EXPECT_EQ (left[at - 1], 0.0f) << "bar " << bar;
        EXPECT_NEAR (left[at], velocity / 127.0f, 1e-5f) << "bar " << bar;
    }
    EXPECT_EQ (out.getMagnitude (0, 0, ownClockFrame (4.0, 120)), 0.0f);
}

//==============================================================================
// The settings writes a start makes off the message thread wait in the queue until the message
// thread drains it; the player's own reading changes at once.
TEST_F (PlayerRig, WritesFromTheAudioThreadArePostedToTheMessageThread)
{
    prepare (44100.0, 512);
    makeLoop (1, 1, 1, 90);
    setSetting (IDs::timelineActive, true);
    setSetting (IDs::timelineTempStartActive, true);
    setSetting (IDs::timelineTempStart, 2.0);
    setTimeline ({ {}, {}, { 1 }, {} });

    // The document grows by a bar that no rebuild has seen yet.
    context.project[IDs::timeline].getArray()->add (context.project[IDs::timeline][0].clone());

    std::thread audio ([this] { loops.queueLoop (loops.getLoopBox (1), 0.0, -1, 1); });
    audio.join();
    EXPECT_EQ (context.timelineRows.size(), 4) << "the audio thread does not rebuild the timeline";

    EXPECT_TRUE (loops.running);
    EXPECT_EQ (loops.loopStartBar, 2);
    EXPECT_TRUE (loops.tempStartUsed);
    EXPECT_TRUE ((bool) context.settings[IDs::timelineTempStartActive]) << "not written by the audio thread";
    EXPECT_EQ ((int) context.settings[IDs::bpm], 120);

    loops.writeQueue.drain();
    EXPECT_EQ (context.timelineRows.size(), 5) << "the message thread rebuilt it";
    EXPECT_FALSE ((bool) context.settings[IDs::timelineTempStartActive]);
    EXPECT_EQ ((int) context.settings[IDs::bpm], 90);

    loops.stop();
    loops.play();
    EXPECT_EQ (loops.loopStartBar, 0) << "the one-shot start bar is used once";
}

// Boxes with a tempo of 0 or less state none: they neither stop other loops nor stall the clock.
TEST_F (PlayerRig, BoxesWithoutATempoKeepTheClock)
{
    prepare (44100.0, 512);
    makeLoop (1, 1, 1, 120);
    makeLoop (2, 2, 1, 120);
    setBox (2, { { IDs::bpm, 0 } });
    loops.queueLoop (context.getBoxVar (1), 0.0, -1, -1);
    runUntilFrame (ownClockFrame (2.0, 120));
    loops.queueLoop (context.getBoxVar (2), 0.0, -1, -1);
    loops.setTempo (-5);
    EXPECT_EQ (loops.pendingBpm, 120);
    runUntilFrame (ownClockFrame (9.0, 120));
    EXPECT_EQ (loops.bpm, 120);
    EXPECT_EQ (passFrames (marks (0)).size(), 3u) << "group 1 keeps playing";
}

// The audio thread's work allocates nothing: bar lines with loop starts, restarts and stops, a
// tempo change, timeline clips, a stop marker and a sample event, and a beat pattern sounding.
TEST_F (PlayerRig, AudioThreadWorkAllocatesNothing)
{
    prepare (44100.0, 512, 2);
    makeLoop (1, 1, 2, 120);
    makeLoop (2, 2, 1, 90, true, 1);
    makeSample (10);
    setTimeline ({ { 1 }, {}, { 0, 2 }, {}, { -1 }, {}, {}, {} }, { { 0, 0 }, { 10, 90 } });
    setSetting (IDs::timelineActive, true);
    loops.play();
    beats.launchBeat (juce::JSON::parse (R"({"type": 2, "group": 3, "out": 1, "data": {"g": [{"n": 42, "d": [100, 128, 90]}]}})"), 2, 0);

    juce::AudioBuffer<float> buffer (4, block);
    juce::MidiBuffer blockMidi;
    blockMidi.ensureSize (8192);
    long allocations = 0;
    for (int b = 0; b < 6 * 88200 / block; ++b)
    {
        const vbtest::ScopedAllocationCount count;
        buffer.clear();
        blockMidi.clear();
        loops.process (buffer, 0.0, nullptr);
        beats.process (buffer, blockMidi, clock());
        samples.renderNextBlock (buffer);
        allocations += count.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (loops.bpm, 90) << "the tempo change happened";
    EXPECT_EQ (loops.currentSlots[0].state, LoopSlot::idle) << "the stop marker was reached";
}

// The loop box editor lengthens a playing loop: it goes on in phase with the bar and now restarts
// every second bar line.
TEST_F (PlayerRig, LoopLengthChangesWhilePlaying)
{
    prepare (44100.0, 512);
    makeLoop (1, 1, 2, 120);
    setBox (1, { { IDs::length, 1 } });
    loops.queueLoop (context.getBoxVar (1), 0.0, -1, -1);
    runUntilFrame (ownClockFrame (6.0, 120));
    loops.updateLoopLength (1, 2, 1, true);
    runUntilFrame (ownClockFrame (13.0, 120));

    const std::vector<std::pair<int, int>> expected { { ownClockFrame (0, 120), 0 }, { ownClockFrame (4, 120), 0 },
                                                      { ownClockFrame (8, 120), 1 }, { ownClockFrame (12, 120), 0 } };
    EXPECT_EQ (marks (0), expected);
}
