/*
 * Turns seconds into minute and second text by way of whole hundredths, so both parts come from
 * one rounded number.
 */
#include "launchpad/TimeText.h"

#include <cmath>

juce::String formatTime (double seconds)
{
    if (! (seconds > 0.0) || ! std::isfinite (seconds))
        seconds = 0.0;

    // Round to hundredths first, so 59.999 shows as 01:00.00 rather than 00:60.00.
    const auto hundredths = (juce::int64) std::llround (seconds * 100.0);
    // 75.25 s is 7525 hundredths: minute 1, rest 15.25.
    const auto minutes = hundredths / 6000;
    const auto rest = (double) (hundredths - minutes * 6000) / 100.0;

    auto text = juce::String (minutes).paddedLeft ('0', 2) + ":";
    if (rest < 10.0)
        text << "0";
    return text + juce::String (rest, 2);
}
