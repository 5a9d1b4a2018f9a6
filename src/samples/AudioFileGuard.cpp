#include "samples/AudioFileGuard.h"

#include <algorithm>
#include <cstring>

namespace AudioFileGuard
{
namespace
{
// Reads a stream at given offsets through a buffer of its own, so that walking thousands of chunk
// or page headers costs a few large reads; puts the stream back where it was when it goes.
class Bytes
{
public:
    explicit Bytes (juce::InputStream& s) : in (s), start (s.getPosition()), length (s.getTotalLength()) {}
    ~Bytes() { in.setPosition (start); }

    juce::int64 begin() const { return start; }
    juce::int64 end() const { return length; }

    // Copies n bytes at pos; false when the stream holds fewer.
    bool readAt (juce::int64 pos, void* dest, int n)
    {
        if (pos < 0 || n < 0 || pos + n > length)
            return false;
        if (n > capacity)
            return false;
        if (pos < bufferStart || pos + n > bufferStart + bufferFill)
        {
            if (! in.setPosition (pos))
                return false;
            bufferStart = pos;
            bufferFill = juce::jmax (0, in.read (buffer.data(), (int) juce::jmin ((juce::int64) capacity, length - pos)));
            if (pos + n > bufferStart + bufferFill)
                return false;
        }
        std::memcpy (dest, buffer.data() + (pos - bufferStart), (size_t) n);
        return true;
    }

