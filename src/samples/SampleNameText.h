#pragma once

#include <juce_core/juce_core.h>

// Text helpers of the sample-name analyser. Paths arrive in either form: Windows-style ones from
// sample libraries and old projects ("C:\Samples\Kick.wav") and native ones ("/home/me/Kick.wav"),
// so "\" and "/" both separate folders here.
namespace samplename
{
bool isPathSeparator (juce::juce_wchar c) noexcept;
bool isAsciiDigit (juce::juce_wchar c) noexcept;
bool isAsciiLetter (juce::juce_wchar c) noexcept;
bool isAsciiCapital (juce::juce_wchar c) noexcept;

// True for a non-empty text made only of the digits 0 to 9.
bool isAsciiDigits (const juce::String& text);

// The value of a run of ASCII digits; a run too long for an int gives INT_MAX, which every caller
// treats as out of range rather than letting it wrap round into a plausible tempo.
int digitsValue (const juce::String& digits);

// Index of the last "\" or "/" in the text, or -1.
int lastSeparatorIndex (const juce::String& text);

// The text after the last separator; the whole text when it has none.
juce::String fileNameOf (const juce::String& path);

// The text before the last "."; the whole text when it has none.
juce::String removeExtension (const juce::String& text);

// Turns the punctuation that sample libraries use between words into "_" and folds the resulting
// runs (up to four in a row) into one.
juce::String normaliseSeparators (const juce::String& text);

// Cuts before capitals that start a new word (KickHard -> Kick, Hard) but keeps runs of capitals and
// one-letter starts together (BD, aKick).
juce::StringArray splitCamelCase (const juce::String& text);

// Up to three folder names, innermost first, each normalised; the part before the first separator
// (a drive, or the empty root of an absolute path) is never taken.
juce::StringArray folderNames (const juce::String& path);

// The last two folder names joined by "_" (Lib\Drums\Kicks\x.wav gives Drums_Kicks). A file
// directly under one folder gives what stands before that folder (the drive, such as C:); a file
// with no folder gives the empty text.
juce::String parentFolderText (const juce::String& path);

// Whether "loop" or "loops" stands as a whole word, in any case, with "-", "_" and "." as spaces.
bool hasLoopWord (const juce::String& text);

// Replaces "__" by "_" in the given number of left-to-right passes; each pass resumes after what it
// inserted, so one pass halves a run rather than folding it whole.
juce::String foldDoubleUnderscores (juce::String text, int passes);
} // namespace samplename
