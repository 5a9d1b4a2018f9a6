/*
 * Runs the sample conversion steps on generated signals and measures the results: length,
 * strongest frequency, RMS level, or sample-by-sample equality with a reference. Each step edits
 * the buffer it is given in place, so the tests measure or copy the input first wherever they
 * compare against it. The status and stop callbacks are set on the converter before the step they
 * observe. Several tests keep one converter for a whole table of cases, so anything a call left
 * behind in it would show up in a later row.
 */
#include "common/TestSupport.h"
#include "samples/BoxDescriptions.h"
#include "samples/SampleConverter.h"
#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

namespace
{
// Calls the generator with channel and frame for each sample. At the default amplitude of 0.5 a
// sine has an RMS level of about -9 dB, which the level checks below build on.
juce::AudioBuffer<float> makeSine (int channels, int length, double frequency, double rate, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> b (channels, length);
    const auto gen = vbtest::sine (frequency, rate, amplitude);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, gen (c, i));
    return b;
}

// Strongest frequency of a channel: Hann-windowed FFT of its middle, refined between bins.
double dominantFrequency (const juce::AudioBuffer<float>& b, int channel, double rate)
{
    // 16384 points: at 44100 Hz a bin is about 2.7 Hz wide, so a tolerance of 1 % of 440 Hz spans
    // more than one bin.
    constexpr int order = 14, size = 1 << order;
    // Centres the window, which keeps fades and start-up at the ends out of the measurement. A
    // buffer shorter than the window, such as the 14700 frames left by speed 3, starts at 0, and
    // the rest of the data stays zero.
    const int start = std::max (0, b.getNumSamples() / 2 - size / 2);
    // The transform works in place and needs room for twice its size, though only the first half
    // is filled with samples.
    std::vector<float> data (2 * size, 0.0f);
    for (int i = 0; i < size && start + i < b.getNumSamples(); ++i)
        data[(size_t) i] = b.getSample (channel, start + i)
                           * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
    // Bin 0 is left out so a constant offset can't win, and the search stops early enough that the
    // peak has a neighbour on both sides for the refinement.
    int peak = 1;
    for (int i = 1; i < size / 2 - 1; ++i)
        if (data[(size_t) i] > data[(size_t) peak])
            peak = i;
    const double a = data[(size_t) peak - 1], m = data[(size_t) peak], c = data[(size_t) peak + 1];
    // Vertex of the parabola through the three magnitudes, in bins from the peak. With a = 1, m =
    // 3, c = 2 it is 0.5 * -1 / -3, about 0.17, towards the larger neighbour. A silent channel
    // gives 0 / 0, and EXPECT_NEAR fails on that NaN.
    const double offset = 0.5 * (a - c) / (a - 2 * m + c);
    return (peak + offset) * rate / size;
}

// Level from a given frame to the end, so a caller can skip the part where a filter or
// interpolator settles. Silence reads as -300 dB, far below any bound used here.
double rmsDb (const juce::AudioBuffer<float>& b, int channel, int from)
{
    return juce::Decibels::gainToDecibels ((double) b.getRMSLevel (channel, from, b.getNumSamples() - from), -300.0);
}

} // namespace

