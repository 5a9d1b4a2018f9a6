/*
 * Estimates a loop's tempo from the text of its path and from its length, then settles on one
 * value. detectBpm drives the rest: it asks bpmFromName and bpmFromLength for candidates and
 * weighs them against the file's tempo and the default. The functions share no state; the limits
 * passed along decide what counts as plausible, and 0 means that a source has no answer.
 */
#include "samples/BpmDetection.h"

#include "samples/SampleNameText.h"

#include <cmath>
#include <cstdlib>

using namespace samplename;

int findBpmMarker (const juce::String& text, const juce::String& marker, const BpmLimits& limits)
{
    const auto markerAt = text.indexOf (marker);
    if (markerAt < 0)
        return 0;

    const auto before = text.substring (0, markerAt);
    const auto underscore = before.lastIndexOfChar ('_');
    if (underscore < 0)
        return 0;

    // In "loop_128_bpm_" the text before "_bpm_" is "loop_128", which leaves "128". Other
    // characters in between, as in "loop_x128_bpm_", rule the marker out.
    const auto digits = before.substring (underscore + 1);
    if (digits.isNotEmpty() && ! isAsciiDigits (digits))
        return 0;

    const auto bpm = digitsValue (digits);
    return limits.contains (bpm) ? bpm : 0;
}

int findMarkedBpm (const juce::String& text, const BpmLimits& limits)
{
    if (auto bpm = findBpmMarker (text, "_bpm_", limits))
        return bpm;

    return findBpmMarker (text, "bpm_", limits);
}

int bpmFromName (const juce::String& path, int preferredBpm, const BpmLimits& limits)
{
    // The added underscore closes a marker at the very end, so "bass_128bpm.wav" still contains
    // "bpm_".
    const auto name = toLowerCase (normaliseSeparators (removeExtension (fileNameOf (path)) + "_"));

    if (auto bpm = findMarkedBpm (name, limits))
        return bpm;

    // Bare numbers: a leading zero marks a running number ("080"), never a tempo.
    int winner = 0;
    bool haveWinner = false;
    juce::StringArray tokens;
    tokens.addTokens (name, "_", "");

    for (auto& token : tokens)
    {
        if (! isAsciiDigits (token) || token.startsWithChar ('0'))
            continue;

        const auto value = digitsValue (token);

        if (value == preferredBpm && limits.contains (value))
            return value;

        // With a reference of 120, 140 beats 90. On a tie the earlier number stays: of 110 and 130
        // in that order, 110 wins. The 64-bit subtraction cannot overflow on long numbers.
        if (! haveWinner
            || std::llabs ((juce::int64) value - limits.referenceBpm) < std::llabs ((juce::int64) winner - limits.referenceBpm))
        {
            winner = value;
            haveWinner = true;
        }
    }

    if (winner != 0 && limits.contains (winner))
        return winner;

    const auto folders = parentFolderText (normaliseSeparators (path));
    return folders.isEmpty() ? 0 : findMarkedBpm (folders, limits);
}

double bpmFromLength (double lengthSeconds, const BpmLimits& limits)
{
    // Written as a negated comparison so that NaN is turned away too.
    if (! (lengthSeconds > 0.0) || ! std::isfinite (lengthSeconds))
        return 0.0;

    double best = 0.0;
    const double singleBeatBpm = 60.0 / lengthSeconds;

    // A 3 second loop gives 40, 80, 160 and so on; 80 and 160 are equally far from 120, and the
    // strict comparison keeps 80. Starting from 0 means that a candidate of 240 or more never wins
    // against a reference of 120.
    for (int k = 1; k <= 9; ++k)
    {
        const auto candidate = singleBeatBpm * std::ldexp (1.0, k);
        if (std::abs (candidate - limits.referenceBpm) < std::abs (best - limits.referenceBpm))
            best = candidate;
    }

    return std::round (best * 100.0) / 100.0;
}

double detectBpm (const juce::String& path, double lengthSeconds, int fileBpm, int defaultBpm,
                  const BpmLimits& limits)
{
    const auto nameBpm = bpmFromName (path, defaultBpm, limits);
    const auto lengthBpm = bpmFromLength (lengthSeconds, limits);

    // A length of 0 or less leaves no remainder, so it fits every tempo.
    auto fitsLength = [lengthSeconds] (int bpm)
    {
        return bpm != 0 && std::fmod (lengthSeconds, 60.0 / bpm) < 0.0001;
    };

    // When neither tempo fits the length, a name tempo of 90 yields to a file tempo of 100 but not
    // to one of 120. A length estimate of 133.33 is used as 133.
    double result;

    if (fitsLength (nameBpm))
        result = nameBpm;
    else if (fitsLength (fileBpm))
        result = fileBpm;
    else if (nameBpm != 0)
        result = (fileBpm == 0 || fileBpm == nameBpm || fileBpm == 120) ? nameBpm : fileBpm;
    else if (fileBpm != 0 && fileBpm != 120)
        result = fileBpm;
    else if (limits.contains (std::trunc (lengthBpm)))
        result = std::trunc (lengthBpm);
    else
        result = fileBpm != 0 ? fileBpm : defaultBpm;

    // The file's tempo has not been checked against the limits until here: 250 may fit the length
    // and still gives way to the default.
    return limits.contains (result) ? result : (double) defaultBpm;
}
