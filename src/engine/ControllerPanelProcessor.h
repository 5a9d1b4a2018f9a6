#pragma once

#include "engine/controller/ControllerInputMap.h"
#include "engine/controller/ControllerLightState.h"
#include "engine/controller/ControllerSettingsMirror.h"
#include "engine/controller/LaunchpadOut.h"
#include "engine/controller/NotePreviewQueue.h"
#include "engine/controller/PadTriggerTable.h"
#include "model/RealtimeHandOff.h"
#include <juce_events/juce_events.h>
#include <memory>

class BeatPlayerProcessor;
class BoxStateTable;
class Context;
class LoopPlayerProcessor;
class MidiMappings;
class SamplePlayerProcessor;

// Turns pad presses into playback and keeps the controller's lights in step with the page and the
// players. Pad presses reach it on the context's launchpad bus: from the grid on the message thread,
// from the controller on the audio thread (inside processBlock's input step).
//
// Threads. The audio thread never reads the settings tree or the document: a controller press of a
// note, sample, loop, stop or tempo box, and a stop button, is carried out there, in the block of
// the press, from the shown page's trigger table (which the timer rebuilds at every tick, so that
// it follows edits that announce nothing, while the document may be changing: a side panel is open,
// or something touched the program lately; see documentMayChange); loop launches and stops take the first bar line after
// the press's own frame. A beat box (its pattern is decoded, which allocates), page buttons and
// commands are handed to the message thread through a lock-free hand-off that the timer drains,
// and handled there exactly as a press from the grid; a beat keeps the step of its press, so it
// starts on the bar line after the press however late the message thread takes it. The light
// refresh reads the players' records on the audio thread only by trying their locks (the beat
// player's patternLock, the context's timelineLock).
namespace platform { class MessageThreadWake; }

class ControllerPanelProcessor : private juce::Timer,
                                 private juce::ValueTree::Listener
{
public:
    ControllerPanelProcessor (Context& context, MidiMappings& midiMappings, BeatPlayerProcessor& beatPlayer,
                              SamplePlayerProcessor& samplePlayer, LoopPlayerProcessor& loopPlayer);
    ~ControllerPanelProcessor() override;

    // Starts taking over the presses and settings writes the audio thread hands the message thread
    // (it wakes the message thread for them) and the timer that rebuilds the trigger table from the
    // document: the owner calls it once the document is in place (the timer reads it, on the
    // message thread, which in a plug-in is not the thread that builds it).
    void start();

    // Stops taking them over: the message thread is no longer woken for them (the settings queues
    // poll again) and, once it returns, runs none of it any more. The owner's destructor calls it
    // first, whatever thread that runs on.
    void stop();

    // prepareToPlay: the light period for the device.
    void prepareToPlay (double sampleRate, int blockSize) noexcept;

    // Audio thread, once per block of numSamples frames while the panel type is 1, before the
    // sample mixer: the controller input (the incoming MIDI is consumed), the light messages, the
    // note previews, the light refresh.
    void processBlock (juce::MidiBuffer& midi, int numSamples) noexcept;

    void onLaunchpadEvent (LaunchpadEvent& event);
    // pressStep: the beat transport's step at the moment of a controller press (-1: now).
    void handleBoxTrigger (const LaunchpadEvent& event, double pressStep = -1.0);
    void onNote (int samplePosition, bool noteOn, int noteNumber, int velocity, int group);
    int getPreviewChannel (int group) const noexcept;
    // The box at pages[pageNo][pad] of the document (message thread); a stand-in empty box for a
    // pad or page out of range.
    juce::var getPageBox (int pad) const;
    void drainPreviews (juce::MidiBuffer& midi) noexcept;

    void pushColours();
    void refreshController();
    void refreshLights (int numSamples) noexcept { lightState.refreshLights (numSamples); }
    void updateGroupLights() noexcept { lightState.updateGroupLights(); }

    // Message thread: handles the controller presses the audio thread handed over (the timer does it
    // too).
    void handleHandedOverEvents();

    // Message thread: the document may change soon (input reached the editor, a panel or bus event,
    // a settings write). The trigger table is then rebuilt every triggerRefreshMs for
    // documentWatchMs, and for as long as a side panel (box or page editor, arrangement, media
    // explorer) is open; a quiet program rebuilds nothing.
    void documentMayChange();
    bool isWatchingDocument() const { return isTimerRunning(); }
    static constexpr int triggerRefreshMs = 50;
    static constexpr int documentWatchMs = 10000;

    LaunchpadOut& getLights() noexcept { return lights; }
    ControllerLightState& getLightState() noexcept { return lightState; }
    ControllerSettingsMirror& getSettingsMirror() noexcept { return settingsMirror; }

private:
    void subscribeEvents();
    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { documentMayChange(); }
    bool sidePanelOpen() const;
    void triggerFromAudioThread (const LaunchpadEvent& event) noexcept;
    void handOver (const LaunchpadEvent& event, double pressStep = -1.0) noexcept;
    void refreshTriggers();
    void takeOverFromAudioThread();
    void changeTempo (int bpm);
    void playNoteBox (bool press, int group, int note, int velocity, int samplePosition, bool onAudioThread) noexcept;
    // A stop box: the group's (1-8) beat stops at the next bar boundary, and one queued there never starts.
    void stopBeatAtNextBar (int group, int stopBoxPad);
    // The players' state for the lights; false when one of them is busy (audio thread).
    bool readPlayerActivity (PlayerActivity& activity) noexcept;
    void playSampleBox (const PadTriggerTable::Trigger& trigger, bool press, int velocity,
                        const juce::Array<juce::var>* chokeList = nullptr) noexcept;

    BeatPlayerProcessor& beatPlayer;
    LoopPlayerProcessor& loopPlayer;
    Context& context;
    juce::ValueTree& settings;
    MidiMappings& midiMappings;
    BoxStateTable& boxStates;
    SamplePlayerProcessor& samplePlayer; // any thread: it takes the context's sample lock itself

    ControllerSettingsMirror settingsMirror;
    // Wakes the message thread for what the audio thread hands it (made by start, message thread;
    // gone after stop).
    std::unique_ptr<platform::MessageThreadWake> wake;
    ControllerInputMap inputMap;
    LaunchpadOut lights;
    ControllerLightState lightState;
    NotePreviewQueue previews;
    PadTriggerTable triggers;
    struct HandedOver
    {
        LaunchpadEvent event;
        double pressStep = -1.0;
    };
    RealtimeHandOff<HandedOver, 256> handedOver; // audio-write, message-read

    int launchpadSubscription = -1;
    int noteSubscription = -1;
    int modalSubscription = -1;
    juce::uint32 watchUntilMs = 0; // message thread: the end of the current document watch

    JUCE_DECLARE_NON_COPYABLE (ControllerPanelProcessor)
};
