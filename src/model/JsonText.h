#pragma once

#include "model/OutsideText.h"
#include <juce_core/juce_core.h>

// The one way the program writes JSON text and reads it back: the project document (host state,
// project files, the clipboard), box descriptions in audio files and beat data all go through here.
//
// JUCE 7's writer escapes a character outside the Basic Multilingual Plane (an emoji, many CJK
// extension characters) as a surrogate pair, "\ud83e\udd41", and its parser decodes each half of
// such a pair on its own, so the character comes back as two broken ones. Written here, such a
// character stays itself in the text (JSON allows any character but quotes, backslashes and control
// characters unescaped), so any reader gets it back; read here, a surrogate pair written by another
// program, or by an older version of this one, is joined into its character before JUCE parses it.
namespace JsonText
{
// JSON text of a value: JUCE's form (multi-line unless allOnOneLine), with characters outside the
// Basic Multilingual Plane written as themselves.
juce::String write (const juce::var& value, bool allOnOneLine, int maximumDecimalPlaces = 15);

// Parses JSON text into result; the result of JUCE's parser, after surrogate pairs were joined. Text
// nested deeper than maxDepth fails before the parser sees it (see OutsideText::checkNesting).
juce::Result parse (const juce::String& text, juce::var& result, int maxDepth = OutsideText::maxNesting);

// The parsed value, or void when the text is not JSON.
juce::var parse (const juce::String& text);

// Replaces every escaped surrogate pair ("\uD83E\uDD41", any letter case) by the character it
// stands for, and a lone escaped surrogate, which stands for no character, by "\ufffd" (the
// replacement character). Every other escape, and every character outside escapes, stays.
juce::String joinSurrogateEscapes (const juce::String& jsonText);
} // namespace JsonText
