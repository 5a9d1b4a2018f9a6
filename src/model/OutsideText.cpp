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

juce::String loadFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};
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
} // namespace OutsideText
