/*
 * Turns tempo, time signature and buffer length into bar counts, sample positions and grid
 * coordinates, keeping no state between calls. The duration from expectedSeconds is what
 * playbackLength and cutEnd scale to samples by its share of the buffer, while barsForDuration
 * goes the other way, from seconds to bars. Doubles that become integers pass through toInt, which
 * does the rounding and limiting.
 */
#include "launchpad/LoopBoxTiming.h"

#include <cmath>
#include <limits>

namespace LoopBoxTiming
{
namespace
{
bool positive (double v) { return std::isfinite (v) && v > 0.0; }
} // namespace

int toInt (double value)
{
    if (! std::isfinite (value))
        return 0;
    const double r = std::round (value);
    // Compared as doubles before the cast, because casting a value outside the int range is
    // undefined: 3e9 comes back as 2147483647.
    if (r >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (r <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return (int) r;
}

int intProperty (const juce::var& object, const juce::Identifier& key, int fallback)
{
    const auto* o = object.getDynamicObject();
    if (o == nullptr || ! o->hasProperty (key))
        return fallback;
    return toInt ((double) o->getProperty (key));
}

int numeratorOr4 (const juce::var& setting)
{
    if (setting.isVoid() || setting.isUndefined())
        return 4;
    return toInt ((double) setting);
}

double expectedSeconds (int numerator, int bars, double bpm)
{
    if (numerator <= 0 || bars <= 0 || ! positive (bpm))
        return 0.0;
    return (double) numerator * (double) bars * (60.0 / bpm);
}

double playbackLength (double expected, double bufferSeconds, double bufferSamples)
{
    if (! positive (expected) || ! positive (bufferSeconds) || ! positive (bufferSamples))
        return 0.0;
    return expected / bufferSeconds * bufferSamples;
}

int cutEnd (bool lengthMatches, double expected, double bufferSeconds, double bufferSamples)
{
    if (lengthMatches || ! positive (expected) || ! positive (bufferSeconds) || expected >= bufferSeconds)
        return 0;
    // An 8 s loop in a 10 s buffer of 441000 samples stops at 8 / 10 * 441000 = 352800.
    return toInt (expected / bufferSeconds * bufferSamples);
}

int barsForDuration (double seconds, double bpm, int numerator)
{
    if (! positive (seconds) || ! positive (bpm) || numerator <= 0)
        return 1;
    // At 120 bpm in 4 a bar lasts 2 s, so 9.8 s gives 4.9, rounds to 5 and is taken as 4.
    int n = toInt (seconds / (60.0 / bpm * numerator));
    switch (n)
    {
        case 5: n = 4; break;
        case 3: n = 2; break;
        case 9: n = 8; break;
        case 13: n = 12; break;
        case 17: n = 16; break;
        default: break;
    }
    return n < 2 ? 1 : n;
}

bool hasGrid (int numerator, double bpm)
{
    return numerator > 0 && positive (bpm);
}

float gridLineX (int d, int bars, int numerator, float areaX, float areaWidth)
{
    if (numerator <= 0)
        return areaX;
    return (float) std::round ((double) d * areaWidth / juce::jmax (bars, 1) / (2.0 * numerator) + areaX) + 0.5f;
}

int gridLineCount (int bars, int numerator)
{
    if (numerator <= 0)
        return 0;
    // Past maxGridBars the lines would be closer than a pixel apart; the count stays an int.
    return 2 * juce::jmin (numerator, 64) * juce::jlimit (0, maxGridBars, bars);
}

int seekSample (double p, double playbackSamples)
{
    if (! positive (playbackSamples) || ! std::isfinite (p))
        return 0;
    return toInt (juce::jlimit (0.0, 1.0, p) * playbackSamples);
}
} // namespace LoopBoxTiming
