#include "beats/BeatFormat.h"
#include "beats/BeatPreviewPlayer.h"
#include "engine/PackSampler.h"
#include "engine/PlayerRig.h"
#include "engine/SamplePack.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <bitset>

namespace
{
// A beat box in group 1 on output pair 1.
juce::var beatBox (const juce::var& beat, bool loop)
{
    auto* box = new juce::DynamicObject();
    box->setProperty (IDs::type, 2);
    box->setProperty (IDs::group, 1);
    box->setProperty (IDs::loop, loop);
    box->setProperty (IDs::out, 1);
    box->setProperty (IDs::data, beat);
    return box;
}

// The hits one pass of the beat sounds: steps with a velocity on tracks that are heard.
int expectedHits (const juce::var& beat)
{
    const auto settings = BeatFormat::readBeatSettings (beat);
    int hits = 0;
    for (int t = 0; t < beat[IDs::g].size(); ++t)
    {
        const auto track = BeatFormat::readTrackSettings (beat, t, settings);
        const auto row = BeatFormat::decodeSteps (beat[IDs::g][t][IDs::d]);
        for (int k = 0; k < settings.steps; ++k)
            if (BeatFormat::computeStep (track, settings, k, row[(size_t) (2 * k)], row[(size_t) (2 * k + 1)], 0.0f, 0.0f).sounds)
                ++hits;
    }
    return hits;
}
} // namespace

// Every built-in beat, as the load dialog hands it to a beat box, plays one pass through the beat
// transport: each of its hits leaves once as a note-on on the group's channel, and the drum pack
// sounds on the box's output pair.
TEST_F (PlayerRig, EveryBuiltInBeatPlaysThroughTheBeatTransport)
{
    setSetting (IDs::bpm, 240);
    setSetting (IDs::group1ch, 10);
    const auto builtIn = BeatFormat::builtInBeats();
    ASSERT_EQ (builtIn.size(), 102);
    for (const auto& entry : *builtIn.getArray())
    {
        const auto beat = BeatFormat::toCanonical (entry);
        SCOPED_TRACE (juce::JSON::toString (beat, true));
        loops.stop();
        prepare (44100.0, 512, 2);
        beats.launchBeat (beatBox (beat, false), 0, 0);

        // One pass is steps x 16 / q sixteenths; then a bar more for the last notes to end.
        const auto settings = BeatFormat::readBeatSettings (beat);
        const double beatsLong = settings.steps * 16.0 / settings.quantization / 4.0 + 4.0;
        runUntilFrame (ownClockFrame (beatsLong, 240));

        // A note struck again before its note-off is ended once, by the first note-off that follows.
        int noteOns = 0;
        std::bitset<128> sounding;
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            EXPECT_EQ (m.getChannel(), 10);
            noteOns += m.isNoteOn() ? 1 : 0;
            if (m.isNoteOn())
                sounding.set ((size_t) m.getNoteNumber());
            else if (m.isNoteOff())
                sounding.reset ((size_t) m.getNoteNumber());
        }
        const int hits = expectedHits (beat);
        EXPECT_EQ (noteOns, hits);
        EXPECT_TRUE (sounding.none()) << "every note ends";
        if (hits > 0)
        {
            EXPECT_GT (out.getMagnitude (2, 0, frames), 0.01f) << "the drum pack on output pair 1";
        }
        EXPECT_EQ (out.getMagnitude (0, 0, frames), 0.0f);
    }
}

