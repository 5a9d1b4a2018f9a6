#include "common/ProcessorUnderTest.h"
#include "engine/ProcessorFixture.h"
#include "engine/AudioActivity.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/EventBus.h"
#include "model/Events.h"
#include "standalone/AudioDeviceWatch.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <thread>
#include <utility>

namespace
{
// How a device goes away, as the framework's two Linux device types show it.
enum class Loss
{
    serverShutDown, // JACK: the device closes itself and stops its callback
    threadEnded,    // ALSA: the error is kept, the blocks stop, nobody is called
    // JACK as the server's shutdown really arrives: on the server's own thread, which only asks the
    // message thread to close the device.
    serverShutDownOnItsThread,
};

// The closes of the devices a type made that found their device open, and where they ran.
struct CloseLog
{
    int closesOfOpenDevice = 0;
    int closesOffMessageThread = 0;
};

// One interface, "Interface", listed while `present`; the test runs its audio blocks by hand.
struct FakeDevice final : juce::AudioIODevice, private juce::AsyncUpdater
{
    explicit FakeDevice (CloseLog& l) : juce::AudioIODevice ("Interface", "Fake"), log (l) {}
    ~FakeDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        opened = true;
        error.clear();
        activeOutputs = outputs;
        return {};
    }
    void close() override
    {
        if (opened)
            ++log.closesOfOpenDevice;
        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++log.closesOffMessageThread;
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
        auto* old = std::exchange (callback, newCallback);
        if (old != nullptr)
            old->audioDeviceStopped();
    }
    void stop() override { start (nullptr); }
    bool isPlaying() override { return callback != nullptr && error.isEmpty(); }
    juce::String getLastError() override { return error; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 44100.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // What the device's thread does: blocks while it runs; the loudest sample they held.
    float runBlocks (int count)
    {
        juce::AudioBuffer<float> out (2, 512);
        float peak = 0.0f;
        for (int i = 0; i < count && callback != nullptr; ++i)
        {
            out.clear();
            callback->audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, 512, {});
            peak = juce::jmax (peak, out.getMagnitude (0, 512));
        }
        return peak;
    }

    void goAway (Loss how)
    {
        if (how == Loss::serverShutDown)
            close();
        else if (how == Loss::serverShutDownOnItsThread)
            std::thread ([this] { triggerAsyncUpdate(); }).join();
        else
            error = "No such device"; // the thread ends: no more blocks, the callback stays set
    }

    void handleAsyncUpdate() override { close(); }

    CloseLog& log;
    bool opened = false;
    juce::String error;
    juce::BigInteger activeOutputs;
    juce::AudioIODeviceCallback* callback = nullptr;
};

struct FakeType final : juce::AudioIODeviceType
{
    FakeType() : juce::AudioIODeviceType ("Fake") {}
    void scanForDevices() override { ++scans; }
    juce::StringArray getDeviceNames (bool input) const override
    {
        return present && ! input ? juce::StringArray { "Interface" } : juce::StringArray();
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool input) const override
    {
        return d != nullptr && ! input ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String&) override
    {
        if (! present || output != "Interface")
            return nullptr;
        ++created;
        latest = new FakeDevice (closes);
        return latest;
    }

    CloseLog closes;
    bool present = true;
    int scans = 0, created = 0;
    FakeDevice* latest = nullptr; // the manager owns it
};

// A device manager that knows only the fake type, so that no real interface is opened.
struct FakeDevices final : juce::AudioDeviceManager
{
    FakeType* type = nullptr;
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        type = new FakeType();
        types.add (type);
    }
};

struct LossCase
{
    const char* name;
    Loss how;
};

class AudioDeviceLoss : public ::testing::TestWithParam<LossCase>
{
};
} // namespace

