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

// Whether "loop" or "loops" stands as a whole word, in any case, with "-", "_" and "." as spaces:
// neither preceded nor followed by a letter, a digit or a combining mark of any script ("loopé" is
// not the word).
bool hasLoopWord (const juce::String& text);

// Letters, digits, white space and case by Unicode's rules, the same under every locale. The C
// library's character functions, and JUCE's, which call them, follow the process's locale, which
// a host may set: under "C" an "é" is no letter and an "É" has no lower case. These read a fixed
// UTF-8 character table instead.
bool isLetterOrDigit (juce::juce_wchar c) noexcept;   // combining marks count with the letter they mark
bool isWhitespace (juce::juce_wchar c) noexcept;
juce::juce_wchar toLower (juce::juce_wchar c) noexcept;
juce::String toLowerCase (const juce::String& text);

// The text with every occurrence of word, in any case (compared lower-cased), replaced by
// replacement; one left-to-right pass that resumes after each replacement.
juce::String replaceIgnoringCase (const juce::String& text, const juce::String& word, const juce::String& replacement);

// The text without white space at either end.
juce::String trimWhitespace (const juce::String& text);

// Replaces "__" by "_" in the given number of left-to-right passes; each pass resumes after what it
// inserted, so one pass halves a run rather than folding it whole.
juce::String foldDoubleUnderscores (juce::String text, int passes);
} // namespace samplename
