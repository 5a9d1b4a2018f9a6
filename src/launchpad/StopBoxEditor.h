#pragma once

#include "launchpad/PositionComponent.h"
#include "widgets/MyButtons.h"
#include "widgets/MyCombos.h"
#include "widgets/MyTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KrAudioProcessor;

// The box editor page of a stop box: chooses the group whose loops the box stops (1-8, or "All",
// group 0) and shows the box as JSON text. The box editor panel owns it and shows a box with
// showBox; every choice is written into the box at once.
class StopBoxEditor : public juce::Component
{
public:
    explicit StopBoxEditor (KrAudioProcessor&);

    // Binds the box at `slot` of `pageBoxes` (the page's 64-box array in the project document) and
    // selects its group in the combo. Writes nothing: only a choice of the user writes. The page shares
    // the array, so a document replaced meanwhile is never written through a stale pointer.
    void showBox (int slot, int group, int page, const juce::var& pageBoxes);

    int slot = 0;      // 0-63
    int group = 1;     // 1-8, 0 for all groups
    int page = 0;      // 0-7
    juce::var pageBoxes;

    void paint (juce::Graphics&) override;

private:
    void initGrooupCombo();
    void initImportBtn();
    void initPositionComponent();
    void groupChosen (int id);
    juce::var editedBox() const;

    KrAudioProcessor& processor;

public:
    MyTheme style;
    MyGridCombo groupCombo { style.comboGrid };
    MyIconButton importBtn;
    // Built and wired like the tempo editor's, but not shown on this page.
    PositionComponent positionPicker { 480 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StopBoxEditor)
};
