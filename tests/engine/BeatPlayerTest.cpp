#include "PlayerRig.h"
#include "model/MidiMappings.h"
#include <thread>

namespace
{
// PlayerEvents seen while the recorder lives.
struct EventRecorder
{
    std::vector<PlayerEvent> events;
    int id = playerBus().subscribe ([this] (PlayerEvent& e) { events.push_back (e); });
    ~EventRecorder() { playerBus().unsubscribe (id); }

    int count (int kind) const
    {
        return (int) std::count_if (events.begin(), events.end(), [kind] (const PlayerEvent& e) { return e.kind == kind; });
    }
};

bool sameEvent (const PlayerEvent& a, const PlayerEvent& b)
{
    return a.kind == b.kind && a.group == b.group && a.box == b.box && a.slot == b.slot && a.page == b.page;
}

juce::var parse (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}

// A beat box of the group with the beat's JSON as its data.
juce::var beatBox (int group, const char* beat, int outPair = 0, bool loop = true)
{
    auto* box = new juce::DynamicObject();
    box->setProperty (IDs::type, 2);
    box->setProperty (IDs::group, group);
    box->setProperty (IDs::loop, loop);
    box->setProperty (IDs::out, outPair);
    box->setProperty (IDs::data, parse (beat));
    return box;
}

struct NoteAt
{
    int frame;
    bool on;
    int channel, note, velocity;
    bool operator== (const NoteAt& o) const
    {
        return frame == o.frame && on == o.on && channel == o.channel && note == o.note && velocity == o.velocity;
    }
};

std::ostream& operator<< (std::ostream& s, const NoteAt& n)
{
    return s << (n.on ? "on " : "off ") << n.frame << " ch" << n.channel << " n" << n.note << " v" << n.velocity;
}
} // namespace

TEST (BeatPattern, DecodesStepData)
{
    struct Case
    {
        const char* beat;
        std::vector<int> firstEntries; // then zeros up to 64
        int steps;
        juce::String name;
    };
    const Case cases[] = {
        { R"({"g": [{"d": [100, 0, 131, 90]}]})", { 100, 0, 0, 0, 0, 0, 90 }, 32, "New Beat" },
        { R"({"s": 16, "y": "Pop", "g": [{"d": [128, 110, 10]}]})", { 0, 110, 10 }, 16, "Pop" },
        { R"({"g": [{"d": []}]})", {}, 32, "New Beat" },
        // Step data longer than a track holds is cut at 64 entries.
        { R"({"g": [{"d": [190, 100, 254, 254, 7]}]})", [] { std::vector<int> v (63, 0); v.push_back (100); return v; }(), 32, "New Beat" },
        { R"({"g": [{"d": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                           28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52,
                           53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66]}]})",
          [] { std::vector<int> v; for (int i = 1; i <= 64; ++i) v.push_back (i); return v; }(), 32, "New Beat" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.beat);
        BeatPattern pattern;
        pattern.load (parse (c.beat), 8.0, -1.0);
        ASSERT_TRUE (pattern.hasPattern);
        EXPECT_EQ (pattern.steps, c.steps);
        EXPECT_EQ (pattern.name, c.name);
        EXPECT_EQ (pattern.startStep, 8.0);
        ASSERT_EQ (pattern.trackCount, 1);
        auto expected = c.firstEntries;
        expected.resize (64, 0);
        EXPECT_EQ (pattern.trackSteps[0], expected);
        EXPECT_EQ (pattern.events, (std::vector<int> { 36 })) << "a track without a note plays 36";
    }

    // A beat without tracks keeps what the record held; a note map translates track notes.
    BeatPattern pattern;
    pattern.load (parse (R"({"g": [{"n": 38, "d": [90]}, {"n": 42, "d": []}]})"), 0.0, -1.0,
                  parse (R"([{"source": 38, "dest": 40}])"));
    EXPECT_EQ (pattern.events, (std::vector<int> { 40, 42 }));
    pattern.load (parse (R"({"y": "Other"})"), 0.0, -1.0);
    EXPECT_EQ (pattern.trackCount, 2);
    EXPECT_TRUE (pattern.hasPattern);
    EXPECT_EQ (pattern.name, "Other");
}

TEST_F (PlayerRig, BeatTransportStartsOnceAndStopsOnce)
{
    EventRecorder recorder;
    beats.rebuildSchedule();
    EXPECT_TRUE (beats.running);
    EXPECT_TRUE (loops.running) << "the loop transport starts with the beats";
    const auto afterFirst = recorder.events.size();
    beats.rebuildSchedule();
    EXPECT_EQ (recorder.events.size(), afterFirst) << "a second start changes nothing";

    playerBus().emit (PlayerEvent::stop, 1, 0, 0, 0);
    EXPECT_FALSE (beats.running);
    EXPECT_FALSE (loops.running);
    const auto afterStop = recorder.events.size();
    playerBus().emit (PlayerEvent::stop, 1, 0, 0, 0);
    EXPECT_EQ (recorder.events.size(), afterStop + 1) << "a stop while stopped emits nothing more";

    beats.stopBeatGroup (3);
    EXPECT_EQ (recorder.count (PlayerEvent::groupBoxStopping), 0) << "nothing plays in group 3";
}

