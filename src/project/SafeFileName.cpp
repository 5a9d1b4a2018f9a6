#include "project/SafeFileName.h"
#include "platform/ChildFile.h"

namespace
{
constexpr int maxNameLength = 120;
// A name on Linux file systems holds at most 255 bytes. What the program adds to a name it makes (a
// counter, an extension, the temporary file's suffix: "." + name + extension + "." + 32 digits +
// ".tmp" for a project file) must still fit behind it.
constexpr size_t maxNameBytes = 180;

// The text's first characters, as many as fit in maxBytes bytes of UTF-8: never half a character.
juce::String cutToBytes (const juce::String& text, size_t maxBytes)
{
    auto end = text.getCharPointer();
    for (auto next = end; ! next.isEmpty(); end = next)
    {
        ++next;
        if ((size_t) (next.getAddress() - text.getCharPointer().getAddress()) > maxBytes)
            break;
    }
    return juce::String (text.getCharPointer(), end);
}

juce::String trimEnds (const juce::String& text)
{
    auto name = text.trim();
    while (name.endsWithChar ('.') || name.endsWithChar (' '))
        name = name.dropLastCharacters (1).trimEnd();
    return name;
}

// The text with every character a name cannot hold replaced by '_', its ends trimmed: not cut yet.
juce::String replaceUnsafe (const juce::String& text)
{
    juce::String name;
    for (auto c = text.getCharPointer(); ! c.isEmpty(); ++c)
    {
        const auto ch = *c;
        const bool unsafe = ch < 0x20 || ch == 0x7f || ch == '/' || ch == '\\' || ch == ':';
        name << (unsafe ? (juce::juce_wchar) '_' : ch);
    }
    return trimEnds (name);
}
} // namespace

juce::String makeSafeFileName (const juce::String& text, const juce::String& fallback)
{
    auto name = trimEnds (cutToBytes (replaceUnsafe (text).substring (0, maxNameLength), maxNameBytes));
    if (name.isEmpty() || name.containsOnly ("."))
        return fallback;
    return name;
}

bool safeFileNameShortens (const juce::String& text)
{
    const auto whole = replaceUnsafe (text);
    return whole.length() > maxNameLength || whole.getNumBytesAsUTF8() > maxNameBytes;
}

juce::File safeChildOf (const juce::File& folder, const juce::String& text, const juce::String& fallback)
{
    // The name's form keeps it one component; childFile checks that once more, as the result is written to.
    const auto child = platform::childFile (folder, makeSafeFileName (text, fallback));
    return child != juce::File() ? child : platform::childFile (folder, fallback);
}
