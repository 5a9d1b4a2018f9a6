#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>

// How an envelope's level falls after its loudest point.
struct DecayMeasure
{
    bool decays = false;
    double score = 0.0; // 0 to 1: how clearly it decays
};

// A sample reduced to two level envelopes of 128 points, and the measures that the loop decision
// reads from them. Plain data copied by value; the media explorer fills records of its own with
// the same layout and relies on every measure answering exactly as it does for ours. The measures
// touch only the record, so any thread may call them.
struct EnvelopeFeatures
{
    static constexpr int numPoints = 128;

    std::array<float, numPoints> peak {}; // largest |mono| per point, divided by the largest point
    std::array<float, numPoints> rms {};  // root mean square of mono per point, divided likewise
    bool valid = false;                   // computed from audio

    // Divides each array by its largest value (when that is above 0) and marks the record valid:
    // the last step of filling a record from measured points.
    void normalise();

    // Whether peak looks like one decaying hit. Silence counts as one.
    bool hasOneShotShape() const;

    // Whether rms falls steadily after its loudest point, and how clearly.
    DecayMeasure measureDecay() const;

    // The number of separated onsets in peak.
    int countPeaks() const;

    // Pearson correlation of the last 16 rms points with the first 16; 0 when either end is flat.
    // Near 1 when the end of the sample leads back into its start, as a loop's does.
    float getTailCorrelation() const;

    // The best self-correlation of rms at a lag of 2, 4, 8 or 16 beats of the tempo, over a sample
    // of that duration; lags outside 2 to 63 points are not tried. Never below 0; 0 for a tempo or
    // duration of 0 or less.
    float getBeatPeriodicity (double bpm, double durationSeconds) const;
};

// The envelope of numSamples frames of audio. Point i covers the frames from i * seg up to
// i * seg + seg, where seg is numSamples / 128 (at least 1); the last point runs to the end, and
// points past the end of a short sound stay 0. The mono signal averages all channels. Returns a
// cleared, invalid record when there are no frames or no channels. Reads the audio once and
// allocates nothing; the caller keeps the audio unchanged while it runs.
EnvelopeFeatures computeEnvelope (const float* const* channels, int numChannels, int numSamples);
EnvelopeFeatures computeEnvelope (const juce::AudioBuffer<float>& audio);
