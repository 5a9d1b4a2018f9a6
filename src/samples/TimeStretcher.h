#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Offline time-stretch and pitch shift of a whole buffer. The library doing the work stays behind
// this file: nothing else includes it.
class TimeStretcher
{
public:
    // finer: best quality, the default for box conversions, whose results are cached.
    // faster: several times cheaper, for previews.
    enum class Engine
    {
        finer,
        faster
    };

    // Returns input stretched to exactly (int) (length * ratio) samples per channel, pitch-shifted
    // by semitones, aligned with the input (no latency at the start). ratio must be above 0.
    static juce::AudioBuffer<float> stretch (const juce::AudioBuffer<float>& input, double sampleRate,
                                             double ratio, double semitones, Engine engine = Engine::finer);
};
