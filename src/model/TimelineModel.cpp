/*
 * Reads and edits the arrangement in the project document: an array of bars, each an object with a
 * row of loop cells and a row of sample cells. In a loop row a box number starts a clip, 0
 * continues whatever runs and -1 stops it, so a clip's length is stored nowhere and is found by
 * scanning bars. Edits take the arrangement lock, check the bar and create a missing row on the
 * way; the const readers take no lock and create nothing. Edits change only the document: rowCount
 * follows when the builder publishes its next rebuild.
 */
#include "model/TimelineModel.h"
#include "model/Identifiers.h"

namespace
{
constexpr int defaultBars = 16;

bool isLoopGroup (int group)
{
    return juce::isPositiveAndBelow (group, TimelineModel::numLoopGroups);
}

bool startsClip (int cell)
{
    return cell != 0 && cell != -1;
}

// Creates the bar's row under key when it is missing (or not an array) and pads it with {} to size.
juce::var ensureRow (juce::var& bar, const juce::Identifier& key, int size)
{
    if (! bar.isObject())
        bar = TimelineModel::makeEmptyObjectVar(); // a bar that is no object carries nothing readable

    auto* object = bar.getDynamicObject();
    // A property that is present but not an array is replaced, so what it held is lost. Loop rows
    // start as zeros, which start and stop nothing.
    if (! object->getProperty (key).isArray())
    {
        juce::Array<juce::var> cells;
        for (int i = 0; i < size; ++i)
            cells.add (key == IDs::l ? juce::var (0) : TimelineModel::makeEmptyObjectVar());
        object->setProperty (key, cells);
    }

    // A var shares its array by reference, so padding here, and later writes through the returned
    // row, reach the document itself.
    auto row = object->getProperty (key);
    auto* cells = row.getArray();
    while (cells->size() < size)
        cells->add (TimelineModel::makeEmptyObjectVar());
    return row;
}
} // namespace

bool isSampleTrack (int track)
{
    return track >= TimelineModel::firstSampleTrack && track < TimelineModel::numTracks;
}

// A rebuild holds this same lock for its whole run, so an edit made under it cannot change the
// bars while they are walked.
TimelineModel::TimelineModel (juce::var& doc, juce::CriticalSection& arrangementLock)
    : document (doc), lock (arrangementLock)
{
}

juce::var TimelineModel::makeEmptyObjectVar()
{
    // Each call makes a new object, owned by the var's reference count; bars or cells sharing one
    // object would all change together.
    return new juce::DynamicObject();
}

const juce::Array<juce::var>* TimelineModel::findBars() const
{
    return document[IDs::timeline].getArray();
}

const juce::Array<juce::var>* TimelineModel::findRow (const juce::var& bar, const juce::Identifier& key)
{
    return bar[key].getArray();
}

juce::var TimelineModel::getTimeline()
{
    // juce::CriticalSection is re-entrant, so the edits below can reach this while they already
    // hold the lock.
    const juce::ScopedLock sl (lock);
    auto* object = document.getDynamicObject();
    jassert (object != nullptr); // the project document is always an object
    if (object == nullptr)
        return {};

    // Only a missing or non-array timeline gets the default bars; an existing empty array stays
    // empty.
    if (! object->getProperty (IDs::timeline).isArray())
    {
        juce::Array<juce::var> bars;
        for (int b = 0; b < defaultBars; ++b)
            bars.add (makeEmptyObjectVar());
        object->setProperty (IDs::timeline, bars);
    }
    return object->getProperty (IDs::timeline);
}

juce::Array<juce::var>& TimelineModel::getTimelineBars()
{
    // The array lives on in the document after the var returned by getTimeline goes.
    return *getTimeline().getArray();
}

bool TimelineModel::hasBar (int bar) const
{
    const auto* bars = findBars();
    return bars != nullptr && juce::isPositiveAndBelow (bar, bars->size());
}

juce::var TimelineModel::getLoopRow (int bar)
{
    const juce::ScopedLock sl (lock);
    jassert (hasBar (bar));
    // The bar must exist, as the assertion only checks it in debug builds; the edits below ask
    // hasBar or hasLoopCell first.
    return ensureRow (getTimelineBars().getReference (bar), IDs::l, numLoopGroups);
}

juce::var TimelineModel::getSampleRow (int bar)
{
    const juce::ScopedLock sl (lock);
    jassert (hasBar (bar));
    return ensureRow (getTimelineBars().getReference (bar), IDs::s, numSampleTracks);
}