// The standalone program's wiring: the framework's player drives the processor from the device, the
// watch tells the processor. A device that goes away while a loop and a voice play: the processor
// stops both and says so, nothing of the project or of the stored device choice changes, the device
// is looked for every 2 s (not while another window is up) and, once listed again, opened anew; the
// processor plays again.
TEST_P (AudioDeviceLoss, StopsEverythingAndJoinsTheDeviceAgainWhenItIsBack)
{
    const auto how = GetParam().how;
    vbtest::ProcessorUnderTest p (juce::AudioProcessor::wrapperType_Standalone);
    p->disableNonMainBuses();
    FakeDevices devices;
    // The device the musician chose, as the settings file stores it.
    juce::XmlElement chosen ("DEVICESETUP");
    chosen.setAttribute ("deviceType", "Fake");
    chosen.setAttribute ("audioOutputDeviceName", "Interface");
    ASSERT_EQ (devices.initialise (0, 2, &chosen, false), juce::String());
    ASSERT_NE (devices.type, nullptr);
    auto* device = devices.type->latest;
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (device->isPlaying());
    juce::AudioProcessorPlayer player;
    player.setProcessor (&*p);
    devices.addAudioCallback (&player);
    ASSERT_TRUE (p->isDeviceReady());
    const auto storedChoice = devices.createStateXml();
    ASSERT_NE (storedChoice, nullptr);

    AudioDeviceWatch watch (devices, p.context().audioBlockEdges);
    int changes = 0;
    p->onAudioDeviceChanged = [&] { ++changes; };
    watch.onLost = [&] (const juce::String& name, const juce::String& type) { p->audioDeviceLost (name, type); };
    watch.onBack = [&] { p->audioDeviceBack(); };

    // A voice and the transport run; the project is as saved.
    p.context().markProjectSaved();
    vbtest::startConstantVoice (*p, 1, 0);
    p->getLoopPlayer().play();
    ASSERT_TRUE (p->getLoopPlayer().running);
    EXPECT_GT (device->runBlocks (4), 0.1f);
    auto t = juce::Time::getMillisecondCounter();
    watch.check (t, true);
    EXPECT_FALSE (watch.isLost());

    const auto closesBefore = devices.type->closes.closesOfOpenDevice;
    device->goAway (how);
    if (how != Loss::threadEnded)
    {
        // The manager's change message makes the watch look at once.
        EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { return watch.isLost(); }, 3000));
    }
    else
    {
        watch.check (t + 500, true);
        EXPECT_FALSE (watch.isLost()) << "blocks may merely be late";
        watch.check (t += AudioDeviceWatch::stallMs, true);
        EXPECT_TRUE (watch.isLost());
    }
    t = juce::jmax (t, juce::Time::getMillisecondCounter());
    ASSERT_TRUE (watch.isLost());
    EXPECT_TRUE (p->isAudioDeviceLost());
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (p->getDeviceLostMessage().contains ("\"Interface\" (Fake)")) << p->getDeviceLostMessage();
    EXPECT_EQ (devices.getCurrentAudioDevice(), nullptr) << "closed, to be opened anew";
    EXPECT_EQ (devices.type->closes.closesOfOpenDevice, closesBefore + 1) << "closed once";
    EXPECT_EQ (devices.type->closes.closesOffMessageThread, 0);
    EXPECT_FALSE (p->getLoopPlayer().running);
    {
        const juce::ScopedLock sl (p.context().sampleLock);
        for (const auto& voice : p.context().voices)
            EXPECT_FALSE (voice.playing || voice.releasing) << "box " << voice.boxNo;
    }
    // What the displays read has come to rest too: no level on the meter, nothing playing.
    EXPECT_EQ (p.context().peakLeft.load(), 0.0f);
    EXPECT_FALSE (p->getAudioActivity().isActive());
    EXPECT_FALSE (p.context().isProjectChanged());
    ASSERT_NE (devices.createStateXml(), nullptr);
    EXPECT_TRUE (devices.createStateXml()->isEquivalentTo (storedChoice.get(), false));

    // Gone: each look 2 s apart scans the type and finds nothing; no look while the musician has
    // another window up.
    devices.type->present = false;
    const int scansBefore = devices.type->scans, createdBefore = devices.type->created;
    watch.check (t + AudioDeviceWatch::lookIntervalMs / 2, true);
    EXPECT_EQ (devices.type->scans, scansBefore) << "too early";
    watch.check (t + AudioDeviceWatch::lookIntervalMs, true);
    EXPECT_EQ (devices.type->scans, scansBefore + 1);
    EXPECT_TRUE (watch.isLost());
    devices.type->present = true;
    watch.check (t + 2 * AudioDeviceWatch::lookIntervalMs, false);
    EXPECT_EQ (devices.type->scans, scansBefore + 1) << "the audio settings are up";
    EXPECT_TRUE (watch.isLost());

    // Back: the same device opened anew, the processor prepared again and playing.
    watch.check (t + 2 * AudioDeviceWatch::lookIntervalMs + 100, true);
    EXPECT_FALSE (watch.isLost());
    EXPECT_FALSE (p->isAudioDeviceLost());
    EXPECT_EQ (changes, 2);
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.getCurrentAudioDevice(), devices.type->latest);
    EXPECT_EQ (devices.type->created, createdBefore + 1) << "opened anew";
    EXPECT_EQ (devices.getCurrentAudioDevice()->getName(), "Interface");
    EXPECT_EQ (devices.type->latest->runBlocks (2), 0.0f) << "nothing left over sounds when the device is back";
    vbtest::startConstantVoice (*p, 2, 0);
    EXPECT_GT (devices.type->latest->runBlocks (4), 0.1f);
    EXPECT_FALSE (p.context().isProjectChanged());
    EXPECT_TRUE (devices.createStateXml()->isEquivalentTo (storedChoice.get(), false));

    devices.removeAudioCallback (&player);
    player.setProcessor (nullptr);
}

