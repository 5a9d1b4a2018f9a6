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
// byte-order mark skipped), both through fromUtf8's rules. Files of the per-user folder are read
// through platform::readUserFile, which opens no pipe or device and bounds the size.
juce::String fromFileBytes (const juce::MemoryBlock& bytes);

// The framework's JSON and XML readers recurse once per level of nesting: text nested a few hundred
// thousand levels deep (a few hundred bytes in a compressed project file) runs any thread out of
// stack, and so would a tree that deep when it is copied, written or freed. Outside text reaches those
// readers only after checkNesting has passed it, which keeps every read a few kilobytes of stack deep
// on any thread (a host's, the loader's, the update check's).
enum class Markup { json, xml };

// The deepest nesting outside documents may have. The program's own nest about ten levels deep (a
// beat's steps in a box on a page of a project); the rest is margin for what other versions may add.
constexpr int maxNesting = 64;

// Ok when the text may be handed to the framework's reader: its arrays and objects (JSON) or elements
// (XML) nest at most maxDepth levels deep everywhere that reader would go. The scan follows the
// reader's own rules: brackets inside strings (either quote, backslash escapes) do not count, nor do
// tags inside comments, CDATA sections or quoted attribute values. XML whose reading the scan cannot
// follow is refused as well: a document type declaration (its entities can expand into elements the
// text does not show), a malformed tag or entity. Only the nesting is checked; the reader still finds
// every other fault.
juce::Result checkNesting (const juce::String& text, Markup markup, int maxDepth = maxNesting);
} // namespace OutsideText
