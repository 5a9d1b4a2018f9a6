// Painting of the arrangement grid: cells, bar numbers, clips, selection, drop previews and markers
// (into the cached image while a transport runs), then the drag previews, the play head and the lasso.
#include "timeline/TimelineDnD.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/Palette.h"
#include "tqgui/Fonts.h"
#include "tqgui/themes/Themes.h"

namespace
{

// Looked up on each call, so a theme switch shows at the next paint. The pointer is dereferenced
// unchecked, so a theme has to be set before anything here paints.
const tq::Theme& theme()
{
    return *tq::Themes::getInstance().theme;
}

juce::Colour colour (int n)
{
    return theme().colors[(size_t) n];
}

juce::Font robotoMedium (float height)
{
    return tq::Fonts::robotoMedium().withHeight (height);
}

constexpr int warningIcon = 16;
const juce::juce_wchar oneShotEndGlyph = 0xe8e4;
} // namespace

// Inaudible wins over the clip's own colour: a muted clip is drawn in theme colour 55 whatever its
// code says.
juce::Colour TimelineDnD::clipColour (const TimelineClip& clip, bool audible) const
{
    if (! audible)
        return colour (55);
    // Codes outside the palette draw as a clip without a colour.
    if (clip.color == 0 || findPaletteEntry (clip.color) == nullptr)
        return colour (51);
    return juce::Colour (boxPaletteColour (clip.color));
}

// While one of these states holds, paint() goes round the cached image. The grid then depends on
// the drag (the moved clip is left out, the drop preview follows), and these changes do not set
// dirty here.
bool TimelineDnD::isInteractive() const
{
    return dragging || padDrag || edgeZone != 0 || startHover || endHover;
}

void TimelineDnD::paint (juce::Graphics& g)
{
    if (getWidth() < 1 || getHeight() < 1)
        return;

    g.fillAll (colour (50));
    // The cached image has the old theme's colours baked in, so a new theme id forces a repaint of
    // it.
    if (theme().id != cachedThemeId)
    {
        cachedThemeId = theme().id;
        dirty = true;
    }

    // The cache is used only while a transport runs and nothing is being dragged or hovered.
    // Painting directly leaves dirty as it was, so a pending rebuild still happens on the next
    // cached paint.
    if (! anyTransport || isInteractive() || ! useCache)
    {
        paintGrid (g);
    }
    else
    {
        // The image is sized in physical pixels to stay sharp on scaled displays: a 400 by 300
        // component at scale 2 gets an 800 by 600 image. The transform at the rebuild lets
        // paintGrid() go on using component coordinates.
        const float scale = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
        const int w = juce::jmax (1, nearest (getWidth() * scale)), h = juce::jmax (1, nearest (getHeight() * scale));
        if (! cachedImage.isValid() || cachedImage.getWidth() != w || cachedImage.getHeight() != h)
            dirty = true;
        // Only a new theme or image size is noticed here. Whatever else changes the grid, such as
        // scrolling or edited clips, has to set dirty itself, or the old picture stays up while
        // the transport runs.
        if (dirty)
        {
            cachedImage = juce::Image (juce::Image::ARGB, w, h, true);
            juce::Graphics ig (cachedImage);
            ig.fillAll (colour (50));
            ig.addTransform (juce::AffineTransform::scale (scale));
            paintGrid (ig);
            dirty = false;
            ++cachedPaints;
        }
        g.drawImage (cachedImage, getLocalBounds().toFloat());
    }
    // Painted afresh on each call and never into the image, so the play head can move without the
    // grid being repainted.
    paintOverlay (g);
}

// Fits the text into a 30 by 30 cell, on up to three lines and squeezed to half width at most. It
// leaves its own colour and font set on g, so callers set theirs again or restore the saved state.
void TimelineDnD::paintLabel (juce::Graphics& g, const juce::String& label, int x, int y, juce::Justification j)
{
    g.setColour (colour (52));
    g.setFont (robotoMedium (9.0f));
    g.drawFittedText (label, x, y, 30, 30, j, 3, 0.5f);
}

