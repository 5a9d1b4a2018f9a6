/*
 * Reads CAF audio from a JUCE input stream through libsndfile. createReaderFor checks the first
 * four bytes, rewinds the stream and builds a reader, whose constructor opens the file through the
 * stream callbacks. readSamples then seeks, pulls interleaved floats in chunks and spreads them
 * over the destination channels. Each read moves the one stream position and libsndfile handle and
 * reuses one buffer, so a reader serves one read at a time.
 */
#include "platform/SndfileAudioFormat.h"

#include <cstring>
#include <sndfile.h>
#include <vector>

namespace
{
// libsndfile's virtual I/O over a JUCE input stream; user data is the stream.
sf_count_t streamLength (void* userData)
{
    return (sf_count_t) static_cast<juce::InputStream*> (userData)->getTotalLength();
}

sf_count_t streamSeek (sf_count_t offset, int whence, void* userData)
{
    auto* in = static_cast<juce::InputStream*> (userData);
    juce::int64 target = offset;
    if (whence == SEEK_CUR)
        target += in->getPosition();
    else if (whence == SEEK_END)
        target += in->getTotalLength();
    // The target is absolute by now: offset -4 from the end of a 100-byte stream gives 96. One
    // before the start is refused, since a stream may clamp it to 0 and report success.
    if (target < 0 || ! in->setPosition (target))
        return -1;
    return (sf_count_t) in->getPosition();
}

sf_count_t streamRead (void* buffer, sf_count_t count, void* userData)
{
    auto* in = static_cast<juce::InputStream*> (userData);
    sf_count_t done = 0;
    while (done < count)
    {
        // InputStream::read counts in int, so a larger request is split: 2.5 GiB is read as 1, 1
        // and 0.5 GiB.
        const int chunk = (int) juce::jmin<sf_count_t> (count - done, 1 << 30);
        const int got = in->read (static_cast<char*> (buffer) + done, chunk);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

// Fills the write slot of the callback table; the file is opened with SFM_READ, so nothing is
// accepted.
sf_count_t streamWrite (const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t streamTell (void* userData)
{
    return (sf_count_t) static_cast<juce::InputStream*> (userData)->getPosition();
}

// The stored width, for the reader's description only: samples are delivered as 32-bit floats
// whatever this returns. Subtypes not listed, 16-bit PCM among them, count as 16.
unsigned int bitsOfSubtype (int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:   return 8;
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_ALAC_24: return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_ALAC_32: return 32;
        case SF_FORMAT_DOUBLE: return 64;
        case SF_FORMAT_ALAC_20: return 20;
        default:               return 16;
    }
}

class SndfileReader : public juce::AudioFormatReader
{
public:
    SndfileReader (juce::InputStream* in, const juce::String& name) : juce::AudioFormatReader (in, name)
    {
        io.get_filelen = streamLength;
        io.seek = streamSeek;
        io.read = streamRead;
        io.write = streamWrite;
        io.tell = streamTell;
        file = sf_open_virtual (&io, SFM_READ, &info, input);
        // The container is checked again after opening, as libsndfile picks the format itself. On
        // this return valid stays false, and a handle that did open is closed by the destructor.
        if (file == nullptr || (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_CAF || info.channels <= 0
            || info.samplerate <= 0)
            return;

        sampleRate = info.samplerate;
        numChannels = (unsigned int) info.channels;
        lengthInSamples = info.frames;
        bitsPerSample = bitsOfSubtype (info.format);
        // Tells JUCE that the int buffers passed to readSamples hold float bit patterns, which is
        // why the destination is cast there.
        usesFloatingPointData = true;
        valid = true;
    }

    ~SndfileReader() override
    {
        if (file != nullptr)
            sf_close (file); // before the base class deletes the stream it reads
    }

    bool isValid() const { return valid; }
    void releaseStream() { input = nullptr; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // Also lowers numSamples to what the file still has: 600 frames asked for at 800 of 1000
        // become 200, and the rest is silence. At or past the end nothing is left to read.
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;
        if (sf_seek (file, startSampleInFile, SEEK_SET) < 0)
            return false;

        const int channels = (int) numChannels;
        constexpr int framesPerChunk = 4096;
        interleaved.resize ((size_t) (framesPerChunk * channels));
        int done = 0;
        while (done < numSamples)
        {
            const int wanted = juce::jmin (framesPerChunk, numSamples - done);
            const int got = (int) sf_readf_float (file, interleaved.data(), wanted);
            // The data ended before the length the header gave, so the read fails; chunks already
            // copied stay in the destination.
            if (got <= 0)
                return false;
            for (int c = 0; c < numDestChannels; ++c)
            {
                if (destChannels[c] == nullptr)
                    continue;
                auto* dest = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + done;
                // The caller may ask for more channels than the file has; the extra ones get
                // silence.
                if (c >= channels)
                {
                    juce::FloatVectorOperations::clear (dest, got);
                    continue;
                }
                // Picks one channel out of the interleaved frames: in stereo, frame 5 of channel 1
                // is at 5 * 2 + 1 = 11.
                for (int i = 0; i < got; ++i)
                    dest[i] = interleaved[(size_t) (i * channels + c)];
            }
            done += got;
        }
        return true;
    }

private:
    SF_VIRTUAL_IO io {};
    SF_INFO info {};
    SNDFILE* file = nullptr;
    bool valid = false;
    std::vector<float> interleaved;
};
} // namespace

SndfileAudioFormat::SndfileAudioFormat() : juce::AudioFormat ("CAF file", juce::StringArray { ".caf" })
{
}

juce::AudioFormatReader* SndfileAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                              bool deleteStreamIfOpeningFails)
{
    // libsndfile opens whatever format it recognises, with readers of its own that the program's
    // checks of WAV, AIFF, FLAC and Ogg files never see (a file those checks refused, offered here
    // next, was walked chunk by chunk or block by block once more): only a stream that starts as a
    // CAF file does is handed to it.
    if (sourceStream == nullptr)
        return nullptr;
    // Remembered because the check consumes bytes: both libsndfile and a caller that keeps a
    // refused stream need it back where it was.
    const auto start = sourceStream->getPosition();
    char mark[4] = {};
    const bool isCaf = sourceStream->read (mark, 4) == 4 && std::memcmp (mark, "caff", 4) == 0;
    if (! isCaf || ! sourceStream->setPosition (start))
    {
        if (deleteStreamIfOpeningFails)
            delete sourceStream;
        else
            sourceStream->setPosition (start);
        return nullptr;
    }

    // From here the reader owns the stream, so dropping an invalid reader deletes the stream too
    // unless it is released first.
    auto reader = std::make_unique<SndfileReader> (sourceStream, getFormatName());
    if (reader->isValid())
        return reader.release();
    if (! deleteStreamIfOpeningFails)
        reader->releaseStream(); // the caller keeps its stream
    return nullptr;
}
