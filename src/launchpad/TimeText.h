#pragma once

#include <juce_core/juce_core.h>

// A play time as the box editors show it: whole minutes with at least two digits, a colon, and the
// rest in seconds with two decimals and two integer digits ("00:05.50", "01:15.25", "10:00.00").
// Negative or not-a-number times show as zero.
juce::String formatTime (double seconds);
