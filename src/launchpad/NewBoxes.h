#pragma once

#include <juce_core/juce_core.h>

// New boxes made on an empty box from the templates in the settings tree (lastSample, lastLoop,
// lastBeat, lastNote). Each empties the box object in place (the project document holds it), writes
// the type and copies the template's values. Values are copied deeply: a later edit of the box (a
// beat's step data, say) never reaches the template. Keys the template lacks are left out; they
// read as void either way.
namespace NewBoxes
{
void makeSampleBox (juce::DynamicObject& box, const juce::var& lastSample, int boxId);
void makeLoopBox (juce::DynamicObject& box, const juce::var& lastLoop, int boxId);
void makeBeatBox (juce::DynamicObject& box, const juce::var& lastBeat, int boxId);
// A note box has no sample voice, so it gets no id.
void makeNoteBox (juce::DynamicObject& box, const juce::var& lastNote);
} // namespace NewBoxes
