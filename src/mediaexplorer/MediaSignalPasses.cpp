/*
 * Reduces an opened audio file to 128 overview bytes and a 128-step level envelope.
 * computeOverview transforms the start of each segment, has dominantBand pick its strongest band,
 * and scales the levels once the loudest is known. dominantBand uses the quick half-size transform
 * and turns to the framework's when the lead is small. The overview pass reads a small file into
 * memory once and leaves it for measureEnvelope, so the read is shared only when the overview runs
 * first on the same reader. Both passes work in member buffers, so they cannot overlap on one
 * instance.
 */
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

// The rate and the channel count are divisors later on (bin numbers, channel average), so zero
// must be turned away here.
bool hasAudio (const juce::AudioFormatReader& reader)
{
    return reader.lengthInSamples > 0 && reader.sampleRate > 0.0 && reader.numChannels > 0;
}
} // namespace

MediaSignalPasses::MediaSignalPasses() : fft (std::make_unique<juce::dsp::FFT> (fftOrder))
{
    // A Hann window over fftSize - 1 steps: 0 at sample 0 and back to about 0 at sample 1023.
    for (int n = 0; n < fftSize; ++n)
        window[(size_t) n] = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) n / (float) (fftSize - 1)));
}

// Defined here, where juce::dsp::FFT is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
MediaSignalPasses::~MediaSignalPasses() = default;

MediaSignalPasses::BandEdges MediaSignalPasses::bandEdges (double sampleRate)
{
    const float rate = (float) sampleRate;
    const float lo = std::log10 (20.0f);
    const float hi = std::log10 (juce::jmin (0.5f * rate, 20000.0f));

    BandEdges edges {};
    for (int k = 0; k <= numBands; ++k)
    {
        // The factor 0.0625 is 1 / numBands, so the edges are evenly spaced in log frequency and
        // must change with numBands.
        const float f = std::pow (10.0f, lo + (float) k * (hi - lo) * 0.0625f);
        edges[(size_t) k] = juce::jlimit (0, spectrumBins, (int) (f * (float) fftSize / rate));
    }
    // Low bands are narrower than a bin and truncate to equal edges, which would leave bands with
    // no bins. At 44.1 kHz the first edges 0, 0, 1, 1, 2, 4, 6 become 0, 1, 2, 3, 4, 5, 6.
    for (int k = 1; k <= numBands; ++k)
        if (edges[(size_t) k] <= edges[(size_t) k - 1])
            edges[(size_t) k] = edges[(size_t) k - 1] + 1;
    return edges;
}

bool MediaSignalPasses::computeOverview (juce::AudioFormatReader& reader, Overview& overview)
{
    // Cleared first and written only after the last segment, so each early return leaves zeros and
    // no half-filled result.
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
    // One read of a short file instead of 128 seeks; the samples are the same.
    const bool inMemory = readWhole (reader);

    for (int s = 0; s < numSegments; ++s)
    {
        if (shouldExit())
        {
            // An overview cut short drops the shared copy too, so a later envelope pass reads
            // through its own reader.
            wholeReader = nullptr;
            return false;
        }

        const juce::int64 start = s * spp;
        // n is not limited to spp: below 131072 samples a segment is shorter than the transform
        // and the read runs on into its neighbours. A file of 50 samples has spp 1, so segments 50
        // to 127 get n <= 0 and keep level 0 and band 0.
        const int n = (int) std::min<juce::int64> (length - start, fftSize);
        if (n <= 0)
            continue;

        if (inMemory)
        {
            // Samples past n may still be those of an earlier segment; the loop below stops at n,
            // so no clearing is needed.
            for (int c = 0; c < channels; ++c)
                samples.copyFrom (c, 0, whole, c, (int) start, n);
        }
        else
        {
            samples.clear();
            if (! reader.read (samples.getArrayOfWritePointers(), channels, start, n))
                continue;
        }

        // The window's taper and the zero padding go into the transform; the level is of the
        // plain samples.
        double sumOfSquares = 0.0;
        // All of it, not just the tail: when the framework's transform decided the previous
        // segment, its spectrum was left in this buffer.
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

        band[(size_t) s] = dominantBand (edges);
    }

    const float maxLevel = *std::max_element (level.begin(), level.end());
    for (int s = 0; s < numSegments; ++s)
    {
        // With a loudest level of 0.5, a level of 0.25 gives 7.5, truncated to 7; in band 3 the
        // byte is 3 + 16 * 7 = 115. A segment under a fifteenth of the loudest gets 0 here but
        // keeps its band.
        const int q = maxLevel > 0.0f ? juce::jlimit (0, 15, (int) (level[(size_t) s] / maxLevel * 15.0f)) : 0;
        overview[(size_t) s] = (std::uint8_t) (juce::jlimit (0, 15, band[(size_t) s]) + 16 * q);
    }
    return true;
}

