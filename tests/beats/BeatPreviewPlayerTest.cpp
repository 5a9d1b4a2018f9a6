#include "beats/BeatLibrary.h"
#include "beats/BeatPreviewPlayer.h"
#include "engine/ProcessorFixture.h"
#include "model/AllocationCounter.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <map>
#include <limits>
#include <tuple>

namespace
{
juce::var parse (const juce::String& json)
{
    auto v = juce::JSON::parse (json);
    EXPECT_FALSE (v.isVoid()) << json;
    return v;
}

struct PreviewFixture : ::testing::Test
{
    vbtest::TempFolder home;
    Context context { home.get() };
    BeatPreviewPlayer player { context };
    juce::var beat;

    // Loads and starts a beat at 120 BPM; the beat stays alive with the fixture.
    void start (const juce::String& json, int tempo = 120)
    {
        beat = parse (json);
        player.loadBeat (beat);
        player.play (tempo);
    }

    // Runs blocks of 512 frames as a device would, handing every MIDI message with its frame since
    // the first block to onMessage; returns the peak of the first channel.
    float renderBlocks (int blocks, const std::function<void (int, const juce::MidiMessage&)>& onMessage)
    {
        juce::AudioBuffer<float> buffer (4, 512);
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            buffer.clear();
            player.process (buffer, midi);
            for (const auto meta : midi)
                onMessage (b * 512 + meta.samplePosition, meta.getMessage());
            peak = juce::jmax (peak, buffer.getMagnitude (0, 0, 512));
        }
        return peak;
    }
};

struct Note
{
    float time;
    int velocity, note;
    bool on;
    int group;
    bool operator== (const Note& o) const
    {
        return std::abs (time - o.time) < 1e-6f && velocity == o.velocity && note == o.note && on == o.on && group == o.group;
    }
};

std::ostream& operator<< (std::ostream& s, const Note& n)
{
    return s << (n.on ? "on " : "off ") << n.time << " v" << n.velocity << " n" << n.note << " g" << n.group;
}

std::vector<Note> pending (const BeatPreviewPlayer& p)
{
    std::vector<Note> list;
    for (const auto& e : p.pendingNotes)
        list.push_back ({ e.time, (int) e.velocity, e.note, e.noteOn, e.group });
    return list;
}
} // namespace

TEST_F (PreviewFixture, StartsWithTheDocumentedFieldsAndLoadsABeat)
{
    EXPECT_FALSE (player.playing);
    EXPECT_EQ (player.blockSize.load(), 64);
    EXPECT_EQ (player.tempo, 80);
    EXPECT_EQ (player.noteLength, 0.25);
    EXPECT_EQ (player.name, "unknown");
    EXPECT_EQ (player.group, 1);
    EXPECT_EQ (player.currentStep.load(), -1.0);
    EXPECT_EQ (player.sampleRate.load(), 44100.0);
    EXPECT_EQ (player.quantization, 16);
    EXPECT_EQ (player.translationTable.size(), 128u);
    EXPECT_EQ (player.noteOrder[77], 77);

    beat = parse (R"({"y": "Pop", "s": 16, "q": 8, "v": 90, "g": [{"d": [100, 5]}, {"n": 38, "d": [129, 70]}]})");
    player.loadBeat (beat);
    EXPECT_EQ (player.steps, 16);
    EXPECT_EQ (player.velocity, 90);
    EXPECT_EQ (player.name, "Pop");
    EXPECT_EQ (player.quantization, 8);
    EXPECT_EQ (player.trackCount, 2);
    ASSERT_EQ (player.stepGrid.size(), 2u);
    EXPECT_EQ (player.stepGrid[1][2], 70);
    EXPECT_EQ (player.stepGrid[1].size(), 64u);

    // Timing: the processor's rate and block size, the tempo given (or the project's).
    player.prepareToPlay (48000.0, 256);
    player.play (120);
    EXPECT_DOUBLE_EQ (player.beatsPerBlock, 256 * 2.0 / 48000.0);
    EXPECT_DOUBLE_EQ (player.beatsPerSample, 2.0 / 48000.0);
    EXPECT_DOUBLE_EQ (player.stepsPerBlock, 8 * 0.25 * 256 * 2.0 / 48000.0);
    EXPECT_EQ (player.currentStep.load(), 0.0);
    EXPECT_TRUE (player.playing);

    context.settings.setProperty (IDs::bpm, 97.8, nullptr);
    player.play (-1);
    EXPECT_EQ (player.tempo, 97);
    context.settings.removeProperty (IDs::bpm, nullptr);
    player.play (-1);
    EXPECT_EQ (player.tempo, 0) << "no project tempo reads as 0";

    player.stop();
    EXPECT_FALSE (player.playing);
    EXPECT_TRUE (player.pendingNotes.empty());
    player.stop();
    EXPECT_FALSE (player.playing) << "stopping an idle player only clears playing";
}

