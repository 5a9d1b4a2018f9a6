#pragma once

#include "launchpad/PositionComponent.h"
#include "widgets/MyButtons.h"
#include "widgets/MyLookAndFeel.h"
#include "widgets/MyTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KrAudioProcessor;

// The box editor page of a tempo box, the box that sets the project tempo when triggered. The tempo
// is typed in whole BPM; the box takes it only limited to 40-280, when the field is left (Return, focus
// loss, or the page hidden or unbound while typing): a half-typed "0" or "9" never becomes a tempo the
// loop timing divides by. The field is the standalone program's only; in a plug-in the host owns the
// tempo. The box editor panel owns the page and shows a box with showBox.
class TempoBoxEditor : public juce::Component
{
public:
    static constexpr int minTempo = 40;
    static constexpr int maxTempo = 280;

    explicit TempoBoxEditor (KrAudioProcessor&);
    explicit TempoBoxEditor (KrAudioProcessor* p) : TempoBoxEditor (*p) {}
    ~TempoBoxEditor() override;

    // Binds the box (an object of pageBoxes, the page's 64-box array) and shows its tempo (120 when
    // missing) without writing anything. The page keeps both alive: should the document be replaced
    // while the box is shown, a late edit goes into the orphaned box, never into freed memory.
    void showBox (juce::DynamicObject* box, int pageNo, const juce::var& pageBoxes);
    // Takes a tempo still being typed into the box, then forgets the box.
    void releaseBox();
    // Limits the typed tempo, shows it, writes it into the box and announces the change. Nothing
    // while no box is bound.
    void commitTempo();

    bool fieldsReady = false;
    int bpm = 120;
    int pageNo = 0;
    juce::DynamicObject::Ptr boxVar;
    juce::var pageBoxes;

    void paint (juce::Graphics&) override;
    void visibilityChanged() override;

private:
    void initBpmTextEditor();
    void initImportBtn();
    void initPositionComponent();
    bool typing() const;

    KrAudioProcessor& processor;
    MyLookAndFeel lookAndFeel;

public:
    MyTheme style;
    MyIconButton importBtn;
    juce::TextEditor bpmField;
    PositionComponent positionPicker { 480 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoBoxEditor)
};