namespace
{
// The loudest of the bands in a power spectrum; a later band must be strictly louder, so the
// lowest of equal bands wins.
template <typename PowerOfBin>
void bandEnergies (const MediaSignalPasses::BandEdges& edges, PowerOfBin powerOf,
                   std::array<float, MediaSignalPasses::numBands>& energies)
{
    for (int b = 0; b < MediaSignalPasses::numBands; ++b)
    {
        float energy = 0.0f;
        // Edges pushed past the last bin are cut back here, since the power array ends at
        // spectrumBins; a band that starts at or beyond it sums to 0.
        const int end = juce::jmin (edges[(size_t) b + 1], spectrumBins);
        for (int k = edges[(size_t) b]; k < end; ++k)
            energy += powerOf (k);
        energies[(size_t) b] = energy;
    }
}

int loudestBand (const std::array<float, MediaSignalPasses::numBands>& energies)
{
    // Starting from 0 with a strict comparison makes a silent segment band 0.
    float bestEnergy = 0.0f;
    int best = 0;
    for (int b = 0; b < MediaSignalPasses::numBands; ++b)
        if (energies[(size_t) b] > bestEnergy)
        {
            bestEnergy = energies[(size_t) b];
            best = b;
        }
    return best;
}
} // namespace

int MediaSignalPasses::dominantBand (const BandEdges& edges)
{
    // fftBuffer holds the windowed segment in its first fftSize floats.
    std::copy (fftBuffer.begin(), fftBuffer.begin() + fftSize, windowed.begin());
    fastFft.powerSpectrum (windowed.data(), power.data());

    std::array<float, numBands> energies {};
    bandEnergies (edges, [this] (int k) { return power[(size_t) k]; }, energies);
    // Taken over every bin, including those above the top band, because the rounding error grows
    // with the whole spectrum's energy.
    double total = 0.0;
    for (const float p : power)
        total += p;

    // Both transforms are within about 1e-6 of the whole spectrum's energy of the exact one, so a
    // lead of more than 1e-3 of it cannot change hands between them.
    float first = 0.0f, second = 0.0f;
    // Keeps the two largest energies. A band equal to the leader lands in second, so a tie gives a
    // lead of 0 and goes to the framework's transform.
    for (const float e : energies)
        if (e > first)
        {
            second = first;
            first = e;
        }
        else if (e > second)
        {
            second = e;
        }
    // With a total of 1000 the lead must exceed 1: energies of 400 and 399.5 are too close and
    // fall through. Silence falls through as well and ends in band 0.
    if ((double) (first - second) > 1.0e-3 * total && total > 0.0)
        return loudestBand (energies);

    ++exactDecisions;
    // Works in place and replaces the windowed samples with interleaved real and imaginary parts,
    // which is why fftBuffer is twice fftSize and why the quick transform has to run first.
    fft->performRealOnlyForwardTransform (fftBuffer.data(), true);
    bandEnergies (edges, [this] (int k)
                  {
                      // The squared magnitude directly: the same energy as hypot squared, without the root.
                      const float re = fftBuffer[(size_t) (2 * k)], im = fftBuffer[(size_t) (2 * k + 1)];
                      return re * re + im * im;
                  },
                  energies);
    return loudestBand (energies);
}

//==============================================================================
MediaSignalPasses::HalfSizeFFT::HalfSizeFFT()
{
    // half is 512, so bits becomes 9; index 1 then maps to 256 and index 3 to 384.
    int bits = 0;
    while ((1 << bits) < half)
        ++bits;
    for (int i = 0; i < half; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (1 << b))
                r |= 1 << (bits - 1 - b);
        bitReversed[(size_t) i] = r;
    }
    // The stage of butterfly size `size` uses e^(-2 pi i k / size), k < size / 2, stored from
    // offset size / 2 - 1.
    for (int size = 2; size <= half; size <<= 1)
        for (int k = 0; k < size / 2; ++k)
        {
            // Each angle is computed afresh in double and rounded once, so no error builds up
            // along the table. Size 2 fills slot 0, size 4 slots 1 and 2, and size 512 slots 255
            // to 510.
            const double angle = -2.0 * juce::MathConstants<double>::pi * k / size;
            twiddleRe[(size_t) (size / 2 - 1 + k)] = (float) std::cos (angle);
            twiddleIm[(size_t) (size / 2 - 1 + k)] = (float) std::sin (angle);
        }
    for (int k = 0; k < half; ++k)
    {
        const double angle = -2.0 * juce::MathConstants<double>::pi * k / fftSize;
        unpackRe[(size_t) k] = (float) std::cos (angle);
        unpackIm[(size_t) k] = (float) std::sin (angle);
    }
}

