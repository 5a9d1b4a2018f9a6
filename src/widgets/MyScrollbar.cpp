/*
 * Turns presses and drags into content-pixel requests and draws a thumb sized by the visible share
 * of the content. A request leaves through onScroll and does not move the thumb; that happens when
 * the owner answers with setContentOffset. The owner must set contentLength before updateThumb,
 * whose freeTrack and ratio the other steps use.
 */
#include "widgets/MyScrollbar.h"

// width is declared before style, so it has to read the parameter, not the member.
MyScrollbar::MyScrollbar (ScrollbarTheme& style_) : width (style_.width), style (style_)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setBounds (0, 0, width, 0);
}

void MyScrollbar::setBarBounds (int newX, int newY, int newHeight)
{
    if (newX != -1)
        x = newX;
    if (newY != -1)
        y = newY;
    if (newHeight != -1)
        height = newHeight;
    width = style.width;
    setBounds (x, y, width, height);
    updateThumb();
}

void MyScrollbar::updateThumb()
{
    if (height == 0 || contentLength == 0)
        return;
    const float track = (float) height - 2.0f * style.trackBorderWidth;
    ratio = track / (float) contentLength;
    // A track of 100 and content of 400 give a ratio of 0.25, a thumb of 25 and a freeTrack of 75,
    // unless thumbMinLength is larger.
    thumbLength = (int) juce::jmax (track * ratio, (float) style.thumbMinLength);
    freeTrack = (int) (track - (float) thumbLength);
    repaint();
}

void MyScrollbar::setContentOffset (int offset)
{
    const int scrollable = contentLength - height;
    // With those numbers an offset of 150 gives 75 / 300 * 150, cut to 37. The inner jmax keeps
    // the limits in order when the thumb outgrows the track and freeTrack is negative.
    thumbPos = scrollable == 0 ? 0 : juce::jlimit (0, juce::jmax (0, freeTrack), (int) ((float) freeTrack / (float) scrollable * (float) offset));
    repaint();
}

void MyScrollbar::paint (juce::Graphics& g)
{
    const auto stateIndex = disabled ? myDisabled : dragging ? myDown : hover ? myHover : myNormal;
    const auto& colours = style.colours[(size_t) stateIndex];

    drawBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), style.trackBorderWidth, style.trackCornerRadius,
             colours.trackFill, colours.trackBorder);

    if (thumbLength < 1)
        return;
    const float p = style.trackBorderWidth;
    drawBox (g, (float) (int) p, (float) (int) ((float) thumbPos + p), (float) style.width - 2.0f * p, (float) thumbLength,
             style.thumbBorderWidth, style.thumbCornerRadius, colours.thumbFill, colours.thumbBorder);
}

void MyScrollbar::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void MyScrollbar::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void MyScrollbar::mouseDown (const juce::MouseEvent& e)
{
    const int pressY = juce::roundToInt (e.position.y);
    if (pressY < thumbPos)
    {
        if (onScroll)
            onScroll (-height);
    }
    else if (pressY < thumbPos + thumbLength)
        dragging = true;
    else if (onScroll)
        onScroll (height);
    repaint();
}

void MyScrollbar::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || ! onScroll)
        return;
    const int distance = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    const int pointerY = juce::roundToInt (e.mouseDownPosition.y) + distance;
    // Outside the bar the drag is not reported; the distance reported on return includes the outside part.
    if (pointerY < 0 || pointerY > height)
        return;
    // Only the new part is sent: distances of 5 and then 8 report 5 and 3, each divided by ratio.
    const int delta = distance - lastDrag;
    lastDrag = distance;
    onScroll ((int) ((float) delta / ratio));
}

void MyScrollbar::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    lastDrag = 0;
    repaint();
}
