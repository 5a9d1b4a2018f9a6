// The loaded audio of an instance, as a host sees it through the real bundle: one file named in many
// spellings is loaded once, the project's memory bound refuses boxes one by one while the rest
// plays, and a new device rate is taken without holding the host's thread for the resampling.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include "HostFixtures.h"
#include <cstdlib>
#include <unistd.h>

namespace
{
constexpr int block = 256;

struct Instance
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    // The bundle's instance, its project's audio limited to limitMb (read when an instance is made).
    Instance (double rate, int limitMb)
    {
        vbtest::Host host;
        if (host.types.isEmpty())
            return;
        ::setenv ("VELBROOK_SAMPLE_MEMORY_MB", juce::String (limitMb).toRawUTF8(), 1);
        plugin = host.create (rate, block);
        ::unsetenv ("VELBROOK_SAMPLE_MEMORY_MB");
        if (plugin != nullptr)
        {
            plugin->enableAllBuses();
            plugin->setRateAndBufferSizeDetails (rate, block);
            plugin->prepareToPlay (rate, block);
        }
    }

    // Restores a project whose first page holds the given boxes (JSON objects), as a host does.
    void restore (const juce::StringArray& boxes)
    {
        juce::XmlElement xml ("saveData");
        xml.setAttribute ("data", "{\"pages\": [[" + boxes.joinIntoString (", ") + "]]}");
        xml.setAttribute ("version", 1);
        xml.setAttribute ("launchpadType", 3);
        const auto data = vbtest::hostStateFor (xml.toString());
        plugin->setStateInformation (data.getData(), (int) data.getSize());
    }

    // Whether box `slot` (0-63 of the first page) carries the load error in the state the host keeps.
    bool hasError (int slot)
    {
        juce::MemoryBlock hostState;
        plugin->getStateInformation (hostState);
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return false;
        juce::MemoryBlock component;
        component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
        auto save = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (component.getData()),
                                                            (int) strnlen (static_cast<const char*> (component.getData()), component.getSize())));
        if (save == nullptr)
            return false;
        return (bool) juce::JSON::parse (save->getStringAttribute ("data"))["pages"][0][slot]["error"];
    }

    // Presses the controller pad of `slot` and plays a few blocks: whether output pair 2 sounded.
    // The host's stop of its transport (a device restart) silences whatever played before.
    bool padSounds (int slot)
    {
        plugin->releaseResources();
        plugin->prepareToPlay (plugin->getSampleRate(), block);
        return vbtest::padSounds (*plugin, slot, block);
    }

    bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 60000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            if (condition())
                return true;
            juce::Thread::sleep (20);
        }
        return false;
    }
};