TEST_F (PreviewFixture, QueuesTheFirstStep)
{
    player.group = 3;
    // No humanising: hit = velocity x track v x beat v; offset = (offset + f) / 200 - swing / 200.
    start (R"({"v": 80, "w": 20, "g": [{"n": 38, "v": 50, "f": 10, "d": [100, 30]}, {"n": 42, "w": 40, "d": [127]},
                                     {"n": 46, "d": [129, 100]}]})");
    EXPECT_EQ (pending (player), (std::vector<Note> { { 0.1f, 40, 38, true, 3 }, { 0.35f, 40, 38, false, 3 },
                                                      { -0.2f, 102, 42, true, 3 }, { 0.05f, 102, 42, false, 3 } }));

    // A first step that is silent on every track queues nothing but still plays.
    start (R"({"g": [{"d": [129, 100]}, {"d": []}]})");
    EXPECT_TRUE (player.pendingNotes.empty());
    EXPECT_TRUE (player.playing);

    // Solo silences the others; muted and soloed stays silent.
    start (R"({"g": [{"n": 36, "d": [100]}, {"n": 38, "so": true, "d": [100]}, {"n": 42, "so": true, "mu": true, "d": [100]}]})");
    EXPECT_EQ (pending (player), (std::vector<Note> { { 0.0f, 100, 38, true, 3 }, { 0.25f, 100, 38, false, 3 } }));

    // Offsets stop at 0.75 step.
    start (R"({"g": [{"d": [100, 120], "f": 100}]})");
    EXPECT_EQ (pending (player), (std::vector<Note> { { 0.75f, 100, 36, true, 3 }, { 1.0f, 100, 36, false, 3 } }));

    // Humanising keeps velocity and time within their ranges.
    for (int i = 0; i < 50; ++i)
    {
        start (R"({"g": [{"e": 20, "u": 10, "d": [100]}]})");
        ASSERT_EQ (player.pendingNotes.size(), 2u);
        EXPECT_GE (player.pendingNotes[0].velocity, 80);
        EXPECT_LE (player.pendingNotes[0].velocity, 120);
        EXPECT_GE (player.pendingNotes[0].time, -0.1f);
        EXPECT_LT (player.pendingNotes[0].time, 0.1f);
    }
}

TEST_F (PreviewFixture, NoteTablesAndNotesOutOfRange)
{
    player.translationTable[36] = 40;
    player.noteOrder[36] = 50;
    player.translationTable[50] = 52;
    const char* kick = R"({"g": [{"n": 36, "d": [100]}]})";

    player.useTranslation = true;
    start (kick);
    EXPECT_EQ (player.pendingNotes[0].note, 36) << "no translation without a mapping";
    player.translationAvailable = true;
    start (kick);
    EXPECT_EQ (player.pendingNotes[0].note, 40);
    player.beatDialogOpen = true;
    start (kick);
    EXPECT_EQ (player.pendingNotes[0].note, 52) << "the dialog's note order first, then the translation";

    // Notes, and table entries, outside 0-127 are left out.
    player.beatDialogOpen = false;
    player.useTranslation = false;
    start (R"({"g": [{"n": 200, "d": [100]}, {"n": -1, "d": [100]}, {"n": 38, "d": [100]}]})");
    ASSERT_EQ (player.pendingNotes.size(), 2u);
    EXPECT_EQ (player.pendingNotes[0].note, 38);
    player.useTranslation = true;
    player.translationTable[38] = 1000;
    start (R"({"g": [{"n": 38, "d": [100]}]})");
    EXPECT_TRUE (player.pendingNotes.empty());
}

