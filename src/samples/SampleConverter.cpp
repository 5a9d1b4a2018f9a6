#include "samples/SampleConverter.h"
#include <juce_dsp/juce_dsp.h>
#include <limits>
#include <memory>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using Filter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, Coefficients>;

bool isUsableCutOff (float cutOff, double sampleRate)
{
    return cutOff > 0.0f && cutOff < sampleRate * 0.5;
}
} // namespace

void SampleConverter::status() const
{
    if (onStatus)
        onStatus ("Converting sample");
}

bool SampleConverter::stopped() const
{
    return shouldStop != nullptr && shouldStop();
}

// Each channel gets an interpolator of its own, so no channel starts from another's history.
// Past the end of the input the interpolator reads silence, never beyond the buffer. It keeps its
// position and history from one piece to the next, so the pieces give what one call would.
bool SampleConverter::interpolate (juce::AudioBuffer<float>& audio, double speedRatio, int newLength) const
{
    static const float silence = 0.0f;
    juce::AudioBuffer<float> result (audio.getNumChannels(), newLength);
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        juce::LagrangeInterpolator interpolator;
        const float* in = audio.getReadPointer (c);
        int unread = audio.getNumSamples();
        float* out = result.getWritePointer (c);
        for (int done = 0; done < newLength; done += pieceFrames)
        {
            if (stopped())
                return false;
            const int count = juce::jmin (pieceFrames, newLength - done);
            // Once the input is used up the interpolator is fed the silence it feeds itself past
            // the end (given no input at all, it would read one sample beyond it first).
            const int used = unread > 0 ? interpolator.process (speedRatio, in, out + done, count, unread, 0)
                                        : interpolator.process (speedRatio, &silence, out + done, count, 1, 0);
            if (unread > 0)
            {
                in += used;
                unread -= used;
            }
        }
    }
    audio = std::move (result);
    return true;
}

bool SampleConverter::timeStretch (juce::AudioBuffer<float>& audio, double sampleRate, double ratio, float semitones,
                                   double deviceRate) const
{
    if (! ConversionRequest::isUsableFactor (ratio))
        return true;
    status();
    audio = TimeStretcher::stretch (audio, sampleRate, ratio, semitones, engine, shouldStop);
    // A stop request stays: asked now, it cut the stretch short or came after its end.
    if (stopped())
        return false;
    applyStretchFades (audio, fadeLengthFor (deviceRate));
    return true;
}

bool SampleConverter::changeSpeed (juce::AudioBuffer<float>& audio, double speed) const
{
    if (! ConversionRequest::isUsableFactor (speed))
        return true;
    status();
    return interpolate (audio, speed, (int) (audio.getNumSamples() / speed));
}

// One filter per channel, each from a zero state, all of a filter's channels sharing its
// coefficients; a filter keeps its state from one piece to the next. For a sum (the band-reject)
// the high-pass filters its own copy of each piece, added to the low-passed piece; a filter left
// out for its cut-off passes its piece unfiltered.
bool SampleConverter::filter (juce::AudioBuffer<float>& audio, double sampleRate, float lowPass, float highPass,
                              bool summed) const
{
    const int channels = audio.getNumChannels(), length = audio.getNumSamples();
    if (channels == 0 || length == 0)
        return true;
    auto make = [&] (float cutOff, bool low) -> std::unique_ptr<Filter>
    {
        if (! isUsableCutOff (cutOff, sampleRate))
            return nullptr;
        auto f = std::make_unique<Filter> (low ? Coefficients::makeLowPass (sampleRate, cutOff)
                                               : Coefficients::makeHighPass (sampleRate, cutOff));
        f->prepare ({ sampleRate, (juce::uint32) pieceFrames, (juce::uint32) channels });
        return f;
    };
    const auto low = make (lowPass, true), high = make (highPass, false);
    if (! summed && low == nullptr && high == nullptr)
        return true;

    auto run = [] (Filter* f, juce::dsp::AudioBlock<float> block)
    {
        if (f != nullptr)
            f->process (juce::dsp::ProcessContextReplacing<float> (block));
    };
    juce::AudioBuffer<float> copy (summed ? channels : 0, summed ? juce::jmin (pieceFrames, length) : 0);
    juce::dsp::AudioBlock<float> whole (audio);
    for (int start = 0; start < length; start += pieceFrames)
    {
        if (stopped())
            return false;
        const int count = juce::jmin (pieceFrames, length - start);
        const auto piece = whole.getSubBlock ((size_t) start, (size_t) count);
        if (! summed)
        {
            run (low.get(), piece);
            run (high.get(), piece);
            continue;
        }
        for (int c = 0; c < channels; ++c)
            copy.copyFrom (c, 0, audio, c, start, count);
        run (low.get(), piece);
        run (high.get(), juce::dsp::AudioBlock<float> (copy).getSubBlock (0, (size_t) count));
        for (int c = 0; c < channels; ++c)
            audio.addFrom (c, start, copy, c, 0, count);
    }
    return true;
}

