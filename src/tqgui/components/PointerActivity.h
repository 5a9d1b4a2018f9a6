#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tq
{
// A mouse listener for owners that only need to know that the pointer is busy: every event it hears
// (entering, leaving, moving, pressing, dragging, releasing, the wheel) calls onActivity. The owner
// adds it to a component (with its children) or to the desktop, and removes it before it goes.
struct PointerActivity : juce::MouseListener
{
    std::function<void()> onActivity;

    void mouseEnter (const juce::MouseEvent&) override { report(); }
    void mouseExit (const juce::MouseEvent&) override { report(); }
    void mouseMove (const juce::MouseEvent&) override { report(); }
    void mouseDown (const juce::MouseEvent&) override { report(); }
    void mouseDrag (const juce::MouseEvent&) override { report(); }
    void mouseUp (const juce::MouseEvent&) override { report(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { report(); }

private:
    void report()
    {
        if (onActivity)
            onActivity();
    }
};
} // namespace tq
