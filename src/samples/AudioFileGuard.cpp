#include "samples/AudioFileGuard.h"

#include "model/OutsideText.h"

#include <algorithm>
#include <cstring>

namespace AudioFileGuard
{
namespace
{
// Whether the thread the scan runs on was asked to stop (a loader, a conversion worker, an
// analysis thread): a scan that walks a long file gives up then, so closing never waits for it.
bool stopRequested()
{
    if (auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob(); job != nullptr && job->shouldExit())
        return true;
    return juce::Thread::currentThreadShouldExit();
}

// Reads a stream at given offsets through a buffer of its own, so that walking thousands of chunk
// or page headers costs a few large reads; puts the stream back where it was when it goes.
class Bytes
{
public:
    explicit Bytes (juce::InputStream& s) : in (s), start (s.getPosition()), length (s.getTotalLength()) {}
    ~Bytes() { in.setPosition (start); }

    juce::int64 begin() const { return start; }
    juce::int64 end() const { return length; }

    // Copies n bytes at pos; false when the stream holds fewer, or the thread was asked to stop.
    // A header read fills 512 bytes, a page header's most (a run of small chunks comes in one read,
    // and a walk over large chunks or pages reads little beyond each header); a search fills the
    // whole buffer.
    bool readAt (juce::int64 pos, void* dest, int n)
    {
        if (pos < 0 || n < 0 || pos + n > length)
            return false;
        if (n > capacity)
            return false;
        if (pos < bufferStart || pos + n > bufferStart + bufferFill)
        {
            if (stopped || (stopped = stopRequested()))
                return false;
            if (! in.setPosition (pos))
                return false;
            bufferStart = pos;
            const auto wanted = juce::jmin ((juce::int64) juce::jmax (n, headerFill), length - pos);
            bufferFill = juce::jmax (0, in.read (buffer.data(), (int) wanted));
            if (pos + n > bufferStart + bufferFill)
                return false;
        }
        std::memcpy (dest, buffer.data() + (pos - bufferStart), (size_t) n);
        return true;
    }

    // Copies n bytes at pos, in pieces the buffer holds.
    bool readInto (juce::int64 pos, int n, juce::MemoryBlock& dest)
    {
        dest.setSize ((size_t) n);
        for (int done = 0; done < n;)
        {
            const int piece = juce::jmin (capacity, n - done);
            if (! readAt (pos + done, static_cast<char*> (dest.getData()) + done, piece))
                return false;
            done += piece;
        }
        return true;
    }

    bool wasStopped() const { return stopped; }

    // The offset of the next "OggS" starting at or after pos and before until, or -1.
    juce::int64 findOggCapture (juce::int64 pos, juce::int64 until)
    {
        until = juce::jmin (until, length - 3);
        while (pos < until)
        {
            const int n = (int) juce::jmin ((juce::int64) capacity, until + 3 - pos);
            if (! readAt (pos, scratch.data(), n))
                return -1;
            for (int i = 0; i + 4 <= n; ++i)
                if (std::memcmp (scratch.data() + i, "OggS", 4) == 0)
                    return pos + i;
            pos += n - 3;
        }
        return -1;
    }

private:
    static constexpr int capacity = 1 << 17;
    static constexpr int headerFill = 512;
    juce::InputStream& in;
    const juce::int64 start, length;
    std::vector<char> buffer = std::vector<char> ((size_t) capacity);
    std::vector<char> scratch = std::vector<char> ((size_t) capacity);
    juce::int64 bufferStart = -1;
    int bufferFill = 0;
    bool stopped = false;
};

// Chunks the framework's WAV reader reads a body of; at a chunk of any other name that declares
// no body it ends its walk.
bool isKnownRiffChunk (const juce::uint8* at)
{
    for (auto* name : { "fmt ", "data", "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST", "acid", "Trkn" })
        if (std::memcmp (at, name, 4) == 0)
            return true;
    return false;
}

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

// The text items of a WAV file's "INFO" list the framework's reader takes, in upper case.
bool isKnownInfoItem (const juce::uint8* at)
{
    static constexpr char items[] = "IARLIARTIBSUICNMCMNTICMTCOMMICMSICOPICDSICNTICRPICRDIDITICASIDIMDIRCIDSTIDPIIEDTIAS8CODETCDO"
                                    "IENGIAS5IAS1IAS4GENRIKEYLANGTLENILGTLOCAILIUILGUIMEDIMBIIMBUIMITIMIUIMUSIAS9PRT2TORGPRT1IPRO"
                                    "IPRDIPDSISDTRATEAGESIRTDIRIPISGNIAS2IAS7ISHPIAS6ISFTDISPISRCISRFISTRSTARTCODSTATISBJTAPEITCH"
                                    "IAS3ISMPINAMIPRTTRCKTURLVMAJVMINTVERIWMUIWRIYEAR";
    char upper[4];
    for (int i = 0; i < 4; ++i)
        upper[i] = (char) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) at[i]);
    for (size_t i = 0; i + 4 < sizeof (items); i += 4)
        if (std::memcmp (items + i, upper, 4) == 0)
            return true;
    return false;
}

