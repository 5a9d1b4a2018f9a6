/*
 * Reduces audio to two 128-point level curves and reads shape, decay, onset and repetition
 * measures from them. computeEnvelope mixes the channels to mono, fills peak and rms segment by
 * segment and finishes with normalise; the measures then read the arrays without changing them, in
 * any order. Fixed level steps, such as 0.15 in countPeaks and 0.01 in measureDecay, take for
 * granted that the largest point is 1. No measure checks valid, so a cleared record is measured
 * like silence.
 */
#include "samples/EnvelopeFeatures.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int lastPoint = EnvelopeFeatures::numPoints - 1;

// The tail of an envelope is its last 25 points (103 to 127); its ends for the tail correlation
// are its first and last 16.
constexpr int tailStart = 103;
constexpr int tailLength = EnvelopeFeatures::numPoints - tailStart;
constexpr int endLength = 16;

// Sums behind a Pearson correlation of n pairs (x[i], y[i]).
struct CorrelationSums
{
    double xy = 0.0, xx = 0.0, yy = 0.0;
};

// The sums are not divided by n, because that factor cancels when a caller divides xy by the root
// of xx * yy. n must be above 0.
CorrelationSums correlationSums (const float* x, const float* y, int n)
{
    double meanX = 0.0, meanY = 0.0;
    for (int i = 0; i < n; ++i)
    {
        meanX += x[i];
        meanY += y[i];
    }
    meanX /= n;
    meanY /= n;

    CorrelationSums s;
    for (int i = 0; i < n; ++i)
    {
        const double dx = x[i] - meanX, dy = y[i] - meanY;
        s.xy += dx * dy;
        s.xx += dx * dx;
        s.yy += dy * dy;
    }
    return s;
}

// Index of the first occurrence of the largest value.
int firstMaximum (const float* values, int n)
{
    int at = 0;
    for (int k = 1; k < n; ++k)
        if (values[k] > values[at])
            at = k;
    return at;
}

double clampUnit (double v)
{
    return juce::jlimit (0.0, 1.0, v);
}
} // namespace

//==============================================================================
void EnvelopeFeatures::normalise()
{
    // Copied by value: through a reference, the divisor would turn into 1 once the loop below
    // reached the maximum, and later points would stay undivided.
    const float topPeak = *std::max_element (peak.begin(), peak.end());
    const float topRms = *std::max_element (rms.begin(), rms.end());
    // Without this test silence would become 0 / 0, filling the array with NaN.
    if (topPeak > 0.0f)
        for (auto& v : peak)
            v /= topPeak;
    if (topRms > 0.0f)
        for (auto& v : rms)
            v /= topRms;
    valid = true;
}

// Passing one of three tests is enough. Levels are compared with the loudest point, so apart from
// the silence limit the scale of peak does not matter.
bool EnvelopeFeatures::hasOneShotShape() const
{
    const auto& p = peak;
    const int a = firstMaximum (p.data(), numPoints);
    const float top = p[(size_t) a];
    if (top <= 1e-6f)
        return true; // silence

    const int after = std::max (0, lastPoint - a);
    int falling = 0;
    float restMax = 0.0f;
    for (int k = a + 1; k < numPoints; ++k)
    {
        // Equal neighbours count as falling, so digital silence after a hit raises the share.
        if (p[(size_t) k - 1] >= p[(size_t) k])
            ++falling;
        restMax = std::max (restMax, p[(size_t) k]);
    }
    const float fallShare = after > 0 ? (float) falling / (float) after : 1.0f;

    float tail = 0.0f;
    for (int k = tailStart; k < numPoints; ++k)
        tail += p[(size_t) k];
    tail /= (float) tailLength;

    const float position = (float) a / (float) lastPoint;

    // Early decay: the loudest point comes early, the level mostly falls after it, ends low and
    // never comes back near the top.
    const bool earlyDecay = position <= 0.45f && fallShare >= 0.6f && tail / top <= 0.3f && restMax / top < 0.45f;

    // Sparse energy: little of the sound is loud at all, and hardly any of it in the second half.
    const int half = numPoints / 2;
    int loudFirst = 0, loudSecond = 0;
    for (int k = 0; k < numPoints; ++k)
        if (p[(size_t) k] >= 0.15f * top)
            ++(k < half ? loudFirst : loudSecond);
    // Under 0.3 means at most 38 of the 128 points: 38 / 128 is 0.297, 39 / 128 is 0.305.
    const bool sparseEnergy = (float) (loudFirst + loudSecond) / (float) numPoints < 0.3f && position <= 0.55f
                              && loudSecond <= 2;

    if (earlyDecay || sparseEnergy)
        return true;

    float secondHalf = 0.0f;
    for (int k = half; k < numPoints; ++k)
        secondHalf += p[(size_t) k];
    return secondHalf / (float) half / top < 0.1f;
}