TEST (SampleConverter, TimeStretchGivesExactLengthsAndPitch)
{
    struct Case
    {
        double ratio;
        float semitones;
        int length, expectedLength;
        double pitchFactor;
    };
    // Fractions of a frame are cut off: 44101 * 1.333 is 58786.6 and must give 58786.
    const Case cases[] = {
        { 1.5, 0.0f, 100000, 150000, 1.0 }, { 0.75, 0.0f, 44100, 33075, 1.0 }, { 1.333, 0.0f, 44101, 58786, 1.0 },
        { 1.0, 12.0f, 66150, 66150, 2.0 },  { 1.0, -12.0f, 66150, 66150, 0.5 }, { 2.0, 12.0f, 44100, 88200, 2.0 },
    };
    SampleConverter converter;
    juce::StringArray statuses;
    converter.onStatus = [&] (const juce::String& s) { statuses.add (s); };

    for (auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.ratio) + " x, " + juce::String (k.semitones) + " st");
        auto audio = makeSine (2, k.length, 440.0, 44100.0);
        // The last argument is the device rate. It sets the length of the fades but does not
        // resample: the expected lengths and the measured pitch stay at 44100 Hz.
        converter.timeStretch (audio, 44100.0, k.ratio, k.semitones, 48000.0);

        ASSERT_EQ (audio.getNumSamples(), k.expectedLength);
        ASSERT_EQ (audio.getNumChannels(), 2);
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_NEAR (dominantFrequency (audio, c, 44100.0), 440.0 * k.pitchFactor, 440.0 * k.pitchFactor * 0.01);
            EXPECT_GT (rmsDb (audio, c, 0), -12.0); // the sound is there, not silence padded to length
            // 10 ms fades at the device rate: silent start, the last sample at 1/480 of its level.
            EXPECT_EQ (audio.getSample (c, 0), 0.0f);
            EXPECT_LT (std::abs (audio.getSample (c, k.expectedLength - 1)), 1.0f / 480.0f);
        }
    }
    // One status for each call, including those that only change the pitch.
    EXPECT_EQ (statuses.size(), (int) std::size (cases));
    EXPECT_EQ (statuses[0], "Converting sample");
}

TEST (SampleConverter, TimeStretchKeepsOnsetsInPlace)
{
    // Two decaying bursts at 0.25 s and 1.25 s; stretched by 1.5 they must start at 0.375 s and 1.875 s.
    const double rate = 44100.0;
    // Two seconds of silence to hold the bursts; at 1.5 times the length they become 132300
    // frames.
    juce::AudioBuffer<float> audio (1, 88200);
    audio.clear();
    for (int start : { 11025, 55125 })
        for (int i = 0; i < 4410; ++i)
            audio.setSample (0, start + i, 0.8f * std::exp (-i / 800.0f) * (float) std::sin (0.3 * i));

    SampleConverter().timeStretch (audio, rate, 1.5, 0.0f, rate);
    ASSERT_EQ (audio.getNumSamples(), 132300);

    // The bursts pass 0.1 on their second sample (0.8 * sin 0.3 is about 0.24), so the first
    // sample above it marks the onset closely.
    auto onsetAfter = [&] (int from)
    {
        for (int i = from; i < audio.getNumSamples(); ++i)
            if (std::abs (audio.getSample (0, i)) > 0.1f)
                return i;
        // Lies outside the tolerance of both expected positions, so a lost burst fails the check.
        return -1;
    };
    // 10 ms, or 441 frames. The exact targets are 16537.5 and 82687.5 frames.
    const int tolerance = (int) (0.01 * rate);
    EXPECT_NEAR (onsetAfter (0), 16537, tolerance);
    // The search starts at 1.5 s, between the bursts. The first one should have ended near 0.525 s
    // after stretching, so it can't be taken for the second.
    EXPECT_NEAR (onsetAfter (66150), 82687, tolerance);
}

// A fade lasts 10 ms at the given rate. Audio shorter than three fades is left untouched; at
// exactly three, one fade length in the middle keeps its full level.
TEST (SampleConverter, StretchFadesNeedThreeFadeLengths)
{
    EXPECT_EQ (SampleConverter::fadeLengthFor (48000.0), 480);
    EXPECT_EQ (SampleConverter::fadeLengthFor (44100.0), 441);

    const int n = 480;
    // 1439 is one frame short of 3 * 480 and must stay unfaded, while 1440 is the shortest length
    // that fades.
    for (int length : { 1439, 1440, 48000 })
    {
        SCOPED_TRACE (length);
        juce::AudioBuffer<float> audio (2, length);
        // A constant 1.0 makes each sample afterwards equal to the gain applied to it.
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (audio.getWritePointer (c), 1.0f, length);
        SampleConverter::applyStretchFades (audio, n);

        const bool faded = length >= 3 * n;
        for (int c = 0; c < 2; ++c)
        {
            // The two ends differ: the fade-in starts at exactly 0 and reaches 1 at frame n, while
            // the fade-out still has gain 1 at length - n and ends at 1 / n, not at 0.
            EXPECT_FLOAT_EQ (audio.getSample (c, 0), faded ? 0.0f : 1.0f);
            EXPECT_NEAR (audio.getSample (c, n / 2), faded ? 0.5f : 1.0f, 1e-5);
            EXPECT_FLOAT_EQ (audio.getSample (c, n), 1.0f);
            EXPECT_FLOAT_EQ (audio.getSample (c, length - n), 1.0f);
            EXPECT_NEAR (audio.getSample (c, length - n / 2), faded ? 0.5f : 1.0f, 1e-5);
            EXPECT_NEAR (audio.getSample (c, length - 1), faded ? 1.0f / n : 1.0f, 1e-5);
        }
    }
}