// The reader parses a WAV file's "axml" and "iXML" chunks with the framework's XML reader, which
// recurses once per level (a chunk of a few hundred KB nested deep enough ran its thread out of
// stack), and the program uses neither: one larger than any real one, or nested deeper than outside
// text may be, is shown to the reader under a name it steps over.
bool isSafeXmlChunk (Bytes& bytes, juce::int64 body, juce::int64 size)
{
    constexpr juce::int64 maxXmlChunk = 1 << 20;
    juce::MemoryBlock text;
    return size <= maxXmlChunk && bytes.readInto (body, (int) size, text)
           && OutsideText::checkNesting (OutsideText::fromUtf8 (text.getData(), text.getSize()), OutsideText::Markup::xml).wasOk();
}

Patch renamed (juce::int64 offset, const char* name)
{
    Patch p;
    p.offset = offset;
    p.size = 4;
    std::memcpy (p.bytes, name, 4);
    return p;
}

// Refused for holding more of something than any real sound file does; the reason says what.
void refuseBeyond (Verdict& verdict, const juce::String& what, juce::int64 limit, const juce::String& unit = {})
{
    verdict.refused = true;
    verdict.reason = what + " than a sound file needs (more than " + juce::String (limit) + unit + ")";
}

// What the reader's walk costs, counted as it goes: every chunk header it reads, and every marker
// it turns into metadata.
struct Walk
{
    juce::int64 chunks = 0, markers = 0;

    bool step() { return ++chunks <= maxChunkWalk; }
    bool mark (juce::int64 n) { return (markers += n) <= maxMarkers; }

    void refuse (Verdict& verdict) const
    {
        if (chunks > maxChunkWalk)
            refuseBeyond (verdict, "it holds more chunks", maxChunkWalk);
        else
            refuseBeyond (verdict, "it holds more markers", maxMarkers);
    }
};

// Refused for the stop, not for anything the file holds: no reason of the file's.
void refuseStopped (Verdict& verdict)
{
    verdict.refused = true;
}

