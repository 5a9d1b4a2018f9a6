/*
 * Wraps JUCE's JSON reading and writing so that characters escaped as a surrogate pair become one
 * real character first. Both directions pass through joinSurrogateEscapes, which copies unchanged
 * stretches and replaces only surrogate escapes. Parsing then checks the nesting depth of the
 * joined text, and only text that passes reaches the JSON parser.
 */
#include "model/JsonText.h"

namespace JsonText
{
namespace
{
int hexValue (char c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The 16-bit value of "\uXXXX" at text[at], or -1 when no such escape starts there.
int unicodeEscapeAt (const char* text, size_t length, size_t at) noexcept
{
    if (at + 6 > length || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    int value = 0;
    for (size_t i = at + 2; i < at + 6; ++i)
    {
        const int digit = hexValue (text[i]);
        if (digit < 0)
            return -1;
        value = (value << 4) | digit;
    }
    return value;
}

bool isHighSurrogate (int unit) noexcept { return unit >= 0xd800 && unit <= 0xdbff; }
bool isLowSurrogate (int unit) noexcept { return unit >= 0xdc00 && unit <= 0xdfff; }
} // namespace

juce::String joinSurrogateEscapes (const juce::String& jsonText)
{
    if (! jsonText.contains ("\\u"))
        return jsonText;

    // Worked on as UTF-8 bytes: a backslash is ASCII and never part of another character's bytes.
    const char* text = jsonText.toRawUTF8();
    const size_t length = jsonText.getNumBytesAsUTF8();
    juce::MemoryOutputStream out (length);
    size_t copiedUpTo = 0;

    for (size_t at = 0; at < length;)
    {
        if (text[at] != '\\')
        {
            ++at;
            continue;
        }

        const int unit = unicodeEscapeAt (text, length, at);
        if (! isHighSurrogate (unit) && ! isLowSurrogate (unit))
        {
            at += 2; // any other escape, an escaped backslash included, is kept whole
            continue;
        }

        out.write (text + copiedUpTo, at - copiedUpTo);
        const int next = isHighSurrogate (unit) ? unicodeEscapeAt (text, length, at + 6) : -1;
        if (isLowSurrogate (next))
        {
            out.appendUTF8Char ((juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (next - 0xdc00)));
            at += 12;
        }
        else
        {
            // A half without its partner becomes the replacement character's escape. Only six
            // bytes are consumed, so whatever follows is examined afresh.
            out << "\\ufffd";
            at += 6;
        }
        copiedUpTo = at;
    }

    // Each replacement moves copiedUpTo on by at least six, so zero means nothing was replaced.
    if (copiedUpTo == 0)
        return jsonText;
    out.write (text + copiedUpTo, length - copiedUpTo);
    return out.toUTF8();
}

juce::String write (const juce::var& value, bool allOnOneLine, int maximumDecimalPlaces)
{
    return joinSurrogateEscapes (juce::JSON::toString (value, allOnOneLine, maximumDecimalPlaces));
}

juce::Result parse (const juce::String& text, juce::var& result, int maxDepth)
{
    const auto joined = joinSurrogateEscapes (text);
    const auto nesting = OutsideText::checkNesting (joined, OutsideText::Markup::json, maxDepth);
    return nesting.wasOk() ? juce::JSON::parse (joined, result) : nesting;
}

juce::var parse (const juce::String& text)
{
    juce::var result;
    // Failure becomes a void var and the error text is dropped.
    return parse (text, result).wasOk() ? result : juce::var();
}
} // namespace JsonText
