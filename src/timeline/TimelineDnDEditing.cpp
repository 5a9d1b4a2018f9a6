// Editing the arrangement grid by mouse: selection (click, Ctrl, Shift, the right-button lasso),
// moving one clip or a selection, resizing a loop clip by its edges, dragging clips out, the start,
// end and temporary-start markers, and boxes dragged in from the pad grid.
#include "timeline/TimelineDnD.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"

namespace
{
// A clip's kind uses the same numbers as a box's type, which lets padDragStart copy the type
// straight into the kind.
constexpr int sampleKind = 5, loopKind = 6;

bool isLoopTrack (int track)
{
    return juce::isPositiveAndBelow (track, TimelineModel::numLoopGroups);
}

bool sameClip (const TimelineClip& a, const TimelineClip& b)
{
    // The last bar is left out on purpose of the comparison, so a clip whose length has changed
    // still matches its selected entry.
    return a.boxId == b.boxId && a.startBar == b.startBar && a.track == b.track;
}

bool isClip (const TimelineClip& clip)
{
    // Stricter than the tests for free room, which look at active alone: a cell can be occupied
    // for a move or a resize and still not be something to select or drag.
    return clip.active && clip.kind != 0;
}
} // namespace

//==============================================================================
// Pointer moves.
void TimelineDnD::mouseMove (const juce::MouseEvent& e)
{
    lastMouseX = nearest (e.position.x);
    lastMouseY = nearest (e.position.y);
    const int column = columnAt (lastMouseX), row = rowAt (lastMouseY);
    // The hovered bar changes only with the cell, or with a scroll, which refreshes it separately.
    // The two calls below run on every move because they depend on the position inside the cell.
    if (column != hoveredColumn || row != hoveredRow)
    {
        hoveredColumn = column;
        hoveredRow = row;
        refreshHoverBar();
    }
    updateEdgeZone (lastMouseX, lastMouseY);
    updateMarkerHover (lastMouseY);
}

