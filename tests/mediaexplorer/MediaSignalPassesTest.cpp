/*
 * Checks the two measurements MediaSignalPasses takes from an audio file: 128 overview bytes, with
 * the dominant frequency band in the low four bits and the relative level in the high four, and a
 * 128-segment peak and rms envelope. Most tests write a generated signal to a temporary WAV file,
 * open it with a JUCE reader and hand that reader to a pass. Expected values come from arithmetic
 * on the signal, from computeEnvelope on the decoded audio, or from juce::dsp::FFT run over the
 * same segments.
 */
#include "common/TestSupport.h"
#include "mediaexplorer/MediaSignalPasses.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>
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

// Members are destroyed in reverse order, so the reader lets go of the file before its folder
// goes.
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
    // The 17 edges bound 16 bands: band b holds bins edges[b] up to, but not including, edges[b +
    // 1]. The last edge is 20 kHz as a bin of a 1024-point transform: 20000 * 1024 / 44100 =
    // 464.4, kept as 464.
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
    // Each segment is 1024 frames, so 0 to 63 hold the first tone. The loudest segments get level
    // 15, a byte of 9 + 240 = 249. The second tone has half that amplitude: 15 * 0.5 = 7.5 counts
    // as 7, a byte of 12 + 112 = 124.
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
        // Silence is a completed measurement, so valid is true here, unlike after an exit request.
        // The largest value is 0, and scaling by it must not produce NaN.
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
        // 50 / 128 rounds down to 0, so a segment is held at one frame: segment s is frame s, and
        // segments 50 to 127 have none. Each frame has the file's largest magnitude, hence level
        // 15 and peak 1.
        for (int s = 0; s < 128; ++s)
        {
            EXPECT_EQ (overview[(size_t) s] >> 4, s < 50 ? 15 : 0) << s;
            EXPECT_FLOAT_EQ (envelope.peak[(size_t) s], s < 50 ? 1.0f : 0.0f) << s;
        }
    }
    {
        SCOPED_TRACE ("the last envelope segment takes the remainder");
        constexpr int frames = 128 * 100 + 77;
        // 12877 / 128 gives 100 frames per segment, so the last one starts at 12700 and holds 177
        // frames. The 0.8 part begins 100 frames into it, which leaves segment 126 at 0.1 / 0.8 =
        // 0.125 of the largest peak.
        Written w (8000.0, 1, frames, [] (int, int n) { return n >= 128 * 100 ? 0.8f : 0.1f; });
        const auto envelope = passes.measureEnvelope (*w.reader);
        ASSERT_TRUE (envelope.valid);
        EXPECT_FLOAT_EQ (envelope.peak[127], 1.0f);
        EXPECT_NEAR (envelope.peak[126], 0.125f, 1e-4f);
        // 100 samples of 0.1 and 77 of 0.8 in the last segment.
        EXPECT_FLOAT_EQ (envelope.rms[127], 1.0f);
        // The last segment's rms is sqrt (50.28 / 177) = 0.533, the largest, so a segment of
        // constant 0.1 scales to about 0.188.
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
    // The decay gives the segments different levels, so a value landing in the wrong segment
    // shows. The 41 extra frames bring in the remainder rule.
    Written w (22050.0, 2, frames, [&] (int c, int n)
               { return noise[(size_t) (n * 2 + c)] * (float) std::exp (-n / 8000.0); });

    juce::AudioBuffer<float> audio (2, frames);
    // Both sides start from samples read back from the file, so rounding in the file format cannot
    // make them differ.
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
    // Averaging six channels, two of them silent, lowers the tone to 2/3, but levels are relative
    // to the loudest segment, so each byte still carries level 15.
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
    // The first five calls return false and the sixth true, so the stop comes after the pass has
    // begun. The counter is set back to 0 before the second pass for the same reason.
    passes.shouldExit = [&] { return ++segments > 5; };

    MediaSignalPasses::Overview overview;
    // Starting from non-zero bytes proves that a stopped pass clears the caller's array and does
    // not just leave it alone.
    overview.fill (0xff);
    EXPECT_FALSE (passes.computeOverview (*w.reader, overview));
    EXPECT_EQ (overview, MediaSignalPasses::Overview {});

    segments = 0;
    const auto envelope = passes.measureEnvelope (*w.reader);
    EXPECT_FALSE (envelope.valid);
    EXPECT_EQ (envelope.rms, decltype (envelope.rms) {});
}