void MediaSignalPasses::HalfSizeFFT::powerSpectrum (const float* input, float* out)
{
    float* const xr = re.data();
    float* const xi = im.data();

    // Even samples as real parts, odd ones as imaginary parts, in bit-reversed order.
    for (int i = 0; i < half; ++i)
    {
        // Input samples 2 and 3 form complex value 1 and go to slot 256; this order lets the
        // butterflies run in place and end in natural order.
        const int j = bitReversed[(size_t) i];
        xr[j] = input[2 * i];
        xi[j] = input[2 * i + 1];
    }
    // Radix-2 butterflies, written out: the library's complex product guards against infinities
    // on every multiplication, which would cost more than the transform itself.
    for (int size = 2; size <= half; size <<= 1)
    {
        const int h = size / 2;
        const float* wr = twiddleRe.data() + (h - 1);
        const float* wi = twiddleIm.data() + (h - 1);
        for (int start = 0; start < half; start += size)
        {
            float* ar = xr + start;
            float* ai = xi + start;
            float* br = xr + start + h;
            float* bi = xi + start + h;
            for (int k = 0; k < h; ++k)
            {
                const float tr = wr[k] * br[k] - wi[k] * bi[k];
                const float ti = wr[k] * bi[k] + wi[k] * br[k];
                // b is written before a is updated, since both results need the old a.
                br[k] = ar[k] - tr;
                bi[k] = ai[k] - ti;
                ar[k] += tr;
                ai[k] += ti;
            }
        }
    }
    // The real input's spectrum from the half-size one: X[k] = E[k] + w^k O[k], with
    // E = (Z[k] + conj Z[-k]) / 2 and O = (Z[k] - conj Z[-k]) / 2i.
    for (int k = 0; k < half; ++k)
    {
        // The index of Z[-k], wrapped to the table: 0 stays 0, and 1 pairs with 511.
        const int m = (half - k) & (half - 1);
        const float zr = xr[k], zi = xi[k];
        const float cr = xr[m], ci = -xi[m];
        const float er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
        // Dividing by 2i swaps the parts: the imaginary difference becomes the real part, and the
        // real difference, negated, the imaginary part.
        const float orr = 0.5f * (zi - ci), oi = -0.5f * (zr - cr);
        const float wr = unpackRe[(size_t) k], wi = unpackIm[(size_t) k];
        const float sr = er + wr * orr - wi * oi;
        const float si = ei + wr * oi + wi * orr;
        // Goes to a separate array because Z[k] is needed again when the loop reaches its mirror
        // bin.
        out[k] = sr * sr + si * si;
    }
}

bool MediaSignalPasses::readWhole (juce::AudioFormatReader& reader)
{
    // Forgotten before anything can fail, so a file that is too large or unreadable is never
    // matched with the previous file's samples.
    wholeReader = nullptr;
    const juce::int64 length = reader.lengthInSamples;
    const int channels = (int) reader.numChannels;
    // The product is taken in 64 bits; once it is within the limit, length fits the int casts
    // below.
    if (length <= 0 || channels <= 0 || length * channels > wholeFileLimit)
        return false;
    // Each dimension only grows, so the buffer may be larger than the file; its users go by the
    // reader's length and channel count.
    if (whole.getNumChannels() < channels || whole.getNumSamples() < (int) length)
        whole.setSize (juce::jmax (channels, whole.getNumChannels()), juce::jmax ((int) length, whole.getNumSamples()), false, false, true);
    if (! reader.read (whole.getArrayOfWritePointers(), channels, 0, (int) length))
        return false;
    wholeReader = &reader;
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
    // The overview pass of the same reader may have read the file already.
    const bool inMemory = wholeReader == &reader;
    wholeReader = nullptr;

    for (int s = 0; s < numSegments; ++s)
    {
        if (shouldExit())
            return {};

        const juce::int64 start = s * spp;
        // The last segment takes the remainder of the division: 1000 samples give spp 7, so
        // segment 127 runs from 889 to 1000, 111 samples. In a file under 128 samples the surplus
        // segments are empty and stay 0.
        const juce::int64 end = s == numSegments - 1 ? length : std::min (length, start + spp);

        float peak = 0.0f;
        double sumOfSquares = 0.0;
        juce::int64 count = 0;
        for (juce::int64 pos = start; pos < end; pos += envelopeBlock)
        {
            const int n = (int) std::min<juce::int64> (envelopeBlock, end - pos);
            const float* left;
            const float* right;
            if (inMemory)
            {
                left = whole.getReadPointer (0, (int) pos);
                // For a mono file this is channel 0 again, so right is valid in both cases.
                right = whole.getReadPointer (channels - 1, (int) pos);
            }
            else
            {
                envelopeSamples.clear();
                reader.read (envelopeSamples.getArrayOfWritePointers(), channels, pos, n);
                left = envelopeSamples.getReadPointer (0);
                right = envelopeSamples.getReadPointer (channels - 1);
            }
            for (int j = 0; j < n; ++j)
            {
                // The peak is that of the average, not of the louder channel: 0.5 and -0.5 cancel
                // to 0.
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
