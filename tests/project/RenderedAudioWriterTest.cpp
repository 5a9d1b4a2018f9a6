#include "common/TestSupport.h"
#include "project/RenderedAudioWriter.h"
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

namespace
{
// Two seconds of a quiet stereo sine (left) and its half (right).
juce::AudioBuffer<float> stereoSine (double rate, int frames)
{
    juce::AudioBuffer<float> audio (2, frames);
    const auto gen = vbtest::sine (440.0, rate, 0.5f);
    for (int f = 0; f < frames; ++f)
    {
        audio.setSample (0, f, gen (0, f));
        audio.setSample (1, f, 0.5f * gen (0, f));
    }
    return audio;
}

std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

// The MPEG audio frame headers of a file without tags: {bit rate in kbps, sample rate, channel mode}
// of every frame, walked from frame to frame.
struct FrameHeader
{
    int kbps, rate, mode;
};
std::vector<FrameHeader> mp3Frames (const juce::File& file)
{
    juce::MemoryBlock data;
    EXPECT_TRUE (file.loadFileAsData (data));
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    static const int mpeg1Bitrates[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    static const int mpeg1Rates[] = { 44100, 48000, 32000, 0 };
    std::vector<FrameHeader> frames;
    size_t at = 0;
    while (at + 4 <= data.getSize())
    {
        // MPEG-1 Layer III: 11 sync bits, version 11, layer 01.
        if (bytes[at] != 0xff || (bytes[at + 1] & 0xfe) != 0xfa)
        {
            ADD_FAILURE() << "no frame header at byte " << at;
            break;
        }
        const int kbps = mpeg1Bitrates[bytes[at + 2] >> 4];
        const int rate = mpeg1Rates[(bytes[at + 2] >> 2) & 3];
        const int padding = (bytes[at + 2] >> 1) & 1;
        if (kbps == 0 || rate == 0)
        {
            ADD_FAILURE() << "bad frame header at byte " << at;
            break;
        }
        frames.push_back ({ kbps, rate, bytes[at + 3] >> 6 });
        at += (size_t) (144 * kbps * 1000 / rate + padding);
    }
    return frames;
}
} // namespace

// The written format follows the chosen name's extension, in any letter case; the framework's
// lossless formats hold 24-bit samples at the render's rate, every frame of them.
TEST (RenderedAudioWriter, TheExtensionChoosesTheFormat)
{
    vbtest::TempFolder temp;
    const auto audio = stereoSine (44100.0, 44100);
    struct Case
    {
        const char* name;
        const char* formatName;
        int bits;
    };
    const Case cases[] = {
        { "a.wav", "WAV file", 24 },
        { "b.aiff", "AIFF file", 24 },
        { "c.aif", "AIFF file", 24 },
        { "d.flac", "FLAC file", 24 },
        { "e.WAV", "WAV file", 24 },
        { "f.MP3", "MP3 file", 0 },
        { "g.ogg", "Ogg-Vorbis file", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp / c.name;
        EXPECT_EQ (RenderedAudio::write (audio, 44100.0, file, 192), "");
        const auto reader = readerFor (file);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), c.formatName);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, 2u);
        if (c.bits > 0)
        {
            EXPECT_EQ ((int) reader->bitsPerSample, c.bits);
            ASSERT_EQ (reader->lengthInSamples, 44100);
            juce::AudioBuffer<float> back (2, 44100);
            reader->read (&back, 0, 44100, 0, true, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int f = 0; f < 44100; f += 97)
                    ASSERT_NEAR (back.getSample (ch, f), audio.getSample (ch, f), 1.0e-6);
        }
    }
    // Nothing but the chosen files is left in the folder (no temporary files).
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles), (int) std::size (cases));

    for (const auto* unknown : { "h.xyz", "noextension" })
        EXPECT_EQ (RenderedAudio::write (audio, 44100.0, temp / unknown, 192), RenderedAudio::unknownFormat) << unknown;
    EXPECT_EQ (RenderedAudio::write (audio, 44100.0, temp / "missing/h.wav", 192), RenderedAudio::cannotOpen);
    EXPECT_EQ (RenderedAudio::write (audio, 44100.0, temp / "missing/h.mp3", 192),
               RenderedAudio::cannotCreate + (temp / "missing/h.mp3").getFullPathName());
    EXPECT_EQ (RenderedAudio::write (juce::AudioBuffer<float> (2, 0), 44100.0, temp / "i.mp3", 192), RenderedAudio::bufferEmpty);
}

