#include "common/TestSupport.h"
#include "standalone/AudioDeviceWatch.h"
#include "standalone/JackAudioDevice.h"

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

// Starts a program (looked up on PATH) as a child that ends with this test program, should that end
// first (a test run cut short), its input and output /dev/null; its process id, or -1. The child
// only calls what is safe after a fork of a program with threads: everything is made before.
pid_t startChild (const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const auto& word : command)
        argv.push_back (const_cast<char*> (word.c_str()));
    argv.push_back (nullptr);
    const auto parent = ::getpid();
    const auto pid = ::fork();
    if (pid == 0)
    {
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit (1);
        const auto quiet = ::open ("/dev/null", O_RDWR);
        ::dup2 (quiet, 0);
        ::dup2 (quiet, 1);
        ::dup2 (quiet, 2);
        ::execvp (argv[0], argv.data());
        ::_exit (127);
    }
    return pid;
}

// A JACK server of the test's own on the dummy backend, under a name of its own that this program's
// JACK clients use while it runs (as the end-to-end scripts do: tests/plugin/standalone_lib.sh).
// Stopped with SIGTERM, the way a musician's server is stopped.
class JackServer
{
public:
    explicit JackServer (int period = 1024)
        : name ("velbrook-test-" + juce::String (::getpid()) + "-" + juce::String (juce::Random().nextInt (1 << 30)))
    {
        if (! onPath ("jackd"))
            return;

        if (const auto* old = std::getenv ("JACK_DEFAULT_SERVER"))
            previousName = old;
        ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        ::setenv ("JACK_NO_START_SERVER", "1", 1);
        ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        namedHere = true;

        // Entries that killed servers left in JACK's table of eight are freed first.
        juce::ChildProcess reclaim;
        if (reclaim.start (juce::StringArray { "python3", VELBROOK_SOURCE_DIR "/tools/jack-reclaim-servers.py",
                                               "--keep", name, "--wait-free", "60" }))
            reclaim.waitForProcessToFinish (90000);

        pid = startChild ({ "jackd", "--no-realtime", "-t", "10000", "-d", "dummy", "-r", "48000", "-p", std::to_string (period) });
    }

    ~JackServer()
    {
        stop();
        if (! namedHere)
            return;
        if (previousName)
            ::setenv ("JACK_DEFAULT_SERVER", previousName->c_str(), 1);
        else
            ::unsetenv ("JACK_DEFAULT_SERVER");
    }

    bool started() const { return namedHere && pid != -1; }

    // The server stops answering, as a server stopped with SIGSTOP (or one that hangs) does: every
    // call of its clients that asks it something waits.
    void freeze()
    {
        if (pid > 0)
            ::kill (pid, SIGSTOP);
    }

    void thaw()
    {
        if (pid > 0)
            ::kill (pid, SIGCONT);
    }

    // SIGTERM, without waiting.
    void terminate()
    {
        if (pid > 0)
            ::kill (pid, SIGTERM);
    }

    // Whether the server ended within the given seconds.
    bool endsWithin (double seconds)
    {
        const auto start = Clock::now();
        while (pid > 0 && secondsSince (start) < seconds)
        {
            if (::waitpid (pid, nullptr, WNOHANG) != 0)
                pid = 0;
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        return pid == 0;
    }

    // SIGTERM, then up to 10 s for the server to sign off (a server killed keeps its table entry).
    void stop()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        thaw();
        for (int i = 0; i < 100; ++i)
        {
            if (::waitpid (pid, nullptr, WNOHANG) != 0)
            {
                pid = 0;
                return;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        pid = 0;
    }

    const juce::String name;

private:
    static bool onPath (const juce::String& program)
    {
        for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
            if (juce::File::isAbsolutePath (folder) && juce::File (folder).getChildFile (program).existsAsFile())
                return true;
        return false;
    }

    std::optional<std::string> previousName;
    bool namedHere = false;
    pid_t pid = -1; // 0 once stopped
};

// Waits until the JACK device type lists the server's playback ports as "system".
bool waitForSystemDevice (juce::AudioIODeviceType& type, int timeoutMs)
{
    const auto start = Clock::now();
    while (secondsSince (start) * 1000 < timeoutMs)
    {
        type.scanForDevices();
        if (type.getDeviceNames (false).contains ("system"))
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return false;
}

// The names of the JACK clients that offer outputs, the program's own included (other than the
// first, which the device type leaves out: JACK names a second one "Velbrook-01").
juce::StringArray clientsWithOutputs (juce::AudioIODeviceType& type)
{
    type.scanForDevices();
    return type.getDeviceNames (true);
}

std::unique_ptr<juce::AudioIODevice> openSystemOutputs (juce::AudioIODeviceType& type)
{
    std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("system", ""));
    if (device != nullptr && device->open ({}, 3, 48000, 1024).isNotEmpty())
        device.reset();
    return device;
}

// An audio callback whose first call does not return until the test lets it go: a callback held
// for good (a deadlock in the program, a thread the system stopped). However the test ends, the call
// is let go and has returned before the callback goes. Once let go it reads its channel pointers
// again, as any callback that goes on with its block does.
struct HeldAudioCallback final : juce::AudioIODeviceCallback
{
    ~HeldAudioCallback() override { letGo(); }

    void letGo()
    {
        release.signal();
        if (entered.wait (0))
            returned.wait (10000);
    }

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        if (entered.wait (0))
            return;
        for (int i = 0; i < numOutputs; ++i)
            outputsOnEntry.push_back (outputs[i]);
        entered.signal();
        release.wait();
        for (int i = 0; i < numOutputs; ++i)
            outputsOnReturn.push_back (outputs[i]);
        returned.signal();
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    juce::WaitableEvent entered { true }, release { true }, returned { true };
    std::vector<float*> outputsOnEntry, outputsOnReturn; // reserved: no allocation in the call
};

// Counts its blocks into an edge counter, as the program's processor does for its device watch.
struct BlockCounter final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int i = 0; i < numOutputs; ++i)
            juce::FloatVectorOperations::clear (outputs[i], numSamples);
        ++edges;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<juce::uint32> edges { 0 };
};

