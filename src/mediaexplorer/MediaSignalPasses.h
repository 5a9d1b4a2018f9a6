#pragma once

#include "samples/EnvelopeFeatures.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace juce::dsp
{
class FFT;
}

// The two passes the media analysis makes over an opened audio file, with their working set built
// once and reused for every file of a run. One instance belongs to one thread.
//
// Both passes cut the file into 128 segments of max(1, length / 128) samples each and test
// shouldExit before every segment; a pass that is cut short leaves its result empty.
//
// The overview: one byte per segment, low four bits the dominant of 16 logarithmic bands from
// 20 Hz to min(20 kHz, rate / 2) in the segment's first 1024 samples (all channels averaged), high
// four bits the segment's RMS level relative to the loudest segment (0-15). A byte of 0 is a silent
// segment or no data.
//
// The envelope: the peak and RMS of every sample of each segment (the last segment runs to the
// end), first two channels averaged, each divided by its largest value.
class MediaSignalPasses
{
public:
    static constexpr int numSegments = 128;
    static constexpr int fftOrder = 10;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBands = 16;
    static constexpr int envelopeBlock = 4096;

    using Overview = std::array<std::uint8_t, numSegments>;
    using BandEdges = std::array<int, numBands + 1>;

    MediaSignalPasses();
    ~MediaSignalPasses();

    // The FFT bins that bound the 16 bands at a sample rate: computed in single precision,
    // truncated, clamped to 0-512, then pushed apart so that they strictly increase (so the last
    // ones may pass 512, where the spectrum ends).
    static BandEdges bandEdges (double sampleRate);

    // Fills overview; false (and overview all zero) when the reader has no audio or the pass was
    // cut short.
    bool computeOverview (juce::AudioFormatReader& reader, Overview& overview);

    // The level envelope; cleared and not valid when the reader has no audio or the pass was cut
    // short.
    EnvelopeFeatures measureEnvelope (juce::AudioFormatReader& reader);

    // Asked before every segment; by default whether the calling juce::Thread was asked to exit.
    std::function<bool()> shouldExit = [] { return juce::Thread::currentThreadShouldExit(); };

    // The spectrum of a segment: a real transform of fftSize points made as a complex transform of
    // half the size (precomputed twiddles, in place). It agrees with the framework's transform to
    // float rounding; where the dominant band is not clear by far more than that rounding, the
    // framework's transform decides, so every overview byte is what that transform gives.
    // Exposed for the test that holds the two side by side.
    class HalfSizeFFT
    {
    public:
        HalfSizeFFT();
        // |X[k]|^2 for k = 0 .. fftSize / 2 - 1 of the real input (fftSize floats).
        void powerSpectrum (const float* input, float* power);

    private:
        static constexpr int half = fftSize / 2;
        // Real and imaginary parts apart, and each stage's twiddles side by side, so that the
        // butterflies of a stage run over contiguous arrays (which the compiler vectorises).
        std::vector<float> re = std::vector<float> (half), im = std::vector<float> (half);
        std::vector<float> twiddleRe = std::vector<float> (half), twiddleIm = std::vector<float> (half); // stage by stage
        std::vector<float> unpackRe = std::vector<float> (half), unpackIm = std::vector<float> (half);   // e^(-2 pi i k / fftSize)
        std::vector<int> bitReversed = std::vector<int> (half);
    };

    // The dominant band of a windowed segment (fftSize floats, zero-padded), as the framework's
    // transform gives it.
    int dominantBand (const BandEdges& edges);

    // How many segments the framework's transform had to decide (for tests and benchmarks).
    int exactDecisions = 0;

    // Files of at most this many samples (all channels together) are read into memory once for
    // both passes instead of segment by segment: 6 MB, a stereo file of 17 s at 44.1 kHz.
    static constexpr juce::int64 wholeFileLimit = 1536 * 1024;

private:
    // Reads the whole file into `whole` when it is small enough; false (and nothing kept) otherwise
    // or when the read fails.
    bool readWhole (juce::AudioFormatReader& reader);

    std::unique_ptr<juce::dsp::FFT> fft;
    juce::AudioBuffer<float> whole;
    const juce::AudioFormatReader* wholeReader = nullptr; // the reader `whole` holds, until its envelope is measured
    HalfSizeFFT fastFft;
    std::vector<float> power = std::vector<float> (fftSize / 2);
    std::vector<float> windowed = std::vector<float> (fftSize);
    std::array<float, fftSize> window {};
    std::vector<float> fftBuffer = std::vector<float> (2 * fftSize);
    juce::AudioBuffer<float> samples { 2, fftSize };
    juce::AudioBuffer<float> envelopeSamples { 2, envelopeBlock };
};
