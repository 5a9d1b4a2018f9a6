#pragma once

#include "tqgui/Icons.h"
#include "tqgui/components/Button.h"
#include "tqgui/components/TextField.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

class KrAudioProcessor;
class TimelineBuilder;

// The arrangement's length in bars (16-999): a three-digit field, increase and decrease steps, and
// "Apply", shown while a typed length would cut bars that hold clips or switch markers off. Typing
// only checks the value; the length changes when it is committed: Return, leaving the field, a step
// or Apply. A step starts from the committed length unless the field holds a valid length. A commit
// is one undo step; one that cuts clips or switches markers beyond the new end off asks first, and
// undoing it switches those markers on again. Message thread only.
class TimelineLengthEditor : public juce::Component
{
public:
    explicit TimelineLengthEditor (KrAudioProcessor& processor);

    std::function<void()> onLengthChanged;
    std::function<int()> getTimelineLength;
    std::function<int()> getUsedBars;
    // The undo step a resize records; the arrangement view routes it through its grid's edit path.
    // Without it the Context's snapshot is pushed directly.
    std::function<void()> beginEdit;

    void initEditor();
    // The field shows the current length; Apply hides.
    void updateValue();
    // Commits the typed length.
    void applyChange();
    void resizeTimeline (int bars);
    void stepBars (int delta);
    // Every keystroke: decides whether Apply is needed; changes nothing in the project.
    void textChanged();
    // The arrangement view stepped through the history: step is the document undo or redo took off
    // its stack. Undoing a resize switches the markers it switched off on again at their bars;
    // redoing it switches them off again.
    void historyStepped (const juce::var& step, bool undone);
    void setEditingEnabled (bool enabled);

    void paint (juce::Graphics&) override;
    void resized() override;

    bool editingEnabled = false;
    bool confirming = false; // a confirmation waits; further commits wait for its answer
    static constexpr int minBars = 16, maxBars = 999;

    tq::TextField field { tq::Theme::textFieldLarge };
    tq::Button increase { 28 }, decrease { 28 };
    tq::Button apply { 19 };

private:
    // The markers a resize to some length would switch off, their bars, and the history's documents
    // that undo and redo that resize.
    struct MarkerSwitch
    {
        bool start = false, end = false;
        int startBar = 0, endBar = 0;
        juce::var undoStep, redoStep;
        bool any() const { return start || end; }
    };

    static bool isValidLength (int bars);
    MarkerSwitch markersBeyond (int bars) const;
    // A commit to this length cuts clips or switches markers off: it asks first.
    bool needsConfirmation (int bars) const;
    void switchOff (const MarkerSwitch&);
    // Drops the records of resizes that are no longer on either history stack.
    void forgetStaleMarkerSteps();

    int typedValue() const; // the field's digits, 0 when there are none
    int currentLength() const;
    int usedBars() const;
    void showApply (bool show);

    KrAudioProcessor& processor;
    TimelineBuilder& builder;
    juce::ValueTree& settings;
    tq::Icons& icons;
    juce::Path barIcon;
    std::vector<MarkerSwitch> markerSteps;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TimelineLengthEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineLengthEditor)
};
