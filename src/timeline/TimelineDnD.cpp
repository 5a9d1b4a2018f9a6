/*
 * Keeps the grid's scroll position, layout values, tempo verdict and play head in step with the
 * project and the transport. validateTempos is the hub: it rebuilds the clips, then fits the
 * scroll range and the selection to them before judging the tempos. Wheel, scrollbar and timer all
 * scroll through setFirstVisibleBar, which keeps the scrollbar and the hovered bar in line. The
 * timer started by reinitialise polls the transport, follows the play head and scrolls a lasso
 * held at the edge.
 */
#include "timeline/TimelineDnD.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"

TimelineDnD::TimelineDnD (KrAudioProcessor& p)
    : processor (p), context (p.getContext()), settings (p.getContext().settings)
{
    setName ("TimelineDnD");
    setComponentID ("TimelineDnD");
    setOpaque (true);
    transport = [this] { return TransportView::of (processor.getLoopPlayer()); };

    addAndMakeVisible (scrollbar);
    // The height is that of 16 rows without the gap after the last one: 16 * 33 - 3 = 525.
    scrollbar.setBounds (445, top, juce::roundToInt (scrollbar.getStyle().width), visibleRows * 33 - 3);
    updateScrollbar();
    scrollbar.onScroll = [this] (float position) { scrollTo (position); };
    installPadDragCallbacks();
    settings.addListener (this);
}

TimelineDnD::~TimelineDnD()
{
    stopTimer();
    settings.removeListener (this);
    unsubscribeEvents();
    // The pad grid must not call into a grid that is gone.
    context.onBoxDragStart = nullptr;
    context.onBoxDragMove = nullptr;
    context.onBoxDragEnd = nullptr;
    context.onBoxDragWheel = nullptr;
}

//==============================================================================
int TimelineDnD::columnAt (int x)
{
    // Both ends are inclusive, so x = 41 fits columns 0 and 1 and the upward search answers 0; x =
    // 42 is the first pixel that gives 1.
    for (int c = 0; c < columnCount; ++c)
        if (x >= 33 * c + left && x <= 33 * c + left + 33)
            return c;
    return -1;
}

int TimelineDnD::rowAt (int y)
{
    for (int r = 0; r < visibleRows; ++r)
        if (y >= 33 * r + top && y <= 33 * r + top + 33)
            return r;
    return -1;
}

int TimelineDnD::numRows() const
{
    const juce::ScopedLock sl (context.arrangementLock);
    return context.timelineRows.size();
}

TimelineClip TimelineDnD::clipAt (int bar, int track) const
{
    // The record is returned by value, so callers may keep using it after the lock is released and
    // the rows are rebuilt.
    const juce::ScopedLock sl (context.arrangementLock);
    if (juce::isPositiveAndBelow (bar, context.timelineRows.size()))
    {
        const auto& row = context.timelineRows.getReference (bar);
        if (juce::isPositiveAndBelow (track, row.size()))
            return row.getReference (track);
    }
    return TimelineClip::empty (bar, track);
}

bool TimelineDnD::isAudible (int track) const
{
    // A track outside the array counts as audible, which also keeps the index below in range.
    return ! juce::isPositiveAndBelow (track, (int) context.trackAudible.size())
           || context.trackAudible[(size_t) track].load (std::memory_order_relaxed);
}

//==============================================================================
void TimelineDnD::computeLayout()
{
    // For 16 rows this gives a selection from -1 to 528, bands from -2 with height 531, and a
    // sample band at 8 + 270 + 24 = 302, one gap left of column 9.
    const int rows = visibleRows;
    selectionTop = nearest (top - 2);
    selectionBottom = nearest ((rows - 1) * gap + rows * rowHeight + top + 2);
    bandTop = nearest (top - gap);
    bandHeight = nearest ((rows + 1) * gap + rows * rowHeight);
    sampleBandWidth = nearest (4 * columnWidth + 5 * gap);
    sampleBandX = nearest (left + 9 * columnWidth + 8 * gap);
    loopBandWidth = nearest (2 * gap + columnWidth);
    playRowPitch = rowHeight + gap;
    playheadBottom = nearest ((rows - 1) * gap + rows * rowHeight + top);
}