// Counts its blocks; asked to, spends 300 ms in one of them.
struct SlowCallback final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int i = 0; i < numOutputs; ++i)
            juce::FloatVectorOperations::clear (outputs[i], numSamples);
        ++blocks;
        if (slowBlock.exchange (false))
        {
            inSlowBlock = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            inSlowBlock = false;
        }
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override
    {
        stoppedInBlock = stoppedInBlock || inSlowBlock;
        ++stops;
    }

    std::atomic<int> blocks { 0 }, stops { 0 };
    std::atomic<bool> slowBlock { false }, inSlowBlock { false }, stoppedInBlock { false };
};

// A device manager offering JACK alone, with the server's "system" outputs opened (three channels)
// and counting their blocks, and the program's watch over that device.
struct WatchedSystemOutputs
{
    ~WatchedSystemOutputs()
    {
        watch.reset();
        manager.closeAudioDevice();
        manager.removeAudioCallback (&blocks);
    }

    ::testing::AssertionResult open (const JackServer& server)
    {
        manager.addAudioDeviceType (createJackDeviceType());
        manager.setCurrentAudioDeviceType ("JACK", false);
        if (! waitForSystemDevice (*manager.getCurrentDeviceTypeObject(), 30000))
            return ::testing::AssertionFailure() << "the JACK server '" << server.name << "' did not start";

        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = "system";
        setup.inputDeviceName = {};
        setup.useDefaultOutputChannels = false;
        setup.outputChannels = 3;
        setup.useDefaultInputChannels = false;
        setup.inputChannels = 0;
        if (const auto error = manager.setAudioDeviceSetup (setup, false); error.isNotEmpty())
            return ::testing::AssertionFailure() << "the device did not open: " << error;
        manager.addAudioCallback (&blocks);

        watch = std::make_unique<AudioDeviceWatch> (manager, blocks.edges);
        watch->onLost = [this] (const juce::String&, const juce::String&) { lost = true; };
        watch->onBack = [this] { back = true; };
        if (! vbtest::runMessageLoopUntil ([this] { return blocks.edges.load() >= 5; }, 20000))
            return ::testing::AssertionFailure() << "the device did not play";
        look(); // seen playing
        return ::testing::AssertionSuccess();
    }

    // A look of the watch, as the program's timer has it while no other window is up.
    void look() { watch->check (juce::Time::getMillisecondCounter(), true); }

    BlockCounter blocks;
    juce::AudioDeviceManager manager;
    std::unique_ptr<AudioDeviceWatch> watch;
    bool lost = false, back = false;
};
// A stand-in for a JACK device the server does not run: a device type named "JACK" listing "system",
// whose devices open and take a callback but never call it. The test's own edge counter stands for
// the blocks it would run.
struct NeverRunDevice final : juce::AudioIODevice
{
    NeverRunDevice() : juce::AudioIODevice ("system", "JACK") {}
    ~NeverRunDevice() override { close(); }
    juce::StringArray getOutputChannelNames() override { return { "playback_1", "playback_2" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 1024 }; }
    int getDefaultBufferSize() override { return 1024; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        opened = true;
        active = outputs;
        return {};
    }
    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened || newCallback == callback)
            return;
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);
        if (auto* old = std::exchange (callback, newCallback))
            old->audioDeviceStopped();
    }
    void stop() override { start (nullptr); }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 1024; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    bool opened = false;
    juce::BigInteger active;
    juce::AudioIODeviceCallback* callback = nullptr;
};