// NaN and infinity are refused like zero and negative factors. Both steps must return before they
// report a status or change the length.
TEST (SampleConverter, FactorsOfZeroOrLessConvertNothing)
{
    SampleConverter converter;
    int statuses = 0;
    converter.onStatus = [&] (const juce::String&) { ++statuses; };
    for (double factor : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        auto audio = makeSine (2, 1000, 440.0, 44100.0);
        converter.timeStretch (audio, 44100.0, factor, 0.0f, 48000.0);
        converter.changeSpeed (audio, factor);
        EXPECT_EQ (audio.getNumSamples(), 1000) << factor;
    }
    EXPECT_EQ (statuses, 0);

    EXPECT_FALSE (ConversionRequest::fromBox (vbtest::box ({ { "tempoRatio", 0 } })).wantsTimeStretch());
    // A valid transpose does not rescue an invalid ratio: the time-stretch is dropped as a whole.
    EXPECT_FALSE (ConversionRequest::fromBox (vbtest::box ({ { "tempoRatio", -2 }, { "transpose", 3 } })).wantsTimeStretch());
    // The box's "stretch" property is the factor of the speed change, not of the time-stretch.
    EXPECT_FALSE (ConversionRequest::fromBox (vbtest::box ({ { "stretch", 0 } })).wantsSpeedChange());
    // A transpose that is present counts as a request even at 0 semitones.
    EXPECT_TRUE (ConversionRequest::fromBox (vbtest::box ({ { "transpose", 0 } })).wantsTimeStretch());
    EXPECT_TRUE (ConversionRequest::fromBox (vbtest::box ({ { "stretch", 0.5 } })).wantsSpeedChange());
}

// The two steps round differently: a speed change cuts the length off (44101 / 3 gives 14700),
// resampling rounds it up (44101 * 48000 / 44100 is 48001.09 and gives 48002). Speed moves the
// pitch and keeps the rate; resampling does the reverse.
TEST (SampleConverter, SpeedChangeAndResamplingLengthsAndPitch)
{
    struct Case
    {
        const char* name;
        bool resampling; // else a speed change
        double rate, factorOrDevice;
        // Frames per channel, before and after the step.
        int length, expectedLength;
        double expectedRate, pitchFactor;
    };
    const Case cases[] = {
        { "speed 2", false, 44100, 2.0, 88200, 44100, 44100, 2.0 },
        { "speed 0.75", false, 44100, 0.75, 44100, 58800, 44100, 0.75 },
        { "speed 3 truncates", false, 44100, 3.0, 44101, 14700, 44100, 3.0 },
        { "48000 file on 44100 device", true, 48000, 44100, 48000, 44100, 44100, 1.0 },
        { "44100 file on 48000 device", true, 44100, 48000, 44101, 48002, 48000, 1.0 },
        { "same rate", true, 44100, 44100, 44101, 44101, 44100, 1.0 },
    };
    SampleConverter converter;
    for (auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        // Channel 1 is silent: it must stay silent from its first sample, whatever channel 0 held.
        auto audio = makeSine (2, k.length, 1000.0, k.rate);
        audio.clear (1, 0, k.length);
        // A copy, because resample takes the rate by reference and sets it to the device's. A
        // speed change must leave it alone, which the check of expectedRate covers too.
        double rate = k.rate;
        if (k.resampling)
            EXPECT_TRUE (converter.resample (audio, rate, k.factorOrDevice));
        else
            converter.changeSpeed (audio, k.factorOrDevice);

        ASSERT_EQ (audio.getNumSamples(), k.expectedLength);
        EXPECT_EQ (rate, k.expectedRate);
        EXPECT_NEAR (dominantFrequency (audio, 0, rate), 1000.0 * k.pitchFactor, 10.0 * k.pitchFactor);
        // Exact zero is required: interpolator history carried over from channel 0 would leak into
        // the first samples here.
        EXPECT_EQ (audio.getMagnitude (1, 0, k.expectedLength), 0.0f);
        // The first 100 frames are skipped because the interpolator starts from an empty history.
        // The rest must keep the input's level of about -9 dB.
        EXPECT_NEAR (rmsDb (audio, 0, 100), juce::Decibels::gainToDecibels (0.5 / std::sqrt (2.0)), 0.2);
    }
}