void TimelineDnD::updateEdgeZone (int, int y)
{
    int zone = 0;
    // Only the eight loop columns have edges to pull; column 1 is track 0.
    if (hoveredColumn >= 1 && hoveredColumn <= 8 && hoveredRow >= 0)
    {
        const auto clip = clipAt (hoverBar, hoveredColumn - 1);
        if (isClip (clip) && (hoverBar == clip.startBar || hoverBar == clip.endBar))
        {
            // Row 2 spans 67 to 97, so its top zone is 67 to 72 and its bottom zone 92 to 97. In a
            // clip of one bar both zones lie in the same cell without meeting.
            const int rowTop = nearest (rowPitch * hoveredRow + top);
            const int rowBottom = nearest ((hoveredRow + 1) * rowHeight + top + gap * hoveredRow);
            if (hoverBar == clip.startBar && y >= rowTop && y <= rowTop + 5)
                zone = 1;
            else if (hoverBar == clip.endBar && y >= rowBottom - 5 && y <= rowBottom)
                zone = 2;
        }
    }
    if (zone != edgeZone)
    {
        setMouseCursor (zone != 0 ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
        edgeZone = zone;
    }
}

void TimelineDnD::updateMarkerHover (int y)
{
    const bool wasHovering = startHover || endHover;
    startHover = endHover = false;
    if (hoveredColumn == 0 && hoveredRow >= 0)
    {
        // The upper part of the cell, offsets below 15, stands for the start marker and the part
        // above 16 for the end marker; 15 and 16 choose neither.
        const int offset = nearest (y - top - hoveredRow * rowPitch);
        startHover = offset < 15;
        endHover = offset > 16;
        // Before an active start the whole cell acts on the start, and from an active end onwards
        // the whole cell acts on the end. With the start at 4 and the end at 8, bar 2 can only
        // move the start and bar 8 only the end, so clicks here keep the start below the end.
        if ((bool) settings[IDs::timelineStartActive] && (double) settings[IDs::timelineStart] > hoverBar)
        {
            startHover = true;
            endHover = false;
        }
        if ((bool) settings[IDs::timelineEndActive] && hoverBar >= (double) settings[IDs::timelineEnd])
        {
            startHover = false;
            endHover = true;
        }
    }
    if (wasHovering != (startHover || endHover))
        invalidate();
}

//==============================================================================
// Press.
void TimelineDnD::mouseDown (const juce::MouseEvent& e)
{
    // Brings the hovered cell, edge zone and marker hover up to the pressed point, since the press
    // and the later release both work from them.
    mouseMove (e);
    pressPosition = { lastMouseX, lastMouseY };
    pressColumn = hoveredColumn;
    pressRow = hoveredRow;
    pressHoverBar = hoverBar;
    rightButtonPressed = e.mods.isRightButtonDown();

    // Leaves dragging false, which sends releaseOnTrack down its plain selection branch.
    if (! rightButtonPressed && (e.mods.isShiftDown() || e.mods.isCommandDown()))
        return; // the release selects

    if (rightButtonPressed)
    {
        if (hoveredRow >= 0 && hoveredColumn >= 1)
        {
            lassoActive = true;
            lassoStartBar = lassoEndBar = hoverBar;
            lassoStartTrack = lassoEndTrack = hoveredColumn - 1;
            repaint();
        }
        return;
    }

    if (hoveredColumn < 0 || hoveredRow < 0)
        return;

    // In the bar-number column the track is -1 and the record comes back empty, so no drag starts
    // there; mouseUp handles that column from the press position.
    pressedClip = clipAt (hoverBar, hoveredColumn - 1);
    pressBar = pressedClip.startBar;
    dragDx = dragDy = 0;

    // The whole selection moves only if the pressed clip belongs to it. A press on a clip outside
    // the selection drags that clip alone.
    if (selectedClips.size() >= 2 && isClip (pressedClip) && indexOfSelected (pressedClip) >= 0)
    {
        dragging = multiDrag = true;
        scrollAtPress = firstVisibleBar;
        invalidate();
    }
    else if (isClip (pressedClip))
    {
        dragging = true;
        scrollAtPress = firstVisibleBar;
        loopBandX = nearest (columnPitch * pressedClip.group + left - gap);
        invalidate();
    }

    if (edgeZone != 0)
        computeResizeRoom();
}

// Counts the free bars next to the pulled edge, up to the first occupied cell or the end of the
// timeline. For a clip on bars 4 to 6 with the next one at 9, pulling the bottom edge finds bars 7
// and 8, a room of 2.
void TimelineDnD::computeResizeRoom()
{
    const int rows = numRows();
    const int track = pressedClip.track;
    resizeRoom = 0;
    if (edgeZone == 1)
        for (int b = pressedClip.startBar - 1; b >= 0 && ! clipAt (b, track).active; --b)
            ++resizeRoom;
    else
        for (int b = pressedClip.endBar + 1; b < rows && ! clipAt (b, track).active; ++b)
            ++resizeRoom;

    const int bars = pressedClip.endBar - pressedClip.startBar + 1;
    // A clip that does not loop cannot grow past its own length: with 3 bars shown out of 4, a
    // room of 2 is cut to 1.
    if (! pressedClip.loop && bars + resizeRoom > pressedClip.lengthBars)
        resizeRoom = pressedClip.lengthBars - bars;
}

//==============================================================================
// Drag.
void TimelineDnD::mouseDrag (const juce::MouseEvent& e)
{
    // The hovered cell and edge zone are deliberately not updated here: during the drag they keep
    // their values from the press, and releaseOnTrack relies on that to tell a resize from a move.
    lastMouseX = nearest (e.position.x);
    lastMouseY = nearest (e.position.y);
    const int column = columnAt (lastMouseX), row = rowAt (lastMouseY);

    if (rightButtonPressed)
    {
        // Outside the tracks the lasso keeps its last corner, while the timer may go on scrolling
        // it.
        if (lassoActive && row >= 0 && column >= 1)
        {
            lassoEndBar = row + firstVisibleBar;
            lassoEndTrack = column - 1;
            repaint();
        }
        return;
    }

    if (! dragging)
        return;

    dragDx = lastMouseX - pressPosition.x;
    dragDy = lastMouseY - pressPosition.y;
    // Up to 2 pixels of travel still count as a click, the same limit releaseOnTrack uses. Only
    // the flag is dropped; selectedClips stays, and the release sets the flag again from it.
    if (hasSelection && (std::abs (dragDx) > 2 || std::abs (dragDy) > 2))
        hasSelection = false; // the outline is hidden while moving
    dragOut = lastMouseX < 20;
    // Off the grid the previous target, preview and dropAllowed stay as they were.
    if (row < 0 || column < 0)
    {
        repaint();
        return;
    }

    targetTrack = column - 1;
    // The preview keeps the distance between the bar pressed and the clip's first bar.
    const int r = row + (pressedClip.startBar - pressHoverBar);
    // The last bar is inclusive. A clip on bars 4 to 7 pressed at bar 6 has an offset of -2, so
    // with the pointer on row 10 the preview starts at row 8 and is 4 * 30 + 3 * 3 = 129 pixels
    // high.
    const int n = pressedClip.endBar - pressedClip.startBar + 1;
    preview = { nearest ((columnWidth + gap) * column + left), nearest (r * (rowHeight + gap) + top),
                nearest (columnWidth), nearest (n * rowHeight + (n - 1) * gap) };
    targetBar = r + firstVisibleBar;

    if (multiDrag)
    {
        // One offset in bars and tracks, measured on the pressed clip, applies to every selected
        // clip.
        dragBars = targetBar - pressedClip.startBar;
        dragTracks = targetTrack - pressedClip.track;
        dropAllowed = kindMatches = isMultiMoveValid();
    }
    else
    {
        dropAllowed = canDropSingle();
        kindMatches = kindFitsTrack();
    }
    repaint();
}

// All or nothing: one clip that does not fit refuses the whole move, so moveSelection can write
// without checking for collisions again.
bool TimelineDnD::isMultiMoveValid() const
{
    const int rows = numRows();
    const bool strict = (bool) settings[IDs::strictMode];
    // Cells held by the selection count as free, because moveSelection empties them all before it
    // writes.
    const auto ownCell = [this] (int bar, int track)
    {
        for (const auto& clip : selectedClips)
            if (clip.track == track && bar >= clip.startBar && bar <= clip.endBar)
                return true;
        return false;
    };

    for (const auto& clip : selectedClips)
    {
        const int start = clip.startBar + dragBars, track = clip.track + dragTracks;
        // The end is compared as an exclusive bar: in 99 bars a clip ending at 96 may move down by
        // 2, since 96 + 1 + 2 = 99, but not by 3.
        if (start < 0 || track < 0 || clip.endBar + 1 + dragBars > rows)
            return false;
        if (clip.kind == sampleKind)
        {
            if (! isSampleTrack (track) || (clipAt (start, track).active && ! ownCell (start, track)))
                return false;
        }
        else if (clip.kind == loopKind)
        {
            // Groups count from 1 and tracks from 0, so group 3 belongs on track 2. In strict mode
            // a loop may therefore move up and down but not sideways.
            if (! isLoopTrack (track) || (strict && clip.group != track + 1))
                return false;
            for (int b = start; b <= clip.endBar + dragBars; ++b)
                if (clipAt (b, track).active && ! ownCell (b, track))
                    return false;
        }
        else
        {
            return false;
        }
    }
    return true;
}

// Looks at the kind of lane only, not at whether the cell is free, so kindMatches can be true
// while dropAllowed is false.
bool TimelineDnD::kindFitsTrack() const
{
    if (pressedClip.kind == sampleKind)
        return targetTrack >= TimelineModel::firstSampleTrack;
    if (pressedClip.kind == loopKind)
        return isLoopTrack (targetTrack);
    return false;
}

bool TimelineDnD::canDropSingle() const
{
    if (targetBar < 0 || targetTrack < 0 || pressedClip.kind != pressedClip.boxType)
        return false;
    // A box without a grid number of its own would be written as a stop marker or a dead cell.
    if (padDrag && ! LaunchpadData::isGridBox (pressedClip.boxId))
        return false;
    // A clip dropped on a lane of the other kind would be cleared at its source and written nowhere.
    if (! kindFitsTrack())
        return false;

    if (pressedClip.kind == sampleKind)
    {
        // Its own cell is occupied by the clip itself, so the test for an empty cell below would
        // refuse it. A box from the pads has no cell in the grid and gets no such exception.
        if (! padDrag && targetBar == pressedClip.startBar && targetTrack == pressedClip.track)
            return true;
        return isSampleTrack (targetTrack) && clipAt (targetBar, targetTrack).kind == 0;
    }

    if (pressedClip.kind == loopKind)
    {
        if ((bool) settings[IDs::strictMode] && pressedClip.group != targetTrack + 1)
            return false;
        const int n = pressedClip.endBar - pressedClip.startBar + 1;
        if (targetBar + n > numRows())
            return false;
        for (int b = targetBar; b < targetBar + n; ++b)
        {
            // A loop may overlap its old place: moving bars 4 to 7 down by one needs only bar 8 to
            // be free, as 5 to 7 are its own.
            const bool own = ! padDrag && targetTrack == pressedClip.track && b >= pressedClip.startBar
                             && b <= pressedClip.endBar;
            if (clipAt (b, targetTrack).active && ! own)
                return false;
        }
        return true;
    }
    return false;
}

//==============================================================================
// Release.
void TimelineDnD::mouseUp (const juce::MouseEvent& e)
{
    lastMouseX = nearest (e.position.x);
    lastMouseY = nearest (e.position.y);

    // The press decides what a release means, not the place where the button comes up. The lasso
    // is asked first because its press also lies on a track column and would otherwise be taken
    // for a click.
    if (lassoActive)
        releaseLasso();
    else if (pressColumn < 0 || pressRow < 0)
        ; // outside the grid
    else if (pressColumn >= 1)
        releaseOnTrack (e);
    else if (pressPosition.x >= 17)
        setTemporaryStart();
    else
        editMarker();

    // Keeps a permission from this drag from carrying over to the next press.
    dropAllowed = false;
    rightButtonPressed = false;
}

void TimelineDnD::releaseLasso()
{
    lassoActive = false;
    const int rows = numRows();
    // The lasso can be pulled in any direction, so its corners are sorted first; the last bar is
    // also limited to the rows that exist.
    refillSelection (juce::jmin (lassoStartBar, lassoEndBar), juce::jmin (juce::jmax (lassoStartBar, lassoEndBar), rows - 1),
                     juce::jmin (lassoStartTrack, lassoEndTrack), juce::jmax (lassoStartTrack, lassoEndTrack));
    lassoStartBar = lassoEndBar = lassoStartTrack = lassoEndTrack = -1;
    if (selectedClips.empty())
    {
        clearSelection();
        invalidate();
        return;
    }
    selectionMade();
}

void TimelineDnD::refillSelection (int fromBar, int toBar, int fromTrack, int toTrack)
{
    // Bars are walked from top to bottom and the tracks inside each, so the first entry is the
    // topmost clip met and the last one becomes the current clip in selectionMade.
    selectedClips.clear();
    for (int b = juce::jmax (0, fromBar); b <= toBar; ++b)
        for (int t = fromTrack; t <= toTrack; ++t)
        {
            const auto clip = clipAt (b, t);
            if (! isClip (clip))
                continue;
            // A long clip turns up once for each bar it covers. A clip on bars 2 to 5 caught by a
            // range of 3 and 4 is met twice but added once, as a whole.
            const bool seen = std::any_of (selectedClips.begin(), selectedClips.end(), [&] (const TimelineClip& c)
                                           { return c.startBar == clip.startBar && c.track == clip.track; });
            if (! seen)
                selectedClips.push_back (clip);
        }
}

void TimelineDnD::selectionMade()
{
    hasSelection = true;
    // Callers make sure that the selection is not empty, as back() has no meaning on an empty
    // vector.
    currentClip = selectedClips.back();
    mirrorSelectionToPads (currentClip);
    if (onSelectionChanged)
        onSelectionChanged();
    invalidate();
}

void TimelineDnD::releaseOnTrack (const juce::MouseEvent& e)
{
    const bool shift = e.mods.isShiftDown(), ctrl = e.mods.isCommandDown();
    // No drag was started: the press hit a cell without a clip or was made with Shift or Ctrl.
    if (! dragging)
    {
        const auto clip = clipAt (pressHoverBar, pressColumn - 1);
        if (shift && ! selectedClips.empty())
            extendSelection (clip);
        else
            selectClip (clip, ctrl);
        return;
    }

    // Kept aside because the flag is reset before the branches below need it.
    const bool wasMulti = multiDrag;
    dragging = multiDrag = false;
    const bool moved = std::abs (dragDx) > 2 || std::abs (dragDy) > 2;

    // A resize takes precedence: pulling an edge must not also move the clip or drag it out.
    if (edgeZone != 0)
    {
        finishResize();
    }
    else if (dragOut)
    {
        // Called while pressedClip, dragOut and the selection are still in place; they are reset
        // only afterwards.
        if (onTimelineChanged)
            onTimelineChanged(); // the view removes the dragged clip or the whole selection
        dragOut = false;
    }
    else if (moved && dropAllowed)
    {
        if (wasMulti)
        {
            // Returning to the starting cell would otherwise add an undo step that changes
            // nothing.
            if (dragBars != 0 || dragTracks != 0)
                moveSelection();
        }
        else
        {
            moveSingleClip();
        }
    }
    else if (! moved && ! wasMulti)
    {
        // Reached by a click on a single clip. A click that does not move a multiple selection
        // leaves it as it is.
        if (shift && ! selectedClips.empty())
            extendSelection (pressedClip);
        else
            selectClip (pressedClip, ctrl);
    }

    dragDx = dragDy = dragBars = dragTracks = 0;
    pressedClip = TimelineClip();
    // Brings back the outline that mouseDrag hid, unless a click or a move emptied the selection.
    if (! selectedClips.empty())
        hasSelection = true;
    invalidate();
}

void TimelineDnD::finishResize()
{
    beginEdit();
    // Has to be worked out before the drag distance and pressedClip are reset below. In the result
    // x is the new first bar and y the number of bars.
    const auto resized = resizedClip();
    context.timelineBuilder.moveLoopClip (pressedClip.startBar, resized.x, pressedClip.track, resized.y);
    validateTempos (true);
    setMouseCursor (juce::MouseCursor::NormalCursor);
    edgeZone = 0;
    dragDx = dragDy = 0;
    pressedClip = TimelineClip();
    invalidate();
}

void TimelineDnD::moveSingleClip()
{
    const auto clip = pressedClip;
    clearSelection();
    // Dropped on its own place, the clip only loses its selection; returning before beginEdit
    // avoids an empty undo step.
    if (targetBar == clip.startBar && targetTrack == clip.track)
        return;

    auto& model = context.timelineBuilder;
    beginEdit();
    if (clip.kind == sampleKind)
    {
        if (model.hasSampleCell (clip.startBar, clip.track))
        {
            const auto cell = model.getSampleCell (clip.startBar, clip.track);
            // Held over both the clearing and the writing, so that no reader using the lock finds
            // the clip in neither cell.
            const juce::ScopedLock sl (context.arrangementLock);
            // The target bar is checked first, so the source is not cleared when there is nowhere
            // to write the cell.
            if (model.hasBar (targetBar) && model.clearSampleCell (clip.startBar, clip.track))
                model.getSampleRow (targetBar).getArray()->set (targetTrack - TimelineModel::firstSampleTrack, cell);
        }
    }
    else if (model.hasLoopCell (clip.startBar, clip.track)
             && model.canPlaceLoopClip (clip.startBar, targetBar, clip.track, targetTrack, -1))
    {
        // Box and length are read while the source still exists; after clearLoopCell they could no
        // longer be taken from it.
        const int id = model.getLoopCell (clip.startBar, clip.track);
        const int length = model.getLoopClipLength (clip.startBar, clip.track);
        if (model.clearLoopCell (clip.startBar, clip.track))
            model.placeLoopClip (targetBar, targetTrack, id, length); // stops after its old length
    }
    validateTempos (true);
}

void TimelineDnD::moveSelection()
{
    struct Move
    {
        // Everything a clip needs at its target is copied before the first cell is cleared. Loops
        // carry id and bars, while samples carry their whole cell and leave id at 0.
        int fromBar, fromTrack, toBar, toTrack, kind, id, bars;
        juce::var cell;
    };
    auto& model = context.timelineBuilder;
    beginEdit();

    std::vector<Move> moves;
    for (const auto& clip : selectedClips)
    {
        Move m { clip.startBar, clip.track, clip.startBar + dragBars, clip.track + dragTracks, clip.kind, 0,
                 clip.endBar - clip.startBar + 1, {} };
        if (clip.kind == loopKind)
            m.id = model.getLoopCell (clip.startBar, clip.track);
        else
            m.cell = model.getSampleCell (clip.startBar, clip.track);
        moves.push_back (m);
    }

    {
        // Every source is cleared before any target is written, so clips of the selection may land
        // on each other's old cells.
        const juce::ScopedLock sl (context.arrangementLock);
        for (const auto& m : moves)
        {
            if (m.kind == loopKind)
                model.clearLoopCell (m.fromBar, m.fromTrack);
            else if (model.hasSampleCell (m.fromBar, m.fromTrack))
                model.clearSampleCell (m.fromBar, m.fromTrack);
        }
        for (const auto& m : moves)
        {
            if (m.kind == loopKind)
                model.placeLoopClip (m.toBar, m.toTrack, m.id, m.bars);
            else if (model.hasBar (m.toBar))
                model.getSampleRow (m.toBar).getArray()->set (m.toTrack - TimelineModel::firstSampleTrack, m.cell);
        }
    }

    // Must come before validateTempos, which reads each record back by first bar and track; old
    // positions would fetch the cells just emptied. A clip on bars 4 to 5 moved by 3 is looked up
    // at 7.
    for (auto& clip : selectedClips)
    {
        clip.startBar += dragBars;
        clip.endBar += dragBars;
        clip.bar += dragBars;
        clip.track += dragTracks;
    }
    currentClip = selectedClips.front();
    // The drag had switched this off, and validateTempos refreshes the selected records only while
    // it is set.
    hasSelection = true;
    validateTempos (true);
}

//==============================================================================
// The bar-number column: the temporary start and the markers.
void TimelineDnD::setTemporaryStart()
{
    const int bar = pressHoverBar;
    if (transportRunning)
    {
        // The new start is written between stop and play, so it is already in the settings when
        // play is announced.
        playerBus().emit (PlayerEvent { PlayerEvent::stop, 1, 0, 0, 0 });
        settings.setProperty (IDs::timelineTempStartActive, true, nullptr);
        settings.setProperty (IDs::timelineTempStart, bar, nullptr);
        playerBus().emit (PlayerEvent { PlayerEvent::play, 1, 0, 0, 0 });
        return;
    }
    // While the host plays, the position is the host's to set and the click is ignored.
    if (hostPlaying)
        return;

    playPosition = bar;
    settings.setProperty (IDs::timelineTempStartActive, true, nullptr);
    settings.setProperty (IDs::timelineTempStart, (double) bar, nullptr);
    if (onTempStartChanged)
        onTempStartChanged ((double) bar);
    repaint();
}

void TimelineDnD::editMarker()
{
    const int bar = pressHoverBar;
    if (startHover)
    {
        // A start at bar 0 is the same as having no start marker, so the marker is switched off.
        if (bar == 0)
            settings.setProperty (IDs::timelineStartActive, false, nullptr);
        else if ((bool) settings[IDs::timelineStartActive])
        {
            if ((int) settings[IDs::timelineStart] == bar)
                settings.setProperty (IDs::timelineStartActive, false, nullptr);
            else
                settings.setProperty (IDs::timelineStart, bar, nullptr);
        }
        else
        {
            settings.setProperty (IDs::timelineStartActive, true, nullptr);
            settings.setProperty (IDs::timelineStart, bar, nullptr);
        }
    }
    else if (endHover)
    {
        // In the same way, an end after the last bar is stored as no end marker.
        if (bar == numRows() - 1)
            settings.setProperty (IDs::timelineEndActive, false, nullptr);
        else if ((bool) settings[IDs::timelineEndActive])
        {
            // The end is exclusive: a click on bar 7 stores 8, and a second click on bar 7 finds 7
            // + 1 = 8 and removes the marker.
            if ((int) settings[IDs::timelineEnd] == bar + 1)
                settings.setProperty (IDs::timelineEndActive, false, nullptr);
            else
                settings.setProperty (IDs::timelineEnd, bar + 1, nullptr);
        }
        else
        {
            settings.setProperty (IDs::timelineEndActive, true, nullptr);
            settings.setProperty (IDs::timelineEnd, bar + 1, nullptr);
        }
    }
    else
    {
        // A press between the two halves changes nothing, so the project is not marked as edited.
        return;
    }
    commitEdit (EditKind::markers);
    invalidate();
}

//==============================================================================
// Selection.
int TimelineDnD::indexOfSelected (const TimelineClip& clip) const
{
    for (size_t i = 0; i < selectedClips.size(); ++i)
        if (sameClip (selectedClips[i], clip))
            return (int) i;
    return -1;
}

void TimelineDnD::clearSelection()
{
    selectedClips.clear();
    // currentClip keeps its old value, so it may be relied on only while hasSelection is true.
    hasSelection = false;
    // Drag and lasso state goes too, which lets reinitialise and padDragStart use this as a clean
    // starting point.
    multiDrag = false;
    dragBars = dragTracks = 0;
    lassoActive = false;
    lassoStartBar = lassoEndBar = lassoStartTrack = lassoEndTrack = -1;
    clearPadSelection();
    if (onSelectionCleared)
        onSelectionCleared();
    invalidate();
}

void TimelineDnD::selectClip (const TimelineClip& clip, bool toggle)
{
    if (toggle && isClip (clip))
    {
        // Ctrl on a selected clip takes it out, and on another one adds it at the end, where
        // selectionMade picks it as the current clip.
        if (const int index = indexOfSelected (clip); index >= 0)
            selectedClips.erase (selectedClips.begin() + index);
        else
            selectedClips.push_back (clip);

        if (selectedClips.empty())
            clearSelection();
        else
            selectionMade();
        return;
    }

    selectedClips.clear();
    // A clip is its box, first bar and track (the same box may start in the same bar on two tracks);
    // an empty cell is its bar and track.
    const bool again = isClip (clip) ? sameClip (clip, currentClip)
                                     : (clip.startBar == currentClip.startBar && clip.track == currentClip.track);
    // hasSelection is needed in the test because currentClip outlives a cleared selection; without
    // it, clicking the same clip again after a deselection would not select it.
    if (hasSelection && again)
    {
        clearSelection(); // a second click deselects
        return;
    }

    hasSelection = true;
    auto chosen = clip;
    const int column = columnAt (lastMouseX), row = rowAt (lastMouseY);
    if (column != pressColumn || row != pressRow)
    {
        // The pointer left the pressed cell: the record under it counts.
        if (row < 0 || column < 1)
            return;
        chosen = clipAt (row + firstVisibleBar, column - 1);
    }
    currentClip = chosen;
    // An empty cell can be current without being listed, so hasSelection may be true while
    // selectedClips is empty.
    if (isClip (chosen))
        selectedClips.push_back (chosen);
    if (chosen.boxId != 0)
    {
        mirrorSelectionToPads (chosen);
    }
    else
    {
        clearPadSelection();
    }
    if (onSelectionChanged)
        onSelectionChanged();
    invalidate();
}

void TimelineDnD::extendSelection (const TimelineClip& clip)
{
    if (selectedClips.empty())
    {
        selectClip (clip, false);
        return;
    }
    // A copy, because refillSelection clears the vector this clip lives in.
    const auto first = selectedClips.front();
    // The range spans both clips in full: from bars 2 to 3 on track 1 to bars 6 to 7 on track 4 it
    // covers bars 2 to 7 on tracks 1 to 4.
    refillSelection (juce::jmin (first.startBar, clip.startBar),
                     juce::jmin (juce::jmax (first.endBar, clip.endBar), numRows() - 1),
                     juce::jmin (first.track, clip.track), juce::jmax (first.track, clip.track));
    if (selectedClips.empty())
    {
        clearSelection();
        return;
    }
    selectionMade();
}

void TimelineDnD::clearPadSelection()
{
    context.selectionActive = false;
    // -1 on all four sides means that no pad is selected.
    context.selectionLeft = context.selectionTop = context.selectionRight = context.selectionBottom = -1;
    context.launchpadBus.emit (LaunchpadEvent { LaunchpadEvent::boxesChanged, 0, 0, 0 });
}

void TimelineDnD::mirrorSelectionToPads (const TimelineClip& clip)
{
    // The pads can mirror a single box only, so a larger selection leaves them without one.
    if (selectedClips.size() >= 2)
    {
        clearPadSelection();
        return;
    }

    // An alias stands for box ((n - 1) mod 512) + 1: 1024 is box 512.
    const int boxNo = LaunchpadData::baseBoxNo (clip.boxId);
    if (boxNo == 0)
        return;
    const int page = LaunchpadData::pageOfBox (boxNo), slot = LaunchpadData::slotOfBox (boxNo);
    context.selectionActive = true;
    // Pages are eight pads wide: slot 19 lies in column 19 % 8 = 3 and row 19 / 8 = 2.
    context.selectionLeft = context.selectionRight = slot % 8;
    context.selectionTop = context.selectionBottom = slot / 8;
    // The page is turned before the event goes out, so listeners already find the page that holds
    // the box.
    if ((int) settings[IDs::pageNo] != page)
        settings.setProperty (IDs::pageNo, page, nullptr);
    context.launchpadBus.emit (LaunchpadEvent { LaunchpadEvent::boxesChanged, 0, 0, 0 });
}

//==============================================================================
// Boxes dragged in from the pad grid.
void TimelineDnD::installPadDragCallbacks()
{
    // The callbacks hold a plain pointer to this grid, which is why the destructor takes them
    // back.
    context.onBoxDragStart = [this] (juce::var box) { padDragStart (box); };
    context.onBoxDragMove = [this] (int x, int y) { padDragMove (x, y); };
    context.onBoxDragEnd = [this] { padDragEnd(); };
    context.onBoxDragWheel = [this] (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) { padDragWheel (e, w); };
}

void TimelineDnD::padDragStart (const juce::var& box)
{
    clearSelection();
    TimelineClip clip;
    // A box without a type gets kind 0, which fits no track and so cannot be dropped.
    clip.kind = clip.boxType = box.getProperty (IDs::type, 0);
    clip.boxId = box.getProperty (IDs::id, -1);
    clip.color = box.getProperty (IDs::color, 0);
    clip.icon = box.getProperty (IDs::icon, 0);
    clip.group = box.getProperty (IDs::group, 1);
    clip.lengthBars = box.getProperty (IDs::length, 1);
    clip.loop = box.getProperty (IDs::loop, true);
    clip.name = box[IDs::name].toString();
    clip.label = TimelineBuilder::wrapLabel (clip.name);
    clip.active = true;
    pressedClip = clip;

    padDrag = true;
    pointerLeftOfGrid = false;
    dragDx = dragDy = 0;
    if (clip.kind == loopKind)
        loopBandX = nearest ((gap + columnWidth) * clip.group + left - gap);
    // Nothing may be dropped until a move has found a valid cell, so a release straight after the
    // start writes nothing.
    dropAllowed = kindMatches = false;
    lastMouseX = -60; // the preview starts off the grid
    invalidate();
}

void TimelineDnD::padDragMove (int x, int y)
{
    if (! padDrag)
        return;
    lastPadPointer = { x, y };
    // With the default offset, a pointer at (650, 100) becomes (42, 40); adding 15 gives (57, 55),
    // which is column 1, row 1.
    lastMouseX = x - padGridOffset.x;
    lastMouseY = y - padGridOffset.y;
    const int row = rowAt (lastMouseY + 15), column = columnAt (lastMouseX + 15); // the dragged cell's centre
    if (row >= 0 && column >= 0)
    {
        targetTrack = column - 1;
        preview = { nearest ((gap + columnWidth) * column + left), nearest ((gap + rowHeight) * row + top),
                    nearest (columnWidth), nearest (rowHeight) };
        targetBar = row + firstVisibleBar;
        dropAllowed = canDropSingle();
        kindMatches = kindFitsTrack();
    }
    else
    {
        dropAllowed = kindMatches = false;
    }

    // Far to the left the preview is parked once at -50, and further moves there skip the repaint
    // until the pointer comes back.
    if (lastMouseX <= -32)
    {
        if (! pointerLeftOfGrid)
        {
            pointerLeftOfGrid = true;
            preview.setX (-50);
            repaint();
        }
        return;
    }
    pointerLeftOfGrid = false;
    repaint();
}

void TimelineDnD::padDragEnd()
{
    if (padDrag && dropAllowed)
    {
        auto& model = context.timelineBuilder;
        if (pressedClip.kind == loopKind)
        {
            beginEdit();
            // A loop from the pads starts with one bar, whatever its own length; it can be pulled
            // longer by its edge afterwards.
            model.placeLoopClip (targetBar, targetTrack, pressedClip.boxId, 1);
        }
        else
        {
            beginEdit();
            model.setSampleCell (targetBar, targetTrack, pressedClip.boxId, 0, 0.0f);
        }
        validateTempos (true);
    }
    // Runs for a refused drop as well, so the drag ends in either case and later pad moves are
    // ignored.
    padDrag = false;
    dropAllowed = kindMatches = false;
    pressedClip = TimelineClip();
    invalidate();
}

void TimelineDnD::padDragWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The event still names the pad grid as its component; mouseWheelMove accepts that only while
    // padDrag is set.
    mouseWheelMove (e, wheel);
}
