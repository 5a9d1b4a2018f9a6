// The arrangement view's clip actions: the clipboard (copy, cut, paste), deleting, selecting all,
// the sample-cell pop-up and what the view reads of the built clips.
#include "timeline/TimelineEditor.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"
#include "tqgui/components/Overlay.h"

namespace
{
// Loop clips belong on tracks 0 to 7 and sample clips on tracks 8 to 11; the paste checks below
// hold items to these ranges.
constexpr int sampleKind = 5, loopKind = 6;

bool isClip (const TimelineClip& clip)
{
    return clip.active && clip.kind != 0;
}

// Only loop items carry a length when copied, so the caller says what a missing one stands for.
int itemLength (const juce::var& item, int fallback)
{
    return item.hasProperty (IDs::length) ? (int) item[IDs::length] : fallback;
}
} // namespace

//==============================================================================
// What the view reads of the built clips.
int TimelineEditor::usedBars() const
{
    auto& context = processor.getContext();
    const juce::ScopedLock sl (context.arrangementLock);
    int used = 0;
    for (const auto& row : context.timelineRows)
        for (const auto& clip : row)
        {
            if (! isClip (clip))
                continue;
            // A loop over bars 4 to 7 gives 8 by its end bar, and by its length of 4 as well. The
            // larger result counts, so a clip whose end lies before its start still takes up at
            // least its first bar.
            if (clip.kind == loopKind) // every row of a loop clip carries the whole clip
                used = juce::jmax (used, juce::jmax (juce::jmax (clip.endBar, clip.startBar) + 1,
                                                     clip.startBar + juce::jmax (clip.lengthBars, 1)));
            else
                used = juce::jmax (used, clip.bar + 1);
        }
    return used;
}

// Checks only the room in the column of the selected cell. Whether the track suits the item's type
// and group is left to the callers, updateButtons and pasteClips.
bool TimelineEditor::canPasteSingle() const
{
    const auto& clipboard = processor.getContext().timelineClipboard;
    if (clipboard.empty())
        return false;
    const int length = itemLength (clipboard.front(), 1);
    const auto& cell = grid.currentClip;
    if (length == 1 && cell.kind == 0)
        return true;
    const int rows = grid.numRows();
    // The end is exclusive: with 16 rows, a loop of 4 bars fits at bar 12 (12 + 4 = 16) but not at
    // bar 13.
    if (cell.startBar + length > rows)
        return false;
    if (length <= 0)
        return true;
    // Every bar the item would cover must be empty, not just the selected one.
    for (int b = cell.startBar; b < cell.startBar + length; ++b)
        if (grid.clipAt (b, cell.track).kind != 0)
            return false;
    return true;
}

bool TimelineEditor::canPasteAll() const
{
    const auto& clipboard = processor.getContext().timelineClipboard;
    // pasteClips does not itself check that the target cell is empty when there are several items;
    // it relies on this test.
    if (clipboard.empty() || ! grid.hasSelection || grid.currentClip.boxId != 0)
        return false;
    const int rows = grid.numRows();
    const bool strict = settings[IDs::strictMode];
    const int bar = grid.currentClip.startBar, track0 = grid.currentClip.track;
    for (const auto& item : clipboard)
    {
        // Offsets can be negative, because they count from the first clip selected and not from
        // the topmost one. An offset of -2 pasted at bar 1 gives bar -1, which refuses the whole
        // paste.
        const int b = bar + (int) item[IDs::offsetTime];
        const int t = track0 + (int) item[IDs::offsetCol];
        if (b < 0 || t < 0 || t > 11)
            return false;
        const int type = item[IDs::type];
        if (type == loopKind)
        {
            const int length = itemLength (item, 1);
            if (t > 7 || b + length > rows || (strict && (int) item[IDs::group] != t + 1))
                return false;
            for (int k = b; k < b + length; ++k)
                if (grid.clipAt (k, t).kind != 0)
                    return false;
        }
        else if (type == sampleKind)
        {
            // A sample takes up a single bar, so one row and one cell are enough to check.
            if (t < 8 || b >= rows || grid.clipAt (b, t).kind != 0)
                return false;
        }
    }
    return true;
}

