#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// Checks the structure of an audio file from outside before a framework reader trusts it.
//
// The framework's WAV and AIFF readers take every chunk size as given: a chunk that declares 4 GB
// in a 4 KB file is allocated as declared, and a list chunk running past the end of the file makes
// the reader walk on at the end for ever. The Ogg Vorbis library opens a chained file with one
// level of recursion per link. So a reader is handed a file only after this scan has looked at it:
// every chunk a RIFF (WAV, RF64) or AIFF file declares is bounded by what the file really holds, the
// counts of markers and comments by what their chunk holds, and the links of an Ogg stream are
// counted first. The audio ("data", "SSND") keeps its declared size: a recording cut short still
// opens, and readableLength bounds what is believed of it. A WAV file's XML chunks, which the
// reader hands to the framework's recursive XML parser and the program does not use, are hidden
// from it when they are larger or nested deeper than outside text may be.
//
// The scan reads only chunk headers and page headers, and only the chunks the reader itself walks
// (it seeks over chunk bodies and stops where the reader stops); it leaves the stream where it
// found it. The framework's readers walk every chunk in their constructors, two small reads each,
// with nothing to stop them, and build their metadata entry by entry: a file padded with millions
// of empty chunks or cue points held a loader for minutes. So the scan counts that walk as the
// reader would make it and refuses a file beyond maxChunkWalk or maxMarkers, with a reason. Its own
// cost is bounded the same way (and by maxOggPages and maxOggDamage for Ogg), whichever thread runs
// it; a scan on a worker also gives up, refusing the file, once its thread (or thread-pool job) is
// asked to stop, so closing never waits for it.
namespace AudioFileGuard
{
// Bytes of the stream to show differently to the reader: a size or count cut down.
struct Patch
{
    juce::int64 offset = 0;
    int size = 0;       // 2 or 4
    juce::uint8 bytes[4] {};
};

struct Verdict
{
    bool refused = false;
    juce::String reason;        // why it was refused, as the load error says it ("it holds ...")
    std::vector<Patch> patches; // in stream order
    juce::int64 end = -1;       // where the stream shown to the reader ends (-1: where the file ends)
    bool endsAtStop = false;    // the stream ends for the reader once its thread is asked to stop
    // From zerosFrom on (when not -1), the stream ends for the reader after a run of more than
    // longestZeros zero bytes read one after the other.
    juce::int64 zerosFrom = -1, longestZeros = 0;
};

// The chunk headers a reader may walk: the chunks of a WAV or AIFF file, and the entries of a
// WAV file's lists (cue labels and notes, text items), each costing the reader its own reads.
// Real files hold a few dozen; a file of thousands of cue labels a few thousand.
constexpr int maxChunkWalk = 20000;

// The markers a reader may turn into metadata: a WAV file's cue points, labels, notes and regions,
// an AIFF file's markers and comments, all together. Sample editors write a few hundred at most.
constexpr int maxMarkers = 10000;

// The chained Ogg streams (links) a file may hold. Each link costs the Ogg library a level of
// recursion and its own decoder set-up when the file opens; real chained files (a recorded stream
// of songs) hold a few dozen.
constexpr int maxOggLinks = 256;

// The Ogg pages the scan walks: two hours of audio (the most a box loads) written one packet a
// page, the densest real encoders write, is about 350,000.
constexpr int maxOggPages = 1 << 20;

// The bytes between Ogg pages the scan searches for the next page: the largest page (27 + 255 +
// 255 * 255 bytes), so damage of a page's size is stepped over as the Ogg library steps over it.
// The library also finds a stream's first page only within its first 64 KiB. Where no page
// follows within this, the stream ends for the reader too: a file padded with a long run of zeros
// is not searched through, by the scan or by the library.
constexpr int maxOggGap = 65536;

// The bytes the scan searches for pages in all, where pages do not follow each other: sixteen
// gaps of a page's size. Real files hold a few bytes of damage, if any; a file of pages spaced by
// runs of zeros is not searched through gap after gap.
constexpr int maxOggDamage = 16 * maxOggGap;

// The bytes of metadata blocks a FLAC stream may hold before its audio, which the FLAC library reads
// through whether it keeps them or not: four pictures of the largest size a block holds.
constexpr juce::int64 maxFlacMetadata = (juce::int64) 4 << 24;

// The chunks before a CAF file's audio. libsndfile keeps what it reads of a CAF file's chunk
// headers in a header buffer of 64 KiB and refuses, with no word of why, a file whose walk to the
// audio needs more: chunks of the smallest size (12 bytes) fill it after about 5,400. A file of
// more chunks than this before its audio is refused here first, with its reason; real files hold
// a dozen.
constexpr int maxCafChunks = 4096;

Verdict scanRiff (juce::InputStream& in);
Verdict scanAiff (juce::InputStream& in);
// Counts the stream starts of the Ogg pages, also behind other data (an Ogg stream in a WAV file).
// The Ogg library walks the packets of every page it reads until one gives sound, with nothing to
// stop it: a stream of millions of empty packets held one read for seconds. So the stream also
// ends for the reader once its thread is asked to stop.
Verdict scanOgg (juce::InputStream& in);
// The FLAC library searches a whole stream for its "fLaC" mark, reads through every metadata block,
// and searches whatever follows the last frame for a next one; the framework's reader decodes a
// whole stream whose header gives no length when it opens. So a FLAC stream is handed over only
// when it starts with the mark (after an ID3v2 tag), its metadata blocks within maxChunkWalk and
// maxFlacMetadata; behind them it ends for the reader at a run of zero bytes longer than its
// largest frame (a frame starts with its sync code, so no run of zeros spans two: a file blown up
// with zeros, or one that claims more audio than its frames hold, is not searched through); and it
// ends once the reader's thread is asked to stop.
Verdict scanFlac (juce::InputStream& in);
// Counts the chunks of a CAF file up to its audio (any other stream passes) as libsndfile walks
// them; what follows the audio libsndfile walks only as far as its header buffer reaches.
Verdict scanCaf (juce::InputStream& in);

// A stream that shows the source as the verdict says: with its patches applied, ending at its end
// (when not -1), where the scan stopped, and at a stop request or a run of zeros when it says so.
// The reader sees nothing past where it ends. Owns the source once told to.
class PatchedStream : public juce::InputStream
{
public:
    PatchedStream (juce::InputStream* source, Verdict verdict);
    ~PatchedStream() override;

    void takeOwnership() { owns = true; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

private:
    bool ended();

    juce::InputStream* source;
    std::vector<Patch> patches;
    juce::int64 end;
    bool endsAtStop;
    juce::int64 zerosFrom, longestZeros;
    juce::int64 zeros = 0, zerosEnd = -1; // the run of zeros read last, and where it ends
    bool owns = false;
};
} // namespace AudioFileGuard