void TimelineDnD::paintGrid (juce::Graphics& g)
{
    g.setFont (robotoMedium (14.0f));
    const int rows = numRows();

    // The band of the lane the dragged clip or box belongs to.
    const bool clipMoved = dragging && ! multiDrag && edgeZone == 0 && (dragDx != 0 || dragDy != 0);
    // No band shows for a resize, a multiple selection or a press that has not moved yet. A pad
    // drag shows it from the start.
    if (clipMoved || padDrag)
    {
        g.setColour (colour (57));
        // Kind 5 is painted as a one-cell sample clip and kind 6 as a loop clip that can span
        // bars. A kind 6 clip with a group below 1 gets no band.
        if (pressedClip.kind == 5)
            g.fillRoundedRectangle ((float) sampleBandX, (float) bandTop, (float) sampleBandWidth, (float) bandHeight, 4.0f);
        else if (pressedClip.kind == 6 && pressedClip.group >= 1)
            g.fillRoundedRectangle ((float) loopBandX, (float) bandTop, (float) loopBandWidth, (float) bandHeight, 4.0f);
    }

    const auto& palette = theme().paletteColors;
    g.setColour (palette.isEmpty() ? juce::Colours::transparentBlack : palette.getFirst());
    for (int c = 0; c < columnCount; ++c)
        for (int r = 0; r < visibleRows; ++r)
            g.fillRoundedRectangle ((float) (33 * c + left), (float) (33 * r + top), columnWidth, rowHeight, 4.0f);

    g.setColour (colour (13));
    g.setFont (robotoMedium (15.0f));
    // Column 0 holds the bar numbers. Bars count from 0 inside and from 1 on screen: with
    // firstVisibleBar 8 the top row reads 9.
    for (int r = 0; r < visibleRows; ++r)
        g.drawText (juce::String (firstVisibleBar + r + 1), left, 33 * r + top, 30, 30, juce::Justification::centred, true);

    if (hasSelection)
    {
        g.setColour (juce::Colour (orange));
        // With no multiple selection the single current clip is outlined instead. Outlines go down
        // before the clips, so clips cover whatever overlaps them.
        if (selectedClips.empty())
            paintSelectionOutline (g, currentClip);
        for (const auto& clip : selectedClips)
            paintSelectionOutline (g, clip);
    }

    if ((dragging || padDrag) && edgeZone == 0 && kindMatches)
    {
        g.setColour (colour (dropAllowed ? 56 : 28));
        if (multiDrag)
        {
            for (const auto& clip : selectedClips)
            {
                const int n = clip.endBar - clip.startBar + 1;
                // Track t sits in column t + 1, because column 0 holds the bar numbers. A clip on
                // track 0 at bar 6, dragged by 2 tracks and -1 bars with firstVisibleBar 4, lands
                // in column 3, row 1. Its height is n cells plus the n - 1 gaps between them.
                g.fillRoundedRectangle ((float) nearest ((clip.track + dragTracks + 1) * columnPitch + left),
                                        (float) nearest ((dragBars - firstVisibleBar + clip.startBar) * rowPitch + top),
                                        columnWidth, (float) nearest (n * rowHeight + (n - 1) * gap), 4.0f);
            }
        }
        else
        {
            g.fillRoundedRectangle (preview.toFloat(), 4.0f);
        }
    }

    for (int r = 0; r < visibleRows; ++r)
    {
        const int b = firstVisibleBar + r;
        if (b >= rows)
            break;
        for (int c = 1; c < columnCount; ++c)
        {
            const auto clip = clipAt (b, c - 1);
            if (! clip.active)
                continue;
            // The pressed clip is left out of its old place, since paintOverlay() draws it as a
            // preview, moved or resized.
            if (dragging && ! multiDrag && clip.startBar == pressBar && clip.track == pressedClip.track)
                continue;
            // Selected clips stay visible in place until the drag amounts to at least one bar or
            // track.
            if (dragging && multiDrag && (dragBars != 0 || dragTracks != 0) && indexOfSelected (clip) >= 0)
                continue;

            const int x = 33 * c + left, y = 33 * r + top;
            if (clip.kind == 6)
            {
                // clipAt() finds a loop clip on each bar it covers, but one call paints its whole
                // visible length. So it is painted just once: at its start bar, or in the top row
                // when its start is scrolled off above.
                if (b == clip.startBar || (r == 0 && clip.startBar < b))
                    paintLoopClip (g, x, y, clip, b, isAudible (c - 1), false);
            }
            else
            {
                paintSampleClip (g, x, y, clip, isAudible (c - 1), false);
            }
        }
    }

    // When some other transport runs and the timeline is not active, the markers are left out.
    if (isTimelineActive || ! anyTransport)
        paintMarkers (g);
}