struct NeverRunType final : juce::AudioIODeviceType
{
    NeverRunType() : juce::AudioIODeviceType ("JACK") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool input) const override { return input ? juce::StringArray() : juce::StringArray { "system" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool input) const override { return d != nullptr && ! input ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String&) override
    {
        if (output != "system")
            return nullptr;
        ++created;
        return new NeverRunDevice();
    }
    int created = 0;
};

struct NeverRunDevices final : juce::AudioDeviceManager
{
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        type = new NeverRunType();
        types.add (type);
    }
    NeverRunType* type = nullptr;
};

// Runs a program to its end (here: another program's JACK client coming and going).
void runToEnd (const juce::StringArray& command)
{
    juce::ChildProcess child;
    if (child.start (command, 0))
        child.waitForProcessToFinish (10000);
}

// Writes a ramp (one step a frame, every value a whole number of half steps off zero, so that none is
// silence) on all its outputs across the blocks it is handed, reads all its inputs, and records the
// size of every block and the size its device said as it started.
struct RampWriter final : juce::AudioIODeviceCallback
{
    static constexpr int steps = 4096;
    static float valueAt (juce::int64 frame) { return ((float) (frame % steps) + 0.5f) / steps - 0.5f; }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { startedWith = device->getCurrentBufferSizeSamples(); }
    void audioDeviceStopped() override {}
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        float heard = 0.0f;
        for (int i = 0; i < numInputs; ++i)
            for (int n = 0; n < numSamples; ++n)
                heard += std::abs (inputs[i][n]);
        inputLevel = heard;
        const auto first = written.load();
        for (int n = 0; n < numSamples; ++n)
            for (int i = 0; i < numOutputs; ++i)
                outputs[i][n] = valueAt (first + n);
        written = first + numSamples;
        if (const auto k = blocks.load(); k < sizes.size())
            sizes[k] = numSamples;
        blocks.fetch_add (1);
    }

    int startedWith = 0;
    std::atomic<juce::int64> written { 0 };
    std::atomic<size_t> blocks { 0 };
    std::vector<int> sizes = std::vector<int> (1 << 18); // those below `blocks` are written
    float inputLevel = 0.0f;
};

// jack_capture recording one port of the server into a 32-bit float WAV file, from when it says it
// records (the first frame's time stamp written) until it is stopped with SIGINT, as a musician stops it.
class PortRecording
{
public:
    PortRecording (const juce::String& port, const juce::File& wavFile)
        : wav (wavFile),
          pid (startChild ({ "jack_capture", "-ns", "-dc", "-S", "-b", "FLOAT", "-c", "1", "-p", port.toStdString(),
                             wav.getFullPathName().toStdString() }))
    {
    }

    ~PortRecording()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool recording() const { return pid > 0 && juce::File (wav.getFullPathName() + ".tme").getSize() > 0; }

    // Whether it ended within 10 s of SIGINT, its file written.
    bool stop()
    {
        if (pid <= 0)
            return false;
        ::kill (pid, SIGINT);
        for (int i = 0; i < 100; ++i)
        {
            if (::waitpid (pid, nullptr, WNOHANG) == pid)
            {
                pid = 0;
                return true;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        return false;
    }

    // The samples recorded (none when the file cannot be read).
    std::vector<float> samples() const
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
    }

private:
    juce::File wav;
    pid_t pid = -1;
};

// The ports of the server's clients, each followed by its connections (indented), as jack_lsp lists
// them.
juce::String portsAndConnections()
{
    juce::ChildProcess child;
    if (! child.start (juce::StringArray { "jack_lsp", "-c" }, juce::ChildProcess::wantStdOut))
        return {};
    return child.readAllProcessOutput().replace ("\r", "");
}
} // namespace

