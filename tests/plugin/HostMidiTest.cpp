// MIDI as a host may hand it over: SysEx dumps near the largest message a block's MIDI holds, two in
// a block, in the host's order or out of it, and floods far beyond what a block can use. Each block
// comes back, and the boxes go on playing.
#include "HostEventBlock.h"
#include "HostFixtures.h"
#include <gtest/gtest.h>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int blockSize = 256;

// Ends the program with a message when a block does not come back within a generous time: a block
// that spins holds the test thread, and nothing else would say which one it was.
class BlockWatch
{
public:
    explicit BlockWatch (juce::String what)
        : name (std::move (what)),
          watcher ([this]
                   {
                       std::unique_lock<std::mutex> lock (mutex);
                       if (! done.wait_for (lock, std::chrono::seconds (120), [this] { return finished; }))
                       {
                           std::fprintf (stderr, "the plug-in did not come back from the block with %s\n", name.toRawUTF8());
                           ::_exit (1);
                       }
                   })
    {
    }

    ~BlockWatch()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        done.notify_all();
        watcher.join();
    }

private:
    juce::String name;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watcher;
};

bool box1Sounds (const juce::AudioBuffer<float>& audio)
{
    return audio.getMagnitude (4, 0, blockSize) > 0.1f;
}

// Runs empty blocks until box 1's output pair has been silent for two blocks in a row.
bool runUntilSilent (vbtest::HostBlocks& blocks)
{
    int quiet = 0;
    for (int n = 0; n < 4000 && quiet < 2; ++n)
    {
        if (! blocks.process())
            return false;
        quiet = blocks.audio.getMagnitude (4, 0, blockSize) + blocks.audio.getMagnitude (5, 0, blockSize) < 1.0e-4f ? quiet + 1 : 0;
    }
    return quiet >= 2;
}

// Processes the block of these events and the blocks after it until box 1 sounds; false when the
// plug-in refuses a block or the box stays silent.
bool soundsAfter (vbtest::HostBlocks& blocks, vbtest::HostEvents& events, const juce::String& what)
{
    {
        const BlockWatch watch (what);
        if (! blocks.process (events))
            return false;
    }
    for (int n = 0; n < 40; ++n)
    {
        if (box1Sounds (blocks.audio))
            return true;
        if (! blocks.process())
            return false;
    }
    return false;
}
} // namespace

TEST (PluginHostMidi, LargeSysExAndFloodsLeaveTheBlocksGoingAndTheBoxPlaying)
{
    const auto folder = vbtest::freshTempFolder ("velbrook-host-midi");
    ASSERT_TRUE (folder.isDirectory());
    const auto wav = folder.getChildFile ("kick.wav");
    vbtest::writeWav (wav);
    juce::XmlElement xml ("saveData");
    xml.setAttribute ("data", "{\"pages\": [[{\"type\": 5, \"name\": \"Kick\", \"id\": 1, \"out\": 2, \"filePath\": "
                                  + juce::JSON::toString (wav.getFullPathName()) + "}]]}");
    xml.setAttribute ("version", 1);
    xml.setAttribute ("launchpadType", 3); // pad 0 is note 81
    const auto state = vbtest::hostStateFor (xml.toString());

    vbtest::Host host;
    auto p = host.create (44100.0, blockSize);
    ASSERT_NE (p, nullptr);
    p->enableAllBuses();
    p->setRateAndBufferSizeDetails (44100.0, blockSize);
    p->prepareToPlay (44100.0, blockSize);
    p->setStateInformation (state.getData(), (int) state.getSize());
    vbtest::HostBlocks blocks (*p, blockSize);
    ASSERT_TRUE (blocks.isReady());

    // The boxes load on the instance's own threads: pad 0 is pressed until box 1 sounds.
    bool loaded = false;
    for (const auto end = juce::Time::getMillisecondCounter() + 20000; ! loaded && juce::Time::getMillisecondCounter() < end;)
    {
        vbtest::HostEvents press;
        press.noteOn (81, 0);
        loaded = soundsAfter (blocks, press, "a press");
        juce::Thread::sleep (20);
    }
    ASSERT_TRUE (loaded) << "box 1 plays when pad 0 is pressed";

    // Dumps of these many data bytes (F0 and F7 come on top): up to 65,533 a MidiBuffer holds, from
    // 65,528 on only with the event's size counted beyond 16 bits; 65,534 and more it cannot hold.
    struct Case
    {
        int size;
        bool inTimeOrder;
    };
    for (const auto c : { Case { 65527, true }, Case { 65528, true }, Case { 65529, true }, Case { 65533, true },
                          Case { 65534, true }, Case { 65535, true }, Case { 65528, false }, Case { 65533, false } })
    {
        const auto what = juce::String (c.size) + "-byte SysEx" + (c.inTimeOrder ? "" : " out of time order");
        SCOPED_TRACE (what);
        ASSERT_TRUE (runUntilSilent (blocks));
        std::vector<Steinberg::uint8> first ((size_t) c.size), second ((size_t) c.size);
        for (size_t i = 0; i < first.size(); ++i)
        {
            first[i] = (Steinberg::uint8) (i % 0x80);
            second[i] = (Steinberg::uint8) ((i * 7) % 0x80);
        }
        vbtest::HostEvents events;
        if (c.inTimeOrder)
        {
            events.sysEx (first, 0);
            events.sysEx (second, 16);
            events.noteOn (81, 32);
        }
        else
        {
            events.noteOn (81, 32);
            events.sysEx (second, 16);
            events.sysEx (first, 0);
        }
        EXPECT_TRUE (soundsAfter (blocks, events, what)) << "the block came back and box 1 plays";
    }

    // A flood far beyond what a block can use, behind the press: the rest of it may be cut.
    for (const int count : { 5000, 100000 })
    {
        const auto what = juce::String (count) + " note-ons";
        SCOPED_TRACE (what);
        ASSERT_TRUE (runUntilSilent (blocks));
        vbtest::HostEvents events;
        events.noteOn (81, 0);
        for (int i = 0; i < count; ++i)
            events.noteOn (0, (int) ((juce::int64) i * blockSize / count)); // no pad of the controller
        EXPECT_TRUE (soundsAfter (blocks, events, what)) << "the block came back and box 1 plays";
    }

    p->releaseResources();
    folder.deleteRecursively();
}
