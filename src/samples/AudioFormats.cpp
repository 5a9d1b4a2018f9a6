#include "samples/AudioFormats.h"

#include "platform/SndfileAudioFormat.h"

void registerAudioFormats (juce::AudioFormatManager& formats)
{
    formats.registerBasicFormats(); // WAV, AIFF, FLAC, Ogg Vorbis and MP3 with this build's options
    formats.registerFormat (new SndfileAudioFormat(), false);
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
