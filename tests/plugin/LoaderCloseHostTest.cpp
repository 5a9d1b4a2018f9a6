// The loader's long samples as a host sees them through the real bundle. An instance its host
// removes, or hands another project, while the loader works through a long sample answers at once:
// every step of a load looks for the stop request, so the host's thread never waits for the rest of
// the file. And a box too long for one device rate plays again when the host returns to a rate that
// allows it.
#include "HostFixtures.h"
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <unistd.h>

namespace
{
constexpr int block = 256;

// The process's resident memory: the plug-in runs inside it, and a conversion's new buffer
// becomes resident as the conversion fills it, from its start.
juce::int64 residentBytes()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), false);
    return fields[1].getLargeIntValue() * (juce::int64) ::sysconf (_SC_PAGESIZE);
}

std::unique_ptr<juce::AudioPluginInstance> preparedInstance (vbtest::Host& host, double rate)
{
    auto p = host.create (rate, block);
    if (p != nullptr)
    {
        p->enableAllBuses();
        p->setRateAndBufferSizeDetails (rate, block);
        p->prepareToPlay (rate, block);
    }
    return p;
}

// Restores a project whose box 1 plays the file, as a host does.
void restore (juce::AudioPluginInstance& p, const juce::File& file)
{
    juce::XmlElement xml ("saveData");
    xml.setAttribute ("data", "{\"pages\": [[{\"type\": 5, \"name\": \"Long\", \"id\": 1, \"out\": 2, \"filePath\": "
                                  + juce::JSON::toString (file.getFullPathName()) + "}]]}");
    xml.setAttribute ("version", 1);
    xml.setAttribute ("launchpadType", 3);
    const auto state = vbtest::hostStateFor (xml.toString());
    p.setStateInformation (state.getData(), (int) state.getSize());
}

// Runs blocks as a host does until the condition holds; false at the time-out.
bool processUntil (juce::AudioPluginInstance& p, const std::function<bool()>& condition, int timeoutMs)
{
    juce::AudioBuffer<float> buffer (p.getTotalNumOutputChannels(), block);
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MidiBuffer midi;
        buffer.clear();
        p.processBlock (buffer, midi);
        juce::Thread::sleep (2);
    }
    return true;
}

// A WAV file of `frames` frames of mono 32-bit float audio at 44.1 kHz: a second of a 110 Hz sine,
// then silence left as a hole in the file, so that a long file costs neither disk nor writing time
// (and float samples cost its reader the least time).
void writeSparseWav (const juce::File& file, juce::int64 frames)
{
    const auto dataBytes = frames * 4;
    juce::MemoryOutputStream head;
    head.write ("RIFF", 4);
    head.writeInt ((int) (36 + dataBytes));
    head.write ("WAVEfmt ", 8);
    head.writeInt (16);
    head.writeShort (3); // IEEE float
    head.writeShort (1); // mono
    head.writeInt (44100);
    head.writeInt (44100 * 4);
    head.writeShort (4);
    head.writeShort (32);
    head.write ("data", 4);
    head.writeInt ((int) dataBytes);
    for (int n = 0; n < 44100; ++n)
        head.writeFloat ((float) (0.8 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * n / 44100.0)));
    ASSERT_TRUE (file.replaceWithData (head.getData(), head.getDataSize()));
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) (44 + dataBytes)), 0);
}

// Whether box 1 carries the load error in the project the host keeps.
bool firstBoxMarked (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock hostState;
    p.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = xml == nullptr ? nullptr : xml->getChildByName ("IComponent");
    if (component == nullptr)
        return false;
    juce::MemoryBlock text;
    text.fromBase64Encoding (component->getAllSubText());
    const auto save = juce::parseXML (text.toString());
    return save != nullptr && (bool) juce::JSON::parse (save->getStringAttribute ("data"))["pages"][0][0]["error"];
}
} // namespace

