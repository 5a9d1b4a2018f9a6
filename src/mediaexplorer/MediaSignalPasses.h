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

private:
    std::unique_ptr<juce::dsp::FFT> fft;
    std::array<float, fftSize> window {};
    std::vector<float> fftBuffer = std::vector<float> (2 * fftSize);
    juce::AudioBuffer<float> samples { 2, fftSize };
    juce::AudioBuffer<float> envelopeSamples { 2, envelopeBlock };
};