//==============================================================================
// The clipboard.
void TimelineEditor::copyClips()
{
    if (! grid.hasSelection)
        return;
    auto& clipboard = processor.getContext().timelineClipboard;
    const auto makeItem = [] (const TimelineClip& clip, int offsetTime, int offsetCol)
    {
        // The var returned below takes a counted reference to this object, so it is freed with the
        // last clipboard entry that holds it and must not be deleted by hand.
        auto* item = new juce::DynamicObject();
        item->setProperty (IDs::type, clip.kind);
        item->setProperty (IDs::id, LaunchpadData::baseBoxNo (clip.boxId));
        item->setProperty (IDs::offsetTime, offsetTime);
        item->setProperty (IDs::offsetCol, offsetCol);
        if (clip.kind == loopKind)
        {
            // Both ends belong to the clip, so bars 4 to 7 give a length of 4.
            item->setProperty (IDs::length, clip.endBar - clip.startBar + 1);
            item->setProperty (IDs::group, clip.group);
        }
        else if (clip.kind == sampleKind)
        {
            item->setProperty (IDs::vel, clip.velocity);
            item->setProperty (IDs::shift, (double) clip.shift);
        }
        return juce::var (item);
    };

    if (grid.selectedClips.size() >= 2)
    {
        clipboard.clear();
        // Offsets count from the first clip selected, wherever it lies.
        const auto anchor = grid.selectedClips.front();
        // With the anchor at bar 8 on track 2, a clip at bar 6 on track 9 is stored with the
        // offsets -2 and 7. Pasting adds them to the selected cell.
        for (const auto& clip : grid.selectedClips)
            if (clip.kind != 0)
                clipboard.push_back (makeItem (clip, clip.startBar - anchor.startBar, clip.track - anchor.track));
    }
    else if (grid.currentClip.kind != 0)
    {
        // Reached only with a clip in the selected cell, so copying an empty cell keeps what the
        // clipboard held.
        clipboard.clear();
        clipboard.push_back (makeItem (grid.currentClip, 0, 0));
    }
}

void TimelineEditor::cutClips()
{
    // One step covers the whole cut. Copying has to come before deleting, which clears the
    // selection it reads, and the buttons are updated last so that Paste sees the new clipboard.
    grid.commitEdit (TimelineDnD::EditKind::clips);
    copyClips();
    deleteSelection();
    updateButtons();
}

void TimelineEditor::deleteClips()
{
    // deleteSelection takes no undo step of its own, so whoever calls it must commit one first, as
    // here and in cutClips.
    grid.commitEdit (TimelineDnD::EditKind::clips);
    deleteSelection();
    updateButtons();
}

void TimelineEditor::pasteClips()
{
    auto& context = processor.getContext();
    // The undo step comes first, also when nothing fits afterwards.
    grid.commitEdit (TimelineDnD::EditKind::clips);
    const auto& clipboard = context.timelineClipboard;
    if (clipboard.empty() || ! grid.hasSelection)
        return;

    // Read once before any cell is written, so all items are placed from the same origin.
    const int bar = grid.currentClip.startBar, track = grid.currentClip.track;
    if (clipboard.size() == 1)
    {
        const auto& item = clipboard.front();
        const int type = item[IDs::type];
        if (type == loopKind)
        {
            // The conditions match those in updateButtons and are tested again because this method
            // can also be called without the button. A rule changed in one place must be changed
            // in the other.
            if (track > 7 || ! canPasteSingle()
                || ((bool) settings[IDs::strictMode] && (int) item.getProperty (IDs::group, 0) != track + 1))
                return;
            builder.placeLoopClip (bar, track, item[IDs::id], itemLength (item, 0));
        }
        else if (type == sampleKind)
        {
            if (track < 8 || ! canPasteSingle())
                return;
            pasteSampleItem (bar, track, item);
        }
    }
    else
    {
        // The whole group is checked before the first cell is written, so a paste that does not
        // fit leaves no part of itself behind.
        if (! canPasteAll())
            return;
        for (const auto& item : clipboard)
        {
            const int id = item[IDs::id];
            if (id == 0)
                continue;
            const int b = bar + (int) item[IDs::offsetTime], t = track + (int) item[IDs::offsetCol];
            if ((int) item[IDs::type] == loopKind)
                builder.placeLoopClip (b, t, id, itemLength (item, 1));
            else if ((int) item[IDs::type] == sampleKind)
                pasteSampleItem (b, t, item);
        }
    }
    // The cells are all in place by now, so one validation covers the entire paste.
    grid.validateTempos (true);
    grid.clearSelection();
}

