// Ogg streams made by hand from a real one: pages rewritten with their checksums set again.
#pragma once
#include <juce_core/juce_core.h>
#include <array>

namespace vbtest
{
// The checksum of an Ogg page (its own checksum field counted as zeros).
inline juce::uint32 oggCrc (const juce::uint8* data, size_t size)
{
    static const auto table = []
    {
        std::array<juce::uint32, 256> t {};
        for (juce::uint32 i = 0; i < 256; ++i)
        {
            auto r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    juce::uint32 crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xff];
    return crc;
}

inline size_t oggPageSize (const juce::uint8* page)
{
    size_t size = 27 + (size_t) page[26];
    for (int s = 0; s < page[26]; ++s)
        size += page[27 + s];
    return size;
}

inline void setOggCrc (juce::uint8* page)
{
    for (int i = 0; i < 4; ++i)
        page[22 + i] = 0;
    const auto crc = oggCrc (page, oggPageSize (page));
    for (int i = 0; i < 4; ++i)
        page[22 + i] = (juce::uint8) (crc >> (8 * i));
}

// An Ogg Vorbis stream with `pages` pages of 255 empty packets each (282 bytes a page) between its
// headers and its audio: the Ogg library walks every one of them within a single read of the first
// samples. The audio pages keep their place in the stream's page count.
inline juce::MemoryBlock withEmptyPackets (const juce::MemoryBlock& stream, int pages)
{
    const auto* bytes = static_cast<const juce::uint8*> (stream.getData());
    size_t headersEnd = 0; // the headers' pages: a granule position of 0
    while (headersEnd + 27 <= stream.getSize() && juce::ByteOrder::littleEndianInt64 (bytes + headersEnd + 6) == 0)
        headersEnd += oggPageSize (bytes + headersEnd);
    const auto sequence = headersEnd >= 27 ? juce::ByteOrder::littleEndianInt (bytes + headersEnd + 18) : 0u;

    juce::MemoryOutputStream out;
    out.write (bytes, headersEnd);
    juce::uint8 empty[27 + 255] = { 'O', 'g', 'g', 'S' };
    std::memcpy (empty + 14, bytes + 14, 4);               // the stream's serial number
    empty[26] = 255;
    for (int n = 0; n < pages; ++n)
    {
        const auto number = sequence + (juce::uint32) n;
        for (int i = 0; i < 4; ++i)
            empty[18 + i] = (juce::uint8) (number >> (8 * i));
        setOggCrc (empty);
        out.write (empty, sizeof (empty));
    }
    juce::MemoryBlock rest (bytes + headersEnd, stream.getSize() - headersEnd);
    auto* page = static_cast<juce::uint8*> (rest.getData());
    for (size_t pos = 0; pos + 27 <= rest.getSize(); pos += oggPageSize (page + pos))
    {
        const auto number = juce::ByteOrder::littleEndianInt (page + pos + 18) + (juce::uint32) pages;
        for (int i = 0; i < 4; ++i)
            page[pos + 18 + (size_t) i] = (juce::uint8) (number >> (8 * i));
        setOggCrc (page + pos);
    }
    out << rest;
    return out.getMemoryBlock();
}
} // namespace vbtest