// Modes: 0 none, 1 low-pass, 2 high-pass, 3 band-pass (lpf above hpf), 4 band-reject (lpf below
// hpf).
TEST (SampleConverter, FilterModeFollowsTheBoxCutOffs)
{
    // Cut-offs are compared as whole numbers with the fraction cut off: 640.2 and 640.9 count as
    // equal, where rounding would give 640 and 641. A cut-off of 0 still counts as set, but a
    // value that is a method counts as absent.
    const std::pair<juce::var, int> cases[] = {
        { juce::var(), 0 },
        { vbtest::box ({}), 0 },
        { vbtest::box ({ { "lpf", 640 }, { "hpf", 640 } }), 0 },
        { vbtest::box ({ { "lpf", 640.2 }, { "hpf", 640.9 } }), 0 },
        { vbtest::box ({ { "lpf", 1000 } }), 1 },
        { vbtest::box ({ { "lpf", 0 } }), 1 },
        { vbtest::box ({ { "hpf", 1000 } }), 2 },
        { vbtest::box ({ { "lpf", 5000 }, { "hpf", 200 } }), 3 },
        { vbtest::box ({ { "lpf", 200 }, { "hpf", 5000 } }), 4 },
        { vbtest::box ({ { "lpf", vbtest::method() }, { "hpf", 200 } }), 2 },
    };
    for (auto& [b, mode] : cases)
        EXPECT_EQ (getFilterMode (b), mode) << juce::JSON::toString (b, true);
}

TEST (SampleConverter, EveryFilterModeCutsAtItsCutOffsInEveryChannel)
{
    struct Case
    {
        const char* name;
        juce::var box;
        // Probe frequency in Hz, and the range allowed for the gain in dB relative to the input.
        double probe, minDb, maxDb;
    };
    const double rate = 44100.0;
    // The filters are second order: -3.01 dB at the cut-off and about 40 dB down a decade away. In
    // the middle of the band-reject each branch is about 28 dB down, and their sum comes to around
    // -22 dB, hence the looser bound of -20. A cut-off above 22050 Hz, half the rate, skips its
    // filter.
    const Case cases[] = {
        { "low-pass at cut-off", vbtest::box ({ { "lpf", 1000 } }), 1000, -3.11, -2.91 },
        { "low-pass passes", vbtest::box ({ { "lpf", 1000 } }), 100, -0.1, 0.05 },
        { "low-pass stops", vbtest::box ({ { "lpf", 1000 } }), 10000, -100, -35 },
        { "high-pass at cut-off", vbtest::box ({ { "hpf", 1000 } }), 1000, -3.11, -2.91 },
        { "high-pass passes", vbtest::box ({ { "hpf", 1000 } }), 10000, -0.1, 0.05 },
        { "high-pass stops", vbtest::box ({ { "hpf", 1000 } }), 100, -100, -35 },
        { "band-pass at upper cut-off", vbtest::box ({ { "lpf", 5000 }, { "hpf", 200 } }), 5000, -3.11, -2.91 },
        { "band-pass at lower cut-off", vbtest::box ({ { "lpf", 5000 }, { "hpf", 200 } }), 200, -3.11, -2.91 },
        { "band-pass passes", vbtest::box ({ { "lpf", 5000 }, { "hpf", 200 } }), 1000, -0.2, 0.05 },
        { "band-reject at lower cut-off", vbtest::box ({ { "lpf", 200 }, { "hpf", 5000 } }), 200, -3.11, -2.91 },
        { "band-reject at upper cut-off", vbtest::box ({ { "lpf", 200 }, { "hpf", 5000 } }), 5000, -3.11, -2.91 },
        { "band-reject stops", vbtest::box ({ { "lpf", 200 }, { "hpf", 5000 } }), 1000, -100, -20 },
        { "equal cut-offs filter nothing", vbtest::box ({ { "lpf", 640 }, { "hpf", 640 } }), 640, -0.01, 0.01 },
        { "cut-off above half the rate", vbtest::box ({ { "lpf", 30000 } }), 15000, -0.01, 0.01 },
        { "band-reject, skipped high-pass adds its copy", vbtest::box ({ { "lpf", 200 }, { "hpf", 30000 } }), 5000, -0.1, 0.1 },
    };
    SampleConverter converter;
    for (auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        // Three channels, so filter state prepared for stereo only would be noticed.
        auto audio = makeSine (3, 44100, k.probe, rate);
        const double inputDb = rmsDb (audio, 0, 0);
        converter.applyFilters (audio, rate, ConversionRequest::fromBox (k.box));
        ASSERT_EQ (audio.getNumSamples(), 44100);
        for (int c = 0; c < 3; ++c)
        {
            // Measures the second half only, after the filter has settled. The probes fit whole
            // periods into both spans, so the two levels compare directly.
            const double gain = rmsDb (audio, c, 22050) - inputDb;
            EXPECT_GE (gain, k.minDb) << "channel " << c;
            EXPECT_LE (gain, k.maxDb) << "channel " << c;
        }
    }
}

