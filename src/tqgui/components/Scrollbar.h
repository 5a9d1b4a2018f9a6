#pragma once

#include "tqgui/components/TqGraphics.h"
#include "tqgui/themes/Themes.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tq
{
// A vertical scrollbar over a content of contentSize shown through a view of viewSize, scrolled to
// position (0 .. contentSize - viewSize). Owners set the three sizes, then call updateThumb; user
// scrolling (dragging the thumb, paging on the track) reports the new position through onScroll.
// The thumb is never shorter than 10 pixels. Style states: 0 normal, 1 hover, 2 dragging.
class Scrollbar : public juce::Component, public TqGraphics
{
public:
    explicit Scrollbar (int variant);

    std::function<void (float)> onScroll;
    float contentSize = 300.0f;
    float viewSize = 130.0f;
    float position = 0.0f;
    float maxPosition = 0.0f;
    bool mouseOver = false;
    bool enabled = true; // presses are ignored while false
    float thumbPos = 0.0f;
    float minThumbPos = 0.0f, maxThumbPos = 0.0f;
    float thumbLength = 40.0f;
    float trackLength = 0.0f;
    bool dragging = false;
    float dragOffset = 0.0f;
    bool needed = false;
    int pickedColourIndex = 2;
    bool fillWithPickedColour = false;

    // Clamped to 0..maxPosition; nothing when unchanged.
    void setPosition (float newPosition, bool notify);
    // Recomputes the thumb from contentSize, viewSize, position and the height.
    void updateThumb();
    float getThumbPosition() const;

    int getState() const noexcept { return state; }
    int getVariant() const noexcept { return variant; }
    const ScrollbarStyle& getStyle() const noexcept { return *style; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    float padding() const noexcept { return style != nullptr ? style->padding : 0.0f; }

    int themeId = 0;
    Themes& themes;
    int state = 0;
    int variant = 0;
    const ScrollbarStyle* style = nullptr;
    float reportedThumbPos = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Scrollbar)
};
} // namespace tq
