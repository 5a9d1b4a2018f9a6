#include "engine/SaveDataText.h"
#include "model/OutsideText.h"

namespace
{
// The character an entity name (without '&' and ';') stands for; 0 for none.
juce::juce_wchar entityCharacter (const char* name, size_t length)
{
    const juce::String s (name, length);
    if (s == "amp") return '&';
    if (s == "quot") return '"';
    if (s == "apos") return '\'';
    if (s == "lt") return '<';
    if (s == "gt") return '>';
    if (length > 1 && s[0] == '#')
    {
        const bool hex = s[1] == 'x' || s[1] == 'X';
        const auto digits = s.substring (hex ? 2 : 1);
        if (digits.isEmpty() || ! digits.containsOnly (hex ? "0123456789abcdefABCDEF" : "0123456789"))
            return 0;
        const auto code = hex ? digits.getHexValue32() : digits.getIntValue();
        return code > 0 && code <= 0x10ffff ? (juce::juce_wchar) code : 0;
    }
    return 0;
}
} // namespace

juce::String unescapeXmlAttribute (const juce::String& escaped)
{
    if (! escaped.containsChar ('&'))
        return escaped;

    // Entities are ASCII, so the UTF-8 bytes are copied as they are and only entities decoded.
    const char* p = escaped.toRawUTF8();
    const char* const end = p + escaped.getNumBytesAsUTF8();
    juce::MemoryOutputStream out ((size_t) (end - p));
    while (p < end)
    {
        const char* amp = std::find (p, end, '&');
        out.write (p, (size_t) (amp - p));
        if (amp == end)
            break;

        const char* semicolon = std::find (amp + 1, std::min (end, amp + 12), ';');
        const juce::juce_wchar c = semicolon < end && *semicolon == ';' ? entityCharacter (amp + 1, (size_t) (semicolon - amp - 1)) : 0;
        if (c == 0)
        {
            out.writeByte ('&'); // not an entity: kept as it stands
            p = amp + 1;
            continue;
        }
        char utf8[8] = {};
        juce::CharPointer_UTF8 (utf8).write (c);
        out.write (utf8, juce::CharPointer_UTF8::getBytesRequiredFor (c));
        p = semicolon + 1;
    }
    return out.toUTF8();
}

juce::ValueTree parseSaveData (const juce::String& text)
{
    auto parseWhole = [] (const juce::String& xmlText)
    {
        if (OutsideText::checkNesting (xmlText, OutsideText::Markup::xml).failed())
            return juce::ValueTree();
        auto xml = juce::parseXML (xmlText);
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    };

    // The root element's start tag; attribute values never hold a raw '>' or '"'.
    const int tag = text.indexOf ("<saveData");
    const int tagEnd = tag < 0 ? -1 : text.indexOfChar (tag, '>');
    int name = tagEnd < 0 ? -1 : text.indexOf (tag, "data=\"");
    while (name > 0 && name < tagEnd && ! juce::CharacterFunctions::isWhitespace (text[name - 1]))
        name = text.indexOf (name + 1, "data=\"");
    const int valueStart = name + 6;
    const int valueEnd = name < 0 || name >= tagEnd ? -1 : text.indexOfChar (valueStart, '"');
    if (valueEnd < 0 || valueEnd > tagEnd)
        return parseWhole (text);

    auto tree = parseWhole (text.substring (0, name) + text.substring (valueEnd + 1));
    if (! tree.isValid() || tree.hasProperty ("data"))
        return parseWhole (text); // not the text the processor writes: the reader decides
    tree.setProperty ("data", unescapeXmlAttribute (text.substring (valueStart, valueEnd)), nullptr);
    return tree;
}
