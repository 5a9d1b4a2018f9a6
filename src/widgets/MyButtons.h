#pragma once

#include "widgets/MyTheme.h"
#include "widgets/Shapes.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The clickable base of the My buttons: caption, the bounds given at construction, the mouse flags
// and four mouse callbacks. Owners act in onMouseUp, which fires on every release that ends a press
// on the widget, wherever the pointer then is. A disabled button ignores the mouse entirely.
class MyButtonBase : public juce::Component, public juce::SettableTooltipClient
{
public:
    using MouseCallback = std::function<void (const juce::MouseEvent&)>;

    MyButtonBase (const juce::String& text, int x, int y, int width, int height);

    // Disabling shows the normal cursor; enabling gives state 0 even under the pointer or while active.
    void setDisabled (bool shouldBeDisabled);
    bool isDisabled() const noexcept { return disabled; }

    // Replaces the caption; the owner repaints when it wants the change seen.
    void setText (const juce::String& newText) { text = newText; }
    const juce::String& getText() const noexcept { return text; }

    void setOnMouseDown (MouseCallback callback) { onMouseDown = std::move (callback); }
    void setOnMouseUp (MouseCallback callback) { onMouseUp = std::move (callback); }

    // Drawn in the down colours (for a checkbox: ticked). The owner repaints.
    bool selected = false;
    // Makes the state value 4 whatever the mouse does; painting ignores it.
    bool active = false;

    // 0 normal, 1 hover, 2 pressed, 3 disabled, 4 active: the numbering of the tq widgets.
    int getState() const noexcept { return state; }
    bool isHovered() const noexcept { return hover; }
    bool isPressed() const noexcept { return pressed; }

    MouseCallback onMouseEnter, onMouseExit;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

protected:
    // The colour group to paint: disabled, then down (pressed or selected), then hover, else normal.
    MyState paintState() const noexcept;

    bool disabled = false;
    juce::String text;
    bool hover = false;
    bool pressed = false;
    int x, y, width, height;
    int state = 0;
    MouseCallback onMouseDown, onMouseUp;
};

// A text button in a ButtonTheme box.
class MyButton : public Shapes, public MyButtonBase
{
public:
    MyButton (ButtonTheme& style, const juce::String& text, int x, int y, int width);
    void paint (juce::Graphics&) override;

private:
    ButtonTheme& style;
};

// A button with a Material Icons glyph at iconX, left of its centred caption.
class MyIconButton : public Shapes, public MyButtonBase
{
public:
    MyIconButton (IconButtonTheme& style, const juce::String& glyph, const juce::String& text, int x, int y, int width);
    void paint (juce::Graphics&) override;

    // Replaces the glyph; the owner repaints.
    void setIcon (const juce::String& newGlyph) { glyph = newGlyph; }

private:
    juce::String glyph;
    IconButtonTheme& style;
};

// A tick box glyph with a label. It never toggles itself: the owner flips `selected` in onMouseUp.
class MyCheckbox : public Shapes, public MyButtonBase
{
public:
    MyCheckbox (CheckboxTheme& style, const juce::String& text, int x, int y, int width);
    void paint (juce::Graphics&) override;

private:
    CheckboxTheme& style;
};
