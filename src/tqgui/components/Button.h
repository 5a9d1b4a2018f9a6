#pragma once

#include "tqgui/components/ButtonBase.h"
#include "tqgui/components/TqGraphics.h"

namespace tq
{
// The plain text-and-icon button, drawn from the theme's ButtonStyle for its variant and state: an
// optional drop shadow, a two-layer gradient box inside the style's margins, the icon (the active or
// inactive one where set) and the text, shortened with an ellipsis when it does not fit.
class Button : public ButtonBase, public TqGraphics
{
public:
    explicit Button (int variant = 0);

    float getContentWidth() override;
    void updateIconPaths() override;
    void updateLayout() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // What the last layout decided, for owners that align other things with the label.
    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }
    const juce::Font& getFont() const noexcept { return font; }
    juce::Colour getTextColour() const noexcept { return textColour; }

private:
    juce::Font chosenFont() const;
    // Every pixel the text's glyphs can touch, in the button's coordinates.
    juce::Rectangle<int> textReach();

    // Where the text was last measured to reach, and for what: a button repainted only at its edge
    // (by a neighbour drawn over it many times a second) need not lay out and draw its glyphs there.
    struct TextReach
    {
        juce::String text;
        juce::Font font;
        juce::Rectangle<int> area;
        int justification = 0;
        juce::Rectangle<int> reach;
    };

    juce::Path shadowPath;
    juce::Font font;
    juce::DropShadow shadow { juce::Colour (0x90000000), 4, {} };
    juce::Colour textColour, fillTop, fillBottom, borderTop, borderBottom;
    juce::Rectangle<int> textArea;
    TextReach measuredText;
};

// Makes `button` an icon button that steps a value: it acts on the press and repeats while held (first
// repeat after 500 ms, then every 100 ms), as the tempo steppers do.
void makeStepButton (Button& button, int iconNumber, const juce::String& tooltip, std::function<void()> onStep);

// Makes `button` (variant 9) a check box: icon 22 while active, 23 otherwise; a click flips it and
// reports the new state.
void makeCheckBox (Button& button, const juce::String& text, std::function<void (bool active)> onToggle);
} // namespace tq