// A beat box pressed while the transport stands starts the transport and plays from step 0 on
// the first bar line: its steps sound through the drum pack on the box's output pair and leave as
// MIDI notes on the group's channel, at the same frames, one step long.
TEST_F (PlayerRig, BeatBoxSoundsThroughTheDrumPackAndAsMidi)
{
    prepare (44100.0, 512, 2);
    setSetting (IDs::bpm, 125); // sixteenths of 5292 frames
    setSetting (IDs::group2ch, 9);
    EventRecorder recorder;
    beats.launchBeat (beatBox (2, R"({"s": 8, "g": [{"n": 36, "d": [100, 134, 64]}]})", 1), 12, 3);
    EXPECT_TRUE (loops.running);
    EXPECT_TRUE (sameEvent (recorder.events.back(), { PlayerEvent::stopLoopInGroup, 2, 0, 0, 0 }));
    EXPECT_TRUE (sameEvent (recorder.events[recorder.events.size() - 2], { PlayerEvent::groupBoxStarted, 2, 12, 2, 3 }));

    runUntilFrame (ownClockFrame (6.0, 125));

    const auto step = [] (double s) { return s * 5292.0; };
    const int start = ownClockFrame (0, 125);
    std::vector<NoteAt> expected;
    for (int pass = 0; pass < 3; ++pass) // 8 steps: a pass every two beats
    {
        const double p = pass * 8.0;
        expected.push_back ({ start + (int) step (p), true, 9, 36, 100 });
        expected.push_back ({ start + (int) step (p + 1), false, 9, 36, 0 });
        expected.push_back ({ start + (int) step (p + 4), true, 9, 36, 64 });
        expected.push_back ({ start + (int) step (p + 5), false, 9, 36, 0 });
    }
    std::vector<NoteAt> notes;
    for (const auto meta : midi)
    {
        const auto m = meta.getMessage();
        if (meta.samplePosition < start + (int) step (22))
        {
            notes.push_back ({ meta.samplePosition, m.isNoteOn(), m.getChannel(), m.getNoteNumber(), m.isNoteOn() ? m.getVelocity() : 0 });
        }
    }
    EXPECT_EQ (notes, expected);

    // The kick on pair 1 from the frame of step 0, nothing before it and nothing on pair 0.
    EXPECT_EQ (out.getMagnitude (2, 0, start), 0.0f);
    EXPECT_GT (std::abs (out.getSample (2, start)) + std::abs (out.getSample (2, start + 1)), 0.0f);
    EXPECT_GT (out.getMagnitude (2, start, 2000), 0.05f);
    EXPECT_EQ (out.getMagnitude (0, 0, frames), 0.0f);

    // A softer hit: the velocity reaches the drum sampler.
    const int soft = start + (int) step (4);
    EXPECT_LT (out.getMagnitude (3, soft, 400), out.getMagnitude (3, start, 400));
}

// A damaged beat's quantization cannot make a block walk millions of steps: it plays as the finest
// the editor offers, a step every quarter of a sixteenth.
TEST_F (PlayerRig, AHugeQuantizationPlaysAsTheFinestStep)
{
    prepare (44100.0, 512, 2);
    setSetting (IDs::bpm, 125);
    beats.launchBeat (beatBox (2, R"({"s": 8, "q": 2000000000, "g": [{"n": 36, "d": [100, 100, 100, 100, 100, 100, 100, 100]}]})", 1), 12, 3);
    runUntilFrame (ownClockFrame (4.0, 125));
    int noteOns = 0;
    for (const auto meta : midi)
        noteOns += meta.getMessage().isNoteOn() ? 1 : 0;
    // Four beats of sixteenths split in four: at most 64 steps.
    EXPECT_GT (noteOns, 0);
    EXPECT_LE (noteOns, 64);
}

