#include "common/TestSupport.h"
#include "samples/LoopDetection.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr int numPoints = EnvelopeFeatures::numPoints;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Synthetic sounds, as functions of the time in seconds.
enum class Sound
{
    silence,
    drone,            // a square wave of constant level: no onsets, no rhythm
    hit,              // one drum hit dying away: a one-shot
    beats,            // a hit on every beat at 120 bpm, loud and softer in turn
    sixteenths,       // a hit on every sixteenth at 120 bpm: a dense groove
    sixteenthsStop,   // the same groove falling silent for its last 0.6 s
};

float hitAt (double t, double amplitude, double decaySeconds, double frequency)
{
    return (float) (amplitude * std::exp (-t / decaySeconds) * std::sin (twoPi * frequency * t));
}

// A hit every interval seconds; each one dies away before the next matters.
float hitEvery (double t, double interval)
{
    const double index = std::floor (t / interval);
    const double amplitude = std::fmod (index, 2.0) == 0.0 ? 0.9 : 0.63;
    return hitAt (t - index * interval, amplitude, 0.08, 150.0);
}

float soundAt (Sound sound, double t, double seconds)
{
    switch (sound)
    {
        case Sound::silence:        return 0.0f;
        case Sound::drone:          return std::fmod (t * 100.0, 1.0) < 0.5 ? 0.5f : -0.5f;
        case Sound::hit:            return hitAt (t, 0.9, 0.3, 100.0);
        case Sound::beats:          return hitEvery (t, 0.5);
        case Sound::sixteenths:     return hitEvery (t, 0.125);
        case Sound::sixteenthsStop: return t < seconds - 0.6 ? hitEvery (t, 0.125) : 0.0f;
    }
    return 0.0f;
}

std::function<float (int, int)> generator (Sound sound, double seconds)
{
    return [sound, seconds] (int, int frame) { return soundAt (sound, frame / rate, seconds); };
}

int framesOf (double seconds)
{
    return (int) std::lround (seconds * rate);
}

juce::AudioBuffer<float> render (Sound sound, double seconds)
{
    const int frames = framesOf (seconds);
    const auto gen = generator (sound, seconds);
    juce::AudioBuffer<float> b (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, gen (c, i));
    return b;
}

EnvelopeFeatures envelopeOf (Sound sound, double seconds)
{
    return computeEnvelope (render (sound, seconds));
}

// A valid record whose peak and rms arrays both hold f(point).
EnvelopeFeatures handBuilt (const std::function<float (int)>& f)
{
    EnvelopeFeatures e;
    for (int i = 0; i < numPoints; ++i)
        e.peak[(size_t) i] = e.rms[(size_t) i] = f (i);
    e.valid = true;
    return e;
}
} // namespace

//==============================================================================
TEST (LoopDetectionEnvelope, PointsSplitTheSoundEvenlyWithTheRemainderInTheLast)
{
    // 300 frames: 2 to a point, and the last point takes frames 254 to 299.
    juce::AudioBuffer<float> b (2, 300);
    b.clear();
    b.setSample (0, 253, 0.8f);
    b.setSample (1, 253, 0.8f);
    b.setSample (0, 254, 0.4f);
    b.setSample (1, 254, 0.4f);
    b.setSample (0, 299, 0.2f); // one channel only: mono 0.1

    const auto e = computeEnvelope (b);
    ASSERT_TRUE (e.valid);
    EXPECT_FLOAT_EQ (e.peak[126], 1.0f);
    EXPECT_FLOAT_EQ (e.peak[127], 0.5f);
    const double rms126 = std::sqrt (0.64 / 2), rms127 = std::sqrt ((0.16 + 0.01) / 46);
    EXPECT_FLOAT_EQ (e.rms[126], 1.0f);
    EXPECT_NEAR (e.rms[127], rms127 / rms126, 1e-6);
    for (int i = 0; i < 126; ++i)
        ASSERT_EQ (e.peak[(size_t) i] + e.rms[(size_t) i], 0.0f) << i;
}

