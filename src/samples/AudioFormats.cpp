#include "samples/AudioFormats.h"

#include "platform/RegularFile.h"
#include "platform/SndfileAudioFormat.h"
#include "samples/AudioFileGuard.h"

#include <cmath>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
void boundSamples (float* samples, int num)
{
    for (int i = 0; i < num; ++i)
        if (const auto x = samples[i]; ! (std::abs (x) <= maxSampleMagnitude))
            samples[i] = std::isnan (x) ? 0.0f : std::copysign (maxSampleMagnitude, x);
}

// A reader of floating-point samples whose values are kept within maxSampleMagnitude. Integer
// samples are within full scale by their nature; floats from a file may hold anything, and a
// huge value would pass every gain stage on its way to the host's mix bus.
class BoundedReader final : public juce::AudioFormatReader
{
public:
    explicit BoundedReader (juce::AudioFormatReader* r) : juce::AudioFormatReader (nullptr, r->getFormatName()), source (r)
    {
        sampleRate = source->sampleRate;
        bitsPerSample = source->bitsPerSample;
        lengthInSamples = source->lengthInSamples;
        numChannels = source->numChannels;
        usesFloatingPointData = source->usesFloatingPointData;
        metadataValues = source->metadataValues;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        const bool ok = source->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                boundSamples (reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer, numSamples);
        return ok;
    }

    juce::AudioChannelSet getChannelLayout() override { return source->getChannelLayout(); }

private:
    std::unique_ptr<juce::AudioFormatReader> source;
};

juce::AudioFormatReader* boundValues (juce::AudioFormatReader* reader)
{
    if (reader == nullptr || ! reader->usesFloatingPointData)
        return reader;
    return new BoundedReader (reader);
}

// A framework format whose readers deliver values within maxSampleMagnitude.
template <typename Format>
class BoundedFormat : public Format
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails) override
    {
        return boundValues (Format::createReaderFor (in, deleteStreamIfOpeningFails));
    }
};

// A bounded format whose reader only sees a stream that AudioFileGuard has checked: refused
// streams are not handed over, sizes the guard cut down are shown cut down, and a stream the
// guard ended early (where an Ogg stream's pages stop) ends there for the reader, and a stream the
// guard asks so ends at a long run of zeros or once the reader's thread is asked to stop.
template <typename Format, AudioFileGuard::Verdict (*scan) (juce::InputStream&)>
class GuardedFormat : public BoundedFormat<Format>
{
    using Base = BoundedFormat<Format>;

public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails) override
    {
        if (in == nullptr)
            return nullptr;
        auto verdict = scan (*in);
        if (! verdict.refused && verdict.patches.empty() && ! verdict.endsAtStop && verdict.zerosFrom < 0
            && (verdict.end < 0 || verdict.end >= in->getTotalLength()))
            return Base::createReaderFor (in, deleteStreamIfOpeningFails);

        if (! verdict.refused)
        {
            auto patched = std::make_unique<AudioFileGuard::PatchedStream> (in, std::move (verdict));
            if (auto* reader = Base::createReaderFor (patched.get(), false))
            {
                patched->takeOwnership();
                patched.release(); // the reader's input now
                return reader;
            }
        }
        if (deleteStreamIfOpeningFails)
            delete in;
        return nullptr;
    }
};

bool isMp3Format (const juce::AudioFormat& format)
{
    return format.getFileExtensions().contains (".mp3", true);
}

// An ID3v2 tag or an MPEG audio frame sync (eleven set bits) at the start.
bool startsLikeMp3 (const juce::File& file)
{
    juce::FileInputStream in (file);
    unsigned char head[3] = {};
    if (! in.openedOk() || in.read (head, 3) != 3)
        return false;
    return (head[0] == 'I' && head[1] == 'D' && head[2] == '3') || (head[0] == 0xff && (head[1] & 0xe0) == 0xe0);
}

juce::AudioFormatReader* open (juce::AudioFormat& format, const juce::File& file)
{
    auto in = std::make_unique<juce::FileInputStream> (file);
    if (! in->openedOk())
        return nullptr;
    return format.createReaderFor (in.release(), true);
}
} // namespace

void registerAudioFormats (juce::AudioFormatManager& formats)
{
    // The framework's basic formats in its own order, WAV the default; the readers of the chunked
    // formats (CAF's too), FLAC and Ogg Vorbis run only on streams the guard has checked, and every
    // reader keeps its values within maxSampleMagnitude.
    formats.registerFormat (new GuardedFormat<juce::WavAudioFormat, AudioFileGuard::scanRiff>(), true);
    formats.registerFormat (new GuardedFormat<juce::AiffAudioFormat, AudioFileGuard::scanAiff>(), false);
    formats.registerFormat (new GuardedFormat<juce::FlacAudioFormat, AudioFileGuard::scanFlac>(), false);
    formats.registerFormat (new GuardedFormat<juce::OggVorbisAudioFormat, AudioFileGuard::scanOgg>(), false);
    formats.registerFormat (new BoundedFormat<juce::MP3AudioFormat>(), false);
    formats.registerFormat (new GuardedFormat<SndfileAudioFormat, AudioFileGuard::scanCaf>(), false);
}

juce::AudioFormatReader* createAudioReader (juce::AudioFormatManager& formats, const juce::File& file)
{
    if (! platform::isRegularFile (file))
        return nullptr;

    for (auto* format : formats)
        if (format->canHandleFile (file))
            if (auto* reader = open (*format, file))
                return reader;

    const bool mayBeMp3 = startsLikeMp3 (file);
    for (auto* format : formats)
        if (! format->canHandleFile (file) && (mayBeMp3 || ! isMp3Format (*format)))
            if (auto* reader = open (*format, file))
                return reader;
    return nullptr;
}

juce::String openFailure (const juce::File& file)
{
    // Without waiting: a pipe put under the name opens at once here, and is no reason of its own.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror (errno);
    ::close (fd);
    return {};
}

juce::String refusalReason (const juce::File& file)
{
    if (! platform::isRegularFile (file))
        return {};
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};
    for (auto* scan : { AudioFileGuard::scanRiff, AudioFileGuard::scanAiff, AudioFileGuard::scanOgg, AudioFileGuard::scanFlac,
                        AudioFileGuard::scanCaf })
        if (const auto verdict = scan (in); verdict.refused && verdict.reason.isNotEmpty())
            return verdict.reason;
    return {};
}

juce::int64 readableLength (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    const auto claimed = reader.lengthInSamples;
    if (claimed <= 0 || fileBytes <= 0 || reader.numChannels == 0)
        return 0;

    const auto format = reader.getFormatName();
    const bool uncompressed = format == "WAV file" || format == "AIFF file";
    const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) ((reader.bitsPerSample + 7) / 8);
    if (uncompressed && bytesPerFrame > 0)
        return juce::jmin (claimed, fileBytes / bytesPerFrame);

    // Per sample of every channel: a header that claims eight channels claims no more memory (or
    // decoding time) for the same bytes than one that claims one.
    return juce::jmin (claimed, fileBytes * maxCompressedFramesPerByte / (juce::int64) reader.numChannels);
}

bool isPlausibleSampleRate (double sampleRate)
{
    return sampleRate >= minFileSampleRate && sampleRate <= maxFileSampleRate;
}
