#include "standalone/AudioDeviceWatch.h"

AudioDeviceWatch::AudioDeviceWatch (juce::AudioDeviceManager& d, const std::atomic<juce::uint32>& edges)
    : devices (d), blockEdges (edges), lastEdges (edges.load())
{
    lastBlockSeenAt = juce::Time::getMillisecondCounter();
    devices.addChangeListener (this);
}

AudioDeviceWatch::~AudioDeviceWatch()
{
    devices.removeChangeListener (this);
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
        // Closed, so that the same device can be opened anew: a JACK device whose server went away
        // has no client left. The stored choice (the manager's saved state) stays as it was.
        devices.closeAudioDevice();
        if (onLost)
            onLost (lostSetup.outputDeviceName.isNotEmpty() ? lostSetup.outputDeviceName : lostSetup.inputDeviceName,
                    lostType);
        return;
    }

    if (! isPlaying (devices.getCurrentAudioDevice()) && mayReopen && nowMs - lastLookAt >= lookIntervalMs)
    {
        lastLookAt = nowMs;
        lookAgain();
    }

    if (auto* device = devices.getCurrentAudioDevice(); isPlaying (device))
    {
        lost = false;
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
