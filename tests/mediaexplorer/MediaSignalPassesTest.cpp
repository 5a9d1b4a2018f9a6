#include "common/TestSupport.h"
#include "mediaexplorer/MediaSignalPasses.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
using Edges = MediaSignalPasses::BandEdges;

std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

struct Written
{
    vbtest::TempFolder temp;
    std::unique_ptr<juce::AudioFormatReader> reader;

    Written (double rate, int channels, int frames, const std::function<float (int, int)>& generator)
    {
        const auto file = temp / "f.wav";
        EXPECT_TRUE (vbtest::writeAudioFile (file, rate, channels, frames, generator, 24));
        reader = openReader (file);
        EXPECT_NE (reader, nullptr);
    }
};

float tone (double frequency, double rate, float amplitude, int frame)
{
    return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * frame / rate);
}

// A sine of a whole number of periods per 1024 frames, the same frames in every 1024: segments of
// 1024 frames then measure exactly the same level.
float binTone (int bin, float amplitude, int frame)
{
    return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * bin * (frame % 1024) / 1024.0);
}
} // namespace

TEST (MediaSignalPasses, BandEdgesArePushedApartAtTheLowEnd)
{
    EXPECT_EQ (MediaSignalPasses::bandEdges (44100.0),
               (Edges { 0, 1, 2, 3, 4, 5, 6, 9, 14, 22, 34, 53, 82, 127, 195, 301, 464 }));
    const auto at48k = MediaSignalPasses::bandEdges (48000.0);
    EXPECT_EQ (at48k[16], 426); // 20 kHz
    for (size_t k = 1; k < at48k.size(); ++k)
        EXPECT_GT (at48k[k], at48k[k - 1]);
}

TEST (MediaSignalPasses, OverviewBytesHoldTheDominantBandAndTheRelativeLevel)
{
    // About 1 kHz at half scale for the first half, 5 kHz at a quarter for the second, at 44.1 kHz:
    // bin 23 lies in band 9 (bins 22-33), bin 116 in band 12 (bins 82-126).
    constexpr int frames = 128 * 1024;
    Written w (44100.0, 2, frames, [] (int, int n) { return n < frames / 2 ? binTone (23, 0.5f, n) : binTone (116, 0.25f, n); });

    MediaSignalPasses passes;
    MediaSignalPasses::Overview overview;
    ASSERT_TRUE (passes.computeOverview (*w.reader, overview));
    for (int s = 0; s < 128; ++s)
        EXPECT_EQ (overview[(size_t) s], s < 64 ? 9 + 16 * 15 : 12 + 16 * 7) << "segment " << s;
}

TEST (MediaSignalPasses, SilentShortAndUnevenFiles)
{
    MediaSignalPasses passes;
    MediaSignalPasses::Overview overview;

    {
        SCOPED_TRACE ("silent");
        Written w (44100.0, 1, 20000, [] (int, int) { return 0.0f; });
        ASSERT_TRUE (passes.computeOverview (*w.reader, overview));
        EXPECT_EQ (overview, MediaSignalPasses::Overview {});
        const auto envelope = passes.measureEnvelope (*w.reader);
        EXPECT_TRUE (envelope.valid);
        EXPECT_EQ (envelope.peak, decltype (envelope.peak) {});
        EXPECT_EQ (envelope.rms, decltype (envelope.rms) {});
    }
    {
        SCOPED_TRACE ("shorter than 128 samples: one sample per segment, nothing after the end");
        Written w (8000.0, 1, 50, [] (int, int n) { return n % 2 == 0 ? 0.5f : -0.5f; });
        ASSERT_TRUE (passes.computeOverview (*w.reader, overview));
        const auto envelope = passes.measureEnvelope (*w.reader);
        ASSERT_TRUE (envelope.valid);
        for (int s = 0; s < 128; ++s)
        {
            EXPECT_EQ (overview[(size_t) s] >> 4, s < 50 ? 15 : 0) << s;
            EXPECT_FLOAT_EQ (envelope.peak[(size_t) s], s < 50 ? 1.0f : 0.0f) << s;
        }
    }
    {
        SCOPED_TRACE ("the last envelope segment takes the remainder");
        constexpr int frames = 128 * 100 + 77;
        Written w (8000.0, 1, frames, [] (int, int n) { return n >= 128 * 100 ? 0.8f : 0.1f; });
        const auto envelope = passes.measureEnvelope (*w.reader);
        ASSERT_TRUE (envelope.valid);
        EXPECT_FLOAT_EQ (envelope.peak[127], 1.0f);
        EXPECT_NEAR (envelope.peak[126], 0.125f, 1e-4f);
        // 100 samples of 0.1 and 77 of 0.8 in the last segment.
        EXPECT_FLOAT_EQ (envelope.rms[127], 1.0f);
        EXPECT_NEAR (envelope.rms[0], 0.1 / std::sqrt ((100 * 0.01 + 77 * 0.64) / 177.0), 1e-4);
    }
}

TEST (MediaSignalPasses, TheEnvelopeMatchesTheLoadersEnvelopeOfTheDecodedAudio)
{
    constexpr int frames = 128 * 300 + 41;
    juce::Random random (7);
    std::vector<float> noise ((size_t) frames * 2);
    for (auto& v : noise)
        v = random.nextFloat() - 0.5f;
    Written w (22050.0, 2, frames, [&] (int c, int n)
               { return noise[(size_t) (n * 2 + c)] * (float) std::exp (-n / 8000.0); });

    juce::AudioBuffer<float> audio (2, frames);
    w.reader->read (&audio, 0, frames, 0, true, true);

    MediaSignalPasses passes;
    const auto measured = passes.measureEnvelope (*w.reader);
    const auto expected = computeEnvelope (audio);
    ASSERT_TRUE (measured.valid);
    for (size_t s = 0; s < 128; ++s)
    {
        EXPECT_NEAR (measured.peak[s], expected.peak[s], 1e-5f) << s;
        EXPECT_NEAR (measured.rms[s], expected.rms[s], 1e-5f) << s;
    }
}

TEST (MediaSignalPasses, SixChannelsOverviewAveragesAllEnvelopeOnlyTheFirstTwo)
{
    Written w (44100.0, 6, 128 * 1024, [] (int c, int n) { return c < 2 ? 0.0f : binTone (23, 0.5f, n); });
    MediaSignalPasses passes;
    MediaSignalPasses::Overview overview;
    ASSERT_TRUE (passes.computeOverview (*w.reader, overview));
    for (auto byte : overview)
        EXPECT_EQ (byte, 9 + 16 * 15);

    const auto envelope = passes.measureEnvelope (*w.reader);
    EXPECT_TRUE (envelope.valid);
    EXPECT_EQ (envelope.peak, decltype (envelope.peak) {});
}

TEST (MediaSignalPasses, AnExitRequestLeavesBothResultsEmpty)
{
    Written w (8000.0, 1, 8000, [] (int, int n) { return tone (440.0, 8000.0, 0.5f, n); });
    MediaSignalPasses passes;
    int segments = 0;
    passes.shouldExit = [&] { return ++segments > 5; };

    MediaSignalPasses::Overview overview;
    overview.fill (0xff);
    EXPECT_FALSE (passes.computeOverview (*w.reader, overview));
    EXPECT_EQ (overview, MediaSignalPasses::Overview {});

    segments = 0;
    const auto envelope = passes.measureEnvelope (*w.reader);
    EXPECT_FALSE (envelope.valid);
    EXPECT_EQ (envelope.rms, decltype (envelope.rms) {});
}