// The sub-chunks of a WAV list chunk, walked as the reader walks them: an "adtl" list's labels,
// notes and regions one after the other (a pad byte after an odd one), an "INFO" list's items
// eight bytes at a time, past the text of an item the reader takes, up to an item of no length.
bool walkList (Bytes& bytes, juce::int64 pos, juce::int64 end, Walk& walk)
{
    juce::uint8 kind[4];
    if (! bytes.readAt (pos, kind, 4))
        return true;
    pos += 4;
    if (isChunk (kind, "adtl"))
    {
        juce::uint8 header[8];
        while (pos < end && bytes.readAt (pos, header, 8))
        {
            if (! walk.step())
                return false;
            if ((isChunk (header, "labl") || isChunk (header, "note") || isChunk (header, "ltxt")) && ! walk.mark (1))
                return false;
            const auto size = (juce::int64) (juce::uint32) juce::ByteOrder::littleEndianInt (header + 4);
            pos += 8 + size + (size & 1);
        }
    }
    else if (isChunk (kind, "INFO") || isChunk (kind, "info"))
    {
        juce::uint8 header[8];
        while (pos < end && bytes.readAt (pos, header, 8))
        {
            if (! walk.step())
                return false;
            const auto remaining = end - (pos + 4);
            if (remaining <= 0)
                break;
            const auto size = juce::jmin (remaining, (juce::int64) juce::ByteOrder::littleEndianInt (header + 4));
            if (size <= 0)
                break;
            pos += 8 + (isKnownInfoItem (header) ? size : 0);
        }
    }
    return true;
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

        // The reader walks the chunks up to the end the RIFF size (or an RF64 file's "ds64" chunk)
        // declares, and stops at a chunk it does not know that declares no body: the walk here
        // ends where it does, so a file with a long tail of zero bytes is not read through.
        auto walkEnd = bytes.begin() + 8 + (juce::int64) (juce::uint32) juce::ByteOrder::littleEndianInt (head + 4);
        if (isChunk (head, "RF64"))
        {
            // Without a "ds64" chunk first the reader walks nothing.
            juce::uint8 ds64[16];
            walkEnd = bytes.begin();
            if (bytes.readAt (bytes.begin() + 12, ds64, 16) && isChunk (ds64, "ds64")
                && juce::ByteOrder::littleEndianInt (ds64 + 4) >= 28)
            {
                const auto riffSize = (juce::uint64) juce::ByteOrder::littleEndianInt64 (ds64 + 8);
                walkEnd = riffSize >= (juce::uint64) bytes.end() ? bytes.end() : bytes.begin() + 8 + (juce::int64) riffSize;
            }
        }

        // The reader walks the chunks one after the other, each taking its declared size and a pad
        // byte after an odd one. A chunk that runs past the end of the file is cut to what the file
        // holds, to an even size, so that its end (pad included) is never beyond the file's: the
        // reader's walk through a list chunk's sub-chunks ends only when it reaches that end.
        Walk walk;
        for (auto pos = bytes.begin() + 12; pos < walkEnd && pos + 8 <= bytes.end();)
        {
            juce::uint8 header[8];
            if (! bytes.readAt (pos, header, 8))
                break;
            if (! walk.step())
            {
                walk.refuse (verdict);
                return verdict;
            }
            const auto size = (juce::uint32) juce::ByteOrder::littleEndianInt (header + 4);
            if (size == 0 && ! isKnownRiffChunk (header))
                break;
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
            if ((isChunk (header, "axml") || isChunk (header, "iXML")) && size > 0 && ! isSafeXmlChunk (bytes, body, juce::jmin ((juce::int64) size, room)))
                verdict.patches.push_back (renamed (pos, "JUNK"));
            // The cue points the reader takes: as many as the chunk declares and holds (24 bytes each).
            bool withinBounds = true;
            juce::uint8 count[4];
            if (isChunk (header, "cue ") && declared >= 4 && bytes.readAt (body, count, 4))
                withinBounds = walk.mark (juce::jmin ((juce::int64) (juce::uint32) juce::ByteOrder::littleEndianInt (count), (declared - 4) / 24));
            else if (isChunk (header, "LIST"))
                withinBounds = walkList (bytes, body, body + declared, walk);
            if (! withinBounds)
            {
                walk.refuse (verdict);
                return verdict;
            }
            pos = body + declared;
        }
        if (bytes.wasStopped())
        {
            refuseStopped (verdict);
            return verdict;
        }
    }
    if (holdsOgg)
    {
        auto ogg = scanOgg (in);
        verdict.end = ogg.end;
        verdict.endsAtStop = ogg.endsAtStop;
        if (ogg.refused)
        {
            verdict.refused = true;
            verdict.reason = ogg.reason;
        }
    }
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

    // As the reader walks: up to the end the FORM size declares (a signed size), a chunk's end is
    // its start plus its size, and the next chunk starts at the next even offset. Once it has seen
    // the version, the format and the sound, it stops at the next chunk it does not know.
    const auto walkEnd = bytes.begin() + 8 + (juce::int64) juce::ByteOrder::bigEndianInt (head + 4);
    bool hasVersion = false, hasFormat = false, hasSound = false;
    Walk walk;
    for (auto pos = bytes.begin() + 12; pos < walkEnd && pos + 8 <= bytes.end();)
    {
        juce::uint8 header[8];
        if (! bytes.readAt (pos, header, 8))
            break;
        const auto size = (juce::uint32) juce::ByteOrder::bigEndianInt (header + 4);
        // A chunk header of zero bytes begins no chunk a writer makes: a file padded (or blown up)
        // with zeros ends there, for the reader too, which would otherwise step through the zeros
        // eight bytes at a time up to the declared end.
        if (size == 0 && std::all_of (header, header + 4, [] (juce::uint8 b) { return b == 0; }))
        {
            verdict.patches.push_back (bigEndian (bytes.begin() + 4, (juce::uint32) (pos - bytes.begin() - 8), 4));
            break;
        }
        const bool known = isChunk (header, "FVER") || isChunk (header, "COMM") || isChunk (header, "SSND")
                           || isChunk (header, "MARK") || isChunk (header, "COMT") || isChunk (header, "INST")
                           || isChunk (header, "basc") || isChunk (header, "cate");
        if (! known && hasVersion && hasFormat && hasSound)
            break;
        if (! walk.step())
        {
            walk.refuse (verdict);
            return verdict;
        }
        hasVersion = hasVersion || isChunk (header, "FVER");
        hasFormat = hasFormat || isChunk (header, "COMM");
        hasSound = hasSound || isChunk (header, "SSND");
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
                if (! walk.mark (juce::jmin (declaredCount, fits)))
                {
                    walk.refuse (verdict);
                    return verdict;
                }
            }
        }
        const auto chunkEnd = body + declared;
        pos = chunkEnd + (chunkEnd & 1);
    }
    if (bytes.wasStopped())
        refuseStopped (verdict);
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
    // each other (damage, data before them), the next capture pattern is searched for, as far as
    // maxOggGap beyond the last page's end and maxOggDamage in all; where none is found, the stream
    // ends at that page for the reader too.
    verdict.endsAtStop = true;
    auto lastEnd = bytes.begin();
    int starts = 0, pages = 0;
    juce::int64 damage = 0;
    const auto search = [&] (juce::int64 from)
    {
        const auto until = juce::jmin (lastEnd + maxOggGap, from + maxOggDamage - damage);
        const auto found = bytes.findOggCapture (from, until);
        damage += juce::jmax ((juce::int64) 0, (found >= 0 ? found : until) - from);
        return found;
    };
    for (auto pos = search (lastEnd); pos >= 0;)
    {
        juce::uint8 header[27];
        juce::uint8 segments[255];
        bool page = bytes.readAt (pos, header, 27) && header[4] == 0;
        const int numSegments = page ? header[26] : 0;
        page = page && bytes.readAt (pos + 27, segments, numSegments);
        if (! page)
        {
            pos = search (pos + 1);
            continue;
        }
        if (((header[5] & 0x02) != 0 && ++starts > maxOggLinks) || ++pages > maxOggPages)
        {
            if (starts > maxOggLinks)
                refuseBeyond (verdict, "it chains more Ogg streams", maxOggLinks);
            else
                refuseBeyond (verdict, "it holds more Ogg pages", maxOggPages);
            return verdict;
        }
        juce::int64 body = 0;
        for (int i = 0; i < numSegments; ++i)
            body += segments[i];
        const auto next = pos + 27 + numSegments + body;
        lastEnd = juce::jmax (lastEnd, juce::jmin (next, bytes.end()));
        juce::uint8 capture[4];
        pos = bytes.readAt (next, capture, 4) && std::memcmp (capture, "OggS", 4) == 0 ? next : search (pos + 1);
    }
    if (bytes.wasStopped())
        refuseStopped (verdict);
    verdict.end = lastEnd;
    return verdict;
}