// The spectrum is taken with a half-size complex transform; the dominant band of every segment is
// still the framework's transform's: the power spectra agree to float rounding, and signals made to
// put two bands level (equal tones in two bands, a tone on a band edge, noise, silence, a chord)
// give the bands the framework's transform gives.
TEST (MediaSignalPasses, TheFastSpectrumGivesTheFrameworksBands)
{
    constexpr int n = MediaSignalPasses::fftSize;
    MediaSignalPasses::HalfSizeFFT fast;
    juce::dsp::FFT reference (MediaSignalPasses::fftOrder);
    juce::Random random (7);
    // The reference transform works in place and needs 2n floats: n samples go in, interleaved
    // real and imaginary parts come out.
    std::vector<float> input (n), power (n / 2), full (2 * n);
    for (int trial = 0; trial < 20; ++trial)
    {
        for (auto& x : input)
            x = random.nextFloat() * 2.0f - 1.0f;
        fast.powerSpectrum (input.data(), power.data());
        std::copy (input.begin(), input.end(), full.begin());
        std::fill (full.begin() + n, full.end(), 0.0f);
        reference.performRealOnlyForwardTransform (full.data(), true);
        double total = 0.0;
        for (int k = 0; k < n / 2; ++k)
            total += power[(size_t) k];
        for (int k = 0; k < n / 2; ++k)
        {
            const float expected = full[(size_t) (2 * k)] * full[(size_t) (2 * k)] + full[(size_t) (2 * k + 1)] * full[(size_t) (2 * k + 1)];
            // The tolerance follows the total power because rounding errors from strong bins also
            // reach weak ones, where a limit relative to the bin itself would be too strict.
            ASSERT_NEAR (power[(size_t) k], expected, 1.0e-6 * total) << k;
        }
    }

    // Whole files: the overview against the framework's transform applied to the same segments.
    constexpr double rate = 44100.0;
    const auto edges = MediaSignalPasses::bandEdges (rate);
    const auto binOf = [&] (int edge) { return (double) edges[(size_t) edge] * rate / n; };
    struct Case { const char* name; std::function<float (int, int)> signal; };
    // The noise case draws new values on each call, so the reference below has to read the written
    // file instead of calling signal again. The sweep's phase grows by about 0.00004 * f radians
    // per frame, reaching 2.4 at frame 60000, still below pi, so it does not alias.
    const Case cases[] = {
        { "two equal tones in two bands", [&] (int, int f) { return tone (binOf (6) + 30.0, rate, 0.3f, f) + tone (binOf (9) + 50.0, rate, 0.3f, f); } },
        { "a tone on a band edge", [&] (int, int f) { return tone (binOf (8), rate, 0.5f, f); } },
        { "noise", [&] (int, int) { return random.nextFloat() - 0.5f; } },
        { "silence then a chord", [&] (int, int f) { return f < 20000 ? 0.0f : tone (220.0, rate, 0.2f, f) + tone (277.2, rate, 0.2f, f) + tone (329.6, rate, 0.2f, f); } },
        { "a sweep", [&] (int, int f) { return 0.5f * (float) std::sin (0.00002 * f * (double) f); } },
    };
    for (const auto& c : cases)
    {
        Written w (rate, 1, 60000, c.signal);
        MediaSignalPasses passes;
        MediaSignalPasses::Overview overview;
        ASSERT_TRUE (passes.computeOverview (*w.reader, overview));

        const juce::int64 spp = std::max<juce::int64> (1, w.reader->lengthInSamples / 128);
        juce::AudioBuffer<float> samples (1, n);
        std::vector<float> window (n);
        for (int i = 0; i < n; ++i)
            window[(size_t) i] = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (n - 1)));
        for (int s = 0; s < 128; ++s)
        {
            // The step is 60000 / 128 = 468 frames, so neighbouring 1024-frame segments overlap.
            // Only the last one runs short: it starts at 127 * 468 = 59436 and has 564 frames,
            // with zeros after them.
            const int count = (int) std::min<juce::int64> (w.reader->lengthInSamples - s * spp, n);
            samples.clear();
            w.reader->read (samples.getArrayOfWritePointers(), 1, s * spp, count);
            // The transform left the previous segment's spectrum in this buffer, so everything
            // past count must be zeroed again.
            std::fill (full.begin(), full.end(), 0.0f);
            for (int j = 0; j < count; ++j)
                full[(size_t) j] = samples.getSample (0, j) * window[(size_t) j];
            reference.performRealOnlyForwardTransform (full.data(), true);
            float best = 0.0f;
            int band = 0;
            // A band wins only with strictly more energy than the best so far: silence stays at
            // band 0, and a tie goes to the lower band.
            for (int b = 0; b < 16; ++b)
            {
                float energy = 0.0f;
                for (int k = edges[(size_t) b]; k < std::min (edges[(size_t) b + 1], n / 2); ++k)
                    energy += full[(size_t) (2 * k)] * full[(size_t) (2 * k)] + full[(size_t) (2 * k + 1)] * full[(size_t) (2 * k + 1)];
                if (energy > best)
                {
                    best = energy;
                    band = b;
                }
            }
            ASSERT_EQ (overview[(size_t) s] & 15, band) << c.name << ", segment " << s;
        }
    }
}
