#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <functional>
#include <thread>

// Watches the standalone program's open audio device for its loss (the audio server shut down or
// was restarted, the interface unplugged) and joins the same device again once it is back.
//
// How a loss shows with the program's Linux devices:
// - JACK: the server's shutdown callback (on JACK's thread) has the message thread close the device
//   (isOpen() turns false), stop its callback and close its JACK client (standalone/JackAudioDevice),
//   which makes the device manager send a change message; the watch looks at once. Nothing of JACK
//   calls the device after that, so the watch may delete it. A device whose server went counts as lost
//   whether or not it was ever seen playing (a server may go while the program starts).
// - JACK, a client the server does not run: the device says it plays but no block comes. When that
//   lasts stallMs and the server answers a probe promptly (it runs, just not this client), the device
//   is lost too. A server that does not answer is not the device's fault: nothing is done meanwhile.
// - ALSA: the device's thread keeps the error (getLastError(), isPlaying() false) and ends; nothing
//   is called. The audio blocks stop, so a device that says it is not playing and has run no block
//   for stallMs is gone. A recovered under-run leaves the same error behind while blocks go on: that
//   device still plays.
//
// A lost device is closed (its set-up kept, the stored device choice untouched) and onLost is
// called. While it is lost, every lookIntervalMs its device type is scanned again and, once the type
// lists the device, the kept set-up is opened. As soon as any device plays again (that one, or one
// the musician chose in the audio settings meanwhile) onBack is called; a JACK device counts as back
// only once the server runs it (a block came since it opened). One the server still does not run a
// second after it opened, while the server answers, is closed again and opened anew at the next look.
//
// A JACK server that has just been restarted (or is busy) can take seconds to answer, and scanning
// and opening wait for it on the message thread (each call up to its bound, see
// standalone/JackAudioDevice.h): the window would not answer meanwhile, and clicks made then would
// reach it late. So while a JACK device is lost, a look only asks the server from a thread of the
// watch's own (a probe: a request through a client of the program's) and the type is scanned
// and the device opened, on the message thread, at the next check after a probe that the server
// answered within promptMs (as long as its bound: a loaded machine or a sanitized build answers a
// probe in hundreds of milliseconds, and a shorter wait kept such a program off a live server). A probe the server does not answer is given up on after probeBoundMs
// and left behind with its libjack call, as every such call is; until that call has returned, later
// probes find no answer, at once.
//
// The lost JACK device cannot come back before the program is restarted when a call of libjack is
// left behind for stuckAfterMs without returning (libjack is stuck: a server that never answers again)
// or when maxFailedRejoins openings in a row were not run by a server that answers. onStuckChanged
// says so while the device is lost (and says it again, false, should that end after all); the watch
// goes on looking for the device as before.
//
// Message thread only. blockEdges is a counter the audio callback advances with every block.
class AudioDeviceWatch : private juce::ChangeListener
{
public:
    static constexpr juce::uint32 lookIntervalMs = 2000;
    static constexpr juce::uint32 stallMs = 1000;
    static constexpr int promptMs = 1000, probeBoundMs = 1000;
    static constexpr int stuckAfterMs = 5000;
    static constexpr int maxFailedRejoins = 2;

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
    void noteBlocks (juce::uint32 nowMs);
    bool notRunWhileServerAnswers (juce::uint32 stalledSinceMs, juce::uint32 nowMs);
    void lookAgain();
    void startProbe (juce::uint32 nowMs);
    bool takePromptAnswer();
    void updateStuck();

    juce::AudioDeviceManager& devices;
    const std::atomic<juce::uint32>& blockEdges;
    juce::uint32 lastEdges = 0;
    juce::uint32 lastBlockSeenAt = 0;
    juce::uint32 lastLookAt = 0;
    bool lost = false;
    bool stuck = false; // the lost JACK device cannot come back before a restart
    juce::AudioIODevice* reopened = nullptr; // the device opened while lost, not yet seen run
    juce::uint32 reopenedAt = 0, edgesAtReopen = 0;
    int failedRejoins = 0; // openings in a row the server did not run
    juce::String lostType;
    juce::AudioDeviceManager::AudioDeviceSetup lostSetup;

    // The probe of a lost JACK device's server: its thread, whether it has ended and whether the
    // server answered within promptMs.
    std::thread probe;
    std::atomic<bool> probeEnded { false }, probeAnsweredPromptly { false };
    juce::uint32 probeStartedAt = 0;
};