// Besides painting, this copies the marker settings into the marker fields. It runs only as part
// of paintGrid(), so the fields keep their last values while the cached image is reused.
void TimelineDnD::paintMarkers (juce::Graphics& g)
{
    const int rows = numRows();
    const float stripX = 39.0f, stripWidth = 397.0f;
    const float dashes[] = { 2.0f, 2.0f };
    const auto dashedLine = [&] (float y)
    {
        g.setColour (colour (54));
        g.drawDashedLine ({ stripX, y, stripX + stripWidth, y }, dashes, 2, 1.0f);
    };

    startMarkerActive = (bool) settings[IDs::timelineStartActive];
    if (startMarkerActive)
    {
        startMarkerBar = (float) (double) settings[IDs::timelineStart];
        // Only a start above the view hides the marker. One below the view still counts as
        // visible, because the bars shown all lie before it and need the shading.
        startMarkerVisible = (float) firstVisibleBar <= startMarkerBar;
        if (startMarkerVisible)
        {
            const float y = (startMarkerBar - (float) firstVisibleBar) * rowPitch + top;
            g.setColour (colour (53));
            g.fillRect (stripX, (float) (top - 2), stripWidth, (startMarkerBar - (float) firstVisibleBar) * rowPitch + 2.0f);
            dashedLine (y);
        }
    }

    endMarkerActive = (bool) settings[IDs::timelineEndActive];
    if (endMarkerActive)
    {
        endMarkerBar = (float) (double) settings[IDs::timelineEnd];
        // The mirror case: an end above the view still counts, since the visible bars after it
        // must be shaded. Its y then lies above the grid.
        endMarkerVisible = endMarkerBar < (float) (firstVisibleBar + visibleRows);
        if (endMarkerVisible)
        {
            const float y = (endMarkerBar - (float) firstVisibleBar) * rowPitch + top;
            g.setColour (colour (53));
            // Reaches down to the last row of the whole timeline, not just the last visible one,
            // less the gap that follows that row.
            g.fillRect (stripX, y, stripWidth, ((float) rows - endMarkerBar) * rowPitch - gap);
            dashedLine (y);
        }
    }

    g.setColour (juce::Colour (orange));
    // Both flags are needed: the visible flag is not updated while the marker is inactive and may
    // hold an old value.
    if (startMarkerActive && startMarkerVisible)
    {
        const float y = (float) nearest ((startMarkerBar - (float) firstVisibleBar) * rowPitch + top);
        juce::Path p;
        p.addTriangle (8.0f, y, 18.0f, y, 8.0f, y + 10.0f);
        g.fillPath (p);
    }
    if (endMarkerActive && endMarkerVisible)
    {
        // Moved up by one gap, so the upward triangle sits on the lower edge of the last included
        // bar rather than on the top of the next.
        const float y = (float) nearest ((endMarkerBar - (float) firstVisibleBar) * rowPitch + top - gap);
        juce::Path p;
        p.addTriangle (8.0f, y, 18.0f, y, 8.0f, y - 10.0f);
        g.fillPath (p);
    }
}

