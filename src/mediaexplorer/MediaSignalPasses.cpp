#include "mediaexplorer/MediaSignalPasses.h"

#include <juce_dsp/juce_dsp.h>
#include <algorithm>
#include <cmath>

namespace
{
constexpr int spectrumBins = MediaSignalPasses::fftSize / 2;

juce::int64 segmentLength (juce::int64 length)
{
    return std::max<juce::int64> (1, length / MediaSignalPasses::numSegments);
}

bool hasAudio (const juce::AudioFormatReader& reader)
{
    return reader.lengthInSamples > 0 && reader.sampleRate > 0.0 && reader.numChannels > 0;
}
} // namespace

MediaSignalPasses::MediaSignalPasses() : fft (std::make_unique<juce::dsp::FFT> (fftOrder))
{
    for (int n = 0; n < fftSize; ++n)
        window[(size_t) n] = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) n / (float) (fftSize - 1)));
}

MediaSignalPasses::~MediaSignalPasses() = default;

MediaSignalPasses::BandEdges MediaSignalPasses::bandEdges (double sampleRate)
{
    const float rate = (float) sampleRate;
    const float lo = std::log10 (20.0f);
    const float hi = std::log10 (juce::jmin (0.5f * rate, 20000.0f));

    BandEdges edges {};
    for (int k = 0; k <= numBands; ++k)
    {
        const float f = std::pow (10.0f, lo + (float) k * (hi - lo) * 0.0625f);
        edges[(size_t) k] = juce::jlimit (0, spectrumBins, (int) (f * (float) fftSize / rate));
    }
    for (int k = 1; k <= numBands; ++k)
        if (edges[(size_t) k] <= edges[(size_t) k - 1])
            edges[(size_t) k] = edges[(size_t) k - 1] + 1;
    return edges;
}

bool MediaSignalPasses::computeOverview (juce::AudioFormatReader& reader, Overview& overview)
{
    overview.fill (0);
    if (! hasAudio (reader))
        return false;

    const juce::int64 length = reader.lengthInSamples;
    const juce::int64 spp = segmentLength (length);
    const int channels = (int) reader.numChannels;
    if (channels > samples.getNumChannels())
        samples.setSize (channels, fftSize, false, false, true);
    const auto edges = bandEdges (reader.sampleRate);

    std::array<float, numSegments> level {};
    std::array<int, numSegments> band {};

    for (int s = 0; s < numSegments; ++s)
    {
        if (shouldExit())
            return false;

        const juce::int64 start = s * spp;
        const int n = (int) std::min<juce::int64> (length - start, fftSize);
        if (n <= 0)
            continue;

        samples.clear();
        if (! reader.read (samples.getArrayOfWritePointers(), channels, start, n))
            continue;

        // The window's taper and the zero padding go into the transform; the level is of the
        // plain samples.
        double sumOfSquares = 0.0;
        std::fill (fftBuffer.begin(), fftBuffer.end(), 0.0f);
        for (int j = 0; j < n; ++j)
        {
            float mono = 0.0f;
            for (int c = 0; c < channels; ++c)
                mono += samples.getSample (c, j);
            mono /= (float) channels;
            sumOfSquares += (double) mono * mono;
            fftBuffer[(size_t) j] = mono * window[(size_t) j];
        }
        level[(size_t) s] = (float) std::sqrt (sumOfSquares / n);

        fft->performRealOnlyForwardTransform (fftBuffer.data(), true);

        float bestEnergy = 0.0f;
        for (int b = 0; b < numBands; ++b)
        {
            float energy = 0.0f;
            const int end = juce::jmin (edges[(size_t) b + 1], spectrumBins);
            // The squared magnitude directly: the same energy as hypot squared, without the root.
            for (int k = edges[(size_t) b]; k < end; ++k)
            {
                const float re = fftBuffer[(size_t) (2 * k)], im = fftBuffer[(size_t) (2 * k + 1)];
                energy += re * re + im * im;
            }
            // A later band must be strictly louder: the lowest of equal bands wins.
            if (energy > bestEnergy)
            {
                bestEnergy = energy;
                band[(size_t) s] = b;
            }
        }
    }

    const float maxLevel = *std::max_element (level.begin(), level.end());
    for (int s = 0; s < numSegments; ++s)
    {
        const int q = maxLevel > 0.0f ? juce::jlimit (0, 15, (int) (level[(size_t) s] / maxLevel * 15.0f)) : 0;
        overview[(size_t) s] = (std::uint8_t) (juce::jlimit (0, 15, band[(size_t) s]) + 16 * q);
    }
    return true;
}

EnvelopeFeatures MediaSignalPasses::measureEnvelope (juce::AudioFormatReader& reader)
{
    EnvelopeFeatures envelope;
    if (! hasAudio (reader))
        return envelope;

    const juce::int64 length = reader.lengthInSamples;
    const juce::int64 spp = segmentLength (length);
    const int channels = juce::jmin (2, (int) reader.numChannels);

    for (int s = 0; s < numSegments; ++s)
    {
        if (shouldExit())
            return {};

        const juce::int64 start = s * spp;
        const juce::int64 end = s == numSegments - 1 ? length : std::min (length, start + spp);

        float peak = 0.0f;
        double sumOfSquares = 0.0;
        juce::int64 count = 0;
        for (juce::int64 pos = start; pos < end; pos += envelopeBlock)
        {
            const int n = (int) std::min<juce::int64> (envelopeBlock, end - pos);
            envelopeSamples.clear();
            reader.read (envelopeSamples.getArrayOfWritePointers(), channels, pos, n);
            const float* left = envelopeSamples.getReadPointer (0);
            const float* right = envelopeSamples.getReadPointer (channels - 1);
            for (int j = 0; j < n; ++j)
            {
                const float mono = channels == 2 ? (left[j] + right[j]) * 0.5f : left[j];
                peak = juce::jmax (peak, std::abs (mono));
                sumOfSquares += (double) mono * mono;
            }
            count += n;
        }
        envelope.peak[(size_t) s] = peak;
        envelope.rms[(size_t) s] = count > 0 ? (float) std::sqrt (sumOfSquares / (double) count) : 0.0f;
    }

    envelope.normalise();
    return envelope;
}