DecayMeasure EnvelopeFeatures::measureDecay() const
{
    // rms smoothed over the point and the two before it
    std::array<float, numPoints> s {};
    for (int k = 0; k < numPoints; ++k)
    {
        double sum = 0.0;
        int count = 0;
        // The window is cut off at the start of the array: k = 0 averages one point and k = 1 two,
        // hence the division by count.
        for (int j = std::max (0, k - 2); j <= k; ++j, ++count)
            sum += rms[(size_t) j];
        s[(size_t) k] = (float) (sum / count);
    }

    const int d = firstMaximum (s.data(), numPoints);
    const float top = s[(size_t) d];
    const int after = std::max (0, lastPoint - d);

    // Flat steps count as nonRising but not as falls, so a level stretch helps the share without
    // diluting the mean fall.
    int nonRising = 0, falls = 0;
    double fallSum = 0.0;
    for (int k = d + 1; k < numPoints; ++k)
    {
        const float diff = s[(size_t) k] - s[(size_t) k - 1];
        if (diff <= 0.0f)
            ++nonRising;
        if (diff < 0.0f)
        {
            fallSum += diff;
            ++falls;
        }
    }

    const double share = after > 0 ? (double) nonRising / after : 1.0;
    const float meanFall = falls > 0 ? (float) (fallSum / falls) : 0.0f;

    double tailSum = 0.0;
    for (int k = tailStart; k < numPoints; ++k)
        tailSum += s[(size_t) k];
    const float tail = (float) (tailSum / tailLength / std::max (top, 1e-6f));

    DecayMeasure m;
    m.decays = share >= 0.6 && meanFall <= -0.01f && tail <= 0.35f;
    // Worked out even when decays is false: silence has share 1, mean fall 0 and tail 0, which
    // gives (0.4 + 0 + 0.35) / 3 = 0.25.
    m.score = clampUnit ((clampUnit (share - 0.6) + clampUnit (-meanFall - 0.01) + clampUnit (0.35 - tail)) / 3.0);
    return m;
}

int EnvelopeFeatures::countPeaks() const
{
    const auto& p = peak;
    const float floor = 0.5f * std::max (0.01f, std::max (0.0f, *std::max_element (p.begin(), p.end())));

    // A point counts as an onset when it stands clearly above the median of its neighbourhood and
    // above its neighbours (or tops a plateau). Onsets closer than the typical spacing of those
    // already found (2 to 6 points) are one onset: the louder point stands for it.
    std::array<int, numPoints> found {};
    int numFound = 0;
    int last = -6;

    // The first and last points are never onsets, since the tests read a neighbour on both sides.
    for (int i = 1; i < lastPoint; ++i)
    {
        const float h = p[(size_t) i];

        std::array<float, 5> window {};
        int n = 0;
        for (int j = std::max (0, i - 2); j <= std::min (lastPoint, i + 2); ++j)
            window[(size_t) n++] = p[(size_t) j];
        std::sort (window.begin(), window.begin() + n);
        // For the points 0.1, 0.1, 0.9, 0.2, 0.1 the median is 0.1; with a top of 1 the floor is
        // 0.5, so local is 0.5 and the 0.9 passes.
        const float local = std::max (window[(size_t) n / 2] + 0.15f, floor);
        if (h < local)
            continue;

        const float before = p[(size_t) i - 1], next = p[(size_t) i + 1];
        const bool isMax = h >= before && h >= next;
        const bool isPlateau = std::abs (h - before) < 0.035f && std::abs (h - next) < 0.035f && h > local;
        if (! isMax && ! isPlateau)
            continue;
        if (h - std::max (before, next) < 0.035f && ! isPlateau)
            continue;

        if (numFound == 0)
        {
            found[(size_t) numFound++] = i;
            last = i;
            continue;
        }
        // With onsets at 10, 20 and 30, a candidate at 34 gives 24 / 3 = 8, limited to 6; it lies
        // only 4 after the last one, so it competes with 30 instead of adding an onset.
        const int gap = juce::jlimit (2, 6, (i - found[0]) / numFound);
        if (i - last >= gap)
        {
            found[(size_t) numFound++] = i;
            last = i;
        }
        else if (h > p[(size_t) last])
        {
            // Replaces the last onset without raising the count. A candidate that is quieter or
            // equal is dropped, and last stays where it was.
            found[(size_t) numFound - 1] = i;
            last = i;
        }
    }
    return numFound;
}

