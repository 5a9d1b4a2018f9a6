#pragma once

#include "samples/ConversionRequest.h"
#include "samples/TimeStretcher.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <functional>
#include <optional>

// The conversion steps a decoded file goes through before it is played, in the order the loader
// runs them: time-stretch and transposition, speed change, filters, resampling to the device
// rate. Each step works in place on the whole buffer, on the loading thread, without locks; the
// filters, the stretcher and the interpolators live for one call only.
//
// A step over a long file takes seconds, and a close must not wait for it: each works through the
// buffer in pieces of pieceFrames frames, asks shouldStop before every piece, and returns false once
// it answers true. The audio is then unfinished (the resampling and the speed change leave it as it
// was) and the caller, which asked, discards it. A step that runs to its end returns true, also
// when it had nothing to do.
class SampleConverter
{
public:
    // Told "Converting sample" as the time-stretch, the speed change and each filter start, so
    // the loader's spinner can show it.
    std::function<void (const juce::String&)> onStatus;

    TimeStretcher::Engine engine = TimeStretcher::Engine::finer;

    // Asked between pieces of every step: true abandons the step.
    TimeStretcher::StopTest shouldStop;

    // Frames a step works through between two looks at shouldStop: a few milliseconds of work.
    // The interpolators and filters keep their state from piece to piece: the resampling and the
    // speed change give exactly what one pass over the whole buffer gave, the filters too but for
    // state below 1e-8, which the framework sets to zero at the end of each piece.
    static constexpr int pieceFrames = 65536;

    // Stretches audio to (int) (length * ratio) samples and shifts its pitch by semitones, then
    // fades both ends over 10 ms of the device rate. A ratio of 0 or less leaves audio as it is.
    bool timeStretch (juce::AudioBuffer<float>& audio, double sampleRate, double ratio, float semitones,
                      double deviceRate) const;

    // Plays audio at speed times its speed at an unchanged rate: (int) (length / speed) samples,
    // higher for speeds above 1. A speed of 0 or less leaves audio as it is.
    bool changeSpeed (juce::AudioBuffer<float>& audio, double speed) const;

    // Second-order Butterworth filters; a cut-off outside (0, sampleRate / 2) leaves audio as it is.
    bool applyLowPass (juce::AudioBuffer<float>& audio, double sampleRate, float cutOff) const;
    bool applyHighPass (juce::AudioBuffer<float>& audio, double sampleRate, float cutOff) const;

    // The filters the box's filter mode asks for (see ConversionRequest::filterMode).
    bool applyFilters (juce::AudioBuffer<float>& audio, double sampleRate, const ConversionRequest& request) const;

    // Interpolates audio to the device rate: ceil (length * deviceRate / sampleRate) samples, and
    // sampleRate becomes deviceRate. Stopped, it leaves both as they were.
    bool resample (juce::AudioBuffer<float>& audio, double& sampleRate, double deviceRate) const;

    // Fades of a stretched buffer: both over fadeLength samples, and only when the buffer holds at
    // least three of them. The fade-out leaves the last sample at 1 / fadeLength of its level.
    static void applyStretchFades (juce::AudioBuffer<float>& audio, int fadeLength);
    static void fadeIn (juce::AudioBuffer<float>& audio, int fadeLength);
    static void fadeOut (juce::AudioBuffer<float>& audio, int fadeLength);

    static int fadeLengthFor (double deviceRate) { return (int) (deviceRate * 0.01); }

    // What one loaded buffer may hold at every step of its conversion, checked before anything is
    // allocated: the file is decoded whole and each step makes a new buffer, so a small file must
    // not turn into gigabytes. The bounds are generous for real material: maxLoadSeconds of audio
    // (two hours; the longest loop a box can describe, 999 bars of 4/4 at 40 BPM, lasts 100
    // minutes), at most maxLoadSamples samples over all channels (4 GiB of floats: two hours of
    // stereo at 48 kHz take 2.8 GB) and no more frames than an int counts. A rate implausible for
    // the length is refused, not multiplied: 25 million frames "at 1 kHz" would play for seven
    // hours and become a billion frames at the device rate.
    static constexpr double maxLoadSeconds = 2.0 * 60.0 * 60.0;
    static constexpr juce::int64 maxLoadSamples = (juce::int64) 1 << 30;

    // The frames the conversion of `frames` frames of numChannels channels at sampleRate will make
    // for request (the time-stretch only when timeStretches: a converted copy has had it), at the
    // device rate; nothing when a step would pass the bounds above.
    static std::optional<juce::int64> convertedLength (juce::int64 frames, int numChannels, double sampleRate,
                                                       const ConversionRequest& request, bool timeStretches,
                                                       double deviceRate);

    // Whether frames frames of numChannels channels at sampleRate stay within those bounds.
    static bool fitsLoadLimits (double frames, int numChannels, double sampleRate);

    // The most seconds of audio of numChannels channels a loaded buffer may hold at sampleRate: at a
    // high rate the samples bound comes before maxLoadSeconds.
    static double longestLoadSeconds (int numChannels, double sampleRate);

private:
    void status() const;
    bool stopped() const;
    // Each channel through an interpolator of its own at speedRatio input samples per output sample.
    bool interpolate (juce::AudioBuffer<float>& audio, double speedRatio, int newLength) const;
    // The filters of a mode in one pass over the pieces (see applyFilters).
    bool filter (juce::AudioBuffer<float>& audio, double sampleRate, float lowPass, float highPass, bool summed) const;
};