// Returns the start bar as x and the length in bars as y for the current edge drag. The length
// stays at least one bar, and a one-shot clip cannot grow past its lengthBars; a looped clip has
// no such limit.
juce::Point<int> TimelineDnD::resizedClip() const
{
    const int s = pressedClip.startBar, n = pressedClip.endBar - pressedClip.startBar + 1;
    const int d = firstVisibleBar - scrollAtPress;
    const int oneShotBars = pressedClip.loop ? std::numeric_limits<int>::max() : pressedClip.lengthBars;
    if (edgeZone == 1)
    {
        // Growth in whole bars at the top edge, positive upwards, capped by resizeRoom. Scrolling
        // since the press counts too: dragging up 2 rows while the view scrolled up 1 bar gives d
        // = -1 and m = 3.
        int m = juce::jmin (nearest (-dragDy / rowPitch) - d, resizeRoom);
        // Shrinking stops at one bar. For bars 4 to 6 dragged down 5 rows, m goes from -5 to -2,
        // which gives start 6 and length 1.
        if (n + m < 1)
            m = 1 - n;
        int length = n + m, start = s - m;
        if (length > oneShotBars)
        {
            length = oneShotBars;
            // The end bar must stay put when the length is capped. Bars 4 to 6 grown by 3 with
            // lengthBars 4 would be 6 long; the result is start 3, length 4, still ending at bar
            // 6.
            start = s + n - oneShotBars;
        }
        return { start, length };
    }
    int m = juce::jmin (nearest (dragDy / rowPitch) + d, resizeRoom);
    if (n + m < 1)
        m = 1 - n;
    return { s, juce::jmin (n + m, oneShotBars) };
}

// In the grid, bar is the first bar drawn and y its row. As a preview the full length is drawn,
// and x and y are the position at the press or, for a pad drag, the mouse position.
void TimelineDnD::paintLoopClip (juce::Graphics& g, int x, int y, const TimelineClip& clip, int bar, bool audible,
                                 bool isPreview)
{
    // Rows from bar to the clip's end or the last visible row. With firstVisibleBar 4 and 8 rows,
    // a clip over bars 2 to 20 painted from bar 4 gets n = 8.
    int n = juce::jmin (firstVisibleBar + visibleRows - 1, clip.endBar) - bar + 1;
    int startBar = clip.startBar, endBar = clip.endBar;
    if (isPreview)
    {
        if (dragOut)
            return;
        n = clip.endBar - clip.startBar + 1;
        x = nearest (x + gap);
        if (edgeZone != 0)
        {
            const auto resized = resizedClip();
            startBar = resized.x;
            n = resized.y;
            endBar = startBar + n - 1;
            // The resized start already includes the drag and the scrolling, so y comes from it
            // alone; adding dragDy would count the movement twice.
            y = nearest ((startBar - firstVisibleBar) * rowPitch + top);
        }
        else if (padDrag)
        {
            x = juce::jmin (x, 274);
            y = juce::jlimit (5, 500, y);
        }
        else
        {
            y = nearest (y + dragDy);
            x = juce::jlimit (0, 274, x + dragDx);
        }
    }
    if (n < 1)
        return;

    // Puts back the caller's colour and font, which the labels and icons below change.
    const juce::Graphics::ScopedSaveState save (g);
    g.setColour (clipColour (clip, audible).withMultipliedAlpha (isPreview && edgeZone == 0 ? 0.75f : 1.0f));
    const int h = nearest ((n - 1) * gap + n * rowHeight);
    // Square corners show that the clip runs on beyond the view. Previews keep round corners on
    // both ends.
    const bool squareTop = ! isPreview && startBar < firstVisibleBar;
    const bool squareBottom = ! isPreview && endBar > firstVisibleBar + visibleRows - 1;
    fillRoundedRectCorners (g, (float) x, (float) y, columnWidth, (float) h, 4.0f, ! squareTop, ! squareTop,
                            ! squareBottom, ! squareBottom);

    if (bar == clip.bar)
    {
        g.setColour (colour (52));
        drawIcon (g, clip.icon, (float) x + 4.0f, (float) y + 4.0f, 22.0f, 22.0f);
        // The label goes into the row under the icon, so a clip drawn one row high shows the icon
        // alone.
        if (clip.icon != 0 && n > 1)
            paintLabel (g, clip.label, x, y + 30, juce::Justification::centredTop);
        if (clip.error)
        {
            g.setColour (colour (29));
            drawIcon (g, warningIcon, (float) x + 30.0f - 12.0f, (float) y + 2.0f, 10.0f, 10.0f);
        }
    }
    if (clip.icon == 0 && bar == clip.bar)
        paintLabel (g, clip.label, x, y, juce::Justification::centred);
    else if (clip.icon != 0 && bar == clip.startBar + 1)
        paintLabel (g, clip.label, x, y, juce::Justification::centredTop);

    // The bottom of the bar where a one-shot box's audio ends.
    const int hidden = juce::jmax (firstVisibleBar - clip.startBar, 0);
    if (! clip.loop && hidden + n >= clip.lengthBars)
    {
        g.setColour (colour (51));
        g.setFont (tq::Fonts::materialIcons().withHeight (12.0f));
        g.drawText (juce::String::charToString (oneShotEndGlyph), x,
                    nearest ((clip.lengthBars - hidden) * rowPitch + y - 13), nearest (30 - 1), 12,
                    juce::Justification::bottomRight, false);
        g.setFont (robotoMedium (14.0f));
    }
}

