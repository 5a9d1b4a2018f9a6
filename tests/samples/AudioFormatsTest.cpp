#include "common/TestSupport.h"
#include "samples/AudioFormats.h"
#include "samples/SampleMetadata.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 44100.0;

float tone (int channel, int frame)
{
    return (channel == 0 ? 0.5f : -0.25f) * (float) std::sin (juce::MathConstants<double>::twoPi * 441.0 * frame / rate);
}

// The loudest sample of a channel between two frames.
float peak (const juce::AudioBuffer<float>& audio, int channel, int from, int to)
{
    return audio.getMagnitude (channel, from, to - from);
}
} // namespace

// Every format the program reads opens a file made by another writer, through the registered
// formats, and yields the tone that was written.
TEST (AudioFormats, EveryRegisteredFormatReadsAGeneratedFile)
{
    vbtest::TempFolder temp;
    constexpr int frames = 44100;
    struct Case
    {
        const char* name;
        const char* formatName;
        bool lossless;
    };
    const std::vector<Case> cases { { "a.wav", "WAV file", true },     { "a.aiff", "AIFF file", true },
                                    { "a.flac", "FLAC file", true },   { "a.ogg", "Ogg-Vorbis file", false },
                                    { "a.mp3", "MP3 file", false },    { "a.caf", "CAF file", true } };

    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp / c.name;
        ASSERT_TRUE (vbtest::writeAudioFile (file, rate, 2, frames, tone));

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), c.formatName);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, rate);
        if (c.lossless)
            EXPECT_EQ (reader->lengthInSamples, frames);
        else
            EXPECT_NEAR ((double) reader->lengthInSamples, frames, 4096.0); // codec padding

        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));
        // Judge the middle of the file: lossy codecs add delay and ramps at the ends.
        EXPECT_NEAR (peak (audio, 0, 10000, 30000), 0.5f, 0.03f);
        EXPECT_NEAR (peak (audio, 1, 10000, 30000), 0.25f, 0.03f);
        if (c.lossless)
            for (int i : { 1, 100, 12345, frames - 1 })
            {
                EXPECT_NEAR (audio.getSample (0, i), tone (0, i), 1.0e-4f) << i;
                EXPECT_NEAR (audio.getSample (1, i), tone (1, i), 1.0e-4f) << i;
            }
    }
}

TEST (AudioFormats, CafReaderSeeksClearsPastTheEndAndRefusesOtherContent)
{
    vbtest::TempFolder temp;
    const auto file = temp / "mono.caf";
    ASSERT_TRUE (vbtest::writeAudioFile (file, rate, 1, 1000, tone));

    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 16u);

    // A read from frame 900 over the end, into both channels of a stereo buffer.
    juce::AudioBuffer<float> audio (2, 300);
    audio.applyGain (0.0f);
    audio.setSample (0, 250, 9.0f);
    ASSERT_TRUE (reader->read (&audio, 0, 300, 900, true, true));
    EXPECT_NEAR (audio.getSample (0, 0), tone (0, 900), 1.0e-4f);
    EXPECT_NEAR (audio.getSample (1, 50), tone (0, 950), 1.0e-4f); // mono reaches both channels
    EXPECT_EQ (audio.getMagnitude (0, 100, 200), 0.0f);

    // Files named .caf that hold something else, or nothing usable, open no reader.
    const auto wav = temp / "wav.caf";
    ASSERT_TRUE (vbtest::writeAudioFile (temp / "x.wav", rate, 1, 1000, tone));
    ASSERT_TRUE ((temp / "x.wav").copyFileTo (wav));
    const auto junk = temp / "junk.caf";
    ASSERT_TRUE (junk.replaceWithText ("caff but not really"));
    const auto empty = temp / "empty.caf";
    ASSERT_TRUE (empty.create());
    for (const auto& f : { wav, junk, empty })
        EXPECT_EQ (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (f)), nullptr) << f.getFileName();

    // Readable but never tagged.
    juce::MemoryBlock before, after;
    ASSERT_TRUE (file.loadFileAsData (before));
    EXPECT_EQ (writeSampleMetadata (file, {}, false), "Unsupported audio format for metadata writing: .caf");
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before);
}
