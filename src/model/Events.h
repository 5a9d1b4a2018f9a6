#pragma once

#include "model/EventBus.h"
#include <juce_audio_basics/juce_audio_basics.h>

// The vocabulary of the buses: the command and notification channel of each Context (ModalTypes),
// the grid's pad and button events (LaunchpadEvent), the transport (PlayerEvent), note previews
// (NoteEvent), the host position and the play position (PosInfo).

// The Context's command and notification channel; each value travels with a juce::var payload
// (void unless noted).
enum class ModalTypes : int
{
    showExportModal = 3,     // payload: the edited box's object as JSON text
    closeExportModal = 4,
    settingsApplied = 6,
    showLoadBeatModal = 8,
    beatChosen = 9,          // payload: the chosen beat object
    beatModalClosed = 10,
    showSaveBeatModal = 11,  // payload: the beat to save
    closeModal = 12,
    refreshViews = 15,
    showSpinner = 20,        // payload: {"title": text, "message": text}
    hideSpinner = 21,
    showBoxEditor = 22,
    hideBoxEditor = 23,
    showPageEditor = 24,
    hidePageEditor = 25,
    showArranger = 26,
    hideArranger = 27,
    launchpadCommand = 28,   // payload: {"msg": a LaunchpadCommand code}
    projectEdited = 29,
    conversionDone = 33,
    projectNameChanged = 34, // payload: the project name
    newProject = 35,
    openProject = 36,
    reloadProject = 37,
    saveProject = 38,
    saveProjectAs = 39,
    renderAudio = 40,
    openPendingProject = 41,
    showMediaExplorer = 44,
    hideMediaExplorer = 45,
    exportProject = 46
};

// Grid commands, the int under "msg" in a launchpadCommand payload; a payload without "msg" reads
// as 0, which is no command.
enum class LaunchpadCommand : int
{
    deselect = 1,
    copy = 2,
    cut = 3,
    paste = 4,
    deleteBoxes = 5,
    showPastePreview = 6,
    clearPastePreview = 7,
    convertSelectedTempo = 10,
    convertTempoAll = 11
};

// The launchpadCommand payload {"msg": code}, and the code it carries (0 when "msg" is missing).
juce::var makeLaunchpadCommandPayload (LaunchpadCommand command);
int getLaunchpadCommandCode (const juce::var& payload);

// A pad, button or grid event, from the controller (audio thread) or the user interface.
struct LaunchpadEvent
{
    enum Type : int
    {
        none = 1,               // marks unmapped controller input; never emitted
        padPressed = 2,         // value: pad 0-63 (with the keyboard layout, offset by 32 x kbdPartNo)
        padReleased = 3,
        stopButtonPressed = 4,  // value: group 0-7
        stopButtonReleased = 5,
        pageButtonPressed = 6,  // value: page 0-7
        pageButtonReleased = 7,
        pageChanged = 8,        // value: the raw keyboard-part code (300 or more)
        refreshDevice = 9,
        boxesChanged = 16,
        deselectBox = 101
    };

    int type = 0;
    int value = 0;
    juce::uint8 velocity = 0;  // MIDI velocity; 127 for mouse presses, 0 for releases and commands
    int samplePosition = 0;    // offset of the MIDI message in its audio block; 0 from the user interface
};

// A transport or group notice between the players and the user interface.
struct PlayerEvent
{
    enum Kind : int
    {
        play = 1,
        started = 2,
        stop = 3,
        stopped = 4,
        groupBoxStarted = 6,
        groupBoxStopped = 7,
        groupBoxStopping = 8,
        stopBeatInGroup = 11,
        stopLoopInGroup = 12
    };

    int kind = 0;
    int group = 0; // loop group 1-8; 1 for the transport kinds
    int box = 0;   // pad 0-63 of the box for the group-box kinds
    int slot = 0;  // the player's group record 0-15 for the group-box kinds
    int page = 0;  // the page the box was triggered from, for the group-box kinds
};

// Note previews travel as five arguments, not as a record: samplePosition (0 for a note-on, 1 for a
// note-off), noteOn, noteNumber (receivers mask it to 7 bits), velocity (bit 7 set means 127) and
// group (1-8; 0 matches any group on the instrument panel). This type only names the bus.
struct NoteEvent
{
};

template <>
struct EventSignature<NoteEvent>
{
    using Handler = std::function<void (int samplePosition, bool noteOn, int noteNumber, int velocity, int group)>;
    using Record = void;
};

// A play position; subscribers store twice the value as their cursor.
struct PosInfo
{
    double position = 0.0;
};

// A subscription: its id and its handler (an empty handler is skipped by emit).
template <typename Handler>
struct EventSubscriber
{
    int id = -1;
    Handler handler;
};

// The ModalTypes bus is the message thread's own: it is subscribed, unsubscribed and emitted there
// only. Every emit walks a copy of the subscribers made when it began, so handlers may subscribe,
// unsubscribe and emit again: an inner emit reaches every subscriber and the outer one then goes on
// with its own copy; a handler removed during an emit is still called later in that emit when it
// comes after the remover, and not at the next one; a subscription made during an emit is first
// called at the next. Each handler gets its own copy of the payload var (an object payload is
// shared, so property changes made by one handler are seen by the later ones).
template <>
class EventBus<ModalTypes, juce::var>
{
public:
    using Handler = std::function<void (ModalTypes, juce::var)>;

    EventBus() = default;

    int subscribe (Handler handler);
    void unsubscribe (int id);
    void emit (ModalTypes type, juce::var payload);
    int getNumSubscribers() const { return (int) subscribers.size(); }

private:
    int nextId = 0;
    std::vector<EventSubscriber<Handler>> subscribers;

    JUCE_DECLARE_NON_COPYABLE (EventBus)
};

using ModalBus = EventBus<ModalTypes, juce::var>;
using LaunchpadBus = EventBus<LaunchpadEvent>;
using PlayerBus = EventBus<PlayerEvent>;
using NoteBus = EventBus<NoteEvent>;
using HostPositionBus = EventBus<juce::AudioPlayHead::CurrentPositionInfo>;
using PosInfoBus = EventBus<PosInfo>;

// The process-wide buses, shared by every processor instance in the process (events carry no
// instance identity). They are built when the program or plug-in is loaded and live until exit.
PlayerBus& playerBus();
NoteBus& noteBus();
HostPositionBus& hostPositionBus();
PosInfoBus& posInfoBus();
