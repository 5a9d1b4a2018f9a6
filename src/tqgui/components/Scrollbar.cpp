/*
 * Converts between two scales: the scroll position in content units and the thumb's place in
 * pixels along the track. updateThumb derives the lengths and limits, and setPosition, paging and
 * dragging then rely on them. getThumbPosition maps position to thumb, and mouseDrag applies the
 * inverse. paint picks the style for the current state and runs updateThumb again when that style
 * changes, because the padding enters the geometry.
 */
#include "tqgui/components/Scrollbar.h"

namespace tq
{
Scrollbar::Scrollbar (int v) : themes (Themes::getInstance()), variant (v)
{
    themeId = themes.theme->id;
    style = &themes.theme->scrollbarStyles[variant][0];
    thumbPos = reportedThumbPos = style->padding;
}

void Scrollbar::setPosition (float newPosition, bool notify)
{
    // maxPosition is negative when the content is shorter than the view, so the upper limit is
    // raised to 0 to keep the range valid.
    newPosition = juce::jlimit (0.0f, juce::jmax (0.0f, maxPosition), newPosition);
    if (newPosition == position)
        return;
    position = newPosition;
    thumbPos = reportedThumbPos = getThumbPosition();
    if (notify && onScroll)
        onScroll (position);
    repaint();
}

void Scrollbar::updateThumb()
{
    const auto h = (float) getHeight();
    const auto p = padding();
    needed = h != 0.0f && contentSize != 0.0f && viewSize != 0.0f && contentSize > viewSize;
    // With a height of 100, padding 2, content 300 and view 130, the thumb is 130 / 300 * 96 =
    // 41.6 long. That leaves a trackLength of 54.4 for a maxPosition of 170, so position 85 puts
    // the thumb at 29.2.
    if (style == nullptr)
        thumbLength = 0.0f;
    else if (contentSize <= viewSize)
        thumbLength = h - 2.0f * p;
    else
        thumbLength = juce::jmax (10.0f, viewSize / contentSize * (h - 2.0f * p));
    minThumbPos = p;
    maxThumbPos = h - thumbLength - p;
    maxPosition = contentSize - viewSize;
    trackLength = h - 2.0f * p - thumbLength;
    thumbPos = reportedThumbPos = getThumbPosition();
    repaint();
}

float Scrollbar::getThumbPosition() const
{
    const auto p = padding();
    if (viewSize >= contentSize)
        return p;
    const auto at = position / (contentSize - viewSize) * trackLength + p;
    return juce::jlimit (minThumbPos, juce::jmax (minThumbPos, maxThumbPos), at);
}

void Scrollbar::mouseEnter (const juce::MouseEvent&)
{
    mouseOver = true;
    repaint();
}

void Scrollbar::mouseExit (const juce::MouseEvent&)
{
    mouseOver = false;
    repaint();
}

void Scrollbar::mouseDown (const juce::MouseEvent& e)
{
    if (! enabled || ! needed)
        return;
    const auto y = (float) juce::roundToInt (e.position.y);
    if (y >= thumbPos && y < thumbPos + thumbLength)
    {
        dragging = true;
        dragOffset = y - thumbPos;
    }
    else
    {
        // A press on the track pages by one view.
        dragOffset = 0.0f;
        // With a view of 130 and a maxPosition of 170, a press below the thumb at position 100
        // goes to 170, and one above it goes to 0.
        const auto target = y < thumbPos ? juce::jmax (0.0f, position - viewSize)
                                         : juce::jmin (maxPosition, position + viewSize);
        if (target != position)
            setPosition (target, true);
    }
    repaint();
}

void Scrollbar::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || ! onScroll || ! needed)
        return;
    const auto y = (float) juce::roundToInt (e.position.y);
    thumbPos = juce::jlimit (minThumbPos, juce::jmax (minThumbPos, maxThumbPos), y - dragOffset);
    // The inverse of getThumbPosition. A thumb that fills the track has no travel to divide by, so
    // the position is then 0.
    position = trackLength > 0.0f ? (thumbPos - padding()) / trackLength * (contentSize - viewSize) : 0.0f;
    if (thumbPos != reportedThumbPos)
    {
        reportedThumbPos = thumbPos;
        onScroll (position);
        repaint();
    }
}

void Scrollbar::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint();
}

void Scrollbar::resized()
{
    updateThumb();
}

void Scrollbar::paint (juce::Graphics& g)
{
    state = dragging ? 2 : (mouseOver ? 1 : 0);
    auto& theme = *themes.theme;
    // The id catches a theme switch, and the address catches a change between normal, hover and
    // dragging.
    if (theme.id != themeId || &theme.scrollbarStyles[variant][state] != style)
    {
        themeId = theme.id;
        style = &theme.scrollbarStyles[variant][state];
        updateThumb();
    }
    const auto& s = *style;
    if (fillWithPickedColour)
    {
        g.setColour (theme.backgroundFill (pickedColourIndex));
        g.fillAll();
    }
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (s.showTrack)
        drawBox (g, 0.0f, 0.0f, w, h, s.trackBorderWidth, s.trackCornerRadius, s.trackColor, s.trackBorderColor);
    if (thumbLength >= 1.0f)
        drawBox (g, s.padding, thumbPos, w - 2.0f * s.padding, thumbLength, s.thumbBorderWidth, s.thumbCornerRadius,
                 s.thumbColor, s.thumbBorderColor);
}
} // namespace tq
