#include "model/OutsideText.h"

#include <climits>
#include <cstring>

namespace OutsideText
{
namespace
{
// The length of the well-formed UTF-8 sequence at p (at most `left` bytes), or 0.
size_t sequenceLength (const unsigned char* p, size_t left)
{
    const unsigned c = p[0];
    if (c < 0x80)
        return 1;

    size_t length = 0;
    unsigned low = 0x80, high = 0xbf; // the range of the second byte
    if (c >= 0xc2 && c <= 0xdf)       length = 2;
    else if (c == 0xe0)               { length = 3; low = 0xa0; }
    else if (c >= 0xe1 && c <= 0xec)  length = 3;
    else if (c == 0xed)               { length = 3; high = 0x9f; } // no surrogates
    else if (c >= 0xee && c <= 0xef)  length = 3;
    else if (c == 0xf0)               { length = 4; low = 0x90; }
    else if (c >= 0xf1 && c <= 0xf3)  length = 4;
    else if (c == 0xf4)               { length = 4; high = 0x8f; } // nothing above U+10FFFF
    else
        return 0;

    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((p[i] & 0xc0) != 0x80)
            return 0;
    return length;
}

//==============================================================================
// The nesting scan walks the text as the framework's readers do, character by character: they skip
// what iswspace calls whitespace, not only ASCII.
using Chars = juce::String::CharPointerType;

Chars skipSpace (Chars p)
{
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    return p;
}

bool startsWith (Chars p, const char* ascii)
{
    for (; *ascii != 0; ++ascii, ++p)
        if (*p != (juce::juce_wchar) (unsigned char) *ascii)
            return false;
    return true;
}

// Moves p past the next occurrence of ascii; false (p at the end) when there is none.
bool skipPast (Chars& p, const char* ascii)
{
    for (; ! p.isEmpty(); ++p)
    {
        if (startsWith (p, ascii))
        {
            p += (int) std::strlen (ascii);
            return true;
        }
    }
    return false;
}

juce::Result tooDeep (int maxDepth)
{
    return juce::Result::fail ("the text nests deeper than " + juce::String (maxDepth) + " levels");
}

juce::Result checkJson (Chars p, int maxDepth)
{
    // The reader takes one array or object at the start, refuses anything else there, and reads
    // nothing after it.
    p = skipSpace (p);
    if (*p != '[' && *p != '{')
        return juce::Result::ok();

    int depth = 0;
    for (;;)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
            case 0:
                return juce::Result::ok();
            case '"':
            case '\'':
                // A string ends at its own quote; a backslash takes the next character with it.
                for (;;)
                {
                    const auto s = p.getAndAdvance();
                    if (s == 0 || (s == '\\' && p.getAndAdvance() == 0))
                        return juce::Result::ok();
                    if (s == c)
                        break;
                }
                break;
            case '[':
            case '{':
                if (++depth > maxDepth)
                    return tooDeep (maxDepth);
                break;
            case ']':
            case '}':
                if (--depth == 0)
                    return juce::Result::ok();
                break;
            case '-':
                // The reader takes the character after a minus sign (and any whitespace) as the
                // number's first digit, whatever it is: a quote there opens no string.
                p = skipSpace (p);
                if (p.getAndAdvance() == 0)
                    return juce::Result::ok();
                break;
            default:
                break;
        }
    }
}

// A character of an XML name, as the framework's reader takes it.
bool isXmlNameChar (juce::juce_wchar c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || c == '_' || c == '-' || c == ':' || c == '.';
    return c >= 0xa0 && juce::CharacterFunctions::isLetterOrDigit (c);
}

// Moves p (at '&') past a well-formed entity: a name, up to 12 decimal or 8 hexadecimal digits, then
// ';'. False for anything else: the reader would read on to the next ';', wherever it is, past quotes
// and tags the scan would take as they stand. "&#" followed by neither a digit nor 'x' is the one
// malformed entity the reader passes over in place: it takes the two characters as they stand.
bool skipXmlEntity (Chars& p)
{
    ++p;
    int length = 0;
    if (*p == '#')
    {
        ++p;
        const bool hex = *p == 'x' || *p == 'X';
        if (! hex && ! (*p >= '0' && *p <= '9'))
            return true;
        if (hex)
            ++p;
        for (; hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : (*p >= '0' && *p <= '9'); ++p)
            ++length;
        if (length > (hex ? 8 : 12))
            return false;
    }
    else
    {
        for (; isXmlNameChar (*p); ++p)
            ++length;
    }
    if (length == 0 || *p != ';')
        return false;
    ++p;
    return true;
}

// What the reader passes over between elements: comments, processing instructions and, inside an
// element, CDATA sections. Moves p past the one that starts there; `ended` when it runs to the end.
enum class Aside { none, skipped, ended };

