#pragma once

#include "tqgui/Icons.h"
#include "tqgui/components/Button.h"
#include "timeline/EditSampleContent.h"
#include "timeline/SoloMuteButtons.h"
#include "timeline/TimelineDnD.h"
#include "timeline/TimelineLengthEditor.h"
#include "timeline/TimelinePlayer.h"
#include <juce_gui_basics/juce_gui_basics.h>

class KrAudioProcessor;
class TimelineBuilder;
namespace tq
{
class WidgetOverlay;
}

// The arrangement view: the bar grid with its column and lane headings, the solo and mute strip, the
// length field, the transport, the tool bar (Edit, Copy, Paste, Cut, Delete, Undo, Redo) with its
// keyboard shortcuts, and the badges for the selected clip's error and the grid's tempo verdict. The
// clip clipboard lives in the Context; every change the view makes to the arrangement goes through
// the grid's edit path (one undo step) and the timeline builder's cell operations, and ends with a
// rebuild. Message thread only.
class TimelineEditor : public juce::Component,
                       public tq::Icons
{
public:
    explicit TimelineEditor (KrAudioProcessor& processor);
    ~TimelineEditor() override;

    // The editor shell's steps when the view opens and closes.
    void open();
    void close();

    void subscribeEvents();
    void unsubscribeEvents();
    // Starts the view over for the current project: clipboard and undo history emptied, the grid
    // re-initialised, the tool bar, the length and the solo and mute strip refreshed.
    void reinitializeProject();
    void updateButtons();

    // The tool bar's actions (each also behind its shortcut).
    void copyClips();
    void pasteClips();
    void cutClips();
    void deleteClips();
    void deleteSelection();
    void deleteSelectedClips();
    void undo();
    void redo();
    void selectAll();

    bool canPasteSingle() const;
    bool canPasteAll() const;
    bool clipSelected() const;
    // Bars that hold clips: one past the last bar any clip reaches; 0 for an empty timeline.
    int usedBars() const;

    void showEditSampleDialog();

    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    KrAudioProcessor& processor;
    tq::WidgetOverlay* widgetOverlay = nullptr;
    TimelineBuilder& builder;
    SoloMuteButtons soloMute;
    tq::Button editBtn { 5 }, copyBtn { 5 }, pasteBtn { 5 }, cutBtn { 5 }, deleteBtn { 5 }, undoBtn { 5 }, redoBtn { 5 };
    tq::Button debugBtn { 5 }, debug2Btn { 5 }, debugSamplesBtn { 5 };
    TimelineDnD grid;
    static constexpr int labelOffsetX = 12;
    TimelinePlayer player;
    juce::ValueTree& settings;
    TimelineLengthEditor lengthEditor;
    EditSampleContent sampleEditor;
    juce::Rectangle<float> statusBadge { 360.0f, 3.0f, 102.0f, 32.0f };
    float statusRadius = 5.0f;

    int getModalSubscriptionId() const noexcept { return modalSubscription; }

private:
    void initToolButton (tq::Button& button, const char* name, int icon, const char* tooltip, std::function<void()> action);
    void initDebugButton (tq::Button& button, const char* name, std::function<void()> action);
    void runIfEnabled (tq::Button& button);
    void afterHistoryStep();
    void deleteClip (const TimelineClip& clip);
    void onDragOut();
    // Writes (or removes) one key of the sample cell at (bar, track), when it holds one.
    void writeSampleCellValue (int bar, int track, const juce::Identifier& key, const juce::var& value, bool remove);
    // Places a clipboard item of a sample clip, its velocity and shift as they were copied.
    void pasteSampleItem (int bar, int track, const juce::var& item);
    void drawStatusBadge (juce::Graphics&);
    void debugDump();
    void debugSampleTracks();
    void debugSampleVoices();

    int modalSubscription = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineEditor)
};
