#pragma once

#include "launchpad/ControllerInputMap.h"
#include "launchpad/ControllerLightState.h"
#include "launchpad/ControllerSettingsMirror.h"
#include "launchpad/LaunchpadOut.h"
#include "launchpad/NotePreviewQueue.h"
#include "launchpad/PadTriggerTable.h"
#include "model/RealtimeHandOff.h"
#include <juce_events/juce_events.h>
#include <functional>

class BoxStateTable;
class Context;
class MidiMappings;
class SamplePlayerProcessor;

// What pressing a box asks of the loop and beat players. The processor fills these with its
// players; an empty one is skipped. They run on the message thread, except readActivity.
struct ControllerPlayerHooks
{
    std::function<void (const juce::var& box)> queueLoop;
    std::function<void (int group)> stopGroupLoop;
    std::function<void (int group)> resetGroupSlot;             // the group's loop stops at the next bar line
    std::function<bool()> isHostPlaying;
    std::function<bool()> isTransportRunning;
    std::function<void (int bpm)> play;
    std::function<void (int bpm)> setTempo;

    std::function<void (int group)> stopBeatGroup;
    // A beat box pressed: its pattern starts in its group (1-8) at the beat player's next bar.
    std::function<void (const juce::var& box, int group, int pad, int page)> startBeat;
    // A stop box pressed: the group's (1-8) playing beat stops at the next bar.
    std::function<void (int group, int stopBoxPad)> stopBeatAtNextBar;

    // The players' state for the lights (audio thread; must neither allocate nor wait).
    std::function<void (PlayerActivity&)> readActivity;
};

// Turns pad presses into playback and keeps the controller's lights in step with the page and the
// players. Pad presses reach it on the context's launchpad bus: from the grid on the message thread,
// from the controller on the audio thread (inside processBlock's input step).
//
// Threads. The audio thread never reads the settings tree or the document: a controller press of a
// note or sample box is played there from the shown page's trigger table; every other controller
// press (loops, beats, stops, tempo boxes, page buttons, commands) is handed to the message thread
// through a lock-free hand-off that a timer drains, and handled there exactly as a press from the
// grid.
class ControllerPanelProcessor : private juce::Timer
{
public:
    ControllerPanelProcessor (Context& context, MidiMappings& midiMappings, SamplePlayerProcessor& samplePlayer,
                              ControllerPlayerHooks players);
    ~ControllerPanelProcessor() override;

    // prepareToPlay: the light period in blocks for the device.
    void prepareToPlay (double sampleRate, int blockSize) noexcept;

    // Audio thread, once per block while the panel type is 1, after the sample mixer: the controller
    // input (the incoming MIDI is consumed), the light messages, the note previews, the light refresh.
    void processBlock (juce::MidiBuffer& midi) noexcept;

    void onLaunchpadEvent (LaunchpadEvent& event);
    void handleBoxTrigger (const LaunchpadEvent& event);
    void onNote (int samplePosition, bool noteOn, int noteNumber, int velocity, int group);
    int getPreviewChannel (int group) const noexcept;
    // The box at pages[pageNo][pad] of the document (message thread); a stand-in empty box for a
    // pad or page out of range.
    juce::var getPageBox (int pad) const;
    void drainPreviews (juce::MidiBuffer& midi) noexcept;

    void pushColours();
    void refreshController();
    void refreshLights() noexcept { lightState.refreshLights(); }
    void updateGroupLights() noexcept { lightState.updateGroupLights(); }

    // Message thread: handles the controller presses the audio thread handed over (the timer does it
    // too).
    void handleHandedOverEvents();

    LaunchpadOut& getLights() noexcept { return lights; }
    ControllerLightState& getLightState() noexcept { return lightState; }
    ControllerSettingsMirror& getSettingsMirror() noexcept { return settingsMirror; }

private:
    void subscribeEvents();
    void timerCallback() override;
    void triggerFromAudioThread (const LaunchpadEvent& event) noexcept;
    void handOver (const LaunchpadEvent& event) noexcept;
    void playNoteBox (bool press, int group, int note, int velocity, int samplePosition, bool onAudioThread) noexcept;
    // The choke list is the trigger's own unless the document's is given.
    void playSampleBox (const PadTriggerTable::Trigger& trigger, bool press, int velocity,
                        const juce::Array<juce::var>* chokeList = nullptr) noexcept;

    Context& context;
    juce::ValueTree& settings;
    MidiMappings& midiMappings;
    BoxStateTable& boxStates;
    SamplePlayerProcessor& samplePlayer; // any thread: it takes the context's sample lock itself
    ControllerPlayerHooks players;

    ControllerSettingsMirror settingsMirror;
    ControllerInputMap inputMap;
    LaunchpadOut lights;
    ControllerLightState lightState;
    NotePreviewQueue previews;
    PadTriggerTable triggers;
    RealtimeHandOff<LaunchpadEvent, 256> handedOver; // audio-write, message-read

    int launchpadSubscription = -1;
    int noteSubscription = -1;

    JUCE_DECLARE_NON_COPYABLE (ControllerPanelProcessor)
};