// MP3 is constant bit rate at the chosen rate, read back by the framework's own MP3 reader with the
// render's length (LAME's priming and the last frame's padding aside); mono stays mono, and rates
// above 48 kHz are resampled by LAME instead of failing.
TEST (RenderedAudioWriter, Mp3IsConstantBitRateAndDecodesToTheRender)
{
    vbtest::TempFolder temp;
    struct Case
    {
        double rate;
        int channels, kbps, writtenRate, mode; // mode: 1 joint stereo, 3 mono
    };
    const Case cases[] = {
        { 48000.0, 2, 320, 48000, 1 },
        { 44100.0, 2, 128, 44100, 1 },
        { 44100.0, 1, 256, 44100, 3 },
        { 96000.0, 2, 192, 48000, 1 },
        { 88200.0, 2, 320, 44100, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.kbps) + " kbps, " + juce::String (c.channels) + " ch");
        const int frames = (int) c.rate * 2;
        auto audio = stereoSine (c.rate, frames);
        audio.setSize (c.channels, frames, true);
        const auto file = temp / (juce::String (c.rate) + "-" + juce::String (c.kbps) + "-" + juce::String (c.channels) + ".mp3");
        ASSERT_EQ (RenderedAudio::write (audio, c.rate, file, c.kbps), "");

        const auto headers = mp3Frames (file);
        ASSERT_GT (headers.size(), 10u);
        for (const auto& h : headers)
        {
            ASSERT_EQ (h.kbps, c.kbps);
            ASSERT_EQ (h.rate, c.writtenRate);
            ASSERT_EQ (h.mode, c.mode);
        }

        const auto reader = readerFor (file);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), "MP3 file");
        EXPECT_EQ (reader->sampleRate, (double) c.writtenRate);
        EXPECT_EQ ((int) reader->numChannels, c.channels);
        const double seconds = (double) reader->lengthInSamples / reader->sampleRate;
        EXPECT_NEAR (seconds, 2.0, 3.0 * 1152 / c.writtenRate);
        // The audio is there: the decoded sine is loud in its middle.
        juce::AudioBuffer<float> back ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&back, 0, (int) reader->lengthInSamples, 0, true, true);
        EXPECT_NEAR (back.getMagnitude (0, back.getNumSamples() / 4, back.getNumSamples() / 2), 0.5f, 0.05f);
    }
}

namespace
{
// A signal that matches itself only in step: three sines apart from any common period, under a slow
// swell.
juce::AudioBuffer<float> unevenSignal (int channels, int frames, double rate)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int f = 0; f < frames; ++f)
        {
            const double t = f / rate;
            const double swell = 0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * 1.3 * t);
            audio.setSample (c, f, (float) (0.25 * swell * (std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                                            + std::sin (juce::MathConstants<double>::twoPi * 331.7 * t + c)
                                                            + std::sin (juce::MathConstants<double>::twoPi * 517.3 * t))));
        }
    return audio;
}

