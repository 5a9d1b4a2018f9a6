#pragma once

#include <juce_core/juce_core.h>

// The bar arithmetic of the loop box editor as pure functions: how long a loop's bars last, which
// bar count a buffer holds, where the waveform's beat grid lines go and which sample a click on the
// waveform means. A project or a box may carry a tempo or a time signature of 0 (or a damaged,
// negative one): every function answers 0 (no duration, no grid, no seek) instead of dividing by it,
// and no NaN or infinity ever reaches an integer.
namespace LoopBoxTiming
{
// The nearest integer to a double, limited to the int range; 0 for NaN and infinities.
int toInt (double value);

// A numeric box property as an int (toInt of its value); `fallback` when the object lacks it.
int intProperty (const juce::var& object, const juce::Identifier& key, int fallback);

// The time signature's numerator as the editor uses it: 4 when the setting is missing.
int numeratorOr4 (const juce::var& setting);

// Seconds that `bars` bars of `numerator` beats last at `bpm`; 0 unless all three are positive.
double expectedSeconds (int numerator, int bars, double bpm);

// Samples of the converted buffer that make up the expected duration; 0 unless every figure is
// positive and finite.
double playbackLength (double expectedSeconds, double bufferSeconds, double bufferSamples);

// The sample at which the loop stops when it is cut after its bars (the buffer lasts longer than
// they do), else 0 for "to the end".
int cutEnd (bool lengthMatches, double expectedSeconds, double bufferSeconds, double bufferSamples);

// The bar count a typed tempo gives a buffer: round(seconds / (60 / bpm * numerator)), with 5 taken
// as 4, 3 as 2, 9 as 8, 13 as 12, 17 as 16 and anything below 2 as 1.
int barsForDuration (double seconds, double bpm, int numerator);

// The x of half-beat line d (0 .. 2 * numerator * bars) in an area starting at areaX, areaWidth
// wide (a box of 0 bars spreads one bar over the area, so only its first line shows). The grid
// exists only for a positive numerator and tempo.
float gridLineX (int d, int bars, int numerator, float areaX, float areaWidth);
bool hasGrid (int numerator, double bpm);
// The index of the last half-beat line (lines 0 to it are drawn).
constexpr int maxGridBars = 999;
int gridLineCount (int bars, int numerator);

// The start sample of a click at fraction p (clamped to 0..1) of the waveform's width.
int seekSample (double p, double playbackSamples);
} // namespace LoopBoxTiming
