#pragma once

#include "tqgui/components/Knob.h"
#include "tqgui/components/Panel.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The pop-up in which the user sets the velocity and the time shift of one sample cell of the
// arrangement. It only reports the knobs' values; the arrangement view writes them into the cell.
// The view fills it (values set without notification) before every showing, so showing it writes
// nothing. Message thread only.
class EditSampleContent : public juce::Component
{
public:
    EditSampleContent();

    std::function<void (int velocity)> onVelocityChange;
    std::function<void (float shift)> onShiftChange;

    void initVelKnob();
    void initShiftKnob();
    // The shift knob's text: bar:beat:thousandths of a beat, the beat counted from 0.
    juce::String formatShift (float shift) const;

    void resized() override;

    int barNumber = 1;  // 1-based bar of the edited cell
    bool ready = false; // the knobs report only once the view has filled the pop-up
    int beatsPerBar = 4;
    int velocity = 100, shownVelocity = 100;
    float shift = 0.0f, shownShift = 0.0f;

    tq::Knob velocityKnob { 0 }, shiftKnob { 0 };
    tq::Panel panel { tq::Panel::Default };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditSampleContent)
};
