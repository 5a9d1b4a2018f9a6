#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <functional>

// Watches the standalone program's open audio device for its loss (the audio server shut down or
// was restarted, the interface unplugged) and joins the same device again once it is back.
//
// How a loss shows with the framework's Linux devices:
// - JACK: the server's shutdown callback (on JACK's thread) has the message thread close the device
//   (isOpen() turns false), stop its callback and close its JACK client (cmake/JuceJackShutdown.cmake),
//   which makes the device manager send a change message; the watch looks at once. Nothing of JACK
//   calls the device after that, so the watch may delete it. A close whose calls into libjack the
//   server never answers gives up on them after a bound and leaves the device closed all the same.
// - ALSA: the device's thread keeps the error (getLastError(), isPlaying() false) and ends; nothing
//   is called. The audio blocks stop, so a device that says it is not playing and has run no block
//   for stallMs is gone. A recovered under-run leaves the same error behind while blocks go on: that
//   device still plays.
//
// A lost device is closed (its set-up kept, the stored device choice untouched) and onLost is
// called. While it is lost, every lookIntervalMs its device type is scanned again and, once the type
// lists the device, the kept set-up is opened. As soon as any device plays again (that one, or one
// the musician chose in the audio settings meanwhile) onBack is called.
//
// Message thread only. blockEdges is a counter the audio callback advances with every block.
class AudioDeviceWatch : private juce::ChangeListener
{
public:
    static constexpr juce::uint32 lookIntervalMs = 2000;
    static constexpr juce::uint32 stallMs = 1000;

    AudioDeviceWatch (juce::AudioDeviceManager& devices, const std::atomic<juce::uint32>& blockEdges);
    ~AudioDeviceWatch() override;

    // The lost device's name (its output, or its input when it has none), and its type's.
    std::function<void (const juce::String& deviceName, const juce::String& typeName)> onLost;
    std::function<void()> onBack;

    // One look at the device at time nowMs (the millisecond counter): a loss is noticed; while the
    // device is lost it is looked for again when due, unless mayReopen is false (another window,
    // such as the audio settings, is up: the musician chooses there).
    void check (juce::uint32 nowMs, bool mayReopen);

    bool isLost() const noexcept { return lost; }

    // Scans every device type of the manager again (a server that started since offers devices).
    static void rescanDeviceTypes (juce::AudioDeviceManager& devices);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool hasStopped (juce::AudioIODevice& device, juce::uint32 nowMs);
    void lookAgain();

    juce::AudioDeviceManager& devices;
    const std::atomic<juce::uint32>& blockEdges;
    juce::uint32 lastEdges = 0;
    juce::uint32 lastBlockSeenAt = 0;
    juce::uint32 lastLookAt = 0;
    juce::AudioIODevice* playingDevice = nullptr; // the current device when last seen playing
    juce::AudioDeviceManager::AudioDeviceSetup playingSetup; // and its set-up then
    bool lost = false;
    juce::String lostType;
    juce::AudioDeviceManager::AudioDeviceSetup lostSetup;
};