namespace
{
// Two channels of different content, neither periodic over a piece: a sweep and noise.
juce::AudioBuffer<float> makeTestSignal (int length, double rate)
{
    juce::AudioBuffer<float> b (2, length);
    // A fixed seed gives the same noise on each call and each run.
    juce::Random random (7);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        // Adding up the phase lets the frequency glide from 100 to 8100 Hz without jumps in the
        // waveform.
        phase += juce::MathConstants<double>::twoPi * (100.0 + 8000.0 * i / length) / rate;
        b.setSample (0, i, 0.5f * (float) std::sin (phase));
        b.setSample (1, i, random.nextFloat() - 0.5f);
    }
    return b;
}

// What the conversion made before it worked in pieces: one interpolator per channel over the
// whole buffer in one call, and each filter over the whole buffer as one block.
juce::AudioBuffer<float> interpolatedInOnePass (const juce::AudioBuffer<float>& audio, double ratio, int newLength)
{
    // The ratio is input frames per output frame, 0.91875 from 44100 to 48000 Hz. Each channel
    // gets a fresh interpolator, because an interpolator remembers the samples it has read.
    juce::AudioBuffer<float> result (audio.getNumChannels(), newLength);
    for (int c = 0; c < audio.getNumChannels(); ++c)
        juce::LagrangeInterpolator().process (ratio, audio.getReadPointer (c), result.getWritePointer (c), newLength,
                                              audio.getNumSamples(), 0);
    return result;
}

// The duplicator keeps one filter state per channel and shares the coefficients. Preparing it for
// the full length lets the whole buffer pass as a single block, so no piece boundary affects the
// reference.
void filteredInOnePass (juce::AudioBuffer<float>& audio, juce::dsp::IIR::Coefficients<float>::Ptr coefficients)
{
    juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>> filter (coefficients);
    filter.prepare ({ 44100.0, (juce::uint32) audio.getNumSamples(), (juce::uint32) audio.getNumChannels() });
    juce::dsp::AudioBlock<float> block (audio);
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));
}
} // namespace

