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
// opens, and readableLength bounds what is believed of it.
//
// The scan reads only chunk headers and page headers, and only the chunks the reader itself walks
// (it seeks over chunk bodies and stops where the reader stops); it leaves the stream where it
// found it. A scan that must walk a long file gives up, refusing the file, once its thread (or
// thread-pool job) is asked to stop, so closing never waits for it.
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
    std::vector<Patch> patches; // in stream order
};

// The chained Ogg streams (links) a file may hold. Each link costs the Ogg library a level of
// recursion and its own decoder set-up when the file opens; real chained files (a recorded stream
// of songs) hold a few dozen.
constexpr int maxOggLinks = 256;

Verdict scanRiff (juce::InputStream& in);
Verdict scanAiff (juce::InputStream& in);
// Counts the stream starts of the Ogg pages, also behind other data (an Ogg stream in a WAV file).
Verdict scanOgg (juce::InputStream& in);

// A stream that shows the source with the patches applied. Owns the source once told to.
class PatchedStream : public juce::InputStream
{
public:
    PatchedStream (juce::InputStream* source, std::vector<Patch> patches);
    ~PatchedStream() override;

    void takeOwnership() { owns = true; }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

private:
    juce::InputStream* source;
    std::vector<Patch> patches;
    bool owns = false;
};
} // namespace AudioFileGuard