void TimelineDnD::paintSampleClip (juce::Graphics& g, int x, int y, const TimelineClip& clip, bool audible,
                                   bool isPreview)
{
    if (isPreview)
    {
        if (dragOut)
            return;
        if (padDrag)
        {
            x = juce::jmin (x, 406);
        }
        else
        {
            x = juce::jlimit (0, 406, x + dragDx);
            y += dragDy;
        }
        // Clamped after the drag offset is added, so the preview stays within this range however
        // far the mouse goes.
        y = juce::jlimit (5, 500, y);
    }

    const juce::Graphics::ScopedSaveState save (g);
    g.setColour (clipColour (clip, audible).withMultipliedAlpha (isPreview ? 0.75f : 1.0f));
    g.fillRoundedRectangle ((float) x, (float) y, columnWidth, rowHeight, 4.0f);

    if (clip.icon == 0)
    {
        paintLabel (g, clip.label, x, y, juce::Justification::centred);
    }
    else
    {
        g.setColour (colour (52));
        drawIcon (g, clip.icon, (float) x + 4.0f, (float) y + 4.0f, 22.0f, 22.0f);
    }
    if (clip.error)
    {
        g.setColour (colour (29));
        drawIcon (g, warningIcon, (float) x + 18.0f, (float) y + 2.0f, 10.0f, 10.0f);
    }
}

void TimelineDnD::paintSelectionOutline (juce::Graphics& g, const TimelineClip& clip)
{
    const int first = firstVisibleBar;
    const int y1 = juce::jmax (nearest ((clip.startBar - first) * rowPitch + top - 2), selectionTop);
    const int y2 = juce::jmin (nearest ((clip.endBar - first + 1) * rowHeight + top + (clip.endBar - first) * gap + 2),
                               selectionBottom);
    // Skips clips outside the view and those with no more than a row's height left after clipping.
    // A fully visible one-bar clip passes, since its outline reaches 2 pixels beyond it above and
    // below.
    if (y2 - y1 <= rowHeight)
        return;
    const int x = nearest ((clip.track + 1) * columnPitch - 2 + left);
    const bool topCut = clip.startBar < first, bottomCut = clip.endBar > first + visibleRows - 1;
    const bool roundTop = ! topCut, roundBottom = topCut || ! bottomCut;
    drawRoundedRectCorners (g, (float) x, (float) y1, (float) nearest (columnWidth + 4), (float) (y2 - y1), 4.0f, 2.0f,
                            roundTop, roundTop, roundBottom, roundBottom);
}

