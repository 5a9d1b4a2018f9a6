#pragma once

#include "samples/ReloadWhenIdle.h"
#include <juce_data_structures/juce_data_structures.h>

namespace LoopConversion
{
// For a sample box that has just become a loop: when automatic tempo conversion is on (the
// settings' autoConvertTempo, on when missing) and the loop's original tempo (obpm) differs from the
// project's (bpm, 100 when missing), the box is set to play at the project tempo: tempoRatio =
// obpm / bpm and bpm = the project's. True when it was changed, so that its audio must be reloaded.
bool stretchToProjectTempo (juce::DynamicObject& box, const juce::ValueTree& settings);
} // namespace LoopConversion
