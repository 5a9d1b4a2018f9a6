#include "samples/SampleNameText.h"

#include <climits>

namespace samplename
{
bool isPathSeparator (juce::juce_wchar c) noexcept { return c == '\\' || c == '/'; }
bool isAsciiDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }
bool isAsciiCapital (juce::juce_wchar c) noexcept { return c >= 'A' && c <= 'Z'; }
bool isAsciiLetter (juce::juce_wchar c) noexcept { return isAsciiCapital (c) || (c >= 'a' && c <= 'z'); }

bool isAsciiDigits (const juce::String& text)
{
    if (text.isEmpty())
        return false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (! isAsciiDigit (p.getAndAdvance()))
            return false;

    return true;
}

int digitsValue (const juce::String& digits)
{
    juce::int64 value = 0;

    for (auto p = digits.getCharPointer(); ! p.isEmpty();)
    {
        value = value * 10 + (juce::int64) (p.getAndAdvance() - '0');
        if (value > INT_MAX)
            return INT_MAX;
    }

    return (int) value;
}

int lastSeparatorIndex (const juce::String& text)
{
    return juce::jmax (text.lastIndexOfChar ('\\'), text.lastIndexOfChar ('/'));
}

static int firstSeparatorIndex (const juce::String& text)
{
    return text.indexOfAnyOf ("\\/");
}

juce::String fileNameOf (const juce::String& path)
{
    return path.substring (lastSeparatorIndex (path) + 1);
}

juce::String removeExtension (const juce::String& text)
{
    return text.upToLastOccurrenceOf (".", false, false);
}

juce::String foldDoubleUnderscores (juce::String text, int passes)
{
    for (int i = 0; i < passes; ++i)
        text = text.replace ("__", "_");

    return text;
}

juce::String normaliseSeparators (const juce::String& text)
{
    auto result = text;

    for (auto* mark : { " ", "-", ".", "(", ")", "[", "]", ":", ";", ",", "!", "?", "'" })
        result = result.replace (mark, "_", true);

    return result.replace ("___", "_").replace ("__", "_");
}

juce::StringArray splitCamelCase (const juce::String& text)
{
    juce::StringArray pieces;
    juce::String piece;
    int pieceLength = 0;
    juce::juce_wchar previous = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (isAsciiCapital (c) && ! isAsciiCapital (previous) && pieceLength >= 2)
        {
            pieces.add (piece);
            piece.clear();
            pieceLength = 0;
        }

        piece += c;
        ++pieceLength;
        previous = c;
    }

    pieces.add (piece);
    return pieces;
}

juce::StringArray folderNames (const juce::String& path)
{
    const auto folderPart = path.substring (0, juce::jmax (0, lastSeparatorIndex (path)));
    const auto firstSeparator = firstSeparatorIndex (folderPart);

    juce::StringArray names;
    if (lastSeparatorIndex (path) < 0 || firstSeparator < 0)
        return names;

    juce::StringArray parts;
    parts.addTokens (folderPart.substring (firstSeparator + 1), "\\/", "");

    for (int i = parts.size(); --i >= 0 && names.size() < 3;)
    {
        auto name = normaliseSeparators (parts[i]);
        if (name.isNotEmpty())
            names.add (name);
    }

    return names;
}

juce::String parentFolderText (const juce::String& path)
{
    const auto folderEnd = lastSeparatorIndex (path);
    if (folderEnd < 0)
        return {};

    const auto folderPart = path.substring (0, folderEnd);
    const auto parentStart = lastSeparatorIndex (folderPart);
    if (parentStart < 0)
        return folderPart;

    const auto parent = folderPart.substring (parentStart + 1);
    const auto rest = folderPart.substring (0, parentStart);
    const auto grandparentStart = lastSeparatorIndex (rest);
    if (grandparentStart < 0)
        return rest;

    return rest.substring (grandparentStart + 1) + "_" + parent;
}

bool hasLoopWord (const juce::String& text)
{
    const auto words = text.toLowerCase().replaceCharacters ("-_.", "   ");
    auto isWordChar = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isLetterOrDigit (c); };

    for (int i = words.indexOf ("loop"); i >= 0; i = words.indexOf (i + 1, "loop"))
    {
        if (i > 0 && isWordChar (words[i - 1]))
            continue;

        const auto after = words[i + 4];
        if (! isWordChar (after))
            return true;
        if (after == 's' && ! isWordChar (words[i + 5]))
            return true;
    }

    return false;
}
} // namespace samplename
