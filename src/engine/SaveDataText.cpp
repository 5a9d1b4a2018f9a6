#include "engine/SaveDataText.h"
#include "model/LaunchpadData.h"
#include "model/OutsideText.h"

#include <algorithm>
#include <cstring>
#include <optional>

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

namespace
{
// The framework's reader appends each entity, and each run of text between two, to a string that it
// measures and grows again every time, so its time grows with the square of the entities: a million
// of them hold a thread for well over a minute. What goes to it holds no more than this many (the
// processor's own text has a handful outside "data": quotes and line ends in the notes, '&' in paths).
constexpr int maxFrameworkEntities = 20000;

juce::ValueTree parseWhole (const juce::String& xmlText)
{
    if (OutsideText::checkNesting (xmlText, OutsideText::Markup::xml).failed())
        return {};
    const char* bytes = xmlText.toRawUTF8();
    if (std::count (bytes, bytes + xmlText.getNumBytesAsUTF8(), '&') > maxFrameworkEntities)
        return {};
    auto xml = juce::parseXML (xmlText);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The bytes the framework's reader takes into a name; every byte of a multi-byte character counts
// (its reader then decides on the letter).
bool isNameByte (char c)
{
    return juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar) (unsigned char) c) || c == '_' || c == '-'
           || c == ':' || c == '.' || (unsigned char) c >= 0x80;
}

// Where the root element's "data" attribute lies in the bytes: from its name to its closing quote.
struct DataAttribute
{
    size_t nameStart = 0, valueStart = 0, valueEnd = 0;
};

// Reads the prolog and the root's start tag as the framework's reader does: either quote, a value
// running to the next quote of its own kind (a '>' inside it is text). Nothing when the start tag
// has no "data" attribute or is not of that simple form.
std::optional<DataAttribute> findDataAttribute (const char* p, size_t n)
{
    size_t i = 0;
    auto find = [p, n] (size_t from, const char* what) -> size_t
    {
        const auto* end = p + n;
        const auto* at = std::search (p + std::min (from, n), end, what, what + std::strlen (what));
        return at == end ? n : (size_t) (at - p);
    };
    for (;;) // white space, the XML declaration and comments before the root
    {
        while (i < n && isSpace (p[i]))
            ++i;
        if (i + 1 >= n || p[i] != '<')
            return std::nullopt;
        size_t close = n;
        if (p[i + 1] == '?')
            close = find (i + 2, "?>") + 2;
        else if (n - i >= 4 && std::memcmp (p + i, "<!--", 4) == 0)
            close = find (i + 4, "-->") + 3;
        else if (p[i + 1] == '!')
            return std::nullopt; // a document type: the framework's reader decides
        else
            break;
        if (close > n)
            return std::nullopt;
        i = close;
    }

    ++i;
    const size_t elementName = i;
    while (i < n && isNameByte (p[i]))
        ++i;
    if (i == elementName)
        return std::nullopt;

    for (;;)
    {
        while (i < n && isSpace (p[i]))
            ++i;
        if (i >= n || ! isNameByte (p[i]))
            return std::nullopt; // the tag ends (or is malformed) without one
        const size_t nameStart = i;
        while (i < n && isNameByte (p[i]))
            ++i;
        const size_t nameEnd = i;
        while (i < n && isSpace (p[i]))
            ++i;
        if (i >= n || p[i] != '=')
            return std::nullopt;
        ++i;
        while (i < n && isSpace (p[i]))
            ++i;
        if (i >= n || (p[i] != '"' && p[i] != '\''))
            return std::nullopt;
        const char quote = p[i++];
        const auto* close = static_cast<const char*> (std::memchr (p + i, quote, n - i));
        if (close == nullptr)
            return std::nullopt;
        const auto valueEnd = (size_t) (close - p);
        if (nameEnd - nameStart == 4 && std::memcmp (p + nameStart, "data", 4) == 0)
            return DataAttribute { nameStart, i, valueEnd };
        i = valueEnd + 1;
    }
}
} // namespace

juce::ValueTree parseSaveData (const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    const size_t size = text.getNumBytesAsUTF8();
    const auto data = findDataAttribute (bytes, size);
    if (! data)
        return parseWhole (text);

    // The text without the attribute: every cut falls on an ASCII byte, so both parts are whole UTF-8.
    const auto part = [bytes] (size_t from, size_t to)
    { return juce::String (juce::CharPointer_UTF8 (bytes + from), juce::CharPointer_UTF8 (bytes + to)); };
    auto tree = parseWhole (part (0, data->nameStart) + part (data->valueEnd + 1, size));
    if (! tree.isValid() || tree.hasProperty ("data"))
        return parseWhole (text); // not the text the processor writes: the reader decides
    tree.setProperty ("data", unescapeXmlAttribute (part (data->valueStart, data->valueEnd)), nullptr);
    return tree;
}

juce::Result checkSaveData (const juce::String& text)
{
    const auto state = parseSaveData (text);
    if (! state.isValid()) // the restore takes any root element's properties, as it does here
        return juce::Result::fail ("the project text is not XML the program can read");
    if (! state.hasProperty ("data"))
        return juce::Result::ok(); // settings only: the document stays as it is
    juce::var document;
    return LaunchpadData::parse (state["data"].toString(), document);
}