Aside skipXmlAside (Chars& p, bool inElement)
{
    struct Form
    {
        const char* open;
        const char* close;
    };
    static constexpr Form forms[] = { { "<!--", "-->" }, { "<?", "?>" }, { "<![CDATA[", "]]>" } };
    for (const auto& form : forms)
    {
        if ((inElement || form.close[0] != ']') && startsWith (p, form.open))
        {
            p += (int) std::strlen (form.open);
            return skipPast (p, form.close) ? Aside::skipped : Aside::ended;
        }
    }
    return Aside::none;
}

juce::Result checkXml (Chars p, int maxDepth)
{
    const auto unreadable = [] { return juce::Result::fail ("the XML has a form the program does not read"); };
    // Where the text ends before the reader gets deeper, the reader stops there too.
    const auto ended = juce::Result::ok();

    // Before the root element: whitespace, comments and processing instructions (the declaration).
    for (;;)
    {
        p = skipSpace (p);
        const auto aside = skipXmlAside (p, false);
        if (aside == Aside::ended)
            return ended;
        if (aside == Aside::none)
            break;
    }
    if (*p != '<')
        return juce::Result::ok(); // no element: the reader finds none
    if (p[1] == '!')
        return unreadable(); // a document type declaration

    int depth = 0;
    for (;;)
    {
        // At the '<' of a start tag: its name, then its attributes.
        ++p;
        if (! isXmlNameChar (*p))
            return unreadable();
        while (isXmlNameChar (*p))
            ++p;
        if (++depth > maxDepth)
            return tooDeep (maxDepth);

        for (;;)
        {
            p = skipSpace (p);
            const auto c = *p;
            if (c == 0)
                return ended;
            if (c == '/' && p[1] == '>')
            {
                p += 2;
                --depth;
                break;
            }
            if (c == '>')
            {
                ++p;
                break;
            }
            if (! isXmlNameChar (c))
                return unreadable();
            while (isXmlNameChar (*p))
                ++p;
            p = skipSpace (p);
            if (*p != '=')
                return unreadable();
            p = skipSpace (p + 1);
            const auto quote = *p;
            if (quote != '"' && quote != '\'')
                return unreadable(); // the reader would end the element here and read on as text
            for (++p; *p != quote;)
            {
                if (*p == 0)
                    return ended;
                if (*p != '&')
                    ++p;
                else if (! skipXmlEntity (p))
                    return unreadable();
            }
            ++p;
        }

        // The element's content, up to the next start tag.
        for (;;)
        {
            if (depth == 0)
                return juce::Result::ok(); // the root element is complete: the reader stops there
            const auto c = *p;
            if (c == 0)
                return ended;
            if (c == '&')
            {
                if (! skipXmlEntity (p))
                    return unreadable();
            }
            else if (c != '<')
            {
                ++p;
            }
            else if (const auto aside = skipXmlAside (p, true); aside != Aside::none)
            {
                if (aside == Aside::ended)
                    return ended;
            }
            else if (p[1] == '/')
            {
                // The reader ends the element at the next '>', whatever the name.
                if (! skipPast (p, ">"))
                    return ended;
                --depth;
            }
            else if (p[1] == '!')
            {
                return unreadable();
            }
            else
            {
                break;
            }
        }
    }
}
} // namespace

juce::String fromUtf8 (const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (bytes == nullptr)
        return {};
    if (const void* zero = std::memchr (bytes, 0, size))
        size = (size_t) (static_cast<const unsigned char*> (zero) - bytes);

    juce::MemoryOutputStream out (size + 1);
    for (size_t i = 0; i < size;)
    {
        if (const auto n = sequenceLength (bytes + i, size - i))
        {
            out.write (bytes + i, n);
            i += n;
        }
        else
        {
            out.write ("\xef\xbf\xbd", 3);
            ++i;
        }
    }
    return out.toUTF8();
}

juce::String fromFileBytes (const juce::MemoryBlock& bytes)
{
    const auto* b = static_cast<const unsigned char*> (bytes.getData());
    const auto size = bytes.getSize();
    if (size >= 2 && ((b[0] == 0xfe && b[1] == 0xff) || (b[0] == 0xff && b[1] == 0xfe)))
    {
        // The framework reads UTF-16; its result passes the same rules (a lone surrogate).
        const auto text = juce::String::createStringFromData (b, (int) juce::jmin (size, (size_t) INT_MAX));
        return fromUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    if (size >= 3 && b[0] == 0xef && b[1] == 0xbb && b[2] == 0xbf)
        return fromUtf8 (b + 3, size - 3);
    return fromUtf8 (b, size);
}

juce::Result checkNesting (const juce::String& text, Markup markup, int maxDepth)
{
    return markup == Markup::json ? checkJson (text.getCharPointer(), maxDepth) : checkXml (text.getCharPointer(), maxDepth);
}
} // namespace OutsideText