// The file decoded by mpg123 as float WAV, gapless (trimmed by the Info frame) or not.
juce::AudioBuffer<float> decodeWithMpg123 (const juce::File& mp3, bool gapless)
{
    const auto out = mp3.getSiblingFile (mp3.getFileNameWithoutExtension() + (gapless ? "-gapless" : "-raw") + ".wav");
    juce::StringArray args { "mpg123", "-q", "-e", "f32", "-w", out.getFullPathName() };
    if (! gapless)
        args.add ("--no-gapless");
    args.add (mp3.getFullPathName());
    juce::ChildProcess decoder;
    if (! decoder.start (args))
    {
        ADD_FAILURE() << "mpg123 did not start (velbrook.sh installs it)";
        return {};
    }
    decoder.readAllProcessOutput();
    decoder.waitForProcessToFinish (30000);
    EXPECT_EQ (decoder.getExitCode(), 0u);
    const auto reader = readerFor (out);
    if (reader == nullptr)
    {
        ADD_FAILURE() << "mpg123 wrote nothing readable";
        return {};
    }
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

// Correlation of a and b (b shifted by lag) over the channel's frames both hold.
double correlation (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel, int lag)
{
    double ab = 0, aa = 0, bb = 0;
    for (int f = 2048; f + lag < b.getNumSamples() && f < a.getNumSamples() - 2048; ++f)
    {
        if (f + lag < 0)
            continue;
        const double x = a.getSample (channel, f), y = b.getSample (channel, f + lag);
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt (aa * bb) : 0.0;
}
} // namespace

// The Info frame tells decoders LAME's delay and padding: the frames the file holds minus both are
// the render's frames exactly, and a decoder that honours them (mpg123) gives back the render's
// length with the audio in step with it, as the WAV render has it.
TEST (RenderedAudioWriter, Mp3InfoFrameLetsDecodersTrimToTheRender)
{
    vbtest::TempFolder temp;
    struct Case
    {
        double rate;
        int channels, kbps, frames;
    };
    const Case cases[] = { { 44100.0, 2, 192, 2 * 44100 + 123 }, { 48000.0, 1, 128, 48000 + 7 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.channels) + " ch");
        const auto render = unevenSignal (c.channels, c.frames, c.rate);
        const auto mp3 = temp / (juce::String (c.channels) + "ch.mp3");
        const auto wav = temp / (juce::String (c.channels) + "ch.wav");
        ASSERT_EQ (RenderedAudio::write (render, c.rate, mp3, c.kbps), "");
        ASSERT_EQ (RenderedAudio::write (render, c.rate, wav, c.kbps), "");

        // The Info frame: "Info" after the side information, then LAME's extension whose 24 bits at
        // byte 21 hold the delay (12 bits) and the padding (12 bits).
        juce::MemoryBlock bytes;
        ASSERT_TRUE (mp3.loadFileAsData (bytes));
        const auto* d = static_cast<const juce::uint8*> (bytes.getData());
        const size_t info = 4 + (c.channels == 2 ? 32 : 17);
        ASSERT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (d + info), 4), "Info");
        const size_t lame = info + 120;
        ASSERT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (d + lame), 4), "LAME");
        const int delay = (d[lame + 21] << 4) | (d[lame + 22] >> 4);
        const int padding = ((d[lame + 22] & 0x0f) << 8) | d[lame + 23];
        EXPECT_GE (delay, 576);
        const int audioFrames = (int) mp3Frames (mp3).size() - 1; // the Info frame holds no audio
        EXPECT_EQ (audioFrames * 1152 - delay - padding, c.frames);

        const auto raw = decodeWithMpg123 (mp3, false);
        EXPECT_EQ (raw.getNumSamples() - delay - padding, c.frames) << "decoded untrimmed, minus delay and padding";

        const auto decoded = decodeWithMpg123 (mp3, true);
        ASSERT_EQ (decoded.getNumSamples(), c.frames) << "trimmed by the Info frame";
        const auto reference = readerFor (wav);
        ASSERT_NE (reference, nullptr);
        juce::AudioBuffer<float> wavRender (c.channels, c.frames);
        reference->read (&wavRender, 0, c.frames, 0, true, true);
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const double inStep = correlation (wavRender, decoded, ch, 0);
            EXPECT_GT (inStep, 0.98) << "channel " << ch;
            for (int lag : { -1105, -576, -64, 64, 576, 1105 })
                EXPECT_GT (inStep, correlation (wavRender, decoded, ch, lag) + 0.01) << "channel " << ch << ", lag " << lag;
        }
    }
}

