#include "project/SafeFileName.h"

namespace
{
constexpr int maxNameLength = 120;

juce::String trimEnds (const juce::String& text)
{
    auto name = text.trim();
    while (name.endsWithChar ('.') || name.endsWithChar (' '))
        name = name.dropLastCharacters (1).trimEnd();
    return name;
}
} // namespace

juce::String makeSafeFileName (const juce::String& text, const juce::String& fallback)
{
    juce::String name;
    for (auto c = text.getCharPointer(); ! c.isEmpty(); ++c)
    {
        const auto ch = *c;
        const bool unsafe = ch < 0x20 || ch == 0x7f || ch == '/' || ch == '\\' || ch == ':';
        name << (unsafe ? (juce::juce_wchar) '_' : ch);
    }

    name = trimEnds (trimEnds (name).substring (0, maxNameLength));
    if (name.isEmpty() || name.containsOnly ("."))
        return fallback;
    return name;
}

juce::File safeChildOf (const juce::File& folder, const juce::String& text, const juce::String& fallback)
{
    const auto child = folder.getChildFile (makeSafeFileName (text, fallback));
    // Guaranteed by the name's form; checked once more because the result is written to.
    return child.getParentDirectory() == folder ? child : folder.getChildFile (fallback);
}