void TimelineDnD::paintOverlay (juce::Graphics& g)
{
    if (dragging)
    {
        const auto pressX = [] (const TimelineClip& clip)
        { return nearest ((clip.track + 1) * columnWidth + left + clip.track * gap); };
        // Uses the scroll position at the press, not the current one. With dragDy added, the
        // preview stays with the mouse while the grid scrolls beneath it.
        const auto pressY = [this] (const TimelineClip& clip)
        { return nearest ((clip.startBar - scrollAtPress) * rowPitch + top); };

        if (! multiDrag)
        {
            // Passed as audible, so a dragged clip shows its own colour even on a muted track.
            if (pressedClip.kind == 6)
                paintLoopClip (g, pressX (pressedClip), pressY (pressedClip), pressedClip, pressedClip.startBar, true, true);
            else
                paintSampleClip (g, pressX (pressedClip), pressY (pressedClip), pressedClip, true, true);
        }
        else if (! dragOut)
        {
            for (const auto& clip : selectedClips)
            {
                const int x = juce::jlimit (0, 450, pressX (clip) + dragDx), y = nearest (pressY (clip) + dragDy);
                const int n = clip.endBar - clip.startBar + 1;
                g.setColour (clipColour (clip, true).withMultipliedAlpha (0.75f));
                if (clip.kind == 6)
                    g.fillRoundedRectangle ((float) x + gap, (float) y, columnWidth, (float) nearest (n * 30 + (n - 1) * 3), 4.0f);
                else
                    g.fillRoundedRectangle ((float) x, (float) y, columnWidth, rowHeight, 4.0f);
                if (clip.icon != 0)
                {
                    g.setColour (colour (52));
                    const float ix = (float) x + (clip.kind == 6 ? gap : 0.0f);
                    drawIcon (g, clip.icon, ix + 4.0f, (float) y + 4.0f, 22.0f, 22.0f);
                }
            }
        }
    }

    if (padDrag)
    {
        if (pressedClip.kind == 6)
            paintLoopClip (g, lastMouseX, lastMouseY, pressedClip, 0, true, true);
        else if (pressedClip.kind == 5)
            paintSampleClip (g, lastMouseX, lastMouseY, pressedClip, true, true);
    }

    if (isTimelineActive)
    {
        const int y = nearest ((playPosition - firstVisibleBar) * playRowPitch) + top;
        // A play position outside the visible rows draws nothing, rather than a line over the rest
        // of the component.
        if (y >= top && y <= playheadBottom)
        {
            g.setColour (juce::Colour (orange));
            juce::Path head;
            head.addTriangle (4.0f, (float) y - 3.0f, 10.0f, (float) y, 4.0f, (float) y + 3.0f);
            g.fillPath (head);
            g.drawLine (4.0f, (float) y, 435.0f, (float) y, 1.0f);
        }
    }

    if (lassoActive)
    {
        // The lasso may be drawn in either direction, so its ends are sorted, then cut to the
        // visible rows. From bar 9 up to bar 3 with firstVisibleBar 4, the rows run from 0 to 5 if
        // that many are visible.
        const int minRow = juce::jmax (0, juce::jmin (lassoStartBar, lassoEndBar) - firstVisibleBar);
        const int maxRow = juce::jmin (visibleRows - 1, juce::jmax (lassoStartBar, lassoEndBar) - firstVisibleBar);
        // Fails when the lasso lies wholly above or below the view.
        if (minRow <= maxRow)
        {
            const int minTrack = juce::jmin (lassoStartTrack, lassoEndTrack), maxTrack = juce::jmax (lassoStartTrack, lassoEndTrack);
            const int x = nearest ((minTrack + 1) * columnWidth + left + minTrack * gap), y = 33 * minRow + top;
            // From the left edge of the first track to the right edge of the last, 30 being the
            // cell width; a lasso on one track is 30 wide.
            const int w = nearest ((maxTrack + 1) * columnWidth + left + maxTrack * gap) + 30 - x;
            const int h = 33 * maxRow + top + 30 - y;
            const juce::Rectangle<float> area ((float) x, (float) y, (float) w, (float) h);
            g.setColour (juce::Colour (orange).withAlpha ((juce::uint8) 0x33));
            g.fillRoundedRectangle (area, 4.0f);
            g.setColour (juce::Colour (orange).withAlpha ((juce::uint8) 0x99));
            g.drawRoundedRectangle (area, 4.0f, 1.5f);
        }
    }
}
