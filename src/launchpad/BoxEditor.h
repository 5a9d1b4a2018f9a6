#pragma once

#include "beats/BeatBoxEditor.h"
#include "launchpad/EmptyBoxEditor.h"
#include "launchpad/LoopBoxEditor.h"
#include "launchpad/LoopConversion.h"
#include "launchpad/NoteBoxEditor.h"
#include "launchpad/SampleBoxEditor.h"
#include "launchpad/StopBoxEditor.h"
#include "launchpad/TempoBoxEditor.h"
#include "samples/SampleTools.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>

class Context;
class KrAudioProcessor;
struct LaunchpadEvent;

// The side panel that edits the box last pressed on the grid or the controller while the box editor
// is open (settings boxEdited): it owns one editor per box type and shows the one that matches the
// pressed box's type, with "NOTHING SELECTED" until a box is chosen. Besides choosing the editor it
// makes new boxes on an empty box from the templates in the settings tree (lastSample, lastLoop,
// lastBeat, lastNote), clears a sample or loop box, and converts a box between sample and loop for
// the sample and loop editors. None of its operations pushes an undo snapshot.
//
// Threads. The pad handler runs on whichever thread emits on the launchpad bus: the message thread
// for grid presses, the audio thread for controller pads. It range-checks the pad and only records
// it (the audio thread in an atomic that a short timer reads, the message thread by posting); the
// box is chosen, and everything else done, on the message thread.
//
// The edited box is held by a counted reference: when the document is replaced (undo, another
// project) while a box is shown, edits land in the orphaned object and never in freed memory.
class BoxEditor : public juce::Component
{
public:
    static constexpr int noEditor = 100;
    static constexpr int conversionPollMs = 100;
    static constexpr int padPollMs = 20;
    static constexpr const char* nothingSelectedText = "NOTHING SELECTED";

    explicit BoxEditor (KrAudioProcessor& processor);
    ~BoxEditor() override;

    // The editor shell calls these when the box editor opens and closes.
    void subscribeEvents();
    void hideEditors();

    // The launchpad-bus handler (any thread; see the class comment).
    void handleLaunchpadInEvents (LaunchpadEvent& event);

    // Shows the editor of the box at (editedPage, editedSlot). Message thread.
    void showEditor();
    // Ends the work of the active editor and hides it.
    void hideActiveEditor();

    // The operations the per-type editors call.
    void newSampleBox();
    void newLoopBox();
    void newBeatBox();
    void newNoteBox();
    void clearBox();
    void convertLoopToSample();
    void convertSampleToLoop();

    void stopEditedBox();
    void releaseEditedVoice();
    void finishConversion();

    int getEditedSlot() const noexcept { return editedSlot; }
    int getEditedPage() const noexcept { return editedPage; }
    int getActiveType() const noexcept { return activeType; }
    bool isEditing() const noexcept { return editing; }
    bool isConverting() const noexcept { return converting; }
    // The per-type editor shown now, or nullptr.
    juce::Component* getVisibleEditor() const;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // One editor per box type.
    EmptyBoxEditor emptyEditor;
    StopBoxEditor stopEditor;
    TempoBoxEditor tempoEditor;
    NoteBoxEditor noteEditor;
    LoopBoxEditor loopEditor;
    SampleBoxEditor sampleEditor;
    BeatBoxEditor beatEditor;

private:
    class PadPoll;

    void choose (int page, int slot);
    // Empties the edited box and makes it a new box of the type from its template.
    void remakeBox (int type);
    void newBox (int type);
    int boxNumber() const;
    juce::var templateOf (const juce::Identifier& key) const;
    void refreshPageStates();
    void stopRunningLoopPlayer();
    void emitBoxesChanged();
    void emitConversionDone();
    // A sample to loop conversion once the box's file is known (a ConvertResult): a reload when the
    // loop's tempo changed, the new sample from the template when the file could not be read.
    void continueToLoop (int result);
    juce::Array<juce::Component*> typeEditors();

    KrAudioProcessor& processor;
    Context& context;
    juce::ValueTree& settings;
    SampleTools sampleTools;

    int editedSlot = 0;
    int editedPage = 0;
    juce::var pageBoxes;                    // shares the document's array of the edited page
    juce::DynamicObject::Ptr boxObject;     // the edited box's object in the document
    bool editing = false;
    int activeType = noEditor;
    int subscriptionId = -1;

    bool converting = false;
    ReloadWhenIdle reloader;                // the converted box's reload, once the loader is idle

    // The last pad pressed off the message thread, as page x 64 + slot; -1 when none is waiting
    // (any-write, message-read).
    std::atomic<int> pendingPad { -1 };
    std::unique_ptr<PadPoll> padPoll;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BoxEditor)
    JUCE_DECLARE_NON_COPYABLE (BoxEditor)
};
