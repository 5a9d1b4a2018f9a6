#include "PlayerRig.h"
#include <functional>

// Hosts and JACK hand blocks of any size, changing between any two blocks: halved at automation
// points, sized freely, a single frame, or larger than the size the device was prepared for. The
// players count the frames they play, so every loop pass, bar line, tempo change, arrangement step,
// sample event and beat lands on the frame a run at a fixed size gives.

namespace
{
struct FreshRig : PlayerRig
{
    void TestBody() override {}
};

// The size of the next block, given the frame it starts at and its index.
using Sizer = std::function<int (int frame, int index)>;

Sizer cycle (std::vector<int> sizes)
{
    return [sizes] (int, int index) { return sizes[(size_t) index % sizes.size()]; };
}

// One-frame blocks in the 48 frames around every beat line, 300-frame blocks elsewhere.
Sizer singleFramesAroundBeats (int bpm, double rate = 44100.0)
{
    return [bpm, rate] (int frame, int) {
        const double samplesPerBeat = rate * 60.0 / bpm;
        const double lead = std::round (0.01 * samplesPerBeat);
        const double intoBeat = std::fmod (frame - lead + 24.0 + 100.0 * samplesPerBeat, samplesPerBeat);
        return intoBeat < 48.0 ? 1 : 300;
    };
}

struct SizeCase
{
    const char* name;
    Sizer sizer;
};

std::vector<SizeCase> sizeCases()
{
    return { { "halving and doubling", cycle ({ 512, 256, 128, 64, 64, 128, 256 }) },
             { "a host's split blocks", cycle ({ 512, 256, 256, 128, 128, 128, 128, 512, 170, 512 }) },
             { "odd sizes", cycle ({ 1, 333, 97, 511, 2, 441, 7 }) },
             { "single frames at the beat lines", singleFramesAroundBeats (120) },
             { "larger than prepared", cycle ({ 4096, 64, 2048, 3, 1536 }) } };
}

// What a run left: the marks of both loop channels, the sample spikes and the beat's notes.
struct Heard
{
    std::vector<std::pair<int, int>> group1, group2;
    std::vector<int> noteOns;
    bool positionSteady = true;
};

void runWith (FreshRig& rig, const Sizer& sizer, int untilFrame, const std::function<void (FreshRig&)>& atBar2AndAHalf,
              Heard& heard)
{
    int index = 0;
    bool acted = false;
    double last = rig.loops.position;
    int lastN = 0;
    const int actAt = rig.ownClockFrame (10.0, 120);
    while (rig.frames < untilFrame)
    {
        if (! acted && rig.frames >= actAt)
        {
            atBar2AndAHalf (rig);
            acted = true;
        }
        const int n = juce::jmax (1, sizer (rig.frames, index++));
        rig.runBlock (n);
        // The position moves on by the block before, never back and never by more (a tempo change
        // re-anchors it within the block that holds the bar line).
        const double step = rig.loops.position - last;
        if (rig.loops.running && last >= 0.0 && (step < 0.0 || step > (lastN + n) * 2.0 / 44100.0 + 1e-9))
            heard.positionSteady = false;
        last = rig.loops.position;
        lastN = n;
    }
    heard.group1 = rig.marks (0);
    heard.group2 = rig.marks (2);
    for (const auto meta : rig.midi)
        if (meta.getMessage().isNoteOn())
            heard.noteOns.push_back (meta.samplePosition);
}

juce::var kickEveryBeat (int group)
{
    auto* box = new juce::DynamicObject();
    box->setProperty (IDs::type, 2);
    box->setProperty (IDs::group, group);
    box->setProperty (IDs::loop, true);
    box->setProperty (IDs::out, 1);
    box->setProperty (IDs::data, juce::JSON::parse (R"({"s": 4, "g": [{"n": 36, "d": [100, 131]}]})"));
    return box;
}
} // namespace

