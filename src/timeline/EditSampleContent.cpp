/*
 * Sets up the two knobs of the pop-up and turns their integer positions into what the arrangement
 * view is told. A knob movement passes through its onValueChange, which drops it until ready is
 * set, then stores the value and hands it to the view's callback. The shift knob counts
 * ten-thousandths of a bar, so the shift reported stays below one whole bar.
 */
#include "timeline/EditSampleContent.h"
#include <cmath>

EditSampleContent::EditSampleContent()
{
    setName ("EditSampleContent");
    setWantsKeyboardFocus (true);
    addAndMakeVisible (panel); // first, so that it lies behind the knobs
    initVelKnob();
    initShiftKnob();
}

void EditSampleContent::initVelKnob()
{
    velocityKnob.label = "Velocity";
    velocityKnob.minValue = 0;
    velocityKnob.maxValue = 127;
    velocityKnob.defaultValue = 100;
    velocityKnob.setValue (100, false);
    velocityKnob.onValueChange = [this] (int v)
    {
        if (! ready)
            return;
        velocity = shownVelocity = v;
        if (onVelocityChange)
            onVelocityChange (v);
    };
    addAndMakeVisible (velocityKnob);
}

void EditSampleContent::initShiftKnob()
{
    shiftKnob.label = "Time Shift";
    shiftKnob.minValue = 0;
    shiftKnob.maxValue = 9999;
    shiftKnob.defaultValue = 0;
    shiftKnob.tickCount = 17;
    shiftKnob.valueToText = [this] (int v) { return formatShift ((float) v / 10000.0f); };
    shiftKnob.setValue (0, false);
    shiftKnob.onValueChange = [this] (int v)
    {
        if (! ready)
            return;
        const float s = (float) v / 10000.0f;
        shift = shownShift = s;
        if (onShiftChange)
            onShiftChange (s);
    };
    addAndMakeVisible (shiftKnob);
}

// With 4 beats and x = 0.3, beat is 1 and the remaining 0.05 bar gives 200, so bar 1 reads
// "1:1:200".
juce::String EditSampleContent::formatShift (float x) const
{
    const int b = juce::jmax (1, beatsPerBar);
    const int beat = (int) std::floor ((float) b * x);
    // Rounding could reach 1000: x = 0.2499 in 4 beats gives 999.6. The cap keeps three digits and
    // the beat unchanged.
    const int thousandths = juce::jmin (999, juce::roundToInt ((x - (float) beat / (float) b) * (float) b * 1000.0f));
    const auto digits = ("00" + juce::String (thousandths)).getLastCharacters (3);
    return juce::String (barNumber) + ":" + juce::String (beat) + ":" + digits;
}

void EditSampleContent::resized()
{
    const int d = (int) std::ceil ((float) velocityKnob.getKnobSize());
    velocityKnob.setBounds (10, 5, d, d);
    shiftKnob.setBounds (80, 5, d, d);
    panel.setBounds (getLocalBounds());
}
