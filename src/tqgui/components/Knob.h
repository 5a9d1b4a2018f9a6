#pragma once

#include "tqgui/themes/Themes.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tq
{
// The rotary control: an integer value on a linear or logarithmic scale, turned by dragging (right or
// up raises it, one angle unit per pixel), reset to defaultValue by a double-click, optionally with
// an on/off switch left of its label. Owners set the public fields after construction, then call
// setValue. Angles are in 1/110 radian, 0 at 12 o'clock, clockwise positive; the sweep is -255..255.
// Style states: 0 on, 1 switched off (a switched-off knob ignores drags and double-clicks).
// The knob takes no wheel or keys: a wheel over it scrolls whatever holds it.
class Knob : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Knob (int variant);

    int variant = 0;
    int value = 0;
    int minValue = -100, maxValue = 100;
    int defaultValue = 0;
    bool logarithmic = false; // needs minValue > 0
    bool centred = false;     // the value arc starts at 12 o'clock
    bool inverted = false;    // the value arc runs from the pointer to the end of the sweep
    bool switchedOff = false;
    bool hasSwitch = false;
    bool showPlus = false;
    bool kiloFormat = false;
    juce::String suffix;
    juce::String label;
    bool valueShown = false;
    bool fillBackground = false;
    int backgroundColourIndex = 2;
    int tickCount = 25;
    std::function<void (int)> onValueChange;
    std::function<void()> onSwitchChange;
    std::function<juce::String (int)> valueToText;

    static constexpr int minAngle = -255;
    static constexpr int maxAngle = 255;

    // Clamped to minValue..maxValue.
    void setValue (int newValue, bool notify);
    void setSwitchedOff (bool off, bool notify);
    void updateStyle (bool force);
    void updateLayout();
    int getKnobSize() const;

    // The value text as the knob writes it (valueToText when set, else the built-in format).
    juce::String getValueText() const;
    int getAngle() const noexcept { return angle; }
    int getDragStartAngle() const noexcept { return dragStartAngle; }
    const KnobStyle& getStyle() const noexcept { return *style; }
    bool isHovered() const noexcept { return hover; }

    // Where things are, for owners and tests.
    juce::Rectangle<float> getBodyBounds() const noexcept { return body; }
    juce::Rectangle<float> getLabelBounds() const noexcept { return labelArea; }
    juce::Rectangle<float> getSwitchBounds() const noexcept { return switchCircle; }
    float getValueGap() const noexcept { return valueGap; }
    float getValueFontSize() const noexcept { return valueFontSize; }
    float getLabelFontSize() const noexcept { return labelFontSize; }
    float getSwitchSize() const noexcept { return switchSize; }
    int getPadX() const noexcept { return padX; }
    int getPadY() const noexcept { return padY; }

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void placePointer();

    Themes& themes;
    int themeId = -1;
    const KnobStyle* style = nullptr;
    int angle = 0, dragStartAngle = 0;
    bool hover = false, overSwitch = false;

    float diameter = 0.0f, radius = 0.0f;
    int padX = 0, padY = 0;
    juce::Rectangle<float> body, ring, labelArea, switchCircle;
    juce::Point<float> centre;
    float ringThickness = 0.0f, valueFontSize = 0.0f, labelFontSize = 0.0f, valueGap = 0.0f, switchSize = 0.0f;
    float arcRadius = 0.0f, arcStroke = 0.0f;
    juce::Path marker, shadowShape, ticks;
    juce::DropShadow shadow;
};
} // namespace tq