bool TimelineModel::hasLoopCell (int bar, int group) const
{
    if (! hasBar (bar) || group < 0)
        return false;
    const auto* row = findRow (findBars()->getReference (bar), IDs::l);
    // Only a stored integer counts as a loop cell; the {} that pads a short row does not.
    return row != nullptr && group < row->size() && row->getReference (group).isInt();
}

int TimelineModel::getLoopCell (int bar, int group) const
{
    // Outside the grid everything reads as a stop. The scans below rely on it to end at the last
    // bar, and moveLoopClip to write no marker past it.
    if (! isRow (bar) || ! isLoopGroup (group) || ! hasBar (bar))
        return -1;

    // A bar without its row, or a row short of this group, reads as the created row would: 0.
    const auto* row = findRow (findBars()->getReference (bar), IDs::l);
    if (row == nullptr || group >= row->size())
        return 0;
    return (int) row->getReference (group);
}

// Counts the bar itself plus the zeros after it: 5 0 0 -1 gives 3 from the first bar. The cell at
// the given bar is not checked, so the caller must know that a clip starts there.
int TimelineModel::getLoopClipLength (int bar, int group) const
{
    int length = 1;
    for (int b = bar + 1; isRow (b) && getLoopCell (b, group) == 0; ++b)
        ++length;
    return length;
}

void TimelineModel::writeLoopCell (int bar, int group, int value)
{
    getLoopRow (bar).getArray()->set (group, value);
}

bool TimelineModel::placeLoopClip (int bar, int group, int boxId, int lengthBars)
{
    const juce::ScopedLock sl (lock);
    if (! hasBar (bar) || ! isLoopGroup (group))
        return false;

    writeLoopCell (bar, group, boxId);
    const int stopBar = bar + lengthBars;
    // The marker goes only onto a 0: a start or stop already there ends the clip anyway, and
    // overwriting a start would delete that clip. Placed at bar 2 with length 4, the clip stops at
    // bar 6. A length of 0 or less writes no marker, and the clip runs to the next non-zero cell.
    if (lengthBars > 0 && isRow (stopBar) && hasBar (stopBar) && getLoopCell (stopBar, group) == 0)
        writeLoopCell (stopBar, group, -1);
    return true;
}

bool TimelineModel::clearLoopCell (int bar, int group)
{
    const juce::ScopedLock sl (lock);
    if (! hasLoopCell (bar, group) || ! isLoopGroup (group))
        return false;

    // Does a clip from an earlier bar run into this one? The nearest non-zero cell before it says.
    bool running = false;
    for (int b = bar - 1; b >= 0; --b)
    {
        const int cell = getLoopCell (b, group);
        if (cell != 0)
        {
            running = cell != -1;
            break;
        }
    }
    // With a plain 0 an earlier clip would flow on over the cleared bars, so it is stopped here.
    // Clearing bar 2 of 5 0 7 0 -1 leaves 5 0 -1 0 0.
    writeLoopCell (bar, group, running ? -1 : 0);

    // The removed clip's stop marker goes with it; a following clip start stays.
    for (int b = bar + 1; isRow (b); ++b)
    {
        const int cell = getLoopCell (b, group);
        if (cell == 0)
            continue;
        if (cell == -1)
            writeLoopCell (b, group, 0);
        break;
    }
    return true;
}

bool TimelineModel::canPlaceLoopClip (int fromBar, int toBar, int fromGroup, int toGroup, int lengthBars) const
{
    const int clipLength = getLoopClipLength (fromBar, fromGroup);
    const int span = lengthBars == -1 ? clipLength : lengthBars;
    const int end = toBar + span;
    const bool sameGroup = toGroup == fromGroup;
    // The bar just after the clip, where its own stop marker stands if it has one. The clip is
    // still in place during this check, so its own cells must not count as obstacles.
    const int ownStop = fromBar + clipLength;

    bool seenEmpty = false;
    for (int b = toBar; b < end; ++b)
    {
        if (sameGroup && b == fromBar)
            continue; // the clip's own start
        const int cell = getLoopCell (b, toGroup);
        if (cell == -1)
        {
            // A stop marker may only close the range before anything else was crossed.
            if (seenEmpty && ! (sameGroup && b == ownStop))
                return false;
        }
        else if (cell != 0)
        {
            return false; // another clip starts inside the range
        }
        else
        {
            seenEmpty = true;
        }
    }

    if (toBar == 0 || lengthBars != -1)
        return true;

    // Keeping its own length, the clip may not land inside another clip whose stop marker would
    // then stand alone after it.
    bool otherClipRunsIn = false;
    for (int b = toBar; b >= 0; --b)
    {
        if (sameGroup && b == fromBar)
            continue;
        const int cell = getLoopCell (b, toGroup);
        if (cell == -1)
            return true;
        if (cell != 0)
        {
            otherClipRunsIn = true;
            break;
        }
    }
    if (! otherClipRunsIn || end >= rowCount)
        return true;

    // The first non-zero cell after the range decides. With 5 0 0 0 0 0 -1 in the target group, a
    // clip of 2 bars from another group aimed at bar 2 ends before bar 4, and the scan meets the
    // stop at bar 6: refused.
    for (int b = end; isRow (b); ++b)
    {
        const int cell = getLoopCell (b, toGroup);
        if (cell == -1)
            return false;
        if (cell != 0)
            return true;
    }
    return true;
}