// A JACK device whose audio callback never returns is stopped, closed and deleted as the device
// manager does it (quit, device loss, another device chosen) within a bound, on the message thread.
// What it gave up on stays harmless: the held call returns later into the deleted device, the client
// left behind goes on being called until the next call of libjack closes it (its held call returned),
// and another device on the same server plays and closes its client (a block that is only slow is
// waited for).
TEST (JackDevice, ACloseGivesUpOnAnAudioCallbackThatNeverReturnsAndLeavesItHarmless)
{
    JackServer server;
    if (! server.started())
        GTEST_SKIP() << "jackd is not installed";

    auto type = createJackDeviceType();
    ASSERT_NE (type, nullptr);
    ASSERT_TRUE (waitForSystemDevice (*type, 30000)) << "the JACK server '" << server.name << "' did not start";

    auto device = openSystemOutputs (*type);
    ASSERT_NE (device, nullptr);
    HeldAudioCallback held;
    held.outputsOnEntry.reserve (64);
    held.outputsOnReturn.reserve (64);
    device->start (&held);
    ASSERT_TRUE (held.entered.wait (20000)) << "the audio callback was never called";

    // Should the close wait for the held call after all, the call is let go after 5 s so that the
    // test ends (failing) instead of hanging.
    juce::WaitableEvent closed;
    std::thread watchdog ([&]
    {
        if (! closed.wait (5000))
            held.release.signal();
    });
    const auto closeStart = Clock::now();
    device->stop();
    device->close();
    device.reset();
    const auto closeSeconds = secondsSince (closeStart);
    closed.signal();
    watchdog.join();
    EXPECT_LT (closeSeconds, 5.0);
    EXPECT_FALSE (held.release.wait (0)) << "the close waited until the held call was let go";

    // The held call returns into the deleted device, its channel pointers as they were; the client
    // left behind is called again (its process thread held the server's cycle while it was held).
    held.letGo();
    ASSERT_TRUE (held.returned.wait (0));
    EXPECT_FALSE (held.outputsOnEntry.empty());
    EXPECT_EQ (held.outputsOnReturn, held.outputsOnEntry);
    vbtest::runMessageLoopUntil ([] { return false; }, 300);

    // Another device on the server plays: the client left open was closed before it opened, once its
    // held call had returned (the new one has the program's name, no second client of ours is there).
    // Its close waits for a slow block in progress, then tells its callback that it stopped and closes
    // its client.
    auto second = openSystemOutputs (*type);
    ASSERT_NE (second, nullptr);
    const auto names = clientsWithOutputs (*type);
    EXPECT_FALSE (names.contains ("Velbrook-01")) << names.joinIntoString (", ");
    SlowCallback slow;
    second->start (&slow);
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return slow.blocks.load() >= 5; }, 20000));
    const auto stopsBefore = slow.stops.load();
    slow.slowBlock = true;
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return slow.inSlowBlock.load(); }, 20000));
    const auto secondStart = Clock::now();
    second.reset();
    EXPECT_LT (secondsSince (secondStart), 5.0);
    EXPECT_EQ (slow.stops.load(), stopsBefore + 1);
    EXPECT_FALSE (slow.stoppedInBlock.load());

}

// A server that stops answering holds every call of libjack that asks it something (deactivating and
// closing a client, opening one for a scan) for as long as it does; after a server's shutdown a lock
// left held inside libjack does the same for good. Such a close takes the message thread about a
// second at most, however long the call takes: the device reads as closed, the device watch sees it
// lost, scans meanwhile find nothing without waiting, and once a new server runs the watch
// joins it. A close as the program quits (the device deleted) is bounded the same way.
TEST (JackDevice, ACloseThatTheServerNeverAnswersLeavesTheMessageThreadAndTheWatchJoinsANewServer)
{
    auto first = std::make_unique<JackServer>();
    if (! first->started())
        GTEST_SKIP() << "jackd is not installed";

    WatchedSystemOutputs outputs;
    ASSERT_TRUE (outputs.open (*first));
    auto& manager = outputs.manager;
    auto& blocks = outputs.blocks;
    auto& watch = *outputs.watch;
    const auto& lost = outputs.lost;
    const auto& back = outputs.back;
    auto& type = *manager.getCurrentDeviceTypeObject();
    auto look = [&outputs] { outputs.look(); };

    // Should a close wait for the server after all, the server answers again after 10 s, so that the
    // test ends (failing) instead of hanging.
    auto timedClose = [] (JackServer& server, const std::function<void()>& close)
    {
        juce::WaitableEvent closed;
        std::thread watchdog ([&]
        {
            if (! closed.wait (10000))
                server.thaw();
        });
        const auto start = Clock::now();
        close();
        const auto seconds = secondsSince (start);
        closed.signal();
        watchdog.join();
        return seconds;
    };

    // The device is closed as the framework closes it, while its server does not answer.
    first->freeze();
    EXPECT_LT (timedClose (*first, [&manager] { manager.getCurrentAudioDevice()->close(); }), 2.5);
    const auto lookStart = Clock::now();
    look();
    EXPECT_LT (secondsSince (lookStart), 2.5);
    EXPECT_TRUE (lost);
    EXPECT_TRUE (watch.isLost());
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);

    // A scan meanwhile returns at once (it starts no call beside the one left) and keeps the lists it
    // had: the device manager would close a device its type no longer lists.
    const auto listed = type.getDeviceNames (false);
    for (int i = 0; i < 3; ++i)
    {
        const auto scanStart = Clock::now();
        type.scanForDevices();
        EXPECT_LT (secondsSince (scanStart), 0.5) << "scan " << i;
        EXPECT_EQ (type.getDeviceNames (false), listed);
    }

    // Once the server answers again, the calls left behind return, and a scan finds it again. It then
    // ends, a new one starts, and the watch joins that.
    first->thaw();
    EXPECT_TRUE (waitForSystemDevice (type, 20000));
    first.reset();
    JackServer second;
    ASSERT_TRUE (second.started());
    const auto blocksBefore = blocks.edges.load();
    EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { look(); return back; }, 60000)) << "the new server was not joined";
    EXPECT_FALSE (watch.isLost());
    EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { return blocks.edges.load() >= blocksBefore + 5; }, 20000));

    // A quit: the device deleted while its server does not answer.
    second.freeze();
    EXPECT_LT (timedClose (second, [&manager] { manager.closeAudioDevice(); }), 2.5);
    manager.removeAudioCallback (&blocks);
    second.thaw();
    vbtest::runMessageLoopUntil ([] { return false; }, 300);
}