// Session play: a one-bar loop in group 1 and a beat kicking every beat from the start; half way
// through bar 2 a loop of another tempo is launched in group 2, so the clock changes tempo on the
// bar line of bar 3, ends group 1's loop there and starts the new one.
TEST (BlockSizeChanges, SessionLoopsBeatsAndTempoChangesKeepTheirFrames)
{
    const auto session = [] (const Sizer& sizer) {
        FreshRig rig;
        rig.prepare (44100.0, 512, 2);
        rig.makeLoop (1, 1, 1, 120);
        rig.makeLoop (2, 2, 1, 100, true, 1);
        rig.loops.queueLoop (rig.context.getBoxVar (1), 0.0, -1, -1);
        rig.beats.launchBeat (kickEveryBeat (3), 2, 0);
        Heard heard;
        runWith (rig, sizer, rig.ownClockFrame (12.0, 120) + 4 * (int) rig.samplesPerBar (100),
                 [] (FreshRig& r) { r.loops.queueLoop (r.context.getBoxVar (2), 0.0, -1, -1); }, heard);
        EXPECT_EQ (rig.loops.bpm, 100) << "the tempo changed";
        return heard;
    };

    const auto fixed = session (cycle ({ 512 }));
    ASSERT_EQ (fixed.group1.size(), 3u) << "group 1 plays bars 0 to 2";
    ASSERT_EQ (fixed.group2.size(), 5u) << "group 2 plays from bar 3";
    ASSERT_GT (fixed.noteOns.size(), 15u);
    EXPECT_EQ (fixed.noteOns.front(), fixed.group1.front().first) << "the first kick is on the first bar line";

    for (const auto& c : sizeCases())
    {
        SCOPED_TRACE (c.name);
        const auto varied = session (c.sizer);
        EXPECT_EQ (varied.group1, fixed.group1);
        EXPECT_EQ (varied.group2, fixed.group2);
        EXPECT_EQ (varied.noteOns, fixed.noteOns);
        EXPECT_TRUE (varied.positionSteady);
    }
}

// The arrangement: clips of two loops with a stop marker, sample events on bars 1 and 3, and the
// loop marker taking it round from the end bar line to the start.
TEST (BlockSizeChanges, TheArrangementKeepsItsFrames)
{
    const auto arrangement = [] (const Sizer& sizer) {
        FreshRig rig;
        rig.prepare (44100.0, 512, 2);
        rig.makeLoop (1, 1, 2, 120);
        rig.makeLoop (2, 2, 1, 120, true, 1);
        rig.makeSample (10);
        rig.setTimeline ({ { 1 }, {}, { 0, 2 }, { -1 }, {}, {} }, { { 0, 0 }, { 10, 100 }, { 0, 0 }, { 10, 90 } });
        rig.setSetting (IDs::timelineActive, true);
        rig.setSetting (IDs::timelineEndActive, true);
        rig.setSetting (IDs::timelineEnd, 5);
        rig.setSetting (IDs::timelineLoop, true);
        rig.loops.play();
        Heard heard;
        runWith (rig, sizer, rig.ownClockFrame (4.0 * 12, 120), [] (FreshRig&) {}, heard);
        return heard;
    };

    const auto fixed = arrangement (cycle ({ 512 }));
    ASSERT_GE (fixed.group1.size(), 6u) << "group 1 plays its clip twice round, with the sample spikes";
    ASSERT_GE (fixed.group2.size(), 2u);

    for (const auto& c : sizeCases())
    {
        SCOPED_TRACE (c.name);
        const auto varied = arrangement (c.sizer); // going round moves the position back: no steadiness here
        EXPECT_EQ (varied.group1, fixed.group1);
        EXPECT_EQ (varied.group2, fixed.group2);
    }
}

// Following a host that varies its blocks through the arrangement: no change of the block size
// reads as a jump of the host's position (which would start the transport again), so the clip's
// passes keep the frames a fixed size gives.
TEST (BlockSizeChanges, AHostsVaryingBlocksAreNoJump)
{
    const auto followHost = [] (const Sizer& sizer, bool latencyCompensated = true) {
        FreshRig rig;
        rig.prepare (44100.0, 512);
        rig.setSetting (IDs::latencyCom, latencyCompensated);
        rig.makeLoop (1, 1, 1, 120);
        rig.setTimeline ({ { 1 }, { 1 }, { 1 }, { 1 }, { 1 }, { 1 }, { 1 } });
        rig.setSetting (IDs::timelineActive, true);
        rig.useHost = true;
        rig.host.playing = true;
        int index = 0;
        while (rig.frames < 6 * 88200)
            rig.runBlock (sizer (rig.frames, index++));
        return PlayerRig::passFrames (rig.marks (0));
    };

    const auto varied = cycle ({ 512, 256, 256, 128, 128, 128, 128, 512, 170, 512, 1, 64 });
    const auto fixed = followHost (cycle ({ 512 }));
    ASSERT_GE (fixed.size(), 5u);
    EXPECT_EQ (fixed.back() - fixed[fixed.size() - 2], 88200) << "a pass every bar";
    EXPECT_EQ (fixed[1] % 88200, 0) << "on the host's bar lines";
    EXPECT_EQ (followHost (varied), fixed);

    // Without latency compensation the loops sound a prepared block after the host's bar lines,
    // whatever the blocks.
    std::vector<int> late, uncompensated;
    for (size_t i = 1; i < fixed.size(); ++i)
        if (fixed[i] + 512 < 6 * 88200)
            late.push_back (fixed[i] + 512);
    for (const int pass : followHost (varied, false))
        if (pass > fixed[1])
            uncompensated.push_back (pass);
    EXPECT_EQ (uncompensated, late);
}
