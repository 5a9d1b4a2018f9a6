#pragma once

#include "dialogs/EditBoxChanges.h"
#include "tqgui/components/Button.h"
#include "tqgui/components/ColorPicker.h"
#include "tqgui/components/IconPicker.h"
#include "tqgui/components/Knob.h"
#include "tqgui/components/Panel.h"
#include "tqgui/components/SearchableSelect.h"
#include "tqgui/components/Select.h"
#include "tqgui/components/TextField.h"
#include <functional>
#include <vector>

class KrAudioProcessor;

// The "Edit Box Content" dialog's content: edits every box of the grid selection at once. Every field
// opens blank (unchanged); only the fields the user touches are written at Apply, the loop and
// sample fields only to boxes of that type. The typed fields are read as they stand at Apply. A type's
// section takes input only while the selection holds a box of that type (with or without a load
// error).
// Message thread only.
class EditBoxContent : public juce::Component
{
public:
    explicit EditBoxContent (KrAudioProcessor& processor);

    // Every field blank, nothing pending, Apply disabled.
    void resetFields();
    // What the host does at every opening: reset, then the type sections enabled by what the
    // selection of the shown page holds.
    void prepareForSelection();
    void applyChanges();
    void updateApplyButton();

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onClose;

    tq::Panel commonPanel { tq::Panel::Frame }, loopPanel { tq::Panel::Frame }, samplePanel { tq::Panel::Frame };
    tq::IconPicker iconPicker { tq::Theme::iconPickerDefault };
    tq::ColorPicker colourPicker { tq::Theme::colorPickerDefault };
    tq::Select outputSelect { tq::Theme::selectDefault };
    tq::Knob volumeKnob { 0 }, panKnob { 0 };
    tq::SearchableSelect instrumentSelect { tq::Theme::searchableSelectDefault };
    tq::Select keySelect { tq::Theme::selectDefault };
    tq::Select groupSelect { tq::Theme::selectDefault };
    tq::Select durationSelect { tq::Theme::selectDefault };
    tq::TextField obpmField { tq::Theme::textFieldFramed };
    tq::Button loopCheckbox { 9 };
    tq::TextField chokeField { tq::Theme::textFieldFramed };
    tq::Button velocityCheckbox { 9 }, noteOffCheckbox { 9 };
    tq::Button cancelButton { 0 }, applyButton { 1 };

    const std::vector<int> barLengths { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 24, 32 };
    const std::vector<int> paletteChoices { 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14, 22, 16, 17, 19 };

    EditBoxChanges changes;
    juce::String obpmTextAtReset, chokeTextAtReset;
    bool chokeEdited = false; // the user changed the choke field since the last reset (emptying it counts)
    juce::String errorText; // why the last Apply was refused; shown above the buttons

private:
    void initCommonTab();
    void initLoopTab();
    void initSampleTab();
    void initActionButtons();
    void fillLists();
    void wireChangeTracking();
    static void enableControl (juce::Component& control, bool enabled);

    KrAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditBoxContent)
};