// A preview through the real processor: the kick on steps 0 and 4 of an 8-step pattern at 120 BPM
// (a step is 5512.5 frames) sounds on output pair 2 and leaves as MIDI on group 3's channel, from
// the first block after play, over and over; the play position reaches the PosInfo bus; stop ends
// the held note.
TEST (BeatPreviewThroughTheProcessor, SoundsOnItsPairAndChannel)
{
    vbtest::ProcessorUnderTest p;
    p->prepareToPlay (44100.0, 512);
    p.settings().setProperty (IDs::group3ch, 12, nullptr);
    auto& preview = p->getBeatPreview();
    preview.group = 3;
    preview.outputPair = 2;
    const auto beat = parse (R"({"s": 8, "g": [{"n": 36, "d": [100, 134, 90]}, {"n": 38, "mu": true, "d": [100]}]})");
    preview.loadBeat (beat);

    std::vector<double> positions;
    const int sub = posInfoBus().subscribe ([&positions] (PosInfo& info) { positions.push_back (info.position); });
    preview.play (120);

    std::vector<std::pair<int, int>> noteOns, noteOffs; // frame, velocity
    float pair2 = 0.0f, pair0 = 0.0f;
    const int blocks = 2 * 44100 / 512 + 1;
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (32, 512);
        buffer.clear();
        p->processBlock (buffer, midi);
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            if (m.getChannel() != 12)
                continue;
            EXPECT_EQ (m.getNoteNumber(), 36) << "the muted snare stays silent";
            (m.isNoteOn() ? noteOns : noteOffs).push_back ({ b * 512 + meta.samplePosition, m.isNoteOn() ? m.getVelocity() : 0 });
        }
        pair2 = juce::jmax (pair2, buffer.getMagnitude (4, 0, 512), buffer.getMagnitude (5, 0, 512));
        pair0 = juce::jmax (pair0, buffer.getMagnitude (0, 0, 512));
    }
    posInfoBus().unsubscribe (sub);

    EXPECT_EQ (noteOns, (std::vector<std::pair<int, int>> { { 0, 100 }, { 22050, 90 }, { 44100, 100 }, { 66150, 90 }, { 88200, 100 } }));
    ASSERT_GE (noteOffs.size(), 3u);
    EXPECT_EQ (noteOffs[0].first, 1378) << "a quarter step later";
    EXPECT_GT (pair2, 0.05f);
    EXPECT_EQ (pair0, 0.0f);

    ASSERT_EQ ((int) positions.size(), blocks);
    EXPECT_EQ (positions[0], 0.0);
    EXPECT_NEAR (positions[1], 512 * 8 / 44100.0 * 0.25, 1e-9) << "quarter notes: a step is a sixteenth";
    for (const double q : positions)
    {
        EXPECT_GE (q, 0.0);
        EXPECT_LT (q, 2.0) << "8 sixteenths wrap at 2 quarter notes";
    }
    EXPECT_EQ (preview.position.load(), (double) blocks);

    // Stop while the kick is held: the next block ends it on frame 0.
    preview.play (120);
    {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (32, 512);
        p->processBlock (buffer, midi);
    }
    preview.stop();
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (32, 512);
    p->processBlock (buffer, midi);
    int offsAtZero = 0, ons = 0;
    for (const auto meta : midi)
    {
        const auto m = meta.getMessage();
        if (m.getChannel() == 12 && m.isNoteOff() && meta.samplePosition == 0)
            ++offsAtZero;
        if (m.getChannel() == 12 && m.isNoteOn())
            ++ons;
    }
    EXPECT_EQ (offsAtZero, 1);
    EXPECT_EQ (ons, 0);
}

// The audio thread's part allocates nothing: taking a started pattern, playing it, stopping.
TEST (BeatPreviewThroughTheProcessor, AudioThreadAllocatesNothing)
{
    vbtest::TempFolder home;
    Context context (home.get());
    BeatPreviewPlayer player (context);
    player.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (32, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (64 * 1024);
    const auto beat = BeatFormat::toCanonical (BeatFormat::builtInBeats()[4]);
    player.loadBeat (beat);
    player.play (140);

    long allocations = 0;
    for (int b = 0; b < 600; ++b)
    {
        if (b == 300)
            player.stop();
        midi.clear();
        vbtest::ScopedAllocationCount count;
        player.process (buffer, midi);
        allocations += count.count();
    }
    EXPECT_EQ (allocations, 0);
}

// The user's beats outlive the processor that saved them.
TEST (BeatLibraryInTheProcessor, UserBeatsSurviveANewProcessor)
{
    vbtest::TempFolder home;
    {
        KrAudioProcessor first (home.get());
        auto& library = first.getBeatLibrary();
        EXPECT_EQ (library.getBeats().size(), 102);
        library.getBeats().append (parse (R"({"y": "Kept", "c": "2", "g": [{"d": [100]}]})"));
        library.normalise();
    }
    KrAudioProcessor second (home.get());
    const auto& beats = *second.getBeatLibrary().getBeats().getArray();
    ASSERT_EQ (beats.size(), 103);
    bool found = false;
    for (const auto& entry : beats)
        found = found || entry[IDs::y].toString() == "Kept";
    EXPECT_TRUE (found);
    EXPECT_EQ (second.getContext().settings[IDs::lastBeat][IDs::data][IDs::g].size(), 4) << "the new-beat template";
}

// Plays and stops made while no audio device drains them: the last word is a stop, and the next
// blocks stay silent even though the hand-off was full by then.
TEST_F (PreviewFixture, AStopIsNeverLostWhileNoBlocksRun)
{
    player.prepareToPlay (44100.0, 512);
    for (int i = 0; i < 6; ++i)
        start (R"({"g": [{"d": [100, 128, 100, 128, 100, 128, 100, 128, 100]}]})");
    player.stop();
    juce::AudioBuffer<float> buffer (4, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 20; ++b)
    {
        buffer.clear();
        player.process (buffer, midi);
    }
    int noteOns = 0;
    for (const auto meta : midi)
        noteOns += meta.getMessage().isNoteOn() ? 1 : 0;
    EXPECT_EQ (noteOns, 0);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 512), 0.0f);
}

