/*
 * Turns mouse and timer events into a state number, clicks and auto-repeat. setState only stores
 * the number; updateStyle later finds the matching style record and has the derived class lay
 * itself out again. mouseDown starts the repeat timer, timerCallback fires from it, and release or
 * exit stops it. A callback may delete the button, so handlers that carry on after one check a
 * SafePointer first.
 */
#include "tqgui/components/ButtonBase.h"

namespace tq
{
ButtonBase::ButtonBase (int v)
    : themes (Themes::getInstance()), theme (themes.theme.get()), icons (Icons::getShared()), variant (v)
{
    // Set here so that sizing the button before its first paint finds a style. The layout itself
    // has to wait for updateStyle, as virtual calls made in a base constructor do not reach the
    // derived class.
    style = &theme->buttonStyles[variant][state];
    innerWidth = (float) getWidth();
    innerHeight = (float) getHeight();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ButtonBase::~ButtonBase()
{
    stopTimer();
}

void ButtonBase::updateStyle()
{
    auto* current = themes.theme.get();
    // Each state has its own record, so comparing addresses also catches a state change.
    if (current->id == themeId && style != nullptr && &current->buttonStyles[variant][state] == style)
    {
        theme = current;
        return;
    }

    themeId = current->id;
    theme = current;
    style = &current->buttonStyles[variant][state]; // a missing entry becomes a default record
    updateLayout();
    if (hasIcon)
        updateIconPaths();
}

void ButtonBase::restyleAndRepaint()
{
    updateStyle();
    repaint();
}

void ButtonBase::setState (int newState)
{
    state = newState;
}

void ButtonBase::fireClick()
{
    if (onClick)
        onClick();
    else if (onClickFallback)
        onClickFallback();
}

void ButtonBase::mouseEnter (const juce::MouseEvent&)
{
    if (disabled)
        return;
    mouseOver = true;
    // Active outranks pressed, and pressed outranks hover.
    setState (active ? buttonActive : (pressed ? buttonPressed : buttonHover));
    juce::Component::SafePointer<ButtonBase> self (this);
    if (onMouseEnter)
        onMouseEnter();
    if (self != nullptr)
        restyleAndRepaint();
}

void ButtonBase::mouseExit (const juce::MouseEvent&)
{
    if (disabled)
        return;
    mouseOver = false;
    setState (active ? buttonActive : buttonNormal);
    juce::Component::SafePointer<ButtonBase> self (this);
    if (onMouseExit)
        onMouseExit();
    if (self == nullptr)
        return;
    stopTimer();
    repeating = false;
    restyleAndRepaint();
}

void ButtonBase::mouseDown (const juce::MouseEvent&)
{
    if (disabled)
        return;
    pressed = true;
    setState (active ? buttonActive : buttonPressed);
    juce::Component::SafePointer<ButtonBase> self (this);
    if (onMouseDown)
        onMouseDown();
    if (self == nullptr)
        return;
    repeating = false;
    if (autoRepeat)
    {
        // Taken before the click fires, so time spent in the callback counts towards the repeat
        // delay.
        pressTime = lastRepeatTime = clock();
        startTimer (repeatTickMs);
    }
    if (triggerOnMouseDown)
    {
        fireClick();
        if (self == nullptr)
            return;
    }
    restyleAndRepaint();
}

void ButtonBase::mouseDrag (const juce::MouseEvent& e)
{
    if (disabled)
        return;
    // JUCE keeps sending drags to the pressed component when the pointer is outside it, so the
    // bounds are tested by hand. At width 80, x from 0 to 79 is inside.
    const bool inside = e.x >= 0 && e.x < getWidth() && e.y >= 0 && e.y < getHeight();
    if (inside == mouseOver)
        return;
    mouseOver = inside;
    // Repeating pauses outside. Back inside, the delay is still measured from the original press,
    // so once 500 ms have passed the next tick fires.
    if (! inside)
        repeating = false;
    if (active)
        setState (buttonActive);
    else if (pressed)
        setState (inside ? buttonPressed : buttonNormal);
    else
        setState (inside ? buttonHover : buttonNormal);
    restyleAndRepaint();
}

void ButtonBase::mouseUp (const juce::MouseEvent& e)
{
    if (disabled)
        return;
    const bool inside = e.x >= 0 && e.x < getWidth() && e.y >= 0 && e.y < getHeight();
    // Worked out before pressed is cleared. With triggerOnMouseDown the click already came on the
    // press.
    const bool clicks = ! triggerOnMouseDown && pressed && inside;
    pressed = false;
    setState (active ? buttonActive : (inside ? buttonHover : buttonNormal));
    stopTimer();
    repeating = false;
    restyleAndRepaint();
    // Last: the click may close (and delete) whatever holds this button.
    if (clicks)
        fireClick();
}

void ButtonBase::timerCallback()
{
    if (! autoRepeat || disabled || ! pressed || ! mouseOver)
        return;

    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFF00 to 0x00000100 is
    // 512 ms.
    const auto now = clock();
    if (! repeating)
    {
        if (now - pressTime >= (juce::uint32) repeatDelayMs)
        {
            lastRepeatTime = now;
            repeating = true;
            fireClick();
        }
    }
    else if (now - lastRepeatTime >= (juce::uint32) repeatIntervalMs)
    {
        // Counted from now, so late ticks are not made up for. Set before the click, which may
        // delete the button.
        lastRepeatTime = now;
        fireClick();
    }
}

void ButtonBase::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void ButtonBase::setDisabled (bool shouldBeDisabled)
{
    disabled = shouldBeDisabled;
    setState (disabled ? buttonDisabled : buttonNormal);
    setMouseCursor (disabled ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
    repaint();
}

void ButtonBase::setActive (bool shouldBeActive)
{
    active = shouldBeActive;
    setState (active ? (disabled ? buttonDisabled : buttonActive) : buttonNormal);
    // Setting the active flag ends dimmed text. The layout is run directly because updateStyle
    // does not look at brightText, and the text colour is cached.
    if (! brightText)
    {
        brightText = true;
        updateLayout();
    }
    repaint();
}

void ButtonBase::toggle()
{
    active = ! active;
    if (active)
        setState (disabled ? buttonDisabled : buttonActive);
    else
        setState (mouseOver ? buttonHover : buttonNormal);
    if (! brightText)
    {
        brightText = true;
        updateLayout();
    }
    repaint();
}
} // namespace tq
