#include "engine/SampleStoreResampler.h"
#include "model/Context.h"
#include <cmath>

int resampleSampleStore (Context& context, double newRate)
{
    if (newRate <= 0.0)
        return 0;

    const juce::ScopedLock sl (context.sampleLock);
    int resampled = 0;

    for (auto& entry : context.sampleStore)
    {
        const double oldRate = entry.sampleRate;
        if (oldRate <= 0.0 || oldRate == newRate || entry.audio.getNumSamples() == 0)
            continue;

        const int oldLength = (int) juce::jmin ((juce::uint32) entry.audio.getNumSamples(), entry.length);
        const int newLength = (int) std::ceil ((double) oldLength * newRate / oldRate);
        const int channels = entry.audio.getNumChannels();
        juce::AudioBuffer<float> audio (channels, newLength);
        audio.clear();

        for (int channel = 0; channel < channels; ++channel)
        {
            juce::LagrangeInterpolator interpolator;
            interpolator.reset();
            // Told how many input frames exist, the interpolator is fed zeros past the last one
            // instead of reading beyond the entry (the rounded-up length needs a frame or two more).
            interpolator.process (oldRate / newRate, entry.audio.getReadPointer (channel),
                                  audio.getWritePointer (channel), newLength, oldLength, 0);
        }

        entry.audio = std::move (audio);
        entry.sampleRate = newRate;
        entry.length = (juce::uint32) newLength;
        ++resampled;
    }
    return resampled;
}