void TimelineDnD::reinitialise()
{
    computeLayout();
    subscribeEvents();
    startHover = endHover = false;
    playPosition = (bool) settings[IDs::timelineStartActive] ? (double) settings[IDs::timelineStart] : 0.0;
    // A start at bar 90 of 99 shows bars from 83, the last full page. With fewer than 16 bars the
    // limit is negative and the outer jmax brings it back to 0.
    firstVisibleBar = juce::jmax (0, juce::jmin (numRows() - visibleRows, nearest (playPosition)));
    scrollBars = (float) firstVisibleBar;
    // With a whole-numbered start, a resting transport yields this same value in the timer, so the
    // first tick does not take it for a movement.
    lastPlayPosition = playPosition;
    validateTempos (true);
    startTimer (100);
    initialised = true;
    clearSelection();
    validateTempos (true);
    isTimelineActive = (bool) settings.getProperty (IDs::timelineActive, true);
}

void TimelineDnD::deactivate()
{
    stopTimer();
    unsubscribeEvents();
}

void TimelineDnD::subscribeEvents()
{
    hostPlayHead.subscribe();
}

void TimelineDnD::unsubscribeEvents()
{
    hostPlayHead.unsubscribe();
}

//==============================================================================
void TimelineDnD::commitEdit (EditKind kind)
{
    // The order differs by kind: clip edits call this before they write, so that the snapshot
    // holds the old state, while marker edits call it after their settings are written.
    if (kind == EditKind::clips)
    {
        context.pushUndoSnapshot();
        if (onEdit)
            onEdit();
        return;
    }
    context.modalBus.emit (ModalTypes::projectEdited, {});
}

void TimelineDnD::validateTempos (bool repaintGrid)
{
    // Has to come first: numRows, clipAt and the judgement below all read the rows it produces.
    context.timelineBuilder.rebuild();

    barCount = numRows();
    // If 99 bars shrink to 50 while bar 83 is on top, the top bar becomes 34.
    firstVisibleBar = juce::jmin (firstVisibleBar, juce::jmax (barCount - visibleRows, 0));
    scrollBars = (float) firstVisibleBar;
    updateScrollbar();

    if (hasSelection)
    {
        const auto refreshed = [this] (TimelineClip& clip)
        {
            // Records are looked up by bar and track, not by box, so whoever moves selected clips
            // must update their positions before validating. A clip that starts past the new end
            // keeps its old record.
            if (juce::isPositiveAndBelow (clip.startBar, barCount))
                clip = clipAt (clip.startBar, clip.track);
        };
        refreshed (currentClip);
        for (auto& clip : selectedClips)
            refreshed (clip);
    }

    // Project and box tempos go through the same conversion, so the comparison is between like
    // values.
    const int projectTempo = LaunchpadData::projectTempo ((double) settings.getProperty (IDs::bpm, 100));
    {
        const juce::ScopedLock sl (context.arrangementLock);
        status = judgeTempos (context.timelineRows, [this] (int boxNo)
        {
            // Aliases read their base box ((n - 1) mod 512) + 1.
            const auto& box = context.getBoxVar (boxNo);
            return box.hasProperty (IDs::bpm) ? LaunchpadData::projectTempo ((double) box[IDs::bpm]) : 0;
        }, projectTempo);
    }

    // Each verdict has its own message, so comparing the text is enough to call the listener only
    // when the verdict changes.
    if (status.message != lastStatusMessage)
    {
        lastStatusMessage = status.message;
        if (onValidationChanged)
            onValidationChanged();
        invalidate(); // the rebuilt clips are shown either way
    }
    else if (repaintGrid)
    {
        invalidate();
    }
}

void TimelineDnD::invalidate()
{
    dirty = true;
    repaint();
}

//==============================================================================
// Scrolling.
void TimelineDnD::updateScrollbar()
{
    // For 99 bars the content is 3264 pixels against a view of 525; the difference, 2739, is
    // exactly 83 rows, the highest first bar.
    scrollbar.contentSize = barCount > 0 ? barCount * rowPitch - gap : visibleRows * rowPitch - gap;
    scrollbar.viewSize = visibleRows * rowPitch - gap;
    scrollbar.position = firstVisibleBar * rowPitch;
    scrollbar.updateThumb();
    clampScrollbar();
}

void TimelineDnD::clampScrollbar()
{
    scrollbar.setPosition (juce::jmin (scrollbar.position, juce::jmax (0.0f, scrollbar.maxPosition)), false);
}

void TimelineDnD::refreshHoverBar()
{
    // An absolute bar, unlike hoveredRow, so it has to be recomputed after a scroll even if the
    // pointer rests.
    hoverBar = hoveredRow >= 0 ? hoveredRow + firstVisibleBar : -1;
}

