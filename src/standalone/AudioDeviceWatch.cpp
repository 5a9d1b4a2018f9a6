#include "standalone/AudioDeviceWatch.h"

#include "standalone/JackAudioDevice.h"

#include <chrono>
#include <cstdint>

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

void AudioDeviceWatch::noteBlocks (juce::uint32 nowMs)
{
    if (const auto edges = blockEdges.load(); edges != lastEdges)
    {
        lastEdges = edges;
        lastBlockSeenAt = nowMs;
    }
}

bool AudioDeviceWatch::hasStopped (juce::AudioIODevice& device, juce::uint32 nowMs)
{
    // A JACK device whose server went, or any device that closed itself while set up with channels,
    // is lost, whether or not it was ever seen playing. One the musician set up without channels is
    // never opened.
    if (jack::lostItsServer (device))
        return true;
    if (! device.isOpen())
    {
        const auto setup = devices.getAudioDeviceSetup();
        return ! (setup.inputChannels.isZero() && setup.outputChannels.isZero());
    }
    if (device.isPlaying())
        return device.getTypeName() == jackTypeName && notRunWhileServerAnswers (lastBlockSeenAt, nowMs);
    return device.getLastError().isNotEmpty() && nowMs - lastBlockSeenAt >= stallMs; // ALSA: its thread ended
}

// Whether a JACK device that says it plays has run no block since stalledSinceMs for stallMs, while
// its server answered a probe made after that (the server runs, just not this client).
bool AudioDeviceWatch::notRunWhileServerAnswers (juce::uint32 stalledSinceMs, juce::uint32 nowMs)
{
    if (nowMs - stalledSinceMs < stallMs)
        return false;

    // Only a probe made once the blocks had been missing that long speaks of this stall.
    const auto ofThisStall = (std::int32_t) (probeStartedAt - stalledSinceMs) >= (std::int32_t) stallMs;
    if (probe.joinable())
    {
        if (! probeEnded)
            return false;
        if (takePromptAnswer() && ofThisStall)
            return true;
    }
    if (ofThisStall && nowMs - probeStartedAt < lookIntervalMs)
        return false; // not answered: asked again at the next look
    startProbe (nowMs);
    return false;
}

void AudioDeviceWatch::updateStuck()
{
    const auto nowStuck = failedRejoins >= maxFailedRejoins || jack::callLeftBehindFor (stuckAfterMs);
    if (nowStuck == stuck)
        return;
    stuck = nowStuck;
    if (onStuckChanged)
        onStuckChanged (stuck);
}

void AudioDeviceWatch::check (juce::uint32 nowMs, bool mayReopen)
{
    auto isPlaying = [] (juce::AudioIODevice* device) { return device != nullptr && device->isOpen() && device->isPlaying(); };
    noteBlocks (nowMs);

    if (! lost)
    {
        auto* device = devices.getCurrentAudioDevice();
        if (device == nullptr || ! hasStopped (*device, nowMs))
            return;

        lost = true;
        reopened = nullptr;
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

    auto* current = devices.getCurrentAudioDevice();
    if (current != nullptr && jack::lostItsServer (*current))
    {
        devices.closeAudioDevice(); // opened on a server that went meanwhile
        current = nullptr;
        reopened = nullptr;
    }

    if (! isPlaying (current))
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
        else if (mayReopen && takePromptAnswer())
        {
            lookAgain();
        }
        else if (due && ! probe.joinable())
        {
            lastLookAt = nowMs;
            startProbe (nowMs);
        }

        if (lostType == jackTypeName)
            updateStuck();
        current = devices.getCurrentAudioDevice();
        if (! isPlaying (current))
            return;
    }

    // A JACK device opened again is back once the server runs it. One it does not run while it
    // answers is closed again, to be opened anew at the next look.
    if (current->getTypeName() == jackTypeName)
    {
        if (current != reopened)
        {
            reopened = current;
            reopenedAt = nowMs;
            edgesAtReopen = blockEdges.load();
        }
        if (blockEdges.load() == edgesAtReopen)
        {
            if (notRunWhileServerAnswers (reopenedAt, nowMs))
            {
                ++failedRejoins;
                reopened = nullptr;
                lastLookAt = nowMs;
                devices.closeAudioDevice();
            }
            updateStuck();
            return;
        }
    }

    lost = false;
    stuck = false;
    failedRejoins = 0;
    reopened = nullptr;
    lastEdges = blockEdges.load();
    lastBlockSeenAt = nowMs;
    if (onBack)
        onBack();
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

void AudioDeviceWatch::startProbe (juce::uint32 nowMs)
{
    if (probe.joinable())
        probe.join(); // ended: its answer was taken or is of no use now
    probeEnded = false;
    probeAnsweredPromptly = false;
    probeStartedAt = nowMs;
    probe = std::thread ([this]
    {
        const auto start = std::chrono::steady_clock::now();
        const auto answered = jack::serverAnswers (probeBoundMs);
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
