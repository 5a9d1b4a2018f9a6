#include "samples/AudioFormats.h"

#include "platform/RegularFile.h"
#include "platform/SndfileAudioFormat.h"

namespace
{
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
    formats.registerBasicFormats(); // WAV, AIFF, FLAC, Ogg Vorbis and MP3 with this build's options
    formats.registerFormat (new SndfileAudioFormat(), false);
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