// Loops and beats of one group exclude each other; a beat pressed while the transport runs starts
// on the next bar and ends the group's previous beat there.
TEST_F (PlayerRig, LoopsAndBeatsOfAGroupExcludeEachOther)
{
    prepare (44100.0, 512, 2);
    makeLoop (1, 1, 1, 120);
    makeLoop (2, 2, 1, 120);
    EventRecorder recorder;
    const char* beat = R"({"g": [{"n": 38, "d": [100]}]})";

    loops.queueLoop (context.getBoxVar (1), 0.0, -1, -1);
    runUntilFrame (ownClockFrame (5.0, 120));
    beats.launchBeat (beatBox (1, beat, 1), 4, 0); // group 1: the loop stops at the next bar line
    EXPECT_EQ (loops.pendingSlots[0].state, LoopSlot::stopping);
    runUntilFrame (ownClockFrame (8.5, 120));
    EXPECT_EQ (loops.currentSlots[0].state, LoopSlot::idle);
    EXPECT_TRUE (silentFrom (ownClockFrame (8.0, 120) + 1000, 0)) << "the loop stopped at the bar line";
    EXPECT_EQ (beats.patterns[0].startStep, 32.0) << "launched in bar 1, the beat starts with bar 2";

    const auto noteOns = [this] {
        std::vector<int> found;
        for (const auto meta : midi)
            if (meta.getMessage().isNoteOn())
                found.push_back (meta.samplePosition);
        return found;
    };
    ASSERT_FALSE (noteOns().empty());
    EXPECT_EQ (noteOns().front(), ownClockFrame (8.0, 120));

    // A second beat in group 1 waits for bar 3 and ends the first there.
    beats.launchBeat (beatBox (1, R"({"g": [{"n": 42, "d": [90]}]})", 1), 5, 0);
    EXPECT_EQ (beats.patterns[1].startStep, 48.0);
    EXPECT_EQ (beats.patterns[0].stopStep, 48.0);

    // A loop queued in group 1 stops its beat at the next bar boundary.
    loops.queueLoop (context.getBoxVar (2), 0.0, 1, -1);
    EXPECT_EQ (recorder.count (PlayerEvent::groupBoxStopping), 1);
    EXPECT_EQ (beats.patterns[1].state, BeatPattern::stopping);
    runUntilFrame (ownClockFrame (20.0, 120));
    EXPECT_EQ (passFrames (marks (0, ownClockFrame (11, 120))).front(), ownClockFrame (12.0, 120));
    for (const auto meta : midi)
    {
        if (meta.getMessage().isNoteOn())
        {
            EXPECT_LT (meta.samplePosition, ownClockFrame (12.0, 120)) << "no beat after the loop took over";
        }
    }
}

// The group's key map decides the notes: a beat written for General MIDI plays on the notes of
// the kit that the group's key map names.
TEST_F (PlayerRig, BeatNotesFollowTheGroupsKeyMap)
{
    MidiMappings mappings (context);
    mappings.loadDefaults();
    juce::Array<juce::var> groupMaps;
    groupMaps.add ("116EC43307979FF05B0B38E0248D111861FD905B"); // a kit with a mapping from General MIDI
    for (int g = 2; g <= 8; ++g)
        groupMaps.add ("1");
    context.settings.setProperty (IDs::groupKeyMaps, groupMaps, nullptr);
    mappings.rebuildGroupTables();

    BeatPlayerProcessor mapped (context, &mappings);
    mapped.launchBeat (beatBox (1, R"({"g": [{"n": 36, "d": [100]}, {"n": 39, "d": [100]}, {"n": 100, "d": []}]})"), 0, 0);
    EXPECT_EQ (mapped.patterns[0].events, (std::vector<int> { 37, 87, 100 }));
    mapped.launchBeat (beatBox (2, R"({"g": [{"n": 36, "d": [100]}]})"), 1, 0);
    EXPECT_EQ (mapped.patterns[2].events, (std::vector<int> { 36 })) << "group 2 keeps General MIDI";
    loops.stop();
}

// The audio thread never waits for the beat records: while the message thread holds them, a host
// start and a loop that stops the group's beat are left pending, and the next block that gets the
// records carries them out.
TEST_F (PlayerRig, AudioThreadNeverWaitsForTheBeatRecords)
{
    prepare (44100.0, 512, 2);
    makeLoop (1, 1, 1, 120);
    EventRecorder recorder;

    // Runs the work on a thread of its own while the records are held; true when it finished.
    const auto whileRecordsBusy = [this] (std::function<void()> work) {
        std::atomic<bool> done { false };
        beats.patternLock.enter();
        std::thread audio ([&] { work(); done = true; });
        const auto until = juce::Time::getMillisecondCounter() + 5000;
        while (! done && juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep (2);
        const bool finished = done;
        beats.patternLock.exit();
        audio.join();
        return finished;
    };

    // A beat plays in group 1; the transport stops; the host starts it again.
    beats.launchBeat (beatBox (1, R"({"g": [{"n": 38, "d": [100]}]})", 1), 7, 0);
    loops.stop();
    useHost = true;
    host.playing = true;
    EXPECT_TRUE (whileRecordsBusy ([this] { runBlock(); }));
    EXPECT_TRUE (beats.running);
    EXPECT_TRUE (beats.patterns[0].hasPattern) << "the reset waits for the records";
    std::thread ([this] { runBlock(); }).join();
    EXPECT_FALSE (beats.patterns[0].hasPattern) << "a start clears the records";

    // A loop queued on the audio thread stops the group's beat once the records are free.
    beats.launchBeat (beatBox (1, R"({"g": [{"n": 38, "d": [100]}]})", 1), 7, 0);
    EXPECT_TRUE (whileRecordsBusy ([this] { loops.queueLoop (loops.getLoopBox (1), 0.0, -1, 1); }));
    EXPECT_EQ (recorder.count (PlayerEvent::groupBoxStopping), 0);
    std::thread ([this] { runBlock(); }).join();
    EXPECT_EQ (beats.patterns[0].state, BeatPattern::stopping);
    EXPECT_EQ (recorder.count (PlayerEvent::groupBoxStopping), 1);
}
