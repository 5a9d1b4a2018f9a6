#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <functional>
#include <thread>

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
// A JACK server that has just been restarted (or is busy) can take seconds to answer, and scanning
// and opening wait for it on the message thread (each call up to its bound, see
// cmake/JuceJackShutdown.cmake): the window would not answer meanwhile, and clicks made then would
// reach it late. So while a JACK device is lost, a look only asks the server from a thread of the
// watch's own (a probe: a client opened, the ports read, the client closed) and the type is scanned
// and the device opened, on the message thread, at the next check after a probe that the server
// answered within promptMs (as long as its bound: a loaded machine or a sanitized build answers a
// probe in hundreds of milliseconds, and a shorter wait kept such a program off a live server). A probe the server does not answer is given up on after probeBoundMs
// and left behind with its libjack call, as every such call is; until that call has returned, later
// probes open no client and find no answer, at once.
//
// A call of libjack left behind for stuckAfterMs without returning means libjack is stuck (a lock of
// its own held for good, or a server that never answers again): no JACK client can be opened in this
// process any more, so the lost JACK device cannot come back before the program is restarted.
// onStuckChanged says so while the device is lost (and says it again, false, should the call return
// after all); the watch goes on looking for the device as before.
//
// Message thread only. blockEdges is a counter the audio callback advances with every block.
class AudioDeviceWatch : private juce::ChangeListener
{
public:
    static constexpr juce::uint32 lookIntervalMs = 2000;
    static constexpr juce::uint32 stallMs = 1000;
    static constexpr int promptMs = 1000, probeBoundMs = 1000;
    static constexpr int stuckAfterMs = 5000;

    AudioDeviceWatch (juce::AudioDeviceManager& devices, const std::atomic<juce::uint32>& blockEdges);
    ~AudioDeviceWatch() override;

    // The lost device's name (its output, or its input when it has none), and its type's.
    std::function<void (const juce::String& deviceName, const juce::String& typeName)> onLost;
    std::function<void()> onBack;
    std::function<void (bool stuck)> onStuckChanged;

    // One look at the device at time nowMs (the millisecond counter): a loss is noticed; while the
    // device is lost it is looked for again when due, unless mayReopen is false (another window,
    // such as the audio settings, is up: the musician chooses there).
    void check (juce::uint32 nowMs, bool mayReopen);

    bool isLost() const noexcept { return lost; }
    bool isStuck() const noexcept { return stuck; }

    // Scans every device type of the manager again (a server that started since offers devices).
    static void rescanDeviceTypes (juce::AudioDeviceManager& devices);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool hasStopped (juce::AudioIODevice& device, juce::uint32 nowMs);
    void lookAgain();
    void startProbe();
    bool takePromptAnswer();

    juce::AudioDeviceManager& devices;
    const std::atomic<juce::uint32>& blockEdges;
    juce::uint32 lastEdges = 0;
    juce::uint32 lastBlockSeenAt = 0;
    juce::uint32 lastLookAt = 0;
    juce::AudioIODevice* playingDevice = nullptr; // the current device when last seen playing
    juce::AudioDeviceManager::AudioDeviceSetup playingSetup; // and its set-up then
    bool lost = false;
    bool stuck = false; // the lost JACK device cannot come back before a restart
    juce::String lostType;
    juce::AudioDeviceManager::AudioDeviceSetup lostSetup;

    // The probe of a lost JACK device's server: its thread, whether it has ended and whether the
    // server answered within promptMs.
    std::thread probe;
    std::atomic<bool> probeEnded { false }, probeAnsweredPromptly { false };
};