bool TimelineModel::moveLoopClip (int fromBar, int toBar, int group, int lengthBars)
{
    const juce::ScopedLock sl (lock);
    if (! hasLoopCell (fromBar, group) || ! startsClip (getLoopCell (fromBar, group)))
        return false;
    if (lengthBars < 1 && lengthBars != -1)
        return false;
    // This has to come before the clearing, because the check measures the clip by its cells at
    // the old place.
    if (! isRow (toBar) || ! hasBar (toBar) || ! canPlaceLoopClip (fromBar, toBar, group, group, lengthBars))
        return false;

    // -1 keeps the clip's length: resolve it before the clip is cleared, or the stop marker would
    // land one bar before the new start.
    const int length = lengthBars == -1 ? getLoopClipLength (fromBar, group) : lengthBars;
    const int boxId = getLoopCell (fromBar, group);
    if (! clearLoopCell (fromBar, group))
        return false;

    const int stopBar = toBar + length;
    // Read after the clearing, which may have erased the clip's old stop on this very bar; read
    // earlier, that -1 would suppress the new marker. Moving the clip in 0 0 7 0 -1 0 0 0 from bar
    // 2 to bar 4 gives 0 0 0 0 7 0 -1 0.
    const int after = getLoopCell (stopBar, group);
    writeLoopCell (toBar, group, boxId);
    if (after == 0)
        writeLoopCell (stopBar, group, -1);
    return true;
}

// One entry per loop group, in group order: 1 when the last non-zero cell starts a clip, which
// then still runs at the end of the timeline, 0 when it is a stop or the group is empty.
juce::Array<int> TimelineModel::getLoopGroupEndStates() const
{
    juce::Array<int> states;
    for (int group = 0; group < numLoopGroups; ++group)
    {
        int state = 0;
        for (int b = rowCount - 1; b >= 0; --b)
        {
            const int cell = getLoopCell (b, group);
            if (cell != 0)
            {
                state = cell != -1 ? 1 : 0;
                break;
            }
        }
        states.add (state);
    }
    return states;
}

bool TimelineModel::hasSampleCell (int bar, int track) const
{
    if (! hasBar (bar) || track < firstSampleTrack)
        return false;
    const auto* row = findRow (findBars()->getReference (bar), IDs::s);
    return row != nullptr && track - firstSampleTrack < row->size()
           && row->getReference (track - firstSampleTrack).isObject();
}

juce::var TimelineModel::getSampleCell (int bar, int track) const
{
    if (! hasSampleCell (bar, track))
        return makeEmptyObjectVar();
    // A deep copy: changing it does not touch the document, which takes changes through
    // setSampleCell.
    return findRow (findBars()->getReference (bar), IDs::s)->getReference (track - firstSampleTrack).clone();
}

bool TimelineModel::setSampleCell (int bar, int track, int boxId, int velocity, float shift)
{
    const juce::ScopedLock sl (lock);
    if (! hasBar (bar))
        return false;

    auto row = getSampleRow (bar);
    if (! isSampleTrack (track))
        return false;

    auto* cell = new juce::DynamicObject();
    cell->setProperty (IDs::i, boxId);
    // Zero values are left out, and the builder reads a missing velocity as 100 and a missing
    // shift as 0. A velocity of 0 therefore plays at 100.
    if (velocity != 0)
        cell->setProperty (IDs::v, velocity);
    if (shift != 0.0f)
        cell->setProperty (IDs::s, (double) shift);
    row.getArray()->set (track - firstSampleTrack, juce::var (cell));
    return true;
}

bool TimelineModel::clearSampleCell (int bar, int track)
{
    const juce::ScopedLock sl (lock);
    if (! hasSampleCell (bar, track))
        return false;
    // The cell is emptied, not removed, because its index is the track: removing it would move the
    // later tracks' cells down by one.
    getSampleRow (bar).getArray()->set (track - firstSampleTrack, makeEmptyObjectVar());
    return true;
}
