#pragma once

#include "common/GuiHarness.h"
#include "tqgui/themes/ThemeTestSupport.h"
#include "widgets/MyCombos.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A window on the virtual display holding the widgets under test, with the harness's mouse over it.
//
// The drop-downs' design rests on keyboard focus (a press focuses one and closes the other), which the
// harness's mouse does not move: it calls the handlers directly. For those tests the window also
// sends presses and keys through its peer, so the framework dispatches them exactly as a user's,
// focus changes included.
class WidgetWindow : public juce::Component
{
public:
    explicit WidgetWindow (int width = 400, int height = 400)
    {
        setOpaque (true);
        setBounds (0, 0, width, height);
        vbtest::tolerateBareXServer();
        addToDesktop (0);
        setVisible (true);
    }

    // Takes the display's keyboard focus, which components inside need before they can take theirs.
    // Only tests that need it take it: other test programs on the same display may hold windows too.
    void takeFocus() { vbtest::takeWindowFocus (*this); }
    ~WidgetWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (backdrop)); }

    // The harness's mouse, in window coordinates; a press while a button is held drags.
    void move (juce::Point<int> at) { mouse.moveTo (at.toFloat()); }
    void press (juce::Point<int> at)
    {
        if (held)
            mouse.dragTo (at.toFloat());
        else
            mouse.press (at.toFloat());
        held = true;
    }
    void release (juce::Point<int> at)
    {
        if (held)
            mouse.release (at.toFloat());
        else
            mouse.moveTo (at.toFloat());
        held = false;
    }
    void click (juce::Point<int> at)
    {
        mouse.click (at.toFloat());
        held = false;
    }
    void wheel (juce::Point<int> at, float deltaY) { mouse.wheel (at.toFloat(), deltaY); }

    // Through the peer, with the framework's focus handling: a click, then the message loop until the
    // focused drop-down's focus guard has passed (its timer may run late on a busy machine).
    void userClick (juce::Point<int> at)
    {
        takeFocus();
        send (at, {});
        send (at, juce::ModifierKeys::leftButtonModifier);
        send (at, {});
        vbtest::pumpMessages (15);
        vbtest::pumpUntil ([]
        {
            const auto* dropDown = dynamic_cast<MyDropDown*> (juce::Component::getCurrentlyFocusedComponent());
            return dropDown == nullptr || ! dropDown->isFocusGuarded();
        }, 2000);
    }
    void userMove (juce::Point<int> at) { send (at, {}); }
    bool userKey (const juce::KeyPress& key) { return getPeer()->handleKeyPress (key); }

    static constexpr juce::uint32 backdrop = 0xff222222;

private:
    void send (juce::Point<int> at, juce::ModifierKeys buttons)
    {
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), buttons,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     juce::Time::currentTimeMillis());
    }

    vbtest::Mouse mouse { *this };
    bool held = false;
};

// Where a child's point lies in the window.
inline juce::Point<int> inWindow (juce::Component& child, int x, int y)
{
    return child.getTopLevelComponent()->getLocalPoint (&child, juce::Point<int> (x, y));
}

// What a widget paints on its own (transparent where it draws nothing), for checking points.
inline juce::Image paintOf (juce::Component& component) { return vbtest::snapshot (component); }

inline juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

// Saves the widget as it shows on the window's dark backdrop: build/snapshots/widgets/<name>.png.
inline void saveSnapshot (juce::Component& widget, const juce::String& name)
{
    auto* parent = widget.getParentComponent();
    const auto image = parent != nullptr ? parent->createComponentSnapshot (widget.getBounds(), true, 1.0f)
                                         : vbtest::snapshot (widget);
    vbtest::saveSnapshot (image, "widgets", name);
}