// Four minutes of stereo at 44.1 kHz restored at 192 kHz: the loader decodes the file, then
// resamples it into a buffer more than four times as long. Removed, or given another project,
// while a quarter of that buffer is made, the instance used to hold the host's thread until the
// whole file was resampled; now it answers at once, however much of the file is left.
TEST (LoaderCloseHost, AnInstanceRemovedOrGivenAnotherProjectWhileALongSampleIsResampledAnswersAtOnce)
{
    const auto folder = vbtest::freshTempFolder ("velbrook-close");
    ASSERT_TRUE (folder.isDirectory());
    const auto longFile = folder.getChildFile ("four minutes.wav");
    const int frames = 44100 * 240;
    vbtest::writeWav (longFile, frames);
    const auto shortFile = folder.getChildFile ("one second.wav");
    vbtest::writeWav (shortFile);

    const double rate = 192000.0;
    const auto decodedBytes = (juce::int64) 2 * frames * (juce::int64) sizeof (float);
    const auto resampledBytes = (juce::int64) 2 * (juce::int64) std::ceil (frames * rate / 44100.0) * (juce::int64) sizeof (float);

    vbtest::Host host;
    for (const bool removed : { true, false })
    {
        SCOPED_TRACE (removed ? "removed" : "given another project");
        auto p = preparedInstance (host, rate);
        ASSERT_NE (p, nullptr);
        const auto before = residentBytes();
        restore (*p, longFile);

        // The resampled buffer's first tenth, then its first quarter, made: well inside the
        // resampling, and how fast it goes tells how long the rest would take.
        auto made = [&] (double share) { return residentBytes() - before >= decodedBytes + (juce::int64) (share * (double) resampledBytes); };
        ASSERT_TRUE (processUntil (*p, [&] { return made (0.1); }, 60000)) << "the resampling started";
        const auto tenth = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (processUntil (*p, [&] { return made (0.25); }, 60000));
        const auto quarter = juce::Time::getMillisecondCounterHiRes();
        const double rest = (quarter - tenth) * 0.75 / 0.15;

        const auto start = juce::Time::getMillisecondCounterHiRes();
        if (removed)
            p.reset();
        else
            restore (*p, shortFile);
        const auto answered = juce::Time::getMillisecondCounterHiRes() - start;
        // The instance's own teardown or restore takes a few tens of milliseconds; waiting for the
        // resampling took about as long as its rest.
        EXPECT_LT (answered, std::max (250.0, rest / 3.0)) << "the rest of the resampling would have taken " << rest << " ms";
        if (! removed)
        {
            EXPECT_TRUE (processUntil (*p, [&] { return vbtest::padSounds (*p, 0); }, 30000)) << "the new project plays";
            p.reset();
        }
        EXPECT_LT (residentBytes() - before, decodedBytes) << "no audio of the long file is left";
    }
    folder.deleteRecursively();
}

// A box the device rate alone refused comes back with the rate. At 192 kHz a long box's audio
// would pass what one box may hold (2^30 samples): it is refused and marked with the load error.
// Back at 44.1 kHz it used to stay silent and marked for good, since only boxes still holding audio
// were loaded again at a new rate. The file is just long enough to be refused at 192 kHz (93.2
// minutes of mono, nearly all of it a hole in the file); its load at 44.1 kHz takes most of the time.
TEST (LoaderRateHost, ABoxRefusedAtAHigherRatePlaysAgainWhenTheRateReturns)
{
    const auto folder = vbtest::freshTempFolder ("velbrook-rate");
    ASSERT_TRUE (folder.isDirectory());
    const auto longFile = folder.getChildFile ("long.wav");
    writeSparseWav (longFile, 246700000);

    vbtest::Host host;
    auto p = preparedInstance (host, 192000.0);
    ASSERT_NE (p, nullptr);
    restore (*p, longFile);
    ASSERT_TRUE (processUntil (*p, [&] { return firstBoxMarked (*p); }, 30000)) << "refused at 192 kHz";
    EXPECT_FALSE (vbtest::padSounds (*p, 0, block));

    // As a host changes the rate of a running instance: stop, then prepare at the new rate.
    p->releaseResources();
    p->setRateAndBufferSizeDetails (44100.0, block);
    p->prepareToPlay (44100.0, block);
    // The load of a quarter of a billion samples takes seconds here, minutes in a sanitized build.
    EXPECT_TRUE (processUntil (*p, [&] { return vbtest::padSounds (*p, 0, block) && ! firstBoxMarked (*p); }, 300000))
        << "back at 44.1 kHz it plays, unmarked";
    p.reset();
    folder.deleteRecursively();
}
