#include "samples/SampleConverter.h"
#include <juce_dsp/juce_dsp.h>
#include <limits>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

void filterInPlace (juce::AudioBuffer<float>& audio, double sampleRate, Coefficients::Ptr coefficients)
{
    if (audio.getNumChannels() == 0 || audio.getNumSamples() == 0)
        return;
    // One filter per channel, each from a zero state, all sharing the coefficients.
    juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, Coefficients> filter (coefficients);
    filter.prepare ({ sampleRate, (juce::uint32) audio.getNumSamples(), (juce::uint32) audio.getNumChannels() });
    juce::dsp::AudioBlock<float> block (audio);
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));
}

bool isUsableCutOff (float cutOff, double sampleRate)
{
    return cutOff > 0.0f && cutOff < sampleRate * 0.5;
}

// Each channel gets an interpolator of its own, so no channel starts from another's history.
// Past the end of the input the interpolator reads silence, never beyond the buffer.
void interpolate (juce::AudioBuffer<float>& audio, double speedRatio, int newLength)
{
    const int length = audio.getNumSamples();
    juce::AudioBuffer<float> result (audio.getNumChannels(), newLength);
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        juce::LagrangeInterpolator interpolator;
        interpolator.process (speedRatio, audio.getReadPointer (c), result.getWritePointer (c), newLength, length, 0);
    }
    audio = std::move (result);
}
} // namespace

void SampleConverter::status() const
{
    if (onStatus)
        onStatus ("Converting sample");
}

void SampleConverter::timeStretch (juce::AudioBuffer<float>& audio, double sampleRate, double ratio, float semitones,
                                   double deviceRate) const
{
    if (! ConversionRequest::isUsableFactor (ratio))
        return;
    status();
    audio = TimeStretcher::stretch (audio, sampleRate, ratio, semitones, engine, shouldStop);
    applyStretchFades (audio, fadeLengthFor (deviceRate));
}

void SampleConverter::changeSpeed (juce::AudioBuffer<float>& audio, double speed) const
{
    if (! ConversionRequest::isUsableFactor (speed))
        return;
    status();
    interpolate (audio, speed, (int) (audio.getNumSamples() / speed));
}

void SampleConverter::applyLowPass (juce::AudioBuffer<float>& audio, double sampleRate, float cutOff) const
{
    status();
    if (isUsableCutOff (cutOff, sampleRate))
        filterInPlace (audio, sampleRate, Coefficients::makeLowPass (sampleRate, cutOff));
}

void SampleConverter::applyHighPass (juce::AudioBuffer<float>& audio, double sampleRate, float cutOff) const
{
    status();
    if (isUsableCutOff (cutOff, sampleRate))
        filterInPlace (audio, sampleRate, Coefficients::makeHighPass (sampleRate, cutOff));
}

void SampleConverter::applyFilters (juce::AudioBuffer<float>& audio, double sampleRate,
                                    const ConversionRequest& request) const
{
    switch (request.filterMode())
    {
        case 1:
            applyLowPass (audio, sampleRate, request.lpfHz);
            break;
        case 2:
            applyHighPass (audio, sampleRate, request.hpfHz);
            break;
        case 3: // band-pass: the high-pass filters the low-passed signal
            applyLowPass (audio, sampleRate, request.lpfHz);
            applyHighPass (audio, sampleRate, request.hpfHz);
            break;
        case 4: // band-reject: both filters on their own copy, summed in every channel
        {
            juce::AudioBuffer<float> high (audio);
            applyLowPass (audio, sampleRate, request.lpfHz);
            applyHighPass (high, sampleRate, request.hpfHz);
            for (int c = 0; c < audio.getNumChannels(); ++c)
                audio.addFrom (c, 0, high, c, 0, audio.getNumSamples());
            break;
        }
        default:
            break;
    }
}

void SampleConverter::resample (juce::AudioBuffer<float>& audio, double& sampleRate, double deviceRate)
{
    if (sampleRate == deviceRate)
        return;
    interpolate (audio, sampleRate / deviceRate, (int) std::ceil (audio.getNumSamples() * deviceRate / sampleRate));
    sampleRate = deviceRate;
}

bool SampleConverter::fitsLoadLimits (double frames, int numChannels, double sampleRate)
{
    // Written so that NaN and infinity fail every comparison.
    return frames >= 0.0 && frames <= (double) std::numeric_limits<int>::max()
           && frames * juce::jmax (1, numChannels) <= (double) maxLoadSamples
           && sampleRate > 0.0 && frames / sampleRate <= maxLoadSeconds;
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
