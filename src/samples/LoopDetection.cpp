/*
 * Decides whether a sample is a loop or a one-shot through a chain of checks, where the first that
 * applies settles the answer. detectLoop computes the envelope and passes it to classifyLoop with
 * the load's tempo, length and path. Length and path can rule a loop out, then name and metadata
 * tempo are weighed, and bar fit, decay and rhythm settle what remains. No state is kept between
 * calls.
 */
#include "samples/LoopDetection.h"
#include "samples/SampleNameText.h"

#include <cmath>

namespace
{
constexpr int minTrustedBpm = 40;
constexpr int maxTrustedBpm = 200;
constexpr int defaultMetadataBpm = 120; // written by many tools whatever the content

constexpr int minLoopPeaks = 4;
constexpr float minTailCorrelationWithoutTempo = 0.5f;
constexpr float minTailCorrelation = 0.4f;
constexpr float minBeatPeriodicity = 0.5f;
constexpr double minDecayScore = 0.5;

bool namesOneShot (const juce::String& path)
{
    juce::StringArray parts;
    parts.addTokens (path, "/\\", {});
    parts.removeEmptyStrings (true);
    if (parts.isEmpty())
        return false;

    const auto marks = [] (const juce::String& part)
    {
        const auto lower = samplename::toLowerCase (part);
        return lower.contains ("oneshot") || lower.contains ("one-shot");
    };
    // Only the last two parts count, so a "oneshot" folder further up the path has no effect.
    return marks (parts[parts.size() - 1]) || (parts.size() > 1 && marks (parts[parts.size() - 2]));
}
} // namespace

bool fitsWholeBars (double durationSeconds, int bpm, double tolerance)
{
    // The negated comparison also turns away a NaN duration.
    if (bpm < minTrustedBpm || bpm > maxTrustedBpm || ! (durationSeconds > 0.0))
        return false;
    // A 4/4 bar lasts 240 / bpm seconds: at 120 bpm, 4.01 s is 2.005 bars, about 0.0025 off, which
    // passes a tolerance of 0.005.
    const double bars = durationSeconds / (240.0 / bpm);
    const double wholeBars = std::round (bars);
    return wholeBars >= 1.0 && std::abs (bars - wholeBars) / bars <= tolerance;
}

bool classifyLoop (const EnvelopeFeatures& envelope, bool nameMarksLoop, int nameBpm, int bpm, double durationSeconds,
                   const juce::String& path, int metadataBpm)
{
    if (! (durationSeconds >= minLoopSeconds))
        return false;
    if (namesOneShot (path))
        return false;

    // An invalid envelope counts as having no one-shot shape, so a marked name still gives a loop.
    const bool shape = envelope.valid && envelope.hasOneShotShape();
    const DecayMeasure decay = envelope.valid ? envelope.measureDecay() : DecayMeasure {};
    const int peaks = envelope.valid ? envelope.countPeaks() : 0;

    if (nameMarksLoop)
        return nameBpm != 0 || ! shape;
    if (metadataBpm > 0 && metadataBpm != defaultMetadataBpm)
        return ! shape;

    // A metadata tempo of 120 proves nothing above, yet still serves here when bpm is 0.
    const int tempo = bpm > 0 ? bpm : metadataBpm;
    if (tempo <= 0)
    {
        // No tempo at all: only a run of onsets that keeps its level and ends the way it starts.
        const float tail = envelope.valid ? envelope.getTailCorrelation() : 0.0f;
        return peaks >= minLoopPeaks && ! shape && ! decay.decays && tail > minTailCorrelationWithoutTempo;
    }

    if (shape || 60.0 / tempo > durationSeconds)
        return false;
    if (fitsWholeBars (durationSeconds, tempo, loopBarTolerance))
        return true;

    const bool rhythmic = envelope.valid
                          && (envelope.getBeatPeriodicity (tempo, durationSeconds) > minBeatPeriodicity
                              || envelope.getTailCorrelation() > minTailCorrelation);
    // Must precede the peak count, or a decaying sound with four peaks would pass as a loop.
    if (decay.decays && decay.score > minDecayScore && ! rhythmic)
        return false;
    return peaks >= minLoopPeaks || rhythmic;
}

bool detectLoop (const SampleFile& file, const juce::AudioBuffer<float>& audio, bool nameMarksLoop, int nameBpm)
{
    if (! file.ok || file.failed)
        return false;
    return classifyLoop (computeEnvelope (audio), nameMarksLoop, nameBpm, file.bpm, file.duration, file.path,
                         file.fileBpm);
}