bool TimelineDnD::setFirstVisibleBar (int bar)
{
    // The bar is not range-checked here; callers pass one that is already limited.
    if (bar == firstVisibleBar)
        return false;
    firstVisibleBar = bar;
    scrollBars = (float) bar;
    scrollbar.setPosition (bar * rowPitch, false);
    clampScrollbar();
    refreshHoverBar();
    invalidate();
    return true;
}

void TimelineDnD::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The pad grid hands its wheel over while a box is dragged in, so that the drag can reach bars
    // out of view.
    const bool fromPadDrag = padDrag && e.eventComponent != this;
    if (wheel.deltaY == 0.0f || ! initialised || (e.eventComponent != this && ! fromPadDrag))
        return;

    // The fraction is kept between events, so small wheel steps add up: from bar 10, two steps of
    // -0.02 give 10.32 and then 10.64, and only the second moves the grid to 11.
    scrollBars = juce::jlimit (0.0f, (float) juce::jmax (barCount - visibleRows, 0), scrollBars - wheel.deltaY * 16.0f);
    const int g = nearest (scrollBars);
    if (g == firstVisibleBar)
        return;
    // With the play head at bar 20, first bars from 4 to 20 are accepted and others refused.
    if (anyTransport && (playPosition - visibleRows > g || playPosition < g))
    {
        scrollBars = (float) firstVisibleBar; // the play head stays in view
        return;
    }
    setFirstVisibleBar (g);
    // The pointer has not moved but the bar under it has, so the drop target is worked out again.
    if (fromPadDrag)
        padDragMove (lastPadPointer.x, lastPadPointer.y);
}

void TimelineDnD::scrollTo (float pixels)
{
    int g = nearest (pixels / rowPitch);
    g = g < 0 ? 0 : juce::jmin (g, juce::jmax (barCount - visibleRows, 0));
    setFirstVisibleBar (g);
}

void TimelineDnD::scrollBy (int bars)
{
    setFirstVisibleBar (firstVisibleBar + bars);
}

//==============================================================================
void TimelineDnD::timerCallback()
{
    isTimelineActive = (bool) settings.getProperty (IDs::timelineActive, true);
    if (! isTimelineActive)
        return;

    if (lassoActive)
    {
        const int rows = numRows();
        // A pointer held still sends no drag events, so the tick scrolls one bar at a time and
        // pulls the lasso's end along to the row at that edge.
        if (lastMouseY < rowHeight + top && firstVisibleBar > 0)
        {
            scrollBy (-1);
            lassoEndBar = juce::jlimit (0, juce::jmax (0, rows - 1), firstVisibleBar);
            invalidate();
        }
        else if (lastMouseY > selectionBottom - rowHeight && firstVisibleBar < juce::jmax (barCount - visibleRows, 0))
        {
            scrollBy (1);
            lassoEndBar = juce::jlimit (0, juce::jmax (0, rows - 1), firstVisibleBar + visibleRows - 1);
            invalidate();
        }
    }

    const auto view = transport ? transport() : TransportView {};
    if (view.hostPlaying != hostPlaying || view.running != transportRunning)
    {
        hostPlaying = view.hostPlaying;
        transportRunning = view.running;
        anyTransport = hostPlaying || transportRunning;
        invalidate();
    }

    double p = view.beatPosition / juce::jmax (1, beatsPerBar);
    // Before the transport has advanced, the play head rests on the start marker.
    if ((bool) settings[IDs::timelineStartActive] && p <= 0.0)
        p = (int) settings[IDs::timelineStart];
    beatsPerBar = juce::jmax (1, (int) settings.getProperty (IDs::timeSigNumerator, 4));

    // Compared with the position the transport last reported, not with playPosition: a start set by
    // a click in the bar-number column stays shown until the transport moves.
    if (p == lastPlayPosition)
        return;
    lastPlayPosition = p;
    playPosition = p;

    if (anyTransport)
    {
        const int k = juce::jmax ((int) std::floor (p), 0);
        // Going up, or past the bottom row, puts the play head's bar on top: from bar 0 it flips
        // at bar 16. Near the end the last full page limits this.
        if (k < firstVisibleBar)
            setFirstVisibleBar (k);
        else if (k >= firstVisibleBar + visibleRows)
            setFirstVisibleBar (juce::jmin (k, juce::jmax (numRows() - visibleRows, 0)));
    }
    repaint();
}

void TimelineDnD::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& key)
{
    // Changes in child trees also arrive here and are ignored.
    if (tree != settings)
        return;
    const auto name = key.toString();
    if (name.startsWith ("solo") || name.startsWith ("mute"))
        invalidate();
}