TEST (LoopDetectionEnvelope, ShortSoundsSilenceAndNoAudio)
{
    // Fewer frames than points: one frame a point, the rest 0.
    const float frames[] = { 0.1f, -0.5f, 0.25f, 0.0f, -1.0f };
    juce::AudioBuffer<float> shortSound (1, 5);
    for (int i = 0; i < 5; ++i)
        shortSound.setSample (0, i, frames[i]);
    const auto e = computeEnvelope (shortSound);
    ASSERT_TRUE (e.valid);
    for (int i = 0; i < numPoints; ++i)
    {
        const float expected = i < 5 ? std::abs (frames[i]) : 0.0f;
        EXPECT_FLOAT_EQ (e.peak[(size_t) i], expected) << i;
        EXPECT_FLOAT_EQ (e.rms[(size_t) i], expected) << i;
    }

    // Channels in opposite phase cancel: digital silence is measured, and stays 0.
    juce::AudioBuffer<float> opposite (2, 44100);
    for (int i = 0; i < 44100; ++i)
    {
        opposite.setSample (0, i, 0.5f);
        opposite.setSample (1, i, -0.5f);
    }
    const auto silent = computeEnvelope (opposite);
    EXPECT_TRUE (silent.valid);
    EXPECT_EQ (*std::max_element (silent.peak.begin(), silent.peak.end()), 0.0f);
    EXPECT_TRUE (silent.hasOneShotShape());
    EXPECT_EQ (silent.countPeaks(), 0);

    // Nothing to measure: a cleared record that is not valid.
    for (const auto& none : { juce::AudioBuffer<float> (2, 0), juce::AudioBuffer<float> (0, 100) })
    {
        const auto n = computeEnvelope (none);
        EXPECT_FALSE (n.valid);
        EXPECT_EQ (*std::max_element (n.rms.begin(), n.rms.end()), 0.0f);
    }
    EXPECT_FALSE (computeEnvelope (nullptr, 2, 100).valid);
}