// A JACK server restarted after a loss that answers slowly (here: not at all, stopped with SIGSTOP)
// does not hold the message thread: while it does not answer, every look of the device watch
// returns at once (the watch asks the server from a thread of its own), and once it answers the
// watch joins it.
TEST (JackDevice, TheWatchDoesNotWaitOnTheMessageThreadForARestartedServerThatDoesNotAnswer)
{
    auto first = std::make_unique<JackServer>();
    if (! first->started())
        GTEST_SKIP() << "jackd is not installed";

    WatchedSystemOutputs outputs;
    ASSERT_TRUE (outputs.open (*first));

    // The server stops; the device is lost (the manager's change message makes the watch look).
    first.reset();
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return outputs.watch->isLost(); }, 10000));

    // A new server starts and stops answering before the watch looks for it.
    JackServer second;
    ASSERT_TRUE (second.started());
    ASSERT_TRUE (waitForSystemDevice (*outputs.manager.getCurrentDeviceTypeObject(), 30000)) << "the JACK server '" << second.name << "' did not start";
    second.freeze();

    // Should a look wait for the server after all, the server answers again after 15 s, so that the
    // test ends (failing) instead of hanging.
    juce::WaitableEvent frozenPartDone;
    std::thread watchdog ([&]
    {
        if (! frozenPartDone.wait (15000))
            second.thaw();
    });
    double longestLook = 0.0;
    const auto frozenStart = Clock::now();
    while (secondsSince (frozenStart) < 3.0 * AudioDeviceWatch::lookIntervalMs / 1000.0)
    {
        const auto lookStart = Clock::now();
        outputs.look();
        longestLook = std::max (longestLook, secondsSince (lookStart));
        vbtest::runMessageLoopUntil ([] { return false; }, 100);
    }
    frozenPartDone.signal();
    watchdog.join();
    EXPECT_LT (longestLook, 0.2);
    EXPECT_TRUE (outputs.watch->isLost());

    // Answering again, the server is joined and the device plays.
    second.thaw();
    const auto blocksBefore = outputs.blocks.edges.load();
    EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { outputs.look(); return outputs.back; }, 30000)) << "the server was not joined";
    EXPECT_FALSE (outputs.watch->isLost());
    EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { return outputs.blocks.edges.load() >= blocksBefore + 5; }, 20000));
}

// A server stopped (SIGTERM) while its clients are told of it and libjack's own threads work on its
// going leaves no lock of libjack held, whatever the program's clients did meanwhile: the lost
// device's client is closed as soon as the shutdown is heard, and a server started and stopped again
// while the watch's probes (here: probes one after the other, all through the stop) open and close
// clients of their own. After every stop a new server is joined by the watch and played through.
TEST (JackDevice, AServerStoppedAgainAndAgainIsJoinedAgainEveryTimeThoughProbesRanThroughAStop)
{
    auto server = std::make_unique<JackServer>();
    if (! server->started())
        GTEST_SKIP() << "jackd is not installed";

    WatchedSystemOutputs outputs;
    ASSERT_TRUE (outputs.open (*server));

    for (int stop = 1; stop <= 3; ++stop)
    {
        server.reset(); // SIGTERM, and waits for the server to end
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { outputs.look(); return outputs.watch->isLost(); }, 10000))
            << "stop " << stop << " was not noticed";

        // A server that comes and goes again while probes ask it (the watch does not look meanwhile).
        server = std::make_unique<JackServer>();
        ASSERT_TRUE (server->started());
        std::atomic<bool> probing { true };
        std::atomic<int> answers { 0 };
        std::thread prober ([&]
        {
            while (probing.load())
            {
                answers += jack::serverAnswers (AudioDeviceWatch::probeBoundMs) ? 1 : 0;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
        vbtest::runMessageLoopUntil ([&] { return answers.load() >= 3; }, 30000);
        server.reset();
        probing = false;
        prober.join();
        EXPECT_GE (answers.load(), 3) << "the server started after stop " << stop << " never answered a probe";

        outputs.back = false;
        server = std::make_unique<JackServer>();
        ASSERT_TRUE (server->started());
        const auto blocksBefore = outputs.blocks.edges.load();
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { outputs.look(); return outputs.back; }, 60000))
            << "the server started after stop " << stop << " was not joined";
        EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { return outputs.blocks.edges.load() >= blocksBefore + 5; }, 20000))
            << "no blocks after stop " << stop;
        EXPECT_FALSE (outputs.watch->isStuck());
    }
}