Verdict scanFlac (juce::InputStream& in)
{
    Verdict verdict;
    Bytes bytes (in);
    if (bytes.end() < 0)
        return verdict;
    verdict.endsAtStop = true;
    // Refused with no reason of the file's: not a FLAC stream, one the library cannot open, or a
    // scan its thread was asked to stop.
    const auto refused = [&verdict]
    {
        verdict.refused = true;
        return verdict;
    };

    // The library steps over an ID3v2 tag (its size in seven bits a byte, and a footer when its
    // flags say so) before the stream.
    auto pos = bytes.begin();
    juce::uint8 head[10];
    if (bytes.readAt (pos, head, 10) && std::memcmp (head, "ID3", 3) == 0)
        pos += ((head[5] & 0x10) != 0 ? 20 : 10)
               + (((juce::int64) (head[6] & 0x7f) << 21) | ((head[7] & 0x7f) << 14) | ((head[8] & 0x7f) << 7) | (head[9] & 0x7f));
    juce::uint8 mark[4];
    if (! bytes.readAt (pos, mark, 4) || std::memcmp (mark, "fLaC", 4) != 0)
        return refused();
    pos += 4;

    // The blocks up to the one marked last, the stream information first.
    Walk walk;
    juce::int64 metadata = 0, maxFrame = 0;
    for (bool last = false; ! last;)
    {
        juce::uint8 block[4];
        if (! bytes.readAt (pos, block, 4))
            return refused();
        if (! walk.step())
        {
            walk.refuse (verdict);
            return verdict;
        }
        last = (block[0] & 0x80) != 0;
        const auto size = (juce::int64) ((block[1] << 16) | (block[2] << 8) | block[3]);
        if (pos + 4 + size > bytes.end())
            return refused();
        if (walk.chunks == 1)
        {
            juce::uint8 info[34];
            if ((block[0] & 0x7f) != 0 || size != 34 || ! bytes.readAt (pos + 4, info, 34))
                return refused();
            const int maxBlockSize = (info[2] << 8) | info[3];
            const int channels = ((info[12] >> 1) & 7) + 1;
            const int bits = (((info[12] & 1) << 4) | (info[13] >> 4)) + 1;
            // The largest frame: as the header gives it, or as its block size, channels and sample
            // size allow (a side channel takes a bit more), with room for the frame's headers.
            maxFrame = (info[7] << 16) | (info[8] << 8) | info[9];
            if (maxFrame == 0)
                maxFrame = (juce::int64) (maxBlockSize > 0 ? maxBlockSize : 65535) * channels * (bits + 1) / 8 + 4096;
        }
        if ((metadata += size) > maxFlacMetadata)
        {
            refuseBeyond (verdict, "its metadata is larger", maxFlacMetadata >> 20, " MB");
            return verdict;
        }
        pos += 4 + size;
    }

    // A header's largest frame is trusted only above a floor: a frame a few bytes off ends no stream.
    verdict.zerosFrom = pos;
    verdict.longestZeros = juce::jmax (maxFrame, (juce::int64) maxOggGap);
    return verdict;
}

