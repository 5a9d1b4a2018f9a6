#pragma once

#include <juce_core/juce_core.h>

// MIDI note numbers as the user reads them: the pitch-class name (sharps only) followed by the
// octave, "C-1" for note 0 up to "G9" for note 127.

// The name of a pitch class 0-11 ("C", "C#", ... "B"); an empty string outside that range.
const juce::String& getNoteName (int pitchClass);

// The octave number of a note: note / 12 - 1 (truncating), so notes 0-11 are in octave -1.
int getScaleNo (int note);

// The note's name with its octave ("A#1" for note 34); an empty string for notes outside 0-127.
juce::String getNoteWithScale (int note);