INSTANTIATE_TEST_SUITE_P (AudioDeviceWatch, AudioDeviceLoss,
                          ::testing::Values (LossCase { "ServerShutDown", Loss::serverShutDown },
                                             LossCase { "ServerShutDownOnItsThread", Loss::serverShutDownOnItsThread },
                                             LossCase { "ThreadEnded", Loss::threadEnded }),
                          [] (const auto& info) { return std::string (info.param.name); });

// What is not a loss: an error left behind by a recovered under-run while blocks go on, and a device
// the musician set up without channels, which is never opened.
TEST (AudioDeviceWatch, ADeviceThatStillRunsOrWasNeverOpenedIsNotLost)
{
    FakeDevices devices;
    devices.initialise (0, 2, nullptr, false);
    auto* device = devices.type->latest;
    ASSERT_NE (device, nullptr);
    std::atomic<juce::uint32> edges { 0 };
    AudioDeviceWatch watch (devices, edges);
    int lost = 0;
    watch.onLost = [&] (const juce::String&, const juce::String&) { ++lost; };
    auto t = juce::Time::getMillisecondCounter();
    watch.check (t, true);

    device->error = "Broken pipe";
    for (int i = 1; i <= 5; ++i)
    {
        device->runBlocks (1);
        edges += 2;
        watch.check (t + (juce::uint32) i * AudioDeviceWatch::stallMs, true);
    }
    EXPECT_EQ (lost, 0);

    auto setup = devices.getAudioDeviceSetup();
    setup.useDefaultOutputChannels = false;
    setup.outputChannels.clear();
    devices.closeAudioDevice();
    EXPECT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (devices.getCurrentAudioDevice()->isOpen());
    t += 10 * AudioDeviceWatch::stallMs;
    watch.check (t, true);
    watch.check (t + 5 * AudioDeviceWatch::stallMs, true);
    EXPECT_EQ (lost, 0);
    EXPECT_FALSE (watch.isLost());
}

// A device that goes away before the watch ever saw it play (an audio server that dies while the
// program starts) is lost all the same, and joined again once it is back.
TEST (AudioDeviceWatch, ADeviceThatGoesBeforeItWasSeenPlayingIsLostAndJoinedAgain)
{
    for (const auto how : { Loss::serverShutDown, Loss::threadEnded })
    {
        FakeDevices devices;
        devices.initialise (0, 2, nullptr, false);
        ASSERT_NE (devices.type->latest, nullptr);
        std::atomic<juce::uint32> edges { 0 };
        AudioDeviceWatch watch (devices, edges);
        int lost = 0, back = 0;
        watch.onLost = [&] (const juce::String&, const juce::String&) { ++lost; };
        watch.onBack = [&] { ++back; };

        devices.type->latest->goAway (how);
        const auto t = juce::Time::getMillisecondCounter() + AudioDeviceWatch::stallMs;
        watch.check (t, true);
        EXPECT_EQ (lost, 1);
        EXPECT_TRUE (watch.isLost());

        watch.check (t + AudioDeviceWatch::lookIntervalMs, true);
        EXPECT_EQ (back, 1);
        EXPECT_FALSE (watch.isLost());
        EXPECT_EQ (devices.type->created, 2);
    }
}