TEST (LoopDetectionEnvelope, ShapeDecayAndOnsetsOfKnownEnvelopes)
{
    struct Case
    {
        const char* name;
        std::function<float (int)> level;
        bool oneShotShape, decays;
        int peaks;
    };
    const Case cases[] = {
        { "silence", [] (int) { return 0.0f; }, true, false, 0 },
        { "fade to silence", [] (int i) { return std::max (0.0f, 1.0f - i / 32.0f); }, true, true, 0 },
        { "constant level", [] (int) { return 1.0f; }, false, false, 0 },
        { "crescendo", [] (int i) { return i / 127.0f; }, false, false, 0 },
        { "one late hit", [] (int i) { return i == 100 ? 1.0f : 0.0f; }, true, true, 1 },
        { "one hit on the last point but one", [] (int i) { return i == 126 ? 1.0f : 0.0f; }, true, false, 1 },
        // a hit every 16 points on a quiet floor; the hit on point 0 is not an onset of its own
        { "hit every 16 points", [] (int i) { return i % 16 == 0 ? 1.0f : 0.1f; }, false, true, 7 },
        { "hit every 4 points", [] (int i) { return i % 4 == 0 ? 1.0f : 0.1f; }, false, true, 31 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto e = handBuilt (c.level);
        EXPECT_EQ (e.hasOneShotShape(), c.oneShotShape);
        const auto decay = e.measureDecay();
        EXPECT_EQ (decay.decays, c.decays);
        EXPECT_GE (decay.score, 0.0);
        EXPECT_LE (decay.score, 1.0);
        EXPECT_EQ (e.countPeaks(), c.peaks);
    }

    // Measured from sound: a drum hit is a one-shot shape, a groove is not.
    EXPECT_TRUE (envelopeOf (Sound::hit, 3.0).hasOneShotShape());
    const auto groove = envelopeOf (Sound::beats, 4.0);
    EXPECT_FALSE (groove.hasOneShotShape());
    EXPECT_EQ (groove.countPeaks(), 7);
}

TEST (LoopDetectionEnvelope, TailCorrelationComparesTheEndWithTheStart)
{
    const auto ramp = [] (int i) { return (float) (i % 16) / 15.0f; };
    struct Case
    {
        const char* name;
        std::function<float (int)> level;
        float expected;
    };
    const Case cases[] = {
        { "ends repeat exactly", ramp, 1.0f },
        { "end is the start, quieter", [&] (int i) { return i >= 112 ? 0.5f * ramp (i) : ramp (i); }, 1.0f },
        { "end is the start reversed", [&] (int i) { return i >= 112 ? 1.0f - ramp (i) : ramp (i); }, -1.0f },
        { "flat end", [&] (int i) { return i >= 112 ? 0.3f : ramp (i); }, 0.0f },
        { "flat throughout", [] (int) { return 1.0f; }, 0.0f },
    };
    for (auto& c : cases)
        EXPECT_NEAR (handBuilt (c.level).getTailCorrelation(), c.expected, 1e-5) << c.name;

    // Only rms counts: the media explorer fills records of its own and calls this on them.
    auto e = handBuilt (ramp);
    e.peak.fill (0.0f);
    e.valid = false;
    EXPECT_NEAR (e.getTailCorrelation(), 1.0f, 1e-5);
}

TEST (LoopDetectionEnvelope, BeatPeriodicityTriesLagsOfTwoToSixteenBeats)
{
    const auto period16 = [] (int i) { return (float) ((i * 7) % 16) / 15.0f; };
    const auto sine64 = [] (int i) { return 0.5f + 0.5f * (float) std::sin (twoPi * i / 64.0); };
    struct Case
    {
        const char* name;
        std::function<float (int)> level;
        double bpm, seconds;
        float expected;
    };
    const Case cases[] = {
        // at 120 bpm over 8 s, 2 and 4 beats are 16 and 32 points (8 and 16 beats, 64 and 128, are too long)
        { "repeats every 2 beats", period16, 120.0, 8.0, 1.0f },
        { "every lag out of range", period16, 120.0, 1.0, 0.0f },
        { "anti-correlated at every lag tried", sine64, 120.0, 8.0, 0.0f },
        { "no tempo", period16, 0.0, 8.0, 0.0f },
        { "no duration", period16, 120.0, 0.0, 0.0f },
        { "flat", [] (int) { return 1.0f; }, 120.0, 8.0, 0.0f },
    };
    for (auto& c : cases)
        EXPECT_NEAR (handBuilt (c.level).getBeatPeriodicity (c.bpm, c.seconds), c.expected, 1e-5) << c.name;

    // 140 bpm over 6 s: 2 beats are 18.29 points, rounded to 18.
    const auto period18 = [] (int i) { return (float) ((i * 5) % 18) / 17.0f; };
    EXPECT_NEAR (handBuilt (period18).getBeatPeriodicity (140.0, 6.0), 1.0f, 1e-5);
}

//==============================================================================
TEST (LoopDetection, WholeBarsWithinTheTolerance)
{
    struct Case
    {
        double seconds;
        int bpm;
        double tolerance;
        bool expected;
    };
    const Case cases[] = {
        { 2.0, 120, 0.005, true },        { 2.01, 120, 0.005, true },   { 2.02, 120, 0.005, false },
        { 1.991, 120, 0.005, true },      { 1.99, 120, 0.005, false },  // relative to 0.995 bars: 0.5025 %
        { 4.001, 120, 0.0003, true },     { 4.002, 120, 0.0003, false }, // the drop worker's stricter test
        { 160.0 / 30, 90, 0.005, true },  { 6.0, 40, 0.005, true },      { 1.2, 200, 0.005, true },
        { 240.0 / 39, 39, 0.005, false }, { 240.0 / 201, 201, 0.005, false },
        { 0.9, 120, 0.005, false }, // rounds to 0 bars
        { 0.0, 120, 0.005, false },       { -2.0, 120, 0.005, false },   { std::nan (""), 120, 0.005, false },
    };
    for (auto& c : cases)
        EXPECT_EQ (fitsWholeBars (c.seconds, c.bpm, c.tolerance), c.expected) << c.seconds << " s at " << c.bpm;
}

TEST (LoopDetection, ClassifiesSyntheticSamples)
{
    struct Case
    {
        const char* name;
        Sound sound;
        double seconds;
        int bpm, metadataBpm;
        bool nameMarksLoop;
        int nameBpm;
        const char* path;
        bool loop;
    };
    const char* plain = "/home/user/Samples/Pack/take.wav";
    const Case cases[] = {
        // Exact bars at the tempo make a loop of a sound that has nothing else of a loop.
        { "drone, 1 bar at 120", Sound::drone, 2.0, 120, 0, false, 0, plain, true },
        { "drone, 1.005 bars at 120", Sound::drone, 2.01, 120, 0, false, 0, plain, true },
        { "drone, 1.01 bars at 120", Sound::drone, 2.02, 120, 0, false, 0, plain, false },
        { "drone, 0.9955 bars at 120", Sound::drone, 1.991, 120, 0, false, 0, plain, true },
        { "drone, 0.95 bars at 120", Sound::drone, 1.9, 120, 0, false, 0, plain, false },
        { "drone, 2 bars at 90", Sound::drone, 160.0 / 30, 90, 0, false, 0, plain, true },
        { "drone, 4 bars at 140", Sound::drone, 48.0 / 7, 140, 0, false, 0, plain, true },
        { "drone, 1 bar at 174", Sound::drone, 240.0 / 174, 174, 0, false, 0, plain, true },
        { "drone, 2 bars at 60", Sound::drone, 8.0, 60, 0, false, 0, plain, true },
        { "drone, 4 bars at 210 (tempo not trusted)", Sound::drone, 32.0 / 7, 210, 0, false, 0, plain, false },
        { "drone, 1 bar at 30 (tempo not trusted)", Sound::drone, 8.0, 30, 0, false, 0, plain, false },

        // One-shots whatever their length.
        { "hit, exactly 2 bars at 120", Sound::hit, 4.0, 120, 0, false, 0, plain, false },
        { "silence, exactly 1 bar at 120", Sound::silence, 2.0, 120, 0, false, 0, plain, false },
        { "groove of 1.19 s", Sound::sixteenths, 1.19, 120, 120, true, 120, "/s/Loops/fill 120bpm loop.wav", false },
        { "groove in One-Shots", Sound::sixteenths, 4.0, 120, 0, true, 120, "/home/user/Drums/One-Shots/groove.wav", false },
        { "groove in ONESHOT", Sound::sixteenths, 4.0, 120, 0, false, 0, "/home/user/ONESHOT/groove.wav", false },
        { "groove named one-shot, Windows path", Sound::sixteenths, 4.0, 120, 0, false, 0,
          "C:\\Samples\\Drums\\Groove One-Shot.wav", false },
        { "groove, empty parts of the path skipped", Sound::sixteenths, 4.0, 120, 0, false, 0,
          "/Samples/One-Shots// /groove.wav", false },
        { "groove, one-shot folder two levels up", Sound::sixteenths, 4.0, 120, 0, false, 0,
          "/Samples/One-Shots/Kit/groove.wav", true },

        // The name: a tempo in it makes a loop outright; a loop word alone unless the sound is one hit.
        { "hit named loop with tempo", Sound::hit, 3.0, 0, 0, true, 120, plain, true },
        { "hit named loop", Sound::hit, 3.0, 0, 0, true, 0, plain, false },
        { "drone named loop", Sound::drone, 2.5, 0, 0, true, 0, plain, true },

        // Metadata: a stated tempo other than 120 makes a loop unless the sound is one hit; 120 is
        // taken as the tempo and judged like any other.
        { "drone, metadata 128", Sound::drone, 2.5, 0, 128, false, 0, plain, true },
        { "hit, metadata 128", Sound::hit, 2.5, 128, 128, false, 0, plain, false },
        { "drone, metadata 120, 1.25 bars", Sound::drone, 2.5, 0, 120, false, 0, plain, false },
        { "drone, metadata 120, 1 bar", Sound::drone, 2.0, 0, 120, false, 0, plain, true },

        // A tempo but no whole bars: onsets or rhythm decide.
        { "groove, 2.15 bars at 120", Sound::sixteenths, 4.3, 120, 0, false, 0, plain, true },
        { "beats, 2.15 bars at 120", Sound::beats, 4.3, 120, 0, false, 0, plain, true },
        { "groove shorter than a beat at 30", Sound::sixteenths, 1.5, 30, 0, false, 0, plain, false },
        { "groove of 1.5 s at 120", Sound::sixteenths, 1.5, 120, 0, false, 0, plain, true },

        // No tempo anywhere: onsets that keep going and end the way they start.
        { "groove, no tempo", Sound::sixteenths, 4.0, 0, 0, false, 0, plain, true },
        { "groove ending in silence, no tempo", Sound::sixteenthsStop, 4.0, 0, 0, false, 0, plain, false },
        { "drone, no tempo", Sound::drone, 4.0, 0, 0, false, 0, plain, false },
        { "hit, no tempo", Sound::hit, 4.0, 0, 0, false, 0, plain, false },
    };
    for (auto& c : cases)
    {
        const auto envelope = envelopeOf (c.sound, c.seconds);
        EXPECT_EQ (classifyLoop (envelope, c.nameMarksLoop, c.nameBpm, c.bpm, c.seconds, c.path, c.metadataBpm), c.loop)
            << c.name;
    }

    // Without a measured envelope only the names, tempos and length speak.
    const EnvelopeFeatures none;
    EXPECT_TRUE (classifyLoop (none, false, 0, 120, 4.0, plain, 0));
    EXPECT_FALSE (classifyLoop (none, false, 0, 120, 4.3, plain, 0));
    EXPECT_TRUE (classifyLoop (none, true, 0, 0, 4.3, plain, 0));
    EXPECT_FALSE (classifyLoop (none, true, 0, 0, 1.1, plain, 0));
    EXPECT_FALSE (classifyLoop (none, false, 0, 120, std::nan (""), plain, 0));
}

TEST (LoopDetection, DetectsLoopsInDecodedFiles)
{
    vbtest::TempFolder temp;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    struct Case
    {
        const char* relativePath;
        Sound sound;
        double seconds;
        int bpm; // as the loader would choose it
        bool loop;
    };
    const Case cases[] = {
        { "Loops/groove.wav", Sound::sixteenths, 4.0, 120, true },
        { "Loops/beats.flac", Sound::beats, 4.3, 120, true },
        { "Loops/untimed.wav", Sound::sixteenths, 4.0, 0, true },
        // its length alone suggests 120 bpm, and it is exactly one bar of it
        { "Drums/kick.wav", Sound::hit, 2.0, 120, false },
        { "Drums/One-Shots/groove.wav", Sound::sixteenths, 4.0, 120, false },
        { "Pads/hold.ogg", Sound::drone, 2.0, 120, true },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.relativePath);
        const auto file = temp / c.relativePath;
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (vbtest::writeAudioFile (file, rate, 2, framesOf (c.seconds), generator (c.sound, c.seconds)));

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

        SampleFile loaded;
        loaded.ok = true;
        loaded.path = file.getFullPathName();
        loaded.lengthInSamples = (double) reader->lengthInSamples;
        loaded.duration = (double) reader->lengthInSamples / reader->sampleRate;
        loaded.bpm = loaded.obpm = c.bpm;
        EXPECT_EQ (detectLoop (loaded, audio, false, 0), c.loop);

        // A load that failed, or a record no load produced, is never a loop.
        auto failed = loaded;
        failed.failed = true;
        EXPECT_FALSE (detectLoop (failed, audio, true, 120));
        auto notLoaded = loaded;
        notLoaded.ok = false;
        EXPECT_FALSE (detectLoop (notLoaded, audio, true, 120));
    }
}
