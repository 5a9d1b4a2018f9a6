/*
 * Checks the built-in drum pack and the PackSampler that plays it, from the entries' metadata and
 * embedded Ogg data to the rendered frames. Notes go in through noteOn and noteOff, which queue
 * them with a frame offset, and sound once renderNextBlock mixes a block into a chosen output
 * pair. The tests compare that output with the decoded sounds, with silence, or with a sum of
 * separate renders. The expected table, the pack's entries and the synth's sounds share one order,
 * so the same index, note minus 35, addresses all three.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "engine/PackSampler.h"

namespace
{
// One row of the table below. Rows run without gaps from note 35 to 81, so the row for a note is
// note - 35; a row added or moved breaks that lookup in the tests.
struct ExpectedEntry
{
    int note;
    const char* category;
    const char* shortName;
    const char* longName;
};

// What users and beat files know the built-in sounds by, typos included.
const ExpectedEntry expectedDefaultPack[] = {
    { 35, "kick", "AKick", "Acoustic kick" },      { 36, "kick", "EKick", "Electric kick" },
    { 37, "stick", "Stick", "Stick" },             { 38, "snare", "Snare", "Snare" },
    { 39, "clap", "Clap", "Clap" },                { 40, "snare", "ESnar", "Electric snare" },
    { 41, "tom", "Tom 1", "Low floor tom" },       { 42, "hi-hat", "Cl hH", "Closed hi-hat" },
    { 43, "tom", "Tom 2", "Hi Floor tom" },        { 44, "hi-hat", "Pe HH", "Pedal Hi-hat" },
    { 45, "tom", "Tom 3", "Low Tom" },             { 46, "hi-hat", "Op HH", "open Hi-hat" },
    { 47, "tom", "Tom 4", "Low Mid Tom" },         { 48, "tom", "Tom 5", "Hi Mid Tom" },
    { 49, "cymbal", "CCy 1", "Crash Cymbal" },     { 50, "tom", "Tom 6", "Hi Tom" },
    { 51, "cymbal", "RCy 1", "Ride Cymbal 1" },    { 52, "cymbal", "Ch Cy", "Chinese Cymbal" },
    { 53, "bell", "RBell", "Ride Bell" },          { 54, "unknown", "Tamb", "Tambourine" },
    { 55, "cymbal", "Sp Cy", "Splash Cymbal" },    { 56, "bell", "CBell", "Cowbell" },
    { 57, "cymbal", "CCy 2", "Crash Cymbal" },     { 58, "unknown", "VSlap", "Vibra Slap" },
    { 59, "cymbal", "RCy 2", "Ride Cymbal 2" },    { 60, "unknown", "GBong", "Hi Bongo" },
    { 61, "unknown", "LBong", "Low Bongo" },       { 62, "unknown", "MHCon", "Muted Hi Conga" },
    { 63, "unknown", "OHCon", "Open Hi Conga" },   { 64, "unknown", "LoCon", "Low Conga" },
    { 65, "unknown", "HTimb", "Hi Timbale" },      { 66, "unknown", "LTimb", "Lo Timbale" },
    { 67, "unknown", "HAgog", "Hi Agogo" },        { 68, "unknown", "LAgog", "Lo Agogo" },
    { 69, "unknown", "Cabas", "Cabasa" },          { 70, "unknown", "Marak", "Marakas" },
    { 71, "effect", "SWhis", "Short Whistle" },    { 72, "effect", "LWhis", "Logn Whistle" },
    { 73, "unknown", "SGuir", "Short Guiro" },     { 74, "unknown", "LGuir", "Long Guiro" },
    { 75, "unknown", "Clav", "Claves" },           { 76, "stick", "HWood", "Hi Woodblock" },
    { 77, "stick", "LWood", "Lo Woodblock" },      { 78, "effect", "MCuic", "Muted Cuica" },
    { 79, "effect", "OCuic", "Open Cuica" },       { 80, "bell", "MTria", "Muted Triangle" },
    { 81, "bell", "OTria", "Open Triangle" },
};

// The cast result is dereferenced unchecked, so the index must be in range and the sound a
// juce::SamplerSound. The reference stays usable because the synth goes on holding the sound after
// the temporary pointer is gone.
juce::SamplerSound& soundAt (const PackSampler& sampler, int index)
{
    return *dynamic_cast<juce::SamplerSound*> (sampler.getSynth().getSound (index).get());
}

// The magnitude is the largest absolute sample value, so a result of exactly 0.0f means that each
// frame in the range is zero.
float peakOf (const juce::AudioBuffer<float>& buffer, int channel, int start, int count)
{
    return buffer.getMagnitude (channel, start, count);
}

// The load result is not reported: a file that does not exist yields an empty block.
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// The short name is cut to five characters, the limit the default pack keeps too: "Truncated"
// becomes "Trunc". Data is taken by value, so a caller's named block is copied and stays usable.
SamplePackEntry entry (int note, const juce::String& name, juce::MemoryBlock data)
{
    return { name, name.substring (0, 5), note, 1.0, std::move (data), "unknown" };
}
} // namespace

TEST (DefaultSamplePack, HoldsTheFortySevenEntriesWithTheirEmbeddedSounds)
{
    const auto& pack = SamplePack::getDefault();
    EXPECT_EQ (pack.name, "Default sample pack");
    // A fatal check, because the loop indexes the expected table by the pack's size and would read
    // past its end if the pack were longer.
    ASSERT_EQ (pack.entries.size(), std::size (expectedDefaultPack));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (size_t i = 0; i < pack.entries.size(); ++i)
    {
        const auto& e = pack.entries[i];
        const auto& want = expectedDefaultPack[i];
        SCOPED_TRACE (want.longName);
        EXPECT_EQ (e.note, want.note);
        EXPECT_EQ (e.category, want.category);
        EXPECT_EQ (e.shortName, want.shortName);
        EXPECT_EQ (e.longName, want.longName);
        EXPECT_LE (e.shortName.length(), 5);
        EXPECT_EQ (e.release, 1.0);

        // Each entry carries its own complete Ogg Vorbis one-shot.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.findFormatForFileExtension ("ogg")->createReaderFor (
            new juce::MemoryInputStream (e.data, false), true));
        // The reader owns its stream, but the stream only refers to the entry's bytes (copy flag
        // false), so the pack has to outlive the reader. Without a reader the checks below would
        // dereference null.
        ASSERT_NE (reader, nullptr);
        EXPECT_TRUE (reader->numChannels == 1 || reader->numChannels == 2);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        // The bounds are about 23 ms and ten seconds at 44.1 kHz, so neither a near-empty file nor
        // a long recording passes as a one-shot.
        EXPECT_GT (reader->lengthInSamples, 1000);
        EXPECT_LE (reader->lengthInSamples, 10 * 44100);
    }
}

// Each sound is asked about all 128 MIDI notes, since a sound that also answered a neighbour's
// note would play along with it.
TEST (PackSampler, EverySoundAnswersOnlyItsOwnNote)
{
    const PackSampler sampler;
    const auto& synth = sampler.getSynth();
    EXPECT_EQ (synth.getNumVoices(), 16);
    ASSERT_EQ (synth.getNumSounds(), 47);

    for (int i = 0; i < synth.getNumSounds(); ++i)
    {
        auto& sound = soundAt (sampler, i);
        const int note = expectedDefaultPack[i].note;
        EXPECT_EQ (sound.getName(), expectedDefaultPack[i].longName);
        for (int n = 0; n < 128; ++n)
            EXPECT_EQ (sound.appliesToNote (n), n == note) << sound.getName() << " for note " << n;
    }
    EXPECT_EQ (soundAt (sampler, 3).getName(), "Snare");
}

TEST (PackSampler, RenderingANotePlaysExactlyItsOwnSoundAtItsOwnPitch)
{
    // Played at the sounds' own rate and full velocity, a hit is a sample-for-sample copy of its sound:
    // any wrong note mapping, pitch or swallowed transient shows up.
    PackSampler sampler;
    // The same rate as the embedded sounds gives a playback ratio of 1, so no interpolation blurs
    // the comparison below.
    sampler.prepareToPlay (44100.0);
    constexpr int frames = 1024;
    // Four channels make two pairs. Rendering goes to pair 1, channels 2 and 3, and pair 0 is
    // there to catch output that lands on the wrong channels.
    juce::AudioBuffer<float> out (4, frames);

    for (int note = 0; note < 128; ++note)
    {
        SCOPED_TRACE (note);
        out.clear();
        // False cuts the voices without their release. Otherwise the previous note's one-second
        // tail would mix into this note's frames and the exact comparison would fail.
        sampler.allNotesOff (false);
        // A note without a sound is accepted as well; that it plays nothing is checked on the
        // output below.
        ASSERT_TRUE (sampler.noteOn (note, 1.0f, 0));
        sampler.renderNextBlock (out, 1, 0, frames);

        EXPECT_EQ (peakOf (out, 0, 0, frames), 0.0f);
        EXPECT_EQ (peakOf (out, 1, 0, frames), 0.0f);
        if (note < 35 || note > 81)
        {
            EXPECT_EQ (peakOf (out, 2, 0, frames), 0.0f);
            EXPECT_EQ (peakOf (out, 3, 0, frames), 0.0f);
            continue;
        }

        const auto* audio = soundAt (sampler, note - 35).getAudioData();
        ASSERT_NE (audio, nullptr);
        for (int side = 0; side < 2; ++side)
        {
            // A mono sound has only channel 0, so the minimum picks it for both sides: with one
            // channel, side 1 gives min(1, 0) = 0.
            const auto* want = audio->getReadPointer (juce::jmin (side, audio->getNumChannels() - 1));
            const auto* got = out.getReadPointer (2 + side);
            for (int f = 0; f < frames; ++f)
                ASSERT_NEAR (got[f], want[f], 1.0e-6f) << "frame " << f;
        }
        // The hit starts at once (the pack plays with its headroom gain).
        EXPECT_GT (peakOf (out, 2, 0, 64) + peakOf (out, 3, 0, 64), 0.01f * PackSampler::headroomGain);
    }
}

TEST (PackSampler, StartsAndStopsAtTheGivenFramesOfTheBlock)
{
    PackSampler sampler;
    sampler.prepareToPlay (48000.0);
    // The note's offset counts from the start of the rendered range, not of the buffer: the hit
    // belongs at frame 64 + 300 = 364, and frames 0 to 363 must stay zero.
    constexpr int blockStart = 64, blockLength = 512, onAt = 300;
    juce::AudioBuffer<float> out (2, blockStart + blockLength);
    out.clear();

    sampler.noteOn (38, 0.8f, onAt);
    sampler.renderNextBlock (out, 0, blockStart, blockLength);
    EXPECT_EQ (peakOf (out, 0, 0, blockStart + onAt), 0.0f);
    EXPECT_GT (peakOf (out, 0, blockStart + onAt, 16), 0.0f);

    // After a note-off the hit fades over its one-second release instead of stopping dead.
    auto blockPeak = [&]
    {
        out.clear();
        sampler.renderNextBlock (out, 0, 0, blockLength);
        return peakOf (out, 0, 0, blockLength) + peakOf (out, 1, 0, blockLength);
    };
    // Each call renders the next 512 frames, so the order matters: this block is the last before
    // the note-off, and the following one has the release from its first frame.
    const float playing = blockPeak();
    sampler.noteOff (38, 0);
    const float released = blockPeak();
    EXPECT_GT (released, 0.0f);
    EXPECT_LT (released, playing);

    // Out-of-range notes queue nothing and sound nothing.
    sampler.allNotesOff (false);
    EXPECT_TRUE (sampler.noteOn (-1, 1.0f, 0));
    // 38 + 128 is 166, which cut to seven bits would be 38 again, the snare. Silence shows that
    // the note is not wrapped into range.
    EXPECT_TRUE (sampler.noteOn (38 + 128, 1.0f, 0));
    EXPECT_EQ (blockPeak(), 0.0f);
}

TEST (PackSampler, HitsAFewFramesApartEachLandOnTheirOwnFrame)
{
    // Each hit alone, then both in one block: the mix must be the plain sum, frame for frame.
    constexpr int frames = 512;
    // Each call builds a fresh sampler, so no voice or queued event of one render reaches another.
    auto render = [] (std::initializer_list<std::pair<int, int>> hits)
    {
        PackSampler sampler;
        juce::AudioBuffer<float> out (2, frames);
        out.clear();
        for (auto [note, offset] : hits)
            sampler.noteOn (note, 1.0f, offset);
        sampler.renderNextBlock (out, 0, 0, frames);
        return out;
    };
    const auto kick = render ({ { 36, 100 } });
    const auto hat = render ({ { 42, 110 } });
    // Ten frames apart is deliberately close: juce::Synthesiser by default avoids sub-blocks
    // shorter than 32 samples, which could shift the second hit off its frame.
    const auto both = render ({ { 36, 100 }, { 42, 110 } });
    for (int ch = 0; ch < 2; ++ch)
        for (int f = 0; f < frames; ++f)
            ASSERT_NEAR (both.getSample (ch, f), kick.getSample (ch, f) + hat.getSample (ch, f), 1.0e-6f)
                << "channel " << ch << " frame " << f;
}

TEST (PackSampler, AFullEventQueueRefusesNotesUntilTheBlockIsRendered)
{
    PackSampler sampler;
    // Nothing is rendered in between, so the events pile up. The note cycles through 35 to 81 and
    // the offset stays below 256, inside the block rendered later.
    for (int i = 0; i < PackSampler::maxEventsPerBlock; ++i)
        ASSERT_TRUE (sampler.noteOn (35 + i % 47, 1.0f, i % 256));
    EXPECT_FALSE (sampler.noteOn (38, 1.0f, 0));
    // A note-off takes a place in the same queue, so it is refused too and the caller has to deal
    // with false for both calls.
    EXPECT_FALSE (sampler.noteOff (38, 0));

    juce::AudioBuffer<float> out (2, 256);
    out.clear();
    sampler.renderNextBlock (out, 0, 0, 256);
    EXPECT_GT (out.getMagnitude (0, 256), 0.0f);
    EXPECT_TRUE (sampler.noteOn (38, 1.0f, 0));
}

TEST (PackSampler, APairTheBufferLacksSilencesTheSampler)
{
    PackSampler sampler;
    juce::AudioBuffer<float> stereo (2, 256), mono (1, 256);

    // Stereo has no channels 2 and 3 for pair 1, -1 is no pair at all, and mono lacks the second
    // channel of pair 0. One sampler serves the three cases, each of which ends in silence.
    struct Case { juce::AudioBuffer<float>* buffer; int pair; };
    for (auto c : { Case { &stereo, 1 }, Case { &stereo, -1 }, Case { &mono, 0 } })
    {
        sampler.noteOn (49, 1.0f, 0);
        stereo.clear();
        sampler.renderNextBlock (stereo, 0, 0, 256); // the crash is ringing
        ASSERT_GT (peakOf (stereo, 0, 0, 256), 0.0f);

        c.buffer->clear();
        sampler.noteOn (38, 1.0f, 0);
        sampler.renderNextBlock (*c.buffer, c.pair, 0, 256);
        EXPECT_EQ (c.buffer->getMagnitude (0, 256), 0.0f);

        // Neither the ringing crash nor the queued snare comes back on a pair that exists.
        stereo.clear();
        sampler.renderNextBlock (stereo, 0, 0, 256);
        EXPECT_EQ (stereo.getMagnitude (0, 256), 0.0f);
    }
}

TEST (PackSampler, DecodesTheDefaultPackOncePerProcess)
{
    // The addresses are kept after their sampler is gone and are only compared, never
    // dereferenced.
    std::vector<const juce::SynthesiserSound*> first;
    {
        const PackSampler a;
        for (int i = 0; i < a.getSynth().getNumSounds(); ++i)
            first.push_back (a.getSynth().getSound (i).get());
    }

    // A later sampler, and two living side by side, play the very same decoded sounds.
    const PackSampler b, c;
    ASSERT_EQ (b.getSynth().getNumSounds(), (int) first.size());
    for (int i = 0; i < b.getSynth().getNumSounds(); ++i)
    {
        EXPECT_EQ (b.getSynth().getSound (i).get(), first[(size_t) i]);
        EXPECT_EQ (c.getSynth().getSound (i).get(), first[(size_t) i]);
    }
}

TEST (PackSampler, LeavesOutEntriesThatDoNotDecodeAndPlaysTheRest)
{
    vbtest::TempFolder temp;
    const auto good = temp / "tone.ogg";
    const auto empty = temp / "empty.ogg";
    ASSERT_TRUE (vbtest::writeAudioFile (good, 48000.0, 1, 48000, vbtest::sine (1000.0, 48000.0)));
    ASSERT_TRUE (vbtest::writeAudioFile (empty, 48000.0, 1, 0, vbtest::sine (1000.0, 48000.0)));

    auto truncated = fileBytes (good);
    // Keeps the first 200 bytes, so the data still begins as an Ogg file but breaks off early.
    truncated.setSize (200);
    juce::MemoryBlock wav;
    {
        const auto wavFile = temp / "tone.wav";
        ASSERT_TRUE (vbtest::writeAudioFile (wavFile, 48000.0, 1, 4800, vbtest::sine (1000.0, 48000.0)));
        wav = fileBytes (wavFile);
    }

    SamplePack pack { "Test pack", {} };
    pack.entries.push_back (entry (40, "No data", {}));
    pack.entries.push_back (entry (41, "Not Ogg", wav));
    pack.entries.push_back (entry (42, "Truncated", truncated));
    pack.entries.push_back (entry (43, "No audio", fileBytes (empty)));
    pack.entries.push_back (entry (60, "Tone", fileBytes (good)));

    PackSampler sampler (pack);
    EXPECT_EQ (sampler.getSynth().getNumSounds(), 1); // and playing a sound with no audio would crash below
    EXPECT_EQ (soundAt (sampler, 0).getName(), "Tone");

    sampler.prepareToPlay (44100.0);
    juce::AudioBuffer<float> out (2, 4410);
    out.clear();
    // The notes of the four left-out entries are played together; with no sound bound to them the
    // tenth of a second stays silent.
    for (int note : { 40, 41, 42, 43 })
        sampler.noteOn (note, 1.0f, 0);
    sampler.renderNextBlock (out, 0, 0, out.getNumSamples());
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);

    // The 48 kHz tone keeps its pitch on a 44.1 kHz device: 1 kHz is 100 cycles in 0.1 s.
    sampler.noteOn (60, 1.0f, 0);
    sampler.renderNextBlock (out, 0, 0, out.getNumSamples());
    // Counts steps from below zero to zero or above, one per cycle. Played without rate
    // conversion, the tone would drop to 1000 * 44100 / 48000, about 919 Hz, and give about 92
    // crossings, outside the tolerance of 2.
    int upwardCrossings = 0;
    const auto* left = out.getReadPointer (0);
    for (int f = 1; f < out.getNumSamples(); ++f)
        upwardCrossings += (left[f - 1] < 0.0f && left[f] >= 0.0f) ? 1 : 0;
    EXPECT_NEAR (upwardCrossings, 100, 2);
}