// The steps work through a file in pieces, looking for a stop request before each. The resampling
// and the speed change give exactly what one pass over the whole buffer gave; the filters do too,
// but for the filter state below 1e-8 that the framework sets to zero at the end of each piece
// (a difference some 160 dB below the signal).
TEST (SampleConverter, StepsInPiecesGiveWhatOnePassGave)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    // The lengths below are built from the piece size, so partial last pieces of a few frames and
    // of one frame less than a piece occur whatever its value is.
    const int piece = SampleConverter::pieceFrames;
    struct Case
    {
        const char* name;
        double rate;
        int length;
        std::function<bool (SampleConverter&, juce::AudioBuffer<float>&, double&)> step;
        std::function<void (juce::AudioBuffer<float>&)> reference;
        // 0 demands identical samples; otherwise the largest difference allowed for a sample.
        float tolerance;
    };
    auto resampleTo = [] (double device)
    {
        // Captures by value, since the returned function runs after resampleTo has ended.
        return [device] (SampleConverter& s, juce::AudioBuffer<float>& a, double& r) { return s.resample (a, r, device); };
    };
    auto resampled = [] (double rate, double device)
    {
        // Uses the same rounding as the step, up for resampling and down for speed; otherwise the
        // lengths would differ before any sample is compared.
        return [rate, device] (juce::AudioBuffer<float>& a)
        { a = interpolatedInOnePass (a, rate / device, (int) std::ceil (a.getNumSamples() * device / rate)); };
    };
    auto speed = [] (double s)
    {
        return [s] (SampleConverter& c, juce::AudioBuffer<float>& a, double&) { return c.changeSpeed (a, s); };
    };
    auto sped = [] (double s) { return [s] (juce::AudioBuffer<float>& a) { a = interpolatedInOnePass (a, s, (int) (a.getNumSamples() / s)); }; };
    auto filters = [] (juce::var box)
    {
        return [box] (SampleConverter& c, juce::AudioBuffer<float>& a, double& r)
        { return c.applyFilters (a, r, ConversionRequest::fromBox (box)); };
    };
    const Case cases[] = {
        { "44100 to 48000", 44100, 3 * piece + 17, resampleTo (48000), resampled (44100, 48000), 0.0f },
        { "48000 to 44100", 48000, 2 * piece + 1, resampleTo (44100), resampled (48000, 44100), 0.0f },
        { "44100 to 192000", 44100, piece + 3, resampleTo (192000), resampled (44100, 192000), 0.0f },
        { "96000 to 22050", 96000, 5 * piece - 1, resampleTo (22050), resampled (96000, 22050), 0.0f },
        { "shorter than a piece", 44100, 1000, resampleTo (48000), resampled (44100, 48000), 0.0f },
        { "speed 0.75", 44100, 2 * piece + 9, speed (0.75), sped (0.75), 0.0f },
        { "speed 3", 44100, 4 * piece + 2, speed (3.0), sped (3.0), 0.0f },
        { "low-pass", 44100, 3 * piece + 5, filters (vbtest::box ({ { "lpf", 1000 } })),
          [] (auto& a) { filteredInOnePass (a, Coefficients::makeLowPass (44100.0, 1000.0f)); }, 1e-6f },
        { "band-pass", 44100, 3 * piece + 5, filters (vbtest::box ({ { "lpf", 5000 }, { "hpf", 200 } })),
          [] (auto& a)
          {
              filteredInOnePass (a, Coefficients::makeLowPass (44100.0, 5000.0f));
              filteredInOnePass (a, Coefficients::makeHighPass (44100.0, 200.0f));
          },
          1e-6f },
        { "band-reject", 44100, 3 * piece + 5, filters (vbtest::box ({ { "lpf", 200 }, { "hpf", 5000 } })),
          [] (auto& a)
          {
              // The copy has to be taken before the low-pass overwrites the buffer: both filters
              // of a band-reject work on the original signal and their outputs are added.
              juce::AudioBuffer<float> high (a);
              filteredInOnePass (a, Coefficients::makeLowPass (44100.0, 200.0f));
              filteredInOnePass (high, Coefficients::makeHighPass (44100.0, 5000.0f));
              for (int c = 0; c < a.getNumChannels(); ++c)
                  a.addFrom (c, 0, high, c, 0, a.getNumSamples());
          },
          1e-6f },
    };
    SampleConverter converter;
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        auto audio = makeTestSignal (k.length, k.rate);
        // Copied before the step runs, as both the step and the reference replace the buffer they
        // get.
        auto expected = audio;
        k.reference (expected);
        double rate = k.rate;
        ASSERT_TRUE (k.step (converter, audio, rate));
        ASSERT_EQ (audio.getNumSamples(), expected.getNumSamples());
        if (k.tolerance == 0.0f)
        {
            EXPECT_TRUE (vbtest::sameAudio (audio, expected));
            continue;
        }
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            float worst = 0.0f;
            for (int i = 0; i < audio.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (audio.getSample (c, i) - expected.getSample (c, i)));
            EXPECT_LE (worst, k.tolerance) << "channel " << c;
        }
    }
}

