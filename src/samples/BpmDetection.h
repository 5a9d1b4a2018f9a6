#pragma once

#include <juce_core/juce_core.h>

// Tempo estimates for loops: from a tempo written in the file name (or, failing that, in its two
// innermost folders), from the length on the assumption that a loop holds a power-of-two number of
// beats, and the choice between those, the file's own tempo and a default.
struct BpmLimits
{
    int minBpm = 40;        // plausible tempo range, both ends included
    int maxBpm = 200;
    int referenceBpm = 120; // guesses from lengths and bare numbers are steered towards it

    bool contains (double bpm) const noexcept { return bpm >= minBpm && bpm <= maxBpm; }
};

// The tempo written just before the first occurrence of the marker ("_bpm_", "bpm_"), delimited by
// an underscore in front; 0 when there is none or it lies out of range.
int findBpmMarker (const juce::String& text, const juce::String& marker, const BpmLimits& limits);

// findBpmMarker with "_bpm_", then with "bpm_".
int findMarkedBpm (const juce::String& text, const BpmLimits& limits);

// A tempo from the file name, or 0: a marked number first, then the bare number that equals the
// preferred tempo, else the one nearest the reference tempo; then markers in the folder names.
int bpmFromName (const juce::String& path, int preferredBpm, const BpmLimits& limits);

// The tempo at which the length holds 2, 4, ... 512 beats that is nearest the reference tempo,
// rounded to two decimals; 0 when none lies within the reference's distance of it.
double bpmFromLength (double lengthSeconds, const BpmLimits& limits);

// The tempo to give a loaded loop (a whole number): the name's tempo or the file's when the length
// is a whole number of beats at it, then the name's, the file's, the length estimate, the default.
// fileBpm 0 means the file carries none. A file tempo of exactly 120, the value many tools write
// when they know nothing, is trusted only when the length fits it.
double detectBpm (const juce::String& path, double lengthSeconds, int fileBpm, int defaultBpm,
                  const BpmLimits& limits);
