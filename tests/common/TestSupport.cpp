/*
 * Gives the tests temporary folders, generated audio files, exact buffer comparison and timed
 * waits on the message loop. Audio writing branches on the file's extension: two formats go
 * straight to their own encoder libraries, the others through a JUCE writer. On each path the
 * generator is asked for the samples of the whole file first, so they are all in memory before
 * encoding starts. The call order differs between paths, so a generator should depend only on its
 * channel and frame arguments.
 */
#include "common/TestSupport.h"
#include <cstring>
#include <juce_events/juce_events.h>
#include <lame/lame.h>
#include <sndfile.h>

namespace vbtest
{
TempFolder::TempFolder()
{
    // Test programs run in parallel: the name must be unique across processes, not just unused now.
    const auto tmp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // createDirectory also succeeds on a folder that already exists, so the child count turns down
    // one with something in it and a new name is drawn.
    do
        folder = tmp.getChildFile ("velbrook-test-" + juce::Uuid().toDashedString());
    while (! folder.createDirectory().wasOk() || folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) != 0);
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

namespace
{
// A CAF file written by libsndfile itself, 16-bit PCM.
bool writeCaf (const juce::File& file, double sampleRate, int numChannels, int numFrames,
               const std::function<float (int, int)>& generator)
{
    SF_INFO info {};
    info.samplerate = (int) sampleRate;
    info.channels = numChannels;
    info.format = SF_FORMAT_CAF | SF_FORMAT_PCM_16;
    SNDFILE* sf = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (sf == nullptr)
        return false;
    std::vector<float> interleaved ((size_t) (numChannels * numFrames));
    // Frames are the outer loop because libsndfile takes interleaved samples: with 2 channels,
    // channel 1 of frame 3 lands at index 7.
    for (int i = 0; i < numFrames; ++i)
        for (int c = 0; c < numChannels; ++c)
            interleaved[(size_t) (i * numChannels + c)] = generator (c, i);
    // Counts frames, not single samples, so a short write shows as a smaller number.
    const bool ok = sf_writef_float (sf, interleaved.data(), numFrames) == numFrames;
    sf_close (sf);
    return ok;
}

// An MP3 file encoded by LAME at 192 kbps (mono or stereo).
bool writeMp3 (const juce::File& file, double sampleRate, int numChannels, int numFrames,
               const std::function<float (int, int)>& generator)
{
    if (numChannels < 1 || numChannels > 2)
        return false;
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate (lame, (int) sampleRate);
    lame_set_num_channels (lame, numChannels);
    lame_set_brate (lame, 192);
    if (lame_init_params (lame) < 0)
    {
        lame_close (lame);
        return false;
    }
    std::vector<float> left ((size_t) numFrames), right ((size_t) numFrames);
    for (int i = 0; i < numFrames; ++i)
    {
        left[(size_t) i] = generator (0, i);
        // Mono asks for channel 0 again, stereo for channel 1, so the generator runs twice per
        // frame either way.
        right[(size_t) i] = generator (numChannels - 1, i);
    }
    // Room for the encoded frames plus what the flush adds: 44100 frames get 104584 bytes.
    std::vector<unsigned char> mp3 ((size_t) numFrames * 2 + 16384);
    int size = lame_encode_buffer_ieee_float (lame, left.data(), right.data(), numFrames, mp3.data(), (int) mp3.size());
    // LAME holds back the last samples until flushed; they go right behind the bytes already
    // written.
    size += lame_encode_flush (lame, mp3.data() + size, (int) mp3.size() - size);
    lame_close (lame);
    return size > 0 && file.replaceWithData (mp3.data(), (size_t) size);
}
} // namespace

// Besides JUCE's writers: ".caf" through libsndfile as 16-bit PCM and ".mp3" through LAME at 192 kbps
// (one or two channels), both without metadata.
bool writeAudioFile (const juce::File& file, double sampleRate, int numChannels, int numFrames,
                     const std::function<float (int, int)>& generator, int bitsPerSample,
                     const juce::StringPairArray& metadata)
{
    if (file.hasFileExtension (".caf"))
        return writeCaf (file, sampleRate, numChannels, numFrames, generator);
    if (file.hasFileExtension (".mp3"))
        return writeMp3 (file, sampleRate, numChannels, numFrames, generator);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
        return false;

    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (c, i, generator (c, i));

    // A JUCE file output stream starts at the end of an existing file, so old contents would stay
    // in front of the new audio.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
    if (out == nullptr)
        return false;
    // The last quality option's index, or 0 for a format without options.
    const int quality = format->getQualityOptions().isEmpty() ? 0 : format->getQualityOptions().size() - 1;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (out.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, metadata, quality));
    if (writer == nullptr)
        return false;
    out.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (buffer, 0, numFrames);
}

std::function<float (int, int)> sine (double frequency, double sampleRate, float amplitude)
{
    // Captures by value, as the function outlives this call. The channel is ignored: 441 Hz at
    // 44100 peaks at frame 25 on each channel.
    return [=] (int, int frame)
    {
        return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * frame / sampleRate);
    };
}

bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    // Compares bytes, so 0.0 and -0.0 count as different.
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        mm->runDispatchLoopUntil (10);
    }
    return true;
}
} // namespace vbtest