// A close must not wait for a long file to be converted: every step asks for a stop before each
// piece of its work, and the first yes ends it, reported as unfinished. The resampling and the
// speed change then leave the audio and its rate as they were.
TEST (SampleConverter, EveryStepEndsAtAStopRequest)
{
    const int piece = SampleConverter::pieceFrames;
    const double rate = 44100.0;
    // Even the smallest job here, resampling to 22050 Hz, goes through 3 * piece + 3 frames, or
    // four pieces, so a stop at the third question falls within the work.
    const int length = 6 * piece + 5;
    struct Case
    {
        const char* name;
        std::function<bool (SampleConverter&, juce::AudioBuffer<float>&, double&)> step;
        // Output frames for the resampling and the speed change, input frames for the filters and
        // the time-stretch.
        int framesWorked; // per channel: what the step goes through
        // False for steps that may have altered part of the buffer by the time they stop.
        bool keepsAudio;
    };
    auto resampleTo = [] (double device)
    {
        return [device] (SampleConverter& s, juce::AudioBuffer<float>& a, double& r) { return s.resample (a, r, device); };
    };
    auto filters = [] (juce::var box)
    {
        return [box] (SampleConverter& c, juce::AudioBuffer<float>& a, double& r)
        { return c.applyFilters (a, r, ConversionRequest::fromBox (box)); };
    };
    const Case cases[] = {
        { "resample to 48000", resampleTo (48000), (int) std::ceil (length * 48000.0 / rate), true },
        { "resample to 192000", resampleTo (192000), (int) std::ceil (length * 192000.0 / rate), true },
        { "resample to 22050", resampleTo (22050), (int) std::ceil (length * 22050.0 / rate), true },
        { "speed change", [] (SampleConverter& c, juce::AudioBuffer<float>& a, double&) { return c.changeSpeed (a, 0.5); },
          2 * length, true },
        { "low-pass", filters (vbtest::box ({ { "lpf", 1000 } })), length, false },
        { "band-pass", filters (vbtest::box ({ { "lpf", 5000 }, { "hpf", 200 } })), length, false },
        { "band-reject", filters (vbtest::box ({ { "lpf", 200 }, { "hpf", 5000 } })), length, false },
        { "time-stretch", [] (SampleConverter& c, juce::AudioBuffer<float>& a, double& r)
          { return c.timeStretch (a, r, 1.25, 0.0f, r); },
          length, false },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        const auto original = makeTestSignal (length, rate);

        // Asked often enough: at least once per piece of the work (per channel where the channels
        // go one after the other).
        SampleConverter converter;
        converter.engine = TimeStretcher::Engine::faster;
        int asked = 0;
        // Counts the questions and never stops, so this run also shows that the step finishes and
        // returns true.
        converter.shouldStop = [&] { ++asked; return false; };
        auto audio = original;
        double r = rate;
        ASSERT_TRUE (k.step (converter, audio, r));
        // Division rounded up: 6 * piece + 5 frames need at least 7 questions. It is only a lower
        // bound, as a step that goes channel by channel asks more often.
        EXPECT_GE (asked, (k.framesWorked + piece - 1) / piece);

        // Stopped at the third question: the step ends there, unfinished.
        for (const int stopAt : { 1, 3 })
        {
            asked = 0;
            // Keeps answering yes from the given question on. With 1 the stop comes before any
            // work, with 3 after some of it.
            converter.shouldStop = [&] { return ++asked >= stopAt; };
            audio = original;
            r = rate;
            EXPECT_FALSE (k.step (converter, audio, r)) << stopAt;
            // One further question is tolerated after the first yes; more would mean the step went
            // on to other pieces.
            EXPECT_LE (asked, stopAt + 1) << "no work after the stop request";
            if (k.keepsAudio)
            {
                EXPECT_TRUE (vbtest::sameAudio (audio, original));
                // The rate must not move ahead of the audio: a new rate on the old samples would
                // play them at the wrong pitch.
                EXPECT_EQ (r, rate);
            }
        }
    }
}
