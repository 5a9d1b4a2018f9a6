#pragma once

#include <juce_core/juce_core.h>

// Text from bytes that came from outside (a host's state, a project file, a settings file, a file's
// tags). A juce::String must hold well-formed UTF-8: the framework's string functions trust every
// lead byte and read past the end of a string whose last character is cut short. So outside bytes
// become text only through here, never through juce::String::fromUTF8 directly.
namespace OutsideText
{
// The text of the bytes up to the first zero byte (or the end); every byte that does not begin a
// well-formed UTF-8 sequence (a stray continuation byte, a cut or overlong sequence, a surrogate,
// a code above U+10FFFF) reads as U+FFFD. Well-formed text comes back unchanged.
juce::String fromUtf8 (const void* data, size_t size);

// The text of a file's bytes: UTF-16 after its byte-order mark, anything else as UTF-8 (a UTF-8
// byte-order mark skipped), both through fromUtf8's rules. Empty for a file that cannot be read.
juce::String loadFile (const juce::File& file);
} // namespace OutsideText