void TimelineEditor::pasteSampleItem (int bar, int track, const juce::var& item)
{
    // An item without these keys falls back to the defaults of a cell, velocity 100 and shift 0.
    const int velocity = item.getProperty (IDs::vel, 100);
    builder.setSampleCell (bar, track, item[IDs::id], velocity, (float) (double) item.getProperty (IDs::shift, 0.0));
    // The builder leaves "v" out for a velocity of 0 (a cell without "v" plays at 100), so a copied
    // 0 is written as it was stored.
    if (velocity == 0)
        writeSampleCellValue (bar, track, IDs::v, 0, false);
}

//==============================================================================
// Deleting.
void TimelineEditor::deleteClip (const TimelineClip& clip)
{
    // Addresses the clip by its first bar, whichever of its rows was chosen. An empty cell has
    // kind 0 and matches neither branch, so deleting it changes nothing.
    if (clip.kind == sampleKind)
        builder.clearSampleCell (clip.startBar, clip.track);
    else if (clip.kind == loopKind)
        builder.clearLoopCell (clip.startBar, clip.track);
}

void TimelineEditor::deleteSelection()
{
    if (! grid.hasSelection)
        return;
    if (grid.selectedClips.size() >= 2)
    {
        deleteSelectedClips();
        return;
    }
    // The clip has to go before the selection is cleared, since it is read from the selected cell.
    deleteClip (grid.currentClip);
    grid.clearSelection();
    grid.validateTempos (true);
}

void TimelineEditor::deleteSelectedClips()
{
    // Works on a copy, so the loop does not depend on the grid's own list while cells are being
    // removed.
    const auto clips = grid.selectedClips;
    for (auto it = clips.rbegin(); it != clips.rend(); ++it)
        if (it->kind != sampleKind || builder.hasSampleCell (it->startBar, it->track))
            deleteClip (*it);
    grid.clearSelection();
    grid.validateTempos (true);
}

void TimelineEditor::onDragOut()
{
    // Committed before the two cases part, so dragging out a single clip and dragging out a
    // selection are each undone in one step.
    grid.commitEdit (TimelineDnD::EditKind::clips);
    // The whole selection goes only when the dragged clip is part of it; a clip dragged out from
    // beside a selection goes alone and the selection stays.
    if (grid.selectedClips.size() >= 2 && grid.indexOfSelected (grid.pressedClip) >= 0)
    {
        deleteSelectedClips();
        return;
    }
    deleteClip (grid.pressedClip);
    grid.validateTempos (true);
    updateButtons();
    lengthEditor.updateValue();
}

