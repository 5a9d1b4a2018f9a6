/*
 * Implements the clickable widgets as one mouse-tracking base and three painters. The mouse
 * handlers keep two things side by side: the numeric state that owners query, and the hover and
 * pressed flags from which paintState picks a colour group. Each derived paint indexes its style
 * with that group, so a change of look goes through the flags, not through the state number.
 */
#include "widgets/MyButtons.h"

#include "widgets/MyText.h"

MyButtonBase::MyButtonBase (const juce::String& text_, int x_, int y_, int width_, int height_)
    : text (text_), x (x_), y (y_), width (width_), height (height_)
{
}

void MyButtonBase::setDisabled (bool shouldBeDisabled)
{
    disabled = shouldBeDisabled;
    setMouseCursor (disabled ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
    state = disabled ? 3 : 0;
    repaint();
}

// The four mouse handlers share one order: flags and state first, then the callback, then the
// repaint. The owner thus reads the new state, and what it changes in the callback is drawn. A
// callback must not delete the button, because repaint still follows.
void MyButtonBase::mouseEnter (const juce::MouseEvent& e)
{
    if (disabled)
        return;
    hover = true;
    state = active ? 4 : 1;
    if (onMouseEnter)
        onMouseEnter (e);
    repaint();
}

void MyButtonBase::mouseExit (const juce::MouseEvent& e)
{
    if (disabled)
        return;
    hover = false;
    state = active ? 4 : 0;
    if (onMouseExit)
        onMouseExit (e);
    repaint();
}

void MyButtonBase::mouseDown (const juce::MouseEvent& e)
{
    if (disabled)
        return;
    pressed = true;
    state = active ? 4 : 2;
    if (onMouseDown)
        onMouseDown (e);
    repaint();
}

void MyButtonBase::mouseUp (const juce::MouseEvent& e)
{
    if (disabled)
        return;
    pressed = false;
    state = active ? 4 : (hover ? 1 : 0);
    if (onMouseUp)
        onMouseUp (e);
    repaint();
}

// The order of the tests decides: a ticked checkbox under the pointer gives myDown, not myHover,
// and a disabled one gives myDisabled even when ticked.
MyState MyButtonBase::paintState() const noexcept
{
    if (disabled)
        return myDisabled;
    if (pressed || selected)
        return myDown;
    return hover ? myHover : myNormal;
}

// The style is held by reference and read at each paint, so it must outlive the button. Its height
// fixes the height of the box.
MyButton::MyButton (ButtonTheme& style_, const juce::String& text_, int x_, int y_, int width_)
    : MyButtonBase (text_, x_, y_, width_, style_.height), style (style_)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setBounds (x, y, width, height);
}

void MyButton::paint (juce::Graphics& g)
{
    const auto& colours = style.colours[(size_t) paintState()];
    drawBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), style.borderWidth, style.cornerRadius, colours.fill,
             colours.border);
    g.setColour (colours.text);
    mytext::draw (g, text, style.font, style.fontSize, getLocalBounds(), juce::Justification::centred);
}

MyIconButton::MyIconButton (IconButtonTheme& style_, const juce::String& glyph_, const juce::String& text_, int x_, int y_,
                            int width_)
    : MyButtonBase (text_, x_, y_, width_, style_.height), glyph (glyph_), style (style_)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setBounds (x, y, width, height);
}

void MyIconButton::paint (juce::Graphics& g)
{
    const auto& colours = style.colours[(size_t) paintState()];
    const int w = getWidth(), h = getHeight();
    drawBox (g, 0.0f, 0.0f, (float) w, (float) h, style.borderWidth, style.cornerRadius, colours.fill, colours.border);
    g.setColour (colours.text);
    const int textX = (int) style.iconSize;
    // With w 100, iconSize 20 and iconX 8 the caption is centred in 20 to 92, leaving iconX free
    // on the right. On a button narrower than its icon the width stops at 0 instead of going
    // negative.
    const int textWidth = juce::jmax (0, (int) ((float) w - style.iconSize - (float) style.iconX));
    mytext::draw (g, text, style.font, style.fontSize, { textX, 0, textWidth, h }, juce::Justification::centred);
    mytext::drawGlyph (g, glyph, style.iconSize, { style.iconX, 0, h, h }, juce::Justification::centredLeft);
}

MyCheckbox::MyCheckbox (CheckboxTheme& style_, const juce::String& text_, int x_, int y_, int width_)
    : MyButtonBase (text_, x_, y_, width_, style_.height), style (style_)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setBounds (x, y, width, height);
}

void MyCheckbox::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (style.text[(size_t) paintState()]);
    // The glyph owns a square of side h at the left and the label gets the rest: with w 120 and h
    // 20 it starts at 20 and is 100 wide.
    mytext::draw (g, text, style.font, style.fontSize, { h, 0, w - h, h }, juce::Justification::centredLeft);
    mytext::drawGlyph (g, selected ? style.checkedGlyph : style.uncheckedGlyph, style.glyphSize, { 0, 0, h, h },
                       juce::Justification::centredLeft);
}