bool SampleConverter::applyLowPass (juce::AudioBuffer<float>& audio, double sampleRate, float cutOff) const
{
    status();
    return filter (audio, sampleRate, cutOff, 0.0f, false);
}

bool SampleConverter::applyHighPass (juce::AudioBuffer<float>& audio, double sampleRate, float cutOff) const
{
    status();
    return filter (audio, sampleRate, 0.0f, cutOff, false);
}

bool SampleConverter::applyFilters (juce::AudioBuffer<float>& audio, double sampleRate,
                                    const ConversionRequest& request) const
{
    switch (request.filterMode())
    {
        case 1: return applyLowPass (audio, sampleRate, request.lpfHz);
        case 2: return applyHighPass (audio, sampleRate, request.hpfHz);
        case 3: // band-pass: the high-pass filters the low-passed signal
            status();
            return filter (audio, sampleRate, request.lpfHz, request.hpfHz, false);
        case 4: // band-reject: both filters on their own copy, summed in every channel
            status();
            return filter (audio, sampleRate, request.lpfHz, request.hpfHz, true);
        default:
            return true;
    }
}

bool SampleConverter::resample (juce::AudioBuffer<float>& audio, double& sampleRate, double deviceRate) const
{
    if (sampleRate == deviceRate)
        return true;
    if (! interpolate (audio, sampleRate / deviceRate, (int) std::ceil (audio.getNumSamples() * deviceRate / sampleRate)))
        return false;
    sampleRate = deviceRate;
    return true;
}

bool SampleConverter::fitsLoadLimits (double frames, int numChannels, double sampleRate)
{
    // Written so that NaN and infinity fail every comparison.
    return frames >= 0.0 && frames <= (double) std::numeric_limits<int>::max()
           && frames * juce::jmax (1, numChannels) <= (double) maxLoadSamples
           && sampleRate > 0.0 && frames / sampleRate <= maxLoadSeconds;
}

double SampleConverter::longestLoadSeconds (int numChannels, double sampleRate)
{
    if (! (sampleRate > 0.0))
        return 0.0;
    const double frames = juce::jmin ((double) std::numeric_limits<int>::max(), (double) maxLoadSamples / juce::jmax (1, numChannels));
    return juce::jmin (maxLoadSeconds, std::floor (frames) / sampleRate);
}

std::optional<juce::int64> SampleConverter::convertedLength (juce::int64 frames, int numChannels, double sampleRate,
                                                             const ConversionRequest& request, bool timeStretches,
                                                             double deviceRate)
{
    // Each step's length as the step computes it.
    double length = (double) frames;
    if (! fitsLoadLimits (length, numChannels, sampleRate))
        return {};
    if (timeStretches && ConversionRequest::isUsableFactor (request.tempoRatio))
    {
        length = std::trunc (length * request.tempoRatio);
        if (! fitsLoadLimits (length, numChannels, sampleRate))
            return {};
    }
    if (request.wantsSpeedChange())
    {
        length = std::trunc (length / request.stretch);
        if (! fitsLoadLimits (length, numChannels, sampleRate))
            return {};
    }
    if (deviceRate != sampleRate)
    {
        length = std::ceil (length * deviceRate / sampleRate);
        if (! fitsLoadLimits (length, numChannels, deviceRate))
            return {};
    }
    return (juce::int64) length;
}

void SampleConverter::applyStretchFades (juce::AudioBuffer<float>& audio, int fadeLength)
{
    if (fadeLength <= 0 || audio.getNumSamples() < 3 * fadeLength)
        return;
    fadeIn (audio, fadeLength);
    fadeOut (audio, fadeLength);
}

void SampleConverter::fadeIn (juce::AudioBuffer<float>& audio, int fadeLength)
{
    audio.applyGainRamp (0, fadeLength, 0.0f, 1.0f); // sample j gets j / fadeLength
}

void SampleConverter::fadeOut (juce::AudioBuffer<float>& audio, int fadeLength)
{
    audio.applyGainRamp (audio.getNumSamples() - fadeLength, fadeLength, 1.0f, 0.0f); // (n - j) / n
}