float EnvelopeFeatures::getTailCorrelation() const
{
    const auto s = correlationSums (rms.data() + numPoints - endLength, rms.data(), endLength);
    // A flat end makes xy 0 as well; the lower limit turns that into 0 instead of 0 / 0.
    return (float) (s.xy / std::sqrt (std::max (1e-12, s.xx * s.yy)));
}

float EnvelopeFeatures::getBeatPeriodicity (double bpm, double durationSeconds) const
{
    // Written as negated comparisons so that NaN is rejected too.
    if (! (bpm > 0.0) || ! (durationSeconds > 0.0))
        return 0.0f;

    double best = 0.0;
    for (const int beats : { 2, 4, 8, 16 })
    {
        // Seconds per beat times beats times points per second: at 120 bpm over 8 seconds, 2 beats
        // are 0.5 * 2 * 16 = 16 points and 4 beats are 32, while 8 and 16 beats fall outside the
        // range.
        const double lag = std::round ((60.0 / bpm) * beats * (numPoints / durationSeconds));
        // Two stretches of lag points must fit in the envelope, and 2 * 63 = 126 does. The test
        // also keeps infinite values away from the cast to int.
        if (! (lag >= 2.0 && lag <= 63.0))
            continue;
        const int n = (int) lag;
        // Compares only the first n points with the n that follow, not the whole envelope.
        const auto s = correlationSums (rms.data(), rms.data() + n, n);
        best = std::max (best, s.xy / std::max (1e-12, std::sqrt (s.xx * s.yy)));
    }
    return (float) best;
}

//==============================================================================
EnvelopeFeatures computeEnvelope (const float* const* channels, int numChannels, int numSamples)
{
    EnvelopeFeatures e;
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return e;

    constexpr int numPoints = EnvelopeFeatures::numPoints;
    // The division drops a remainder that the last point takes up: 1000 frames give seg 7, and
    // point 127 covers frames 889 to 999. With 100 frames seg is 1 and points 100 to 127 stay 0.
    const int seg = std::max (1, numSamples / numPoints);
    const float channelCount = (float) numChannels;

    for (int i = 0; i < numPoints; ++i)
    {
        const int start = i * seg;
        const int end = i == numPoints - 1 ? numSamples : std::min (numSamples, start + seg);
        if (start >= end)
            continue; // past the end of a short sound

        float peak = 0.0f;
        double sumOfSquares = 0.0;
        for (int n = start; n < end; ++n)
        {
            // Channels are averaged before the magnitude is taken, so opposite signals cancel: 0.5
            // and -0.5 give 0.
            float m = 0.0f;
            for (int c = 0; c < numChannels; ++c)
                m += channels[c][n];
            m /= channelCount;
            peak = std::max (peak, std::abs (m));
            sumOfSquares += (double) m * m;
        }
        e.peak[(size_t) i] = peak;
        e.rms[(size_t) i] = (float) std::sqrt (sumOfSquares / (end - start));
    }

    // Silent audio still ends up valid; only the early return above leaves the flag false.
    e.normalise();
    return e;
}

EnvelopeFeatures computeEnvelope (const juce::AudioBuffer<float>& audio)
{
    return computeEnvelope (audio.getArrayOfReadPointers(), audio.getNumChannels(), audio.getNumSamples());
}