// Saving over a file replaces it whole; a write that fails half-way (the file size limit stands in
// for a full disk) keeps the old file as it was, leaves no temporary file and says why.
TEST (RenderedAudioWriter, ReplacesOnSuccessAndKeepsTheOldFileOnFailure)
{
    vbtest::TempFolder temp;
    const auto target = temp / "song.wav";
    ASSERT_EQ (RenderedAudio::write (stereoSine (44100.0, 4 * 44100), 44100.0, target, 256), "");
    ASSERT_EQ (RenderedAudio::write (stereoSine (44100.0, 4410), 44100.0, target, 256), "");
    ASSERT_EQ (readerFor (target)->lengthInSamples, 4410);
    juce::MemoryBlock before;
    ASSERT_TRUE (target.loadFileAsData (before));

    for (const auto* name : { "song.wav", "song.mp3", "song.flac" })
    {
        SCOPED_TRACE (name);
        const auto file = temp / name;
        if (! file.existsAsFile())
            ASSERT_TRUE (target.copyFileTo (file));
        juce::MemoryBlock old;
        ASSERT_TRUE (file.loadFileAsData (old));

        auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit previous {};
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        small.rlim_cur = 64 * 1024;
        setrlimit (RLIMIT_FSIZE, &small);
        const auto error = RenderedAudio::write (stereoSine (44100.0, 10 * 44100), 44100.0, file, 320);
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);

        EXPECT_EQ (error, RenderedAudio::writeFailed);
        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_TRUE (after == old);
    }
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles), 3);
}

// The export's writer: the store's frames at its own rate, a gain applied piece by piece to a
// copy only (the buffer spans several pieces), and a stop between pieces that leaves the target
// as it was and no temporary file.
TEST (RenderedAudioWriter, WavFileOfASampleBuffer)
{
    vbtest::TempFolder temp;
    constexpr int length = 150001;
    SampleBuffer buffer;
    buffer.audio = stereoSine (22050.0, length);
    buffer.audio.setSize (2, length + 1000, true, true); // room beyond the length is not written
    buffer.length = length;
    buffer.sampleRate = 22050.0;
    const auto original = buffer.audio;

    struct Case
    {
        const char* name;
        float gain, expectedFactor;
    };
    for (const auto& c : { Case { "unity.wav", 1.0005f, 1.0f }, Case { "half.wav", 0.5f, 0.5f } })
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (writeWavFile (buffer, temp / c.name, c.gain), "");
        const auto reader = readerFor (temp / c.name);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, length);
        EXPECT_EQ (reader->sampleRate, 22050.0);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        juce::AudioBuffer<float> back (2, length);
        reader->read (&back, 0, length, 0, true, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int f = 0; f < length; ++f)
                ASSERT_NEAR (back.getSample (ch, f), c.expectedFactor * original.getSample (ch, f), 1.0e-6) << f;
    }
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (0, std::memcmp (buffer.audio.getReadPointer (ch), original.getReadPointer (ch), (length + 1000) * sizeof (float)));

    // Stopped after the first piece: the file there before stays, byte for byte.
    const auto target = temp / "stopped.wav";
    ASSERT_TRUE (target.replaceWithText ("an older file"));
    int asked = 0;
    EXPECT_EQ (writeWavFile (buffer, target, 0.5f, [&] { return ++asked > 1; }), RenderedAudio::writeStopped);
    EXPECT_EQ (asked, 2);
    EXPECT_EQ (target.loadFileAsString(), "an older file");
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles), 3) << "no temporary file left";

    // Audio handed piece by piece whose source goes after the first piece: the write fails the same way.
    const auto pieces = RenderedAudio::piecesOf (buffer.audio);
    EXPECT_EQ (writeWavFile (2, length, 22050.0, target, [&] (int offset, int n)
                             { return offset == 0 ? pieces (offset, n) : RenderedAudio::Piece {}; }, {}),
               RenderedAudio::writeFailed);
    EXPECT_EQ (target.loadFileAsString(), "an older file");
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles), 3);

    EXPECT_EQ (writeWavFile (SampleBuffer(), temp / "empty.wav", 1.0f), "Buffer is empty");
    EXPECT_EQ (writeWavFile (buffer, temp / "missing/x.wav", 1.0f),
               "Cannot create output file: " + (temp / "missing/x.wav").getFullPathName() + " (No such file or directory)");
}
