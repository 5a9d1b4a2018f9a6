#pragma once

#include "widgets/MyTheme.h"
#include "widgets/Shapes.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The vertical scrollbar of the scrollable list and icon grid. It keeps no model of its own: the owner
// writes contentLength, scrolls its content when onScroll reports a content-pixel delta (positive =
// towards the end), and tells the bar where the content stands with setContentOffset. A click on the
// track pages by the bar's own height, once per press.
class MyScrollbar : public juce::Component, public Shapes
{
public:
    explicit MyScrollbar (ScrollbarTheme& style);

    // -1 keeps x, y or the height; places the bar (width from the style) and recomputes the thumb.
    void setBarBounds (int x, int y, int height);
    // Recomputes the thumb after contentLength or the height changed; nothing while either is 0.
    void updateThumb();
    // Moves the thumb to show the content scrolled by offset pixels.
    void setContentOffset (int offset);
    void setOnScroll (std::function<void (int)> callback) { onScroll = std::move (callback); }

    int contentLength = 0;
    bool disabled = false;

    int getThumbLength() const noexcept { return thumbLength; }
    int getThumbPos() const noexcept { return thumbPos; }
    int getFreeTrack() const noexcept { return freeTrack; }
    float getRatio() const noexcept { return ratio; }
    bool isDragging() const noexcept { return dragging; }
    bool isHovered() const noexcept { return hover; }

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool hover = false;
    bool dragging = false;
    int x = 0, y = 0, width = 0, height = 0;
    int thumbLength = 0;
    int freeTrack = 0;
    int thumbPos = 0;
    float ratio = 1.0f; // track length / contentLength
    int lastDrag = 0;   // drag distance already reported in the current drag
    ScrollbarTheme& style;
    std::function<void (int)> onScroll;
};