Verdict scanCaf (juce::InputStream& in)
{
    Verdict verdict;
    Bytes bytes (in);
    juce::uint8 head[8];
    if (bytes.end() < 0 || ! bytes.readAt (bytes.begin(), head, 8) || ! isChunk (head, "caff"))
        return verdict;

    // Chunk after chunk, each a type and a 64-bit size (big-endian), as libsndfile walks them up to
    // the audio: its walk ends at a chunk of no type (zeros) and at a size below zero (audio of size
    // -1 it refuses). Past audio of a given size it reads on, but only until its header buffer is
    // full (about 5,400 chunk headers, whatever their bodies), and then plays the file: zeros or a
    // flood of chunks behind the audio cost it little and are not walked here.
    int chunks = 0;
    for (auto pos = bytes.begin() + 8; pos + 12 <= bytes.end();)
    {
        juce::uint8 header[12];
        if (! bytes.readAt (pos, header, 12) || juce::ByteOrder::bigEndianInt (header) == 0)
            break;
        if (++chunks > maxCafChunks)
        {
            refuseBeyond (verdict, "it holds more chunks", maxCafChunks);
            return verdict;
        }
        const auto size = (juce::int64) juce::ByteOrder::bigEndianInt64 (header + 4);
        if (isChunk (header, "data") || size < 0 || size > bytes.end() - pos - 12)
            break;
        pos += 12 + size;
    }
    if (bytes.wasStopped())
        refuseStopped (verdict);
    return verdict;
}

//==============================================================================
PatchedStream::PatchedStream (juce::InputStream* s, Verdict v)
    : source (s), patches (std::move (v.patches)), end (v.end), endsAtStop (v.endsAtStop), zerosFrom (v.zerosFrom),
      longestZeros (v.longestZeros)
{
    std::sort (patches.begin(), patches.end(), [] (const Patch& a, const Patch& b) { return a.offset < b.offset; });
}

PatchedStream::~PatchedStream()
{
    if (owns)
        delete source;
}

juce::int64 PatchedStream::getTotalLength()
{
    const auto length = source->getTotalLength();
    return end < 0 || length < 0 ? length : juce::jmin (length, end);
}

bool PatchedStream::ended()
{
    return (endsAtStop && stopRequested()) || (zerosFrom >= 0 && zeros > longestZeros && source->getPosition() >= zerosEnd);
}

bool PatchedStream::isExhausted()
{
    return source->isExhausted() || (end >= 0 && source->getPosition() >= end) || ended();
}

int PatchedStream::read (void* destBuffer, int maxBytesToRead)
{
    if (ended())
        return 0;
    const auto from = source->getPosition();
    if (end >= 0)
        maxBytesToRead = (int) juce::jlimit ((juce::int64) 0, (juce::int64) juce::jmax (0, maxBytesToRead), end - from);
    const int got = maxBytesToRead > 0 ? source->read (destBuffer, maxBytesToRead) : 0;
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
    if (zerosFrom >= 0 && to > zerosFrom)
    {
        // A run goes on only where the last read ended.
        if (from != zerosEnd)
            zeros = 0;
        for (auto at = juce::jmax (from, zerosFrom); at < to; ++at)
            zeros = dest[at - from] == 0 ? zeros + 1 : 0;
        zerosEnd = to;
    }
    return got;
}
} // namespace AudioFileGuard