// The same the other way round: after many plays and stops with no blocks running, the last word is
// a play of another beat, and the first blocks play that beat from its start.
TEST_F (PreviewFixture, APlayIsNeverLostWhileNoBlocksRun)
{
    player.prepareToPlay (44100.0, 512);
    for (int i = 0; i < 6; ++i)
    {
        start (R"({"g": [{"n": 38, "d": [100, 128, 100]}]})");
        player.stop();
    }
    start (R"({"g": [{"n": 42, "d": [100, 128, 100]}]})");
    std::vector<std::pair<int, int>> noteOns; // frame, note
    const float peak = renderBlocks (24, [&] (int frame, const juce::MidiMessage& m) {
        if (m.isNoteOn())
            noteOns.emplace_back (frame, m.getNoteNumber());
    });
    // 120 BPM: a sixteenth is 5512.5 frames, so steps 0 and 1 fall on frames 0 and 5512.
    EXPECT_EQ (noteOns, (std::vector<std::pair<int, int>> { { 0, 42 }, { 5512, 42 } }));
    EXPECT_GT (peak, 0.01f);
}

// A beat's tempo and quantization are outside data: absurd values play no faster than the fastest
// preview, so a block holds a few steps, never millions.
TEST_F (PreviewFixture, AbsurdTempoAndQuantizationStayBounded)
{
    player.prepareToPlay (44100.0, 512);
    const int maxNotesPerBlock = (int) std::ceil (BeatPreviewPlayer::maxTempo / 60.0 * BeatPreviewPlayer::maxQuantization / 4.0 * 512 / 44100.0) + 2;
    const struct
    {
        const char* beat;
        int tempo;
    } cases[] = {
        { R"({"g": [{"d": "FFFFFFFF"}]})", std::numeric_limits<int>::max() }, // every step a hit
        { R"({"q": 2000000000, "g": [{"d": "FFFFFFFF"}]})", 120 },
        { R"({"q": 2000000000, "s": 1, "g": [{"d": [100]}]})", 2000000000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.beat) + " at " + juce::String (c.tempo));
        start (c.beat, c.tempo);
        std::map<int, int> onsPerBlock;
        renderBlocks (8, [&] (int frame, const juce::MidiMessage& m) { onsPerBlock[frame / 512] += m.isNoteOn() ? 1 : 0; });
        int total = 0;
        for (const auto& [block, ons] : onsPerBlock)
        {
            EXPECT_LE (ons, maxNotesPerBlock) << "block " << block;
            total += ons;
        }
        EXPECT_GE (total, 1) << "it still plays";
        player.stop();
    }
}

// The beat editor's audition of one note: appended to pendingNotes, then handed over; it sounds from
// the next block on the note's group's channel and ends half a step later at the preview's tempo.
TEST_F (PreviewFixture, AuditionedNotesSound)
{
    player.prepareToPlay (44100.0, 512);
    context.settings.setProperty (IDs::group2ch, 7, nullptr);
    player.tempo = 120; // a sixteenth is 5512.5 frames
    player.pendingNotes.push_back ({ -1.0f, 95, 40, true, 2 });
    player.pendingNotes.push_back ({ -0.5f, 95, 40, false, 2 });
    player.auditionPendingNotes();
    player.auditionPendingNotes(); // nothing new: nothing more

    std::vector<std::tuple<int, bool, int, int>> notes; // frame, on, channel, velocity
    const float peak = renderBlocks (8, [&] (int frame, const juce::MidiMessage& m) {
        EXPECT_EQ (m.getNoteNumber(), 40);
        notes.emplace_back (frame, m.isNoteOn(), m.getChannel(), m.getVelocity());
    });
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0], std::make_tuple (0, true, 7, 95));
    EXPECT_EQ (std::get<0> (notes[1]), 2756);
    EXPECT_FALSE (std::get<1> (notes[1]));
    EXPECT_GT (peak, 0.01f) << "the drum pack on the preview's pair";
}