// Mute, solo, track and beat volume and swing reach the beat transport's notes.
TEST_F (PlayerRig, TheBeatTransportPlaysByTheStepRules)
{
    prepare (44100.0, 512, 2);
    setSetting (IDs::bpm, 120); // sixteenths of 5512.5 frames
    setSetting (IDs::group1ch, 10);
    const auto beat = juce::JSON::parse (R"({"s": 4, "v": 50, "w": 40, "g": [
        {"n": 36, "v": 80, "d": [100, 128, 100]},
        {"n": 38, "mu": true, "d": [100]},
        {"n": 42, "so": true, "d": [100, 128, 100, 128, 100, 128, 100]},
        {"n": 46, "so": true, "d": [120, 20]}]})");
    beats.launchBeat (beatBox (beat, false), 0, 0);
    runUntilFrame (ownClockFrame (3.0, 120));

    std::vector<std::pair<int, int>> ons; // note, frame relative to step 0
    const int start = ownClockFrame (0.0, 120);
    for (const auto meta : midi)
        if (meta.getMessage().isNoteOn())
            ons.push_back ({ meta.getMessage().getNoteNumber(), meta.samplePosition - start });
    std::vector<std::pair<int, int>> velocities;
    for (const auto meta : midi)
        if (meta.getMessage().isNoteOn())
            velocities.push_back ({ meta.getMessage().getNoteNumber(), meta.getMessage().getVelocity() });

    // Only the soloed tracks sound. Swing 40 pulls steps 0 and 2 by 0.2 step and pushes 1 and 3 by
    // 0.2; the hi-hat at half volume (beat v 50); the open hat's offset of 20 adds 0.1 step. The
    // hits pulled before step 0 sound before it, no earlier than the transport's first frame.
    const double step = 5512.5;
    ASSERT_EQ (ons.size(), 5u);
    EXPECT_EQ (ons[0].first + ons[1].first, 42 + 46);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_LT (ons[i].second, 0) << i;
        EXPECT_GE (ons[i].second, -start) << i;
    }
    const double expected[] = { 1.2, 1.8, 3.2 };
    for (size_t i = 2; i < ons.size(); ++i)
    {
        EXPECT_EQ (ons[i].first, 42);
        EXPECT_NEAR (ons[i].second, expected[i - 2] * step, 1.0) << i;
    }
    for (const auto& [note, velocity] : velocities)
        EXPECT_EQ (velocity, note == 42 ? 50 : 60) << note;
}

//==============================================================================
// Beats stay below full scale. Every hit of the drum pack is as loud as the pack allows on its own,
// and hits add up where they coincide (a kick and a hat on one step) or where one rings on under the
// next, so beats play with headroom: the same gain through a beat box, the preview and an offline
// render, since all of them play the pack through PackSampler.
namespace
{
const float ceilingDb = -1.0f;
// The built-in beats' own tempo, and the tempo at which they were loudest.
constexpr int tempos[] = { 120, 180 };
// A hit's onset: shorter than the quarter step after which a beat's notes end at 120 BPM.
constexpr int onsetFrames = 1024;

float decibels (float gain) { return juce::Decibels::gainToDecibels (gain, -200.0f); }

// The loudest of the first onsetFrames frames from the first frame that sounds.
float onsetPeak (const float* data, int numFrames)
{
    int first = 0;
    while (first < numFrames && data[first] == 0.0f)
        ++first;
    float peak = 0.0f;
    for (int f = first; f < juce::jmin (numFrames, first + onsetFrames); ++f)
        peak = juce::jmax (peak, std::abs (data[f]));
    return peak;
}

// The beat with every hit at full velocity: each struck step at 127, every velocity scale, swing
// velocity and velocity humanising out of the way, so that every hit of every pass is at 127.
juce::var atFullVelocity (const juce::var& source)
{
    auto beat = BeatFormat::toCanonical (source);
    auto* object = beat.getDynamicObject();
    object->setProperty (IDs::v, 100);
    object->setProperty (IDs::sv, 100);
    for (auto& track : *beat[IDs::g].getArray())
    {
        auto row = BeatFormat::decodeSteps (track[IDs::d]);
        for (size_t k = 0; k < row.size(); k += 2)
            if (row[k] > 0)
                row[k] = 127;
        auto* t = track.getDynamicObject();
        t->setProperty (IDs::d, BeatFormat::encodeSteps (row.data(), (int) row.size()));
        t->setProperty (IDs::v, 100);
        t->setProperty (IDs::sv, 100);
        t->setProperty (IDs::e, 0);
    }
    return beat;
}

// Beats (quarter notes) of one pass of the beat.
double passLength (const juce::var& beat)
{
    const auto settings = BeatFormat::readBeatSettings (beat);
    return settings.steps * 4.0 / settings.quantization;
}

// Two passes of the beat through the processor's preview player at `tempo`, on output pair 0, then
// a second of its tails.
juce::AudioBuffer<float> previewRender (Context& context, const juce::var& beat, int tempo)
{
    BeatPreviewPlayer preview (context);
    preview.prepareToPlay (44100.0, 512);
    preview.loadBeat (beat);
    preview.play (tempo);
    const int tail = (int) (44100.0 / 512.0);
    const int blocks = (int) std::ceil (2.0 * passLength (beat) * 60.0 / tempo * 44100.0 / 512.0) + tail;
    juce::AudioBuffer<float> out (2, blocks * 512);
    for (int b = 0; b < blocks; ++b)
    {
        if (b == blocks - tail)
            preview.stop();
        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, b * 512, 512);
        block.clear();
        juce::MidiBuffer midi;
        preview.process (block, midi);
    }
    return out;
}

