// What every test that loads the built VST3 bundle needs: the bundle, a host of its one class,
// a host state around a processor state, and a sample file.
#pragma once
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <sys/resource.h>

namespace juce
{
// The framework's own message dispatch: handles the next message, if any.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace vbtest
{
void tolerateBareXServer(); // common/BareXServer.cpp

// Runs the message loop (the plug-in's editor and timers run on it) until done() holds, at most
// timeoutMs; whether it held. done() is asked once a turn and its answer is the one returned: a
// state that held only for a moment (a file open while it is read) counts as seen.
inline bool pump (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        if (done())
            return true;
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
    }
}

// CPU milliseconds this process has used so far, all threads together.
inline double processCpuMs()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// HOME set to the given folder (XDG_CONFIG_HOME unset) for the scope: the plug-in's per-user files
// go below it.
struct HomeScope
{
    juce::String oldHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    juce::String oldConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    explicit HomeScope (const juce::File& home)
    {
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
    }
    ~HomeScope()
    {
        ::setenv ("HOME", oldHome.toRawUTF8(), 1);
        if (oldConfig.isNotEmpty())
            ::setenv ("XDG_CONFIG_HOME", oldConfig.toRawUTF8(), 1);
    }
};
// A new empty folder of the system's temporary folder, of a name no other test process picks: the
// host tests run as processes side by side, and a name found free by one (getNonexistentChildFile)
// can be taken by another before it is made, and deleted under it when that one ends.
inline juce::File freshTempFolder (const juce::String& prefix)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + "-" + juce::Uuid().toString());
    folder.createDirectory();
    return folder;
}

inline juce::File bundleFolder()
{
    // The binary sits in Velbrook.vst3/Contents/<arch>-linux/.
    return juce::File (VELBROOK_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

struct Host
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;

    Host() { format.findAllTypesForFile (types, bundleFolder().getFullPathName()); }

    std::unique_ptr<juce::AudioPluginInstance> create (double rate, int block)
    {
        if (types.isEmpty())
            return nullptr;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], rate, block, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }
};

// A host state whose component state is the given processor state text.
inline juce::MemoryBlock hostStateFor (const juce::String& text)
{
    juce::MemoryBlock component;
    juce::MemoryOutputStream (component, false).writeString (text);
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

// A stereo sine of 110 Hz at 44.1 kHz peaking at 0.8 times `scale`, written as a real file of the
// given format (one second of 16-bit samples unless asked otherwise; `channels` 1 for mono).
inline void writeAudio (juce::AudioFormat&& format, const juce::File& file, int frames = 44100, int bits = 16, float scale = 1.0f,
                        int channels = 2)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < frames; ++n)
            audio.setSample (c, n, scale * 0.8f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * n / 44100.0));
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
    ASSERT_NE (out, nullptr);
    const int quality = format.getQualityOptions().isEmpty() ? 0 : format.getQualityOptions().size() - 1;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), 44100.0, (unsigned int) channels, bits, {}, quality));
    ASSERT_NE (writer, nullptr);
    out.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, frames));
}

inline void writeWav (const juce::File& file, int frames = 44100, int bits = 16, float scale = 1.0f)
{
    writeAudio (juce::WavAudioFormat(), file, frames, bits, scale);
}

// Presses the controller pad of box `slot` (0-63 of the first page, launchpad type 3) and plays a
// few blocks: whether output pair 2 sounded.
inline bool padSounds (juce::AudioPluginInstance& p, int slot, int blockSize = 256)
{
    const int note = (8 - slot / 8) * 10 + slot % 8 + 1;
    juce::AudioBuffer<float> buffer (p.getTotalNumOutputChannels(), blockSize);
    bool sounded = false;
    for (int b = 0; b < 8; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        buffer.clear();
        p.processBlock (buffer, midi);
        sounded = sounded || buffer.getMagnitude (4, 0, blockSize) > 0.05f;
    }
    return sounded;
}
} // namespace vbtest