    // The offset of the next "OggS" at or after pos, or -1.
    juce::int64 findOggCapture (juce::int64 pos)
    {
        while (pos + 4 <= length)
        {
            const int n = (int) juce::jmin ((juce::int64) capacity, length - pos);
            if (! readAt (pos, scratch.data(), n))
                return -1;
            for (int i = 0; i + 4 <= n; ++i)
                if (std::memcmp (scratch.data() + i, "OggS", 4) == 0)
                    return pos + i;
            if (n < capacity)
                return -1;
            pos += n - 3;
        }
        return -1;
    }

private:
    static constexpr int capacity = 1 << 16;
    juce::InputStream& in;
    const juce::int64 start, length;
    std::vector<char> buffer = std::vector<char> ((size_t) capacity);
    std::vector<char> scratch = std::vector<char> ((size_t) capacity);
    juce::int64 bufferStart = -1;
    int bufferFill = 0;
};

bool isChunk (const juce::uint8* at, const char* name)
{
    return std::memcmp (at, name, 4) == 0;
}

Patch littleEndian32 (juce::int64 offset, juce::uint32 value)
{
    Patch p;
    p.offset = offset;
    p.size = 4;
    for (int i = 0; i < 4; ++i)
        p.bytes[i] = (juce::uint8) (value >> (8 * i));
    return p;
}

Patch bigEndian (juce::int64 offset, juce::uint32 value, int size)
{
    Patch p;
    p.offset = offset;
    p.size = size;
    for (int i = 0; i < size; ++i)
        p.bytes[i] = (juce::uint8) (value >> (8 * (size - 1 - i)));
    return p;
}

// The format tags of a WAV file holding Ogg Vorbis, which the WAV reader hands to the Ogg reader.
bool isOggFormatTag (int tag)
{
    return tag == 0x674f || tag == 0x6750 || tag == 0x6751 || tag == 0x676f || tag == 0x6770 || tag == 0x6771;
}

void refuseLinksBeyondLimit (juce::InputStream& in, Verdict& verdict)
{
    if (scanOgg (in).refused)
        verdict.refused = true;
}
} // namespace

Verdict scanRiff (juce::InputStream& in)
{
    Verdict verdict;
    bool holdsOgg = false;
    {
        Bytes bytes (in);
        juce::uint8 head[12];
        if (bytes.end() < 0 || ! bytes.readAt (bytes.begin(), head, 12))
            return verdict;
        if (! (isChunk (head, "RIFF") || isChunk (head, "RF64")) || ! isChunk (head + 8, "WAVE"))
            return verdict;

        // The reader walks the chunks one after the other, each taking its declared size and a pad
        // byte after an odd one. A chunk that runs past the end of the file is cut to what the file
        // holds, to an even size, so that its end (pad included) is never beyond the file's: the
        // reader's walk through a list chunk's sub-chunks ends only when it reaches that end.
        for (auto pos = bytes.begin() + 12; pos + 8 <= bytes.end();)
        {
            juce::uint8 header[8];
            if (! bytes.readAt (pos, header, 8))
                break;
            const auto size = (juce::uint32) juce::ByteOrder::littleEndianInt (header + 4);
            const auto body = pos + 8;
            const auto room = bytes.end() - body;
            auto declared = (juce::int64) size + (size & 1);

            if (isChunk (header, "fmt "))
            {
                juce::uint8 tag[2];
                if (size >= 2 && bytes.readAt (body, tag, 2))
                    holdsOgg = holdsOgg || isOggFormatTag (juce::ByteOrder::littleEndianShort (tag));
            }
            // The audio keeps its size: it allocates nothing, and a recording cut short still opens.
            if (! isChunk (header, "data") && declared > room)
            {
                const auto bounded = (juce::uint32) (room & ~(juce::int64) 1);
                verdict.patches.push_back (littleEndian32 (pos + 4, bounded));
                declared = bounded;
            }
            pos = body + declared;
        }
    }
    if (holdsOgg)
        refuseLinksBeyondLimit (in, verdict);
    return verdict;
}

Verdict scanAiff (juce::InputStream& in)
{
    Verdict verdict;
    Bytes bytes (in);
    juce::uint8 head[12];
    if (bytes.end() < 0 || ! bytes.readAt (bytes.begin(), head, 12))
        return verdict;
    if (! isChunk (head, "FORM") || ! (isChunk (head + 8, "AIFF") || isChunk (head + 8, "AIFC")))
        return verdict;

    // As the reader walks: a chunk's end is its start plus its size, and the next chunk starts at
    // the next even offset.
    for (auto pos = bytes.begin() + 12; pos + 8 <= bytes.end();)
    {
        juce::uint8 header[8];
        if (! bytes.readAt (pos, header, 8))
            break;
        const auto size = (juce::uint32) juce::ByteOrder::bigEndianInt (header + 4);
        const auto body = pos + 8;
        auto declared = (juce::int64) size;
        if (! isChunk (header, "SSND") && body + declared > bytes.end())
        {
            declared = bytes.end() - body;
            verdict.patches.push_back (bigEndian (pos + 4, (juce::uint32) declared, 4));
        }

        // Markers and comments are read by their count, whatever their chunk holds: the count is
        // cut to what the chunk can hold (each entry takes at least 8 bytes).
        if (isChunk (header, "MARK") || isChunk (header, "COMT"))
        {
            juce::uint8 count[2];
            if (declared >= 2 && bytes.readAt (body, count, 2))
            {
                const auto declaredCount = (juce::uint32) juce::ByteOrder::bigEndianShort (count);
                const auto fits = (juce::uint32) ((declared - 2) / 8);
                if (declaredCount > fits)
                    verdict.patches.push_back (bigEndian (body, fits, 2));
            }
        }
        const auto chunkEnd = body + declared;
        pos = chunkEnd + (chunkEnd & 1);
    }
    return verdict;
}

Verdict scanOgg (juce::InputStream& in)
{
    Verdict verdict;
    Bytes bytes (in);
    if (bytes.end() < 0)
        return verdict;

    // Page by page: the capture pattern, version 0, the header type (bit 2: the first page of a
    // stream), then the segment table that gives the page's size. Where the pages do not follow
    // each other (damage, data before them), the next capture pattern is searched for.
    int starts = 0;
    for (auto pos = bytes.findOggCapture (bytes.begin()); pos >= 0;)
    {
        juce::uint8 header[27];
        juce::uint8 segments[255];
        bool page = bytes.readAt (pos, header, 27) && header[4] == 0;
        const int numSegments = page ? header[26] : 0;
        page = page && bytes.readAt (pos + 27, segments, numSegments);
        if (! page)
        {
            pos = bytes.findOggCapture (pos + 1);
            continue;
        }
        if ((header[5] & 0x02) != 0 && ++starts > maxOggLinks)
        {
            verdict.refused = true;
            return verdict;
        }
        juce::int64 body = 0;
        for (int i = 0; i < numSegments; ++i)
            body += segments[i];
        const auto next = pos + 27 + numSegments + body;
        juce::uint8 capture[4];
        pos = bytes.readAt (next, capture, 4) && std::memcmp (capture, "OggS", 4) == 0 ? next : bytes.findOggCapture (pos + 1);
    }
    return verdict;
}

//==============================================================================
PatchedStream::PatchedStream (juce::InputStream* s, std::vector<Patch> p) : source (s), patches (std::move (p))
{
    std::sort (patches.begin(), patches.end(), [] (const Patch& a, const Patch& b) { return a.offset < b.offset; });
}

PatchedStream::~PatchedStream()
{
    if (owns)
        delete source;
}

int PatchedStream::read (void* destBuffer, int maxBytesToRead)
{
    const auto from = source->getPosition();
    const int got = source->read (destBuffer, maxBytesToRead);
    if (got <= 0)
        return got;
    const auto to = from + got;
    auto* dest = static_cast<juce::uint8*> (destBuffer);
    // Patches are a few bytes each and never overlap: the first that may reach into the range.
    auto it = std::lower_bound (patches.begin(), patches.end(), from - 4, [] (const Patch& p, juce::int64 o) { return p.offset < o; });
    for (; it != patches.end() && it->offset < to; ++it)
        for (int i = 0; i < it->size; ++i)
            if (const auto at = it->offset + i; at >= from && at < to)
                dest[at - from] = it->bytes[i];
    return got;
}
} // namespace AudioFileGuard
