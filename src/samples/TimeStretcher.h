#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <functional>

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

    // Asked between blocks of work; true abandons the stretch.
    using StopTest = std::function<bool()>;

    // Returns input stretched to exactly (int) (length * ratio) samples per channel, pitch-shifted
    // by semitones, aligned with the input (no latency at the start). ratio must be above 0.
    // When shouldStop answers true the work ends within one block (a few milliseconds) and the
    // result is incomplete: the caller, which asked, discards it.
    static juce::AudioBuffer<float> stretch (const juce::AudioBuffer<float>& input, double sampleRate,
                                             double ratio, double semitones, Engine engine = Engine::finer,
                                             const StopTest& shouldStop = {});
};
