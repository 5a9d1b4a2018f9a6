#pragma once

#include "tqgui/Icons.h"
#include "tqgui/themes/Themes.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tq
{
// The clickable base of the widget library: hover, press, active and disabled states, the click and
// mouse callbacks, auto-repeat while held, the text, up to three icons and the look-up of the current
// ButtonStyle in the theme. tq::Button draws it from its style; the drop-downs derive from it and
// draw themselves.
//
// States: 0 normal, 1 hover, 2 pressed, 3 disabled, 4 active. The click fires on a release inside
// after a press (on the press with triggerOnMouseDown), and repeatedly while held with autoRepeat.
// The style record is looked up again whenever the theme's id or the state changes, so a theme switch
// restyles the button on its next paint. Message thread only.
class ButtonBase : public juce::Component,
                   public juce::SettableTooltipClient,
                   public juce::Timer
{
public:
    explicit ButtonBase (int variant);
    ~ButtonBase() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // The width the button needs for its text and icon.
    virtual float getContentWidth() = 0;
    // Rebuilds the icon paths from the icon numbers (needed after setting them directly).
    virtual void updateIconPaths() {}
    // Recomputes what the style decides: text area, colours, font.
    virtual void updateLayout() {}

    // Restyles when the theme or the state moved on; runs at every paint and mouse transition.
    void updateStyle();

    void setText (const juce::String& newText);
    void setDisabled (bool shouldBeDisabled);
    void setActive (bool shouldBeActive);
    void toggle();

    int getState() const noexcept { return state; }
    int getVariant() const noexcept { return variant; }
    const ButtonStyle& getStyle() const noexcept { return *style; }

    bool active = false;
    bool disabled = false;
    bool brightText = true;       // false draws the text at half alpha
    std::function<void()> onClick;          // the click: release inside, press with triggerOnMouseDown, each repeat
    std::function<void()> onMouseDown;      // every press
    std::function<void()> onClickFallback;  // called instead of onClick while that is empty
    std::function<void()> onMouseEnter;
    std::function<void()> onMouseExit;
    bool autoRepeat = false;
    int repeatDelayMs = 500;
    int repeatIntervalMs = 100;
    bool repeating = false;       // the first repeat has fired
    juce::uint32 pressTime = 0, lastRepeatTime = 0;
    bool triggerOnMouseDown = false;

    // The millisecond counter auto-repeat measures with; tests hand in a clock of their own.
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };

    bool hasIcon = false;
    int iconNo = 0, activeIconNo = 0, inactiveIconNo = 0; // 0: none
    juce::String text;
    bool mouseOver = false, pressed = false;
    bool fillWithPickedColour = false; // fill the whole component with a theme background colour first
    int pickedColourIndex = 2;
    float iconSize = -1.0f;            // not above 0: the style's icon size

    // Drives auto-repeat; public so that tests step it with their own clock.
    void timerCallback() override;
    static constexpr int repeatTickMs = 50;

protected:
    // Icon size in use: the button's own when above 0, else the style's.
    float effectiveIconSize() const noexcept { return iconSize > 0.0f ? iconSize : style->iconSize; }
    void fireClick();
    void setState (int newState);
    void restyleAndRepaint();

    int themeId = 0;
    Themes& themes;
    Theme* theme = nullptr;
    const ButtonStyle* style = nullptr;
    Icons& icons;
    int state = buttonNormal;
    int variant = 0;
    juce::Path iconPath, activeIconPath, inactiveIconPath;
    float innerWidth = 0.0f, innerHeight = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonBase)
};
} // namespace tq
