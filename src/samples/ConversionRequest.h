#pragma once

#include <juce_core/juce_core.h>

// What a box's description asks of the conversion of its file, read once from the box object.
// A property counts as present when the box has it and it is not a method; absent values keep
// the defaults below. Time-stretch and speed factors of 0 or less (or not finite) give no usable
// length, so they ask for nothing.
struct ConversionRequest
{
    bool hasTranspose = false, hasTempoRatio = false, hasStretch = false, hasLpf = false, hasHpf = false;

    double tempoRatio = 1.0; // output length / input length of the time-stretch
    double transpose = 0.0;  // semitones; the conversion uses it as a float
    double stretch = 1.0;    // speed factor: above 1 shorter and higher
    int lpf = 0, hpf = 0;    // cut-offs as whole numbers: they choose the filter mode and name the key
    float lpfHz = 0.0f, hpfHz = 0.0f; // the same cut-offs as the filters use them

    static ConversionRequest fromBox (const juce::var& box);

    // Time-stretch and transposition: the step whose result the converted-sample cache keeps.
    bool wantsTimeStretch() const;
    bool wantsSpeedChange() const;

    // 0 none, 1 low-pass, 2 high-pass, 3 low-pass then high-pass (band-pass),
    // 4 low-pass plus high-pass of two copies, summed (band-reject).
    int filterMode() const;

    static bool isUsableFactor (double factor) { return factor > 0.0 && std::isfinite (factor); }
};

inline int getFilterMode (const juce::var& box) { return ConversionRequest::fromBox (box).filterMode(); }
