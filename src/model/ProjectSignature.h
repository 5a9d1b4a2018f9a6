#pragma once

#include <juce_core/juce_core.h>

// The signature behind the state text of a project file: 20 decimal digits appended with no
// separator, computed from the text and a key. It lets the program notice a project text that was
// changed or damaged outside it; it proves nothing about who wrote it, so a text that verifies still
// goes through the document normaliser. Characters count as code points, never as UTF-8 bytes.
//
// Pure functions, callable from any thread.

constexpr int signatureLength = 20;

// The 64-bit string hash of text followed by key, in unsigned decimal, padded on the right with '0'
// to 20 characters.
juce::String computeSignature (const juce::String& key, const juce::String& text);

// True when the text ends with the signature of the text before it (false below 20 characters).
bool verifySignature (const juce::String& key, const juce::String& text);

// Removes the last 20 characters in place; a text of 20 characters or fewer becomes empty.
void stripSignature (juce::String& text);

// The key projects are signed with: the environment variable VELBROOK_SIGNING_KEY when it is set and
// not empty, otherwise the built-in 21-character key that every copy of the program shares.
juce::String loadSigningKey();