// Where libjack is stuck all the same (here: a stand-in call of libjack that does not return), the
// device cannot come back: after a few seconds the watch says so, and rejoins nothing meanwhile, a
// new server running or not. Should the call return after all, it says so again and joins the server.
TEST (JackDevice, WhereLibjackIsStuckTheWatchSaysSoAndJoinsOnlyOnceItIsNot)
{
    auto first = std::make_unique<JackServer>();
    if (! first->started())
        GTEST_SKIP() << "jackd is not installed";

    WatchedSystemOutputs outputs;
    ASSERT_TRUE (outputs.open (*first));
    std::vector<bool> told;
    outputs.watch->onStuckChanged = [&told] (bool stuck) { told.push_back (stuck); };

    first.reset();
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { outputs.look(); return outputs.watch->isLost(); }, 10000));
    JackServer second;
    ASSERT_TRUE (second.started());

    juce::WaitableEvent release;
    ASSERT_FALSE (jack::runCall ([&release] { release.wait(); }, 50)) << "the stand-in returned";
    const auto stuckStart = Clock::now();
    EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { outputs.look(); return outputs.watch->isStuck(); },
                                              3 * AudioDeviceWatch::stuckAfterMs));
    EXPECT_GE (secondsSince (stuckStart) * 1000, AudioDeviceWatch::stuckAfterMs - 100);
    EXPECT_EQ (told, std::vector<bool> { true });
    vbtest::runMessageLoopUntil ([&] { outputs.look(); return false; }, 2 * (int) AudioDeviceWatch::lookIntervalMs);
    EXPECT_FALSE (outputs.back) << "a client was opened beside a call of libjack that did not return";

    release.signal();
    EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { outputs.look(); return outputs.back; }, 60000)) << "the server was not joined";
    EXPECT_EQ (told, (std::vector<bool> { true, false }));
    EXPECT_FALSE (outputs.watch->isStuck());
}

// libjack keeps one table of the clients' semaphores for the whole process, filled by what each client
// of the process is told of clients coming and going. A client of ours beside the device's (one kept
// for scans) could leave the entry of another program's client that had just gone in the slot the
// server gives the device's new client: that client then waited on a semaphore not its own, never ran,
// and every other client of the server waited for it. Here other programs' clients come and go all
// the time while this process scans, probes and opens and closes devices: every device opened runs
// from its first cycles, and the server takes new clients.
TEST (JackDevice, ADeviceOpenedWhileOtherClientsComeAndGoRunsEveryTime)
{
    JackServer server;
    if (! server.started())
        GTEST_SKIP() << "jackd is not installed";
    auto type = createJackDeviceType();
    ASSERT_TRUE (waitForSystemDevice (*type, 30000)) << "the JACK server '" << server.name << "' did not start";

    std::atomic<bool> churning { true };
    std::atomic<int> otherClients { 0 };
    std::thread other ([&]
    {
        while (churning.load())
        {
            runToEnd ({ "jack_lsp" });
            ++otherClients;
        }
    });

    for (int round = 1; round <= 12; ++round)
    {
        type->scanForDevices();
        EXPECT_TRUE (jack::serverAnswers (AudioDeviceWatch::probeBoundMs)) << "round " << round;
        auto device = openSystemOutputs (*type);
        ASSERT_NE (device, nullptr) << "round " << round;
        BlockCounter blocks;
        device->start (&blocks);
        EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { return blocks.edges.load() >= 3; }, 5000))
            << "the device opened in round " << round << " was not run";
        device.reset();
    }

    const auto before = otherClients.load();
    EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { return otherClients.load() > before; }, 5000))
        << "the server takes no new client";
    churning = false;
    other.join();
}

// A device the device manager lets go (stopped and deleted, never closed: another device chosen, the
// program's quit) leaves none of its connections behind, and the next device plays through the same
// ports: the program's ports stay with its client while the server runs (libjack's notification
// thread walks a client's ports unguarded, and a port unregistered meanwhile crashed it).
TEST (JackDevice, ADeviceLetGoLeavesNoConnectionBehindAndTheNextPlaysOnTheSamePorts)
{
    JackServer server;
    if (! server.started())
        GTEST_SKIP() << "jackd is not installed";
    auto type = createJackDeviceType();
    ASSERT_TRUE (waitForSystemDevice (*type, 30000)) << "the JACK server '" << server.name << "' did not start";

    for (int round = 1; round <= 3; ++round)
    {
        auto device = openSystemOutputs (*type);
        ASSERT_NE (device, nullptr) << "round " << round;
        BlockCounter blocks;
        device->start (&blocks);
        EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { return blocks.edges.load() >= 3; }, 5000)) << "round " << round;
        const auto playing = portsAndConnections();
        EXPECT_TRUE (playing.contains ("Velbrook:out_1\n   system:playback_1\n")) << playing;
        EXPECT_TRUE (playing.contains ("Velbrook:out_2\n   system:playback_2\n")) << playing;

        device->stop();
        device.reset();
        const auto gone = portsAndConnections();
        EXPECT_FALSE (gone.contains ("Velbrook:out_1\n   ") || gone.contains ("Velbrook:out_2\n   ")) << "round " << round << ":\n" << gone;
        EXPECT_FALSE (gone.contains ("Velbrook:out_3") || gone.contains ("Velbrook:in_3")) << gone;
    }
}

