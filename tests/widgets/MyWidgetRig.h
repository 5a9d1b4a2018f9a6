#pragma once

#include "common/TestSupport.h"
#include "tqgui/themes/ThemeTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <dlfcn.h>

// A bare virtual display has no window manager, so a new window's window-manager atoms do not exist;
// Xlib's default error handler would end the program over them. They are harmless: ignore X errors.
inline void tolerateBareDisplay()
{
    static const bool done = []
    {
        using Handler = int (*) (void*, void*);
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
            if (auto* setHandler = (Handler (*) (Handler)) dlsym (x11, "XSetErrorHandler"))
                setHandler ([] (void*, void*) { return 0; });
        return true;
    }();
    juce::ignoreUnused (done);
}

// A window on the (virtual) display that holds the widgets under test, so that keyboard focus, mouse
// enter and exit, and presses go through the framework exactly as a user's would.
class WidgetWindow : public juce::Component
{
public:
    explicit WidgetWindow (int width = 400, int height = 400)
    {
        setOpaque (true);
        setBounds (0, 0, width, height);
        juce::Desktop::getInstance(); // loads the X library
        tolerateBareDisplay();
        addToDesktop (0);
        setVisible (true);
        getPeer()->grabFocus();
        vbtest::runMessageLoopUntil ([this] { return getPeer()->isFocused(); }, 2000);
    }
    ~WidgetWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff222222)); }

    // Pointer events at a point of the window, through the window's peer.
    void move (juce::Point<int> at) { send (at, {}); }
    void press (juce::Point<int> at) { send (at, juce::ModifierKeys::leftButtonModifier); }
    void release (juce::Point<int> at) { send (at, {}); }
    void click (juce::Point<int> at)
    {
        move (at);
        press (at);
        release (at);
    }
    // A press, then the guard time of the drop-downs, then the release.
    void clickAndSettle (juce::Point<int> at)
    {
        click (at);
        pump (30);
    }
    void wheel (juce::Point<int> at, float deltaY)
    {
        juce::MouseWheelDetails details { 0.0f, deltaY, false, false, false };
        getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), juce::Time::currentTimeMillis(), details);
    }
    bool key (const juce::KeyPress& key) { return getPeer()->handleKeyPress (key); }

    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

private:
    void send (juce::Point<int> at, juce::ModifierKeys buttons)
    {
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), buttons,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     juce::Time::currentTimeMillis());
    }
};

// Where a child's point lies in the window.
inline juce::Point<int> inWindow (juce::Component& child, int x, int y)
{
    return child.getScreenPosition() - child.getTopLevelComponent()->getScreenPosition() + juce::Point<int> (x, y);
}

// What a component paints, as an image of its own size (with its children).
inline juce::Image paintOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

inline juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

// Saves what a component paints for reviewers, over the dark backdrop the widgets sit on:
// build/snapshots/widgets/<name>.png.
inline void saveSnapshot (juce::Component& component, const juce::String& name)
{
    const auto folder = juce::File (VELBROOK_BINARY_DIR).getChildFile ("snapshots/widgets");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::Image image (juce::Image::RGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff222222));
        g.drawImageAt (paintOf (component), 0, 0);
    }
    juce::PNGImageFormat().writeImageToStream (image, out);
}
