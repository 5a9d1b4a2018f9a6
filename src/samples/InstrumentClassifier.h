#pragma once

#include <juce_core/juce_core.h>

// Turns a cleaned file name or a folder name into an instrument class (1 to 106, 0 for none) by an
// ordered list of keyword rules; the first rule that applies decides. hasTempo and hasKey tell
// whether the file name carried a tempo and a key: kit words such as "drum" or "fill" mean a drum
// loop only early for a name with a tempo, and late for one without.
int classifyInstrument (const juce::String& text, bool hasTempo, bool hasKey);

// True when the text equals the word, holds it between underscores, or starts or ends with it next
// to an underscore (case-sensitive).
bool isToken (const juce::String& text, const juce::String& word);