// A server stopped while the program opens and closes devices on it ends at once. The server answers
// a client's activation or deactivation only after its next cycle, and a server being stopped has
// none: one asked for just then held the server for ten client timeouts (here 100 s), and the
// program's calls of libjack as long. Devices are lent the program's client, activated once.
TEST (JackDevice, AServerStoppedWhileDevicesOpenAndCloseOnItEndsAtOnce)
{
    JackServer server;
    if (! server.started())
        GTEST_SKIP() << "jackd is not installed";
    auto type = createJackDeviceType();
    ASSERT_TRUE (waitForSystemDevice (*type, 30000)) << "the JACK server '" << server.name << "' did not start";
    ASSERT_NE (openSystemOutputs (*type), nullptr);

    // The stop comes in the middle of the openings and closings (each about one of the server's
    // cycles long before).
    std::atomic<bool> stopped { false };
    std::thread stopper ([&]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (400));
        server.terminate();
        stopped = true;
    });
    int openings = 0;
    const auto start = Clock::now();
    while (secondsSince (start) < 3.0)
    {
        if (openSystemOutputs (*type) == nullptr && stopped.load())
            break;
        ++openings;
    }
    stopper.join();
    EXPECT_GT (openings, 3);
    EXPECT_TRUE (server.endsWithin (5.0)) << "the server stopped during " << openings << " openings did not end within 5 s";
}

// While the server is gone, the program's probes and scans open no client: libjack opens (and, where
// it is missing, creates) a database of the user's servers at every opening, a server that ends
// removes it, and clients creating it side by side died of a bus error. Seen here as the database not
// made again by the probes. Only with a /dev/shm of the test's own (tools/private-jack.sh), where no
// other program's client makes it.
TEST (JackDevice, ProbesAndScansWhileTheServerIsGoneOpenNoClient)
{
    if (std::getenv ("VELBROOK_PRIVATE_SHM") == nullptr)
        GTEST_SKIP() << "needs a /dev/shm of its own (run it through tools/private-jack.sh)";
    auto first = std::make_unique<JackServer>();
    if (! first->started())
        GTEST_SKIP() << "jackd is not installed";
    auto type = createJackDeviceType();
    ASSERT_TRUE (waitForSystemDevice (*type, 30000)) << "the JACK server '" << first->name << "' did not start";
    first->stop();

    // The client of the server that went is closed once libjack's threads have ended.
    const auto start = Clock::now();
    while (secondsSince (start) < 3.0)
        jack::serverAnswers (AudioDeviceWatch::probeBoundMs);
    const juce::File database ("/dev/shm/jack_db-" + juce::String (::getuid()));
    database.deleteRecursively();
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_FALSE (jack::serverAnswers (AudioDeviceWatch::probeBoundMs));
        type->scanForDevices();
    }
    EXPECT_FALSE (database.exists()) << "a probe or a scan opened a client with no server";

    // A server that comes is joined.
    JackServer second;
    ASSERT_TRUE (waitForSystemDevice (*type, 30000)) << "the new JACK server '" << second.name << "' was not joined";
    EXPECT_NE (openSystemOutputs (*type), nullptr);
}