//==============================================================================
void TimelineEditor::selectAll()
{
    auto& context = processor.getContext();
    grid.selectedClips.clear();
    {
        // The lock covers only the reading of the rows. The block ends before selectionMade, so
        // the work that follows a new selection does not run under it.
        const juce::ScopedLock sl (context.arrangementLock);
        for (const auto& row : context.timelineRows)
            for (const auto& clip : row)
            {
                if (! isClip (clip))
                    continue;
                // A loop clip spans several rows but enters once.
                const bool seen = std::any_of (grid.selectedClips.begin(), grid.selectedClips.end(),
                                               [&] (const TimelineClip& c)
                                               { return c.startBar == clip.startBar && c.track == clip.track; });
                if (! seen)
                    grid.selectedClips.push_back (clip);
            }
    }
    // On an empty timeline the old selection list has been cleared, but no new selection is
    // announced.
    if (grid.selectedClips.empty())
        return;
    grid.selectionMade();
}

//==============================================================================
// The sample-cell pop-up.
void TimelineEditor::showEditSampleDialog()
{
    const auto& clip = grid.currentClip;
    // Opens only for a single sample clip without an error that was chosen with the right button,
    // and only once the view has a size.
    if (grid.selectedClips.size() > 1 || clip.kind != sampleKind || clip.error || ! grid.rightButtonPressed
        || getWidth() == 0 || getHeight() == 0)
        return;

    sampleEditor.shift = sampleEditor.shownShift = juce::jlimit (0.0f, 1.0f, clip.shift);
    // The knob counts in ten-thousandths, so a shift of 0.25 puts it at 2500.
    sampleEditor.shiftKnob.setValue (juce::roundToInt (sampleEditor.shift * 10000.0f), false);
    sampleEditor.velocity = sampleEditor.shownVelocity = juce::jlimit (0, 127, clip.velocity);
    sampleEditor.velocityKnob.setValue (sampleEditor.velocity, false);

    // Kept in a member because close() and the destructor use it to close the pop-up if it is
    // still showing.
    widgetOverlay = tq::findWidgetOverlay (*this);
    if (widgetOverlay == nullptr)
        return;
    widgetOverlay->setVisible (true);
    sampleEditor.beatsPerBar = 4;
    sampleEditor.ready = true;
    // Bars count from 0 in the clip and from 1 for the user.
    sampleEditor.barNumber = clip.bar + 1;

    // Just left of the pointer (where the clip was chosen), kept inside the editor.
    constexpr float w = 153.0f, h = 69.0f;
    const auto pointer = widgetOverlay->getLocalPoint (&grid, juce::Point<int> (grid.lastMouseX, grid.lastMouseY)).toFloat();
    // A pointer at x 400 puts the left edge at 400 - 153 - 10 = 237, while one at x 100 would give
    // -63 and is held at 0. The inner jmax keeps the upper limit from falling below 0 when the
    // overlay is narrower than the pop-up.
    const float x = juce::jlimit (0.0f, juce::jmax (0.0f, (float) widgetOverlay->getWidth() - w), pointer.x - w - 10.0f);
    const float y = juce::jlimit (0.0f, juce::jmax (0.0f, (float) widgetOverlay->getHeight() - h), pointer.y);
    widgetOverlay->show (&sampleEditor, x, y, w, h);
    // The overlay may still call this after the grid is gone, hence the SafePointer. Closing the
    // pop-up also drops the selection it was opened for.
    widgetOverlay->onClose = [safe = juce::Component::SafePointer<TimelineDnD> (&grid)]
    {
        if (auto* g = safe.getComponent())
            g->clearSelection();
    };
}

// Changes the cell only: it takes no undo step and starts no validation, so callers see to what
// they need of both.
void TimelineEditor::writeSampleCellValue (int bar, int track, const juce::Identifier& key, const juce::var& value,
                                           bool remove)
{
    auto& context = processor.getContext();
    if (! builder.hasSampleCell (bar, track))
        return;
    const juce::ScopedLock sl (context.arrangementLock);
    // A sample row counts from the first sample track, so that track is index 0. The subtraction
    // needs a track in the sample range, and the check above has to come first.
    auto* cell = builder.getSampleRow (bar)[track - TimelineModel::firstSampleTrack].getDynamicObject();
    if (cell == nullptr)
        return;
    if (remove)
        cell->removeProperty (key);
    else
        cell->setProperty (key, value);
}