juce::File writeSine (const juce::File& file, int channels, double seconds)
{
    const int frames = (int) (seconds * 44100.0);
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < frames; ++n)
            audio.setSample (c, n, 0.8f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * n / 44100.0));
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (out == nullptr ? nullptr
                                                     : juce::WavAudioFormat().createWriterFor (out.get(), 44100.0, (unsigned int) channels, 16, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
    {
        out.release();
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    return file;
}

juce::String boxJson (int slot, const juce::String& path, const juce::String& extra = {})
{
    return "{\"type\": 5, \"name\": \"Box\", \"id\": " + juce::String (slot + 1) + ", \"out\": 2, \"filePath\": "
           + juce::JSON::toString (path) + extra + "}";
}

struct Folder
{
    juce::File folder = vbtest::freshTempFolder ("velbrook-memory");
    ~Folder() { folder.deleteRecursively(); }
};
} // namespace

// Forty boxes name one 10-second file (3.5 MB of audio) in forty spellings, five more speed it up
// each by its own amount; the project may take 16 MB. Every spelling shares the one copy, so all
// forty load and play; the speed changes are copies of their own, and those past the bound get
// the load error while the rest plays.
TEST (PluginHostMemory, OneFileInManySpellingsIsOneCopyAndTheBoundRefusesBoxByBox)
{
    Folder temp;
    const auto dir = temp.folder.getChildFile ("dir");
    ASSERT_TRUE (dir.createDirectory());
    const auto file = writeSine (dir.getChildFile ("a.wav"), 2, 10.0);
    const auto link = temp.folder.getChildFile ("link");
    ASSERT_EQ (::symlink (dir.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    juce::StringArray boxes;
    for (int slot = 0; slot < 40; ++slot)
    {
        // "/dir/a.wav", "/dir/./a.wav", "/dir/././a.wav" ..., through a link, with "..", doubled.
        auto path = dir.getFullPathName() + "/" + juce::String::repeatedString ("./", slot) + "a.wav";
        if (slot % 4 == 1)
            path = link.getFullPathName() + "/" + juce::String::repeatedString ("./", slot) + "a.wav";
        else if (slot % 4 == 2)
            path = dir.getFullPathName() + "/../dir/" + juce::String::repeatedString ("/", slot) + "a.wav";
        boxes.add (boxJson (slot, path));
    }
    for (int slot = 40; slot < 45; ++slot)
        boxes.add (boxJson (slot, file.getFullPathName(), ", \"stretch\": " + juce::String (1.0 + (slot - 39) / 100.0)));

    Instance instance (44100.0, 16);
    ASSERT_NE (instance.plugin, nullptr);
    instance.restore (boxes);
    // Boxes are installed in order: the last one's error marks the end of the load.
    ASSERT_TRUE (instance.waitUntil ([&] { return instance.hasError (44); })) << "the last speed change passes the bound";

    for (int slot = 0; slot < 40; ++slot)
        EXPECT_FALSE (instance.hasError (slot)) << "spelling " << slot << " shares the one copy";
    EXPECT_TRUE (instance.padSounds (0));
    EXPECT_TRUE (instance.padSounds (39));
    // 3.5 MB for the file, then three speed changes of about 3.5 MB each fit; the others do not.
    for (int slot = 40; slot < 43; ++slot)
    {
        EXPECT_FALSE (instance.hasError (slot)) << slot;
        EXPECT_TRUE (instance.padSounds (slot)) << slot;
    }
    EXPECT_TRUE (instance.hasError (43));
    EXPECT_FALSE (instance.padSounds (44));
    instance.plugin->releaseResources();
}

// An instance holding a long sample is prepared at 192 kHz. prepareToPlay hands the work to the
// loader and returns at once: right after it the boxes are silent, later they play at the new rate.
// The bound holds at the new rate as at a load: the long file (10.6 MB at 44.1 kHz, 46 MB at
// 192 kHz) no longer fits the 40 MB the project may take and gets the load error; the other box
// (7 MB, then 31 MB) plays.
TEST (PluginHostMemory, ANewDeviceRateIsTakenOnTheLoaderWithinTheBound)
{
    Folder temp;
    const auto longFile = writeSine (temp.folder.getChildFile ("long.wav"), 1, 60.0);
    const auto otherFile = writeSine (temp.folder.getChildFile ("other.wav"), 2, 20.0);

    Instance instance (44100.0, 40);
    ASSERT_NE (instance.plugin, nullptr);
    instance.restore ({ boxJson (0, longFile.getFullPathName()), boxJson (1, otherFile.getFullPathName()) });
    ASSERT_TRUE (instance.waitUntil ([&] { return instance.padSounds (1); }));
    EXPECT_TRUE (instance.padSounds (0));
    EXPECT_FALSE (instance.hasError (0));

    // As a host changes the rate of a running instance: stop, then prepare at the new rate.
    instance.plugin->releaseResources();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    instance.plugin->prepareToPlay (192000.0, block);
    const auto prepared = juce::Time::getMillisecondCounterHiRes();
    ASSERT_EQ (instance.plugin->getSampleRate(), 192000.0);
    EXPECT_FALSE (instance.padSounds (1)) << "prepareToPlay returned before the box was at the new rate";
    ASSERT_TRUE (instance.waitUntil ([&] { return instance.padSounds (1); })) << "the box plays at the new rate";
    const auto ready = juce::Time::getMillisecondCounterHiRes();
    EXPECT_LT (prepared - start, ready - prepared) << "the host's thread waited for the resampling";

    ASSERT_TRUE (instance.waitUntil ([&] { return instance.hasError (0); })) << "the long file passes the bound at 192 kHz";
    EXPECT_FALSE (instance.padSounds (0));
    EXPECT_FALSE (instance.hasError (1));
    instance.plugin->releaseResources();
}