// A JACK device that says it plays but is not run while its server answers (a stand-in that never
// calls back, beside a real server that answers the watch's probes) is dropped and opened again; when
// the openings in a row are not run either, the watch says the program must be restarted. Once a
// device runs, it is back.
TEST (JackDevice, TheWatchDropsADeviceTheServerDoesNotRunAndSaysWhenThatDoesNotHelp)
{
    JackServer server;
    if (! server.started())
        GTEST_SKIP() << "jackd is not installed";
    {
        auto type = createJackDeviceType();
        ASSERT_TRUE (waitForSystemDevice (*type, 30000)) << "the JACK server '" << server.name << "' did not start";
    }

    NeverRunDevices devices;
    devices.initialise (0, 2, nullptr, false);
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    std::atomic<juce::uint32> edges { 0 };
    AudioDeviceWatch watch (devices, edges);
    int lost = 0, back = 0;
    std::vector<bool> told;
    watch.onLost = [&] (const juce::String&, const juce::String&) { ++lost; };
    watch.onBack = [&] { ++back; };
    watch.onStuckChanged = [&] (bool stuck) { told.push_back (stuck); };
    auto look = [&watch] { watch.check (juce::Time::getMillisecondCounter(), true); };

    // Runs a while, then no more: lost once the server answers a probe.
    edges += 4;
    look();
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { look(); return watch.isLost(); }, 10000)) << "a device not run was not dropped";
    EXPECT_EQ (lost, 1);

    // Opened again and again, never run: the watch says so.
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { look(); return watch.isStuck(); }, 30000))
        << "openings not run did not make the watch say so (" << devices.type->created << " devices made, lost "
        << watch.isLost() << ", current " << (devices.getCurrentAudioDevice() != nullptr) << ")";
    EXPECT_GE (devices.type->created, 1 + AudioDeviceWatch::maxFailedRejoins);
    EXPECT_EQ (told, std::vector<bool> { true });
    EXPECT_EQ (back, 0);

    // The next opening runs: back.
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&]
    {
        if (auto* d = devices.getCurrentAudioDevice(); d != nullptr && d->isPlaying())
            edges += 2;
        look();
        return back > 0;
    }, 20000)) << "a device that runs was not taken back";
    EXPECT_FALSE (watch.isLost());
    EXPECT_FALSE (watch.isStuck());
}

// The server's size changed while the device plays (jack_bufsize, as a musician lowers the latency
// while playing, and raises it again): the audio callback, prepared at its start for the server's
// size then, is never handed a larger block. A smaller period reaches it whole, a larger one in parts
// of the size it started with, the frames keep flowing, and what it writes reaches the port in full:
// a recording of the port holds its ramp without a gap or a repeat (but where the server lost
// cycles, x-runs on a loaded machine). The device says the server's size.
TEST (JackDevice, AnAudioCallbackIsNeverHandedMoreThanItStartedWithWhileTheServerChangesItsSize)
{
    JackServer server (256);
    if (! server.started())
        GTEST_SKIP() << "jackd is not installed";
    auto type = createJackDeviceType();
    ASSERT_TRUE (waitForSystemDevice (*type, 30000)) << "the JACK server '" << server.name << "' did not start";

    std::unique_ptr<juce::AudioIODevice> device (type->createDevice ("system", "system"));
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->open (3, 3, 48000, 256), juce::String());
    ASSERT_EQ (device->getCurrentBufferSizeSamples(), 256);
    RampWriter ramp;
    device->start (&ramp);
    ASSERT_EQ (ramp.startedWith, 256);
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return ramp.blocks.load() >= 10; }, 20000)) << "the device did not play";

    const juce::TemporaryFile wav (".wav");
    PortRecording recording ("Velbrook:out_1", wav.getFile());
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return recording.recording(); }, 20000)) << "jack_capture did not record";

    for (const int size : { 128, 512, 256 })
    {
        const auto blocksBefore = ramp.blocks.load();
        runToEnd ({ "jack_bufsize", juce::String (size) });
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return device->getCurrentBufferSizeSamples() == size; }, 10000))
            << "the device says " << device->getCurrentBufferSizeSamples() << " frames, not the server's " << size;
        const auto writtenBefore = ramp.written.load();
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return ramp.written.load() >= writtenBefore + 24000; }, 20000))
            << "the frames stopped after the server's size became " << size;

        const auto blocksAfter = juce::jmin (ramp.blocks.load(), ramp.sizes.size());
        const auto largest = *std::max_element (ramp.sizes.begin() + (long) blocksBefore, ramp.sizes.begin() + (long) blocksAfter);
        EXPECT_LE (largest, ramp.startedWith) << "at a server's size of " << size;
        EXPECT_EQ (ramp.sizes[blocksAfter - 1], std::min (size, ramp.startedWith)) << "at a server's size of " << size;
    }

    ASSERT_TRUE (recording.stop()) << "jack_capture did not stop";
    const auto xruns = device->getXRunCount();
    device->stop();
    const auto recorded = recording.samples();
    auto first = std::find_if (recorded.begin(), recorded.end(), [] (float v) { return v != 0.0f; });
    ASSERT_GT (recorded.end() - first, 48000) << "the recording holds " << recorded.size() << " frames";
    int breaks = 0;
    juce::String where;
    for (auto at = first; at + 1 != recorded.end(); ++at)
    {
        const auto step = *(at + 1) - *at;
        if (std::abs (step - 1.0f / RampWriter::steps) > 1e-6f && std::abs (step + (RampWriter::steps - 1.0f) / RampWriter::steps) > 1e-6f)
        {
            if (++breaks <= 5)
                where << " " << (int) (at - recorded.begin()) << " (" << *at << " to " << *(at + 1) << ")";
        }
    }
    EXPECT_LE (breaks, xruns) << "the ramp breaks at" << where << " in " << recorded.size() << " frames, with " << xruns << " x-runs";
}
