#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The built-in values the processor writes into a fresh settings tree: the four templates new boxes
// copy, and the older beat preset collection. Each call builds new objects, so no two processors
// ever share one.
namespace DefaultTemplates
{
juce::var noteBox();   // lastNote
juce::var beatBox();   // lastBeat
juce::var sampleBox(); // lastSample
juce::var loopBox();   // lastLoop

// The older long-key beat presets: 5 categories {"name", "data": [presets]}.
juce::var olderBeatPresets();
} // namespace DefaultTemplates
