#pragma once

#include <juce_core/juce_core.h>

// Names of files and folders that the program makes from texts that may come from anywhere: the
// project name (which a host's saved state sets) and the names of sample files (which may be
// Windows paths). The result is one path component: no '/', '\' or ':' and no control characters
// (each becomes '_'), no leading or trailing white space, no trailing dots, at most 120 characters
// and at most 180 bytes of UTF-8 (cut between characters), which leaves room within the file
// system's 255 bytes for what the program adds (a counter, an extension, a temporary file's suffix);
// a text that leaves nothing (or only dots, such as "..") gives the fallback.
juce::String makeSafeFileName (const juce::String& text, const juce::String& fallback);

// Whether makeSafeFileName has to shorten the text (beyond trimming its ends) to keep within those
// limits: the program then tells the user that the name it made is shorter than the project's.
bool safeFileNameShortens (const juce::String& text);
inline const juce::String nameShortenedNote { "The project's name is too long for a file name and was shortened." };

// The child of folder named by makeSafeFileName (text, fallback), the name taken literally (a
// leading '~' included): always directly inside folder.
juce::File safeChildOf (const juce::File& folder, const juce::String& text, const juce::String& fallback);
