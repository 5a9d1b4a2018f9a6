#include "samples/TimeStretcher.h"
#include <rubberband/RubberBandStretcher.h>
#include <vector>

namespace
{
constexpr int blockSize = 4096;
}

juce::AudioBuffer<float> TimeStretcher::stretch (const juce::AudioBuffer<float>& input, double sampleRate,
                                                 double ratio, double semitones, Engine engine,
                                                 const StopTest& shouldStop)
{
    jassert (ratio > 0.0);
    const int numChannels = input.getNumChannels();
    const int inLength = input.getNumSamples();
    const int outLength = (int) (inLength * ratio);

    // Not cleared here: only what the library leaves short of outLength is, at the end, so a stop
    // never waits for a long buffer to be cleared first.
    juce::AudioBuffer<float> output (numChannels, outLength);
    if (numChannels == 0 || inLength == 0 || outLength == 0)
    {
        output.clear();
        return output;
    }

    using RB = RubberBand::RubberBandStretcher;
    // Offline mode studies the whole input first and starts its output at time zero. One thread:
    // the caller is already a worker, and the result does not depend on timing.
    const RB::Options options = RB::OptionProcessOffline | RB::OptionThreadingNever | RB::OptionPitchHighQuality
                                | RB::OptionChannelsTogether
                                | (engine == Engine::finer ? RB::OptionEngineFiner : RB::OptionEngineFaster);
    RB stretcher ((size_t) std::lround (sampleRate), (size_t) numChannels, options, ratio,
                  std::pow (2.0, semitones / 12.0));
    stretcher.setExpectedInputDuration ((size_t) inLength);
    stretcher.setMaxProcessSize ((size_t) blockSize);

    std::vector<const float*> in ((size_t) numChannels);
    std::vector<float*> out ((size_t) numChannels);
    juce::AudioBuffer<float> overflow (numChannels, blockSize);

    auto stopped = [&shouldStop] { return shouldStop != nullptr && shouldStop(); };

    // Rubber Band 3.1.2 misbehaves when "final" comes with an empty block, so it comes with the last real one.
    // A long file takes seconds, so a stop request is looked at before every block.
    auto forEachBlock = [&] (auto&& call)
    {
        for (int pos = 0; pos < inLength; pos += blockSize)
        {
            if (stopped())
                return false;
            const int n = std::min (blockSize, inLength - pos);
            for (int c = 0; c < numChannels; ++c)
                in[(size_t) c] = input.getReadPointer (c, pos);
            call (n, pos + n >= inLength);
        }
        return true;
    };

    int written = 0;
    // Keeps the first outLength samples the library gives and drops the rest.
    auto drain = [&]
    {
        for (int avail = stretcher.available(); avail > 0; avail = stretcher.available())
        {
            const bool keep = written < outLength;
            const int n = keep ? std::min (avail, outLength - written) : std::min (avail, blockSize);
            for (int c = 0; c < numChannels; ++c)
                out[(size_t) c] = keep ? output.getWritePointer (c, written) : overflow.getWritePointer (c);
            const auto got = (int) stretcher.retrieve (out.data(), (size_t) n);
            if (keep)
                written += got;
            if (got == 0)
                break;
        }
    };

    if (! forEachBlock ([&] (int n, bool final) { stretcher.study (in.data(), (size_t) n, final); }))
        return output;
    if (! forEachBlock ([&] (int n, bool final)
                        {
                            stretcher.process (in.data(), (size_t) n, final);
                            drain();
                        }))
        return output;
    drain();
    output.clear (written, outLength - written); // anything the library gave short of outLength is silent
    return output;
}
