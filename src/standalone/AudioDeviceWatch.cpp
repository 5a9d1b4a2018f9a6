#include "standalone/AudioDeviceWatch.h"

#include <chrono>

namespace juce
{
// Defined with the JACK device (cmake/JuceJackShutdown.cmake): whether the JACK server answers a
// client of its own, waited for up to boundMs on a thread of libjack's calls; and whether a call of
// libjack has been left behind for at least ms without returning.
bool jackServerAnswers (int boundMs);
bool jackCallLeftBehindFor (int ms);
} // namespace juce

namespace
{
const juce::String jackTypeName ("JACK");
}

AudioDeviceWatch::AudioDeviceWatch (juce::AudioDeviceManager& d, const std::atomic<juce::uint32>& edges)
    : devices (d), blockEdges (edges), lastEdges (edges.load())
{
    lastBlockSeenAt = juce::Time::getMillisecondCounter();
    devices.addChangeListener (this);
}

AudioDeviceWatch::~AudioDeviceWatch()
{
    devices.removeChangeListener (this);
    // A probe returns within about probeBoundMs: one the server does not answer leaves its call behind.
    if (probe.joinable())
        probe.join();
}

void AudioDeviceWatch::rescanDeviceTypes (juce::AudioDeviceManager& d)
{
    for (auto* type : d.getAvailableDeviceTypes())
        type->scanForDevices();
}

void AudioDeviceWatch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The manager sends one when its device stops, which a JACK server that shut down does at once.
    check (juce::Time::getMillisecondCounter(), false);
}

bool AudioDeviceWatch::hasStopped (juce::AudioIODevice& device, juce::uint32 nowMs)
{
    const auto edges = blockEdges.load();
    if (edges != lastEdges)
    {
        lastEdges = edges;
        lastBlockSeenAt = nowMs;
    }
    if (device.isOpen() && device.isPlaying())
    {
        playingDevice = &device;
        playingSetup = devices.getAudioDeviceSetup();
        return false;
    }
    // Only the device last seen playing, still set up as it played, can be lost: one the musician
    // set up without channels never plays.
    if (&device != playingDevice || devices.getAudioDeviceSetup() != playingSetup)
        return false;
    if (! device.isOpen())
        return true; // JACK: the server shut down
    return device.getLastError().isNotEmpty() && nowMs - lastBlockSeenAt >= stallMs; // ALSA: its thread ended
}

void AudioDeviceWatch::check (juce::uint32 nowMs, bool mayReopen)
{
    auto isPlaying = [] (juce::AudioIODevice* device) { return device != nullptr && device->isOpen() && device->isPlaying(); };

    if (! lost)
    {
        auto* device = devices.getCurrentAudioDevice();
        if (device == nullptr || ! hasStopped (*device, nowMs))
            return;

        lost = true;
        playingDevice = nullptr;
        lostType = device->getTypeName();
        lostSetup = devices.getAudioDeviceSetup();
        lastLookAt = nowMs;
        takePromptAnswer(); // a probe of an earlier loss says nothing about this one
        // Closed, so that the same device can be opened anew: a JACK device whose server went away
        // has no client left. The stored choice (the manager's saved state) stays as it was.
        devices.closeAudioDevice();
        if (onLost)
            onLost (lostSetup.outputDeviceName.isNotEmpty() ? lostSetup.outputDeviceName : lostSetup.inputDeviceName,
                    lostType);
        return;
    }

    if (! isPlaying (devices.getCurrentAudioDevice()))
    {
        const auto due = mayReopen && nowMs - lastLookAt >= lookIntervalMs;
        if (lostType != jackTypeName)
        {
            if (due)
            {
                lastLookAt = nowMs;
                lookAgain();
            }
        }
        // JACK: scanned and opened only right after the server answered a probe promptly (an answer
        // that comes while another window is up is dropped; the next look asks again).
        else if (takePromptAnswer() && mayReopen)
        {
            lookAgain();
        }
        else if (due && ! probe.joinable())
        {
            lastLookAt = nowMs;
            startProbe();
        }

        if (lostType == jackTypeName)
            if (const auto nowStuck = juce::jackCallLeftBehindFor (stuckAfterMs); nowStuck != stuck)
            {
                stuck = nowStuck;
                if (onStuckChanged)
                    onStuckChanged (stuck);
            }
    }

    if (auto* device = devices.getCurrentAudioDevice(); isPlaying (device))
    {
        lost = false;
        stuck = false;
        playingDevice = device;
        lastEdges = blockEdges.load();
        lastBlockSeenAt = nowMs;
        if (onBack)
            onBack();
    }
}

void AudioDeviceWatch::lookAgain()
{
    juce::AudioIODeviceType* type = nullptr;
    for (auto* t : devices.getAvailableDeviceTypes())
        if (t->getTypeName() == lostType)
            type = t;
    if (type == nullptr)
        return;

    // Only the lost device's type: scanning every type each time would open every other interface.
    type->scanForDevices();
    auto listed = [type] (bool input, const juce::String& name)
    { return name.isEmpty() || type->getDeviceNames (input).contains (name); };
    if (! listed (false, lostSetup.outputDeviceName) || ! listed (true, lostSetup.inputDeviceName))
        return;

    if (devices.getCurrentAudioDeviceType() != lostType)
        devices.setCurrentAudioDeviceType (lostType, false);
    if (devices.getCurrentAudioDevice() == nullptr)
        devices.setAudioDeviceSetup (lostSetup, false);
}

void AudioDeviceWatch::startProbe()
{
    probeEnded = false;
    probeAnsweredPromptly = false;
    probe = std::thread ([this]
    {
        const auto start = std::chrono::steady_clock::now();
        const auto answered = juce::jackServerAnswers (probeBoundMs);
        probeAnsweredPromptly = answered && std::chrono::steady_clock::now() - start < std::chrono::milliseconds (promptMs);
        probeEnded = true;
    });
}

bool AudioDeviceWatch::takePromptAnswer()
{
    if (! probe.joinable() || ! probeEnded)
        return false;
    probe.join();
    return probeAnsweredPromptly;
}