float peakOf (const juce::AudioBuffer<float>& audio) { return audio.getMagnitude (0, audio.getNumSamples()); }

// A drum pack entry's onset peak as the pack holds it.
float packEntryOnsetPeak (int note)
{
    for (const auto& entry : SamplePack::getDefault().entries)
    {
        if (entry.note != note)
            continue;
        juce::OggVorbisAudioFormat ogg;
        std::unique_ptr<juce::AudioFormatReader> reader (ogg.createReaderFor (new juce::MemoryInputStream (entry.data, false), true));
        if (reader == nullptr)
            return 0.0f;
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return onsetPeak (audio.getReadPointer (0), audio.getNumSamples());
    }
    return 0.0f;
}
} // namespace

// The transport stopped and the last beat's tails rung out before the next is measured.
struct BeatLevels : PlayerRig
{
    void restThenPrepare()
    {
        prepare (44100.0, 512, 2);
        loops.stop();
        runUntilFrame (3 * 44100);
        prepare (44100.0, 512, 2);
    }
};

// Every built-in beat, every hit at full velocity, looping through a beat box (the beat transport)
// and through the preview: nothing reaches -1 dBFS. The loudest are listed for the record.
TEST_F (BeatLevels, EveryBuiltInBeatAtFullVelocityPeaksBelowMinusOneDecibel)
{
    const auto builtIn = BeatFormat::builtInBeats();
    ASSERT_EQ (builtIn.size(), 102);
    const float ceiling = juce::Decibels::decibelsToGain (ceilingDb);
    for (const int tempo : tempos)
    {
        SCOPED_TRACE (tempo);
        setSetting (IDs::bpm, tempo);
        float loudest = 0.0f;
        juce::String loudestName;
        for (const auto& entry : *builtIn.getArray())
        {
            const auto beat = atFullVelocity (entry);
            const auto name = entry[IDs::y].toString() + " (" + BeatFormat::readText (entry, IDs::b, "Verse") + ")";
            SCOPED_TRACE (name);

            restThenPrepare();
            beats.launchBeat (beatBox (beat, true), 0, 0);
            runUntilFrame (ownClockFrame (2.0 * passLength (beat) + 2.0, tempo));
            const float box = juce::jmax (out.getMagnitude (2, 0, frames), out.getMagnitude (3, 0, frames));
            const float preview = peakOf (previewRender (context, beat, tempo));

            EXPECT_LT (box, ceiling) << decibels (box) << " dBFS through a beat box";
            EXPECT_LT (preview, ceiling) << decibels (preview) << " dBFS through the preview";
            if (juce::jmax (box, preview) > loudest)
            {
                loudest = juce::jmax (box, preview);
                loudestName = name;
            }
        }
        std::printf ("loudest built-in beat at %d BPM: %s, %.2f dBFS\n", tempo, loudestName.toRawUTF8(), decibels (loudest));
    }
}

// One hit through a beat box and through the preview: the pack entry's own onset, times the one
// headroom gain, the same in both.
TEST_F (BeatLevels, OneHitSoundsAtTheSameGainThroughABeatBoxAndThePreview)
{
    const int tempo = tempos[0];
    setSetting (IDs::bpm, tempo);
    for (const int note : { 36, 38, 42, 49 })
    {
        SCOPED_TRACE (note);
        const auto beat = juce::JSON::parse (R"({"g": [{"n": )" + juce::String (note) + R"(, "d": [127]}]})");
        const float expected = packEntryOnsetPeak (note) * PackSampler::headroomGain;
        ASSERT_GT (expected, 0.05f);

        restThenPrepare();
        beats.launchBeat (beatBox (beat, false), 0, 0);
        runUntilFrame (ownClockFrame (passLength (beat) + 1.0, tempo));
        EXPECT_NEAR (onsetPeak (out.getReadPointer (2), frames), expected, 1.0e-4f) << "through a beat box";
        const auto preview = previewRender (context, beat, tempo);
        EXPECT_NEAR (onsetPeak (preview.getReadPointer (0), preview.getNumSamples()), expected, 1.0e-4f) << "through the preview";
    }
}
