#pragma once

#include <juce_core/juce_core.h>

// The arrangement as the project document stores it, and the edits the arrangement editor makes to
// it. "timeline" is an array of bars; a bar may hold
//   "l": 8 loop cells, one per loop group: a box id starts a clip in that bar, 0 lets a running clip
//        go on, -1 stops the group;
//   "s": 4 sample cells {"i": box id, "v": velocity, "s": shift in bars} for tracks 8-11, {} empty.
// Tracks are numbered 0-11: 0-7 the loop groups, 8-11 the sample tracks. A loop clip runs from its
// start cell over the following 0 cells up to the next non-zero cell of its group or the last bar.
//
// The operations edit the document in place and never rebuild the clips; the editor asks for a
// rebuild after its edits. Loop-cell walks count bars with rowCount, the bars of the last rebuild,
// so a length change reaches them with the next rebuild; a write never goes beyond the bars the
// document has. Every write holds the arrangement lock, which a rebuild on another thread holds while
// it reads the document, so a rebuild never sees a row half grown.
class TimelineModel
{
public:
    static constexpr int numLoopGroups = 8;
    static constexpr int numSampleTracks = 4;
    static constexpr int firstSampleTrack = numLoopGroups; // track 8
    static constexpr int numTracks = numLoopGroups + numSampleTracks;

    // `document` is the owner's project member (it may be replaced wholesale; the model always reads
    // it through this reference); `arrangementLock` is the lock a rebuild holds while it reads it.
    TimelineModel (juce::var& document, juce::CriticalSection& arrangementLock);
    virtual ~TimelineModel() = default;

    // The document's "timeline", created with 16 empty bars when it is missing or not an array.
    juce::var getTimeline();
    // The bar array itself: edits go to the document.
    juce::Array<juce::var>& getTimelineBars();
    // True when the document has a timeline array with an entry at bar; creates nothing.
    bool hasBar (int bar) const;

    // A bar's "l" and "s" rows, created when missing and padded with {} to 8 and 4 entries. The bar
    // must exist (hasBar). The returned var shares its array with the document.
    juce::var getLoopRow (int bar);
    juce::var getSampleRow (int bar);

    // Loop cells. A cell counts when it is an int (0 and -1 included); a padding {} reads as 0.
    bool hasLoopCell (int bar, int group) const;
    // The cell; -1 for a bar outside the last rebuild's rows or the document, or a group outside 0-7.
    int getLoopCell (int bar, int group) const;
    // 1 plus the 0 cells that follow bar in the group, up to the next non-zero cell or the last row.
    int getLoopClipLength (int bar, int group) const;

    // Starts a clip of boxId at the cell, with a stop marker lengthBars later when that cell is a row
    // holding 0 (an existing start or stop there stays). False when the cell is outside the document.
    bool placeLoopClip (int bar, int group, int boxId, int lengthBars);
    // Removes what starts at the cell: an earlier clip running into it now stops there (-1), else the
    // cell becomes 0; the removed clip's own stop marker goes. False unless hasLoopCell.
    bool clearLoopCell (int bar, int group);
    // Whether the clip starting at (fromBar, fromGroup) fits at (toBar, toGroup) over lengthBars bars,
    // or over its own length when lengthBars is -1.
    bool canPlaceLoopClip (int fromBar, int toBar, int fromGroup, int toGroup, int lengthBars) const;
    // Moves a clip within its group; lengthBars -1 keeps the clip's length. False, changing nothing,
    // when the cell starts no clip, the target bar is not a row or the clip does not fit there.
    bool moveLoopClip (int fromBar, int toBar, int group, int lengthBars);
    // Per group: 1 when its last non-zero cell over the rows starts a clip (it plays on past the end),
    // 0 when it is a stop marker or the group has none.
    juce::Array<int> getLoopGroupEndStates() const;

    // Sample cells, track 8-11.
    bool hasSampleCell (int bar, int track) const;
    // A copy of the cell (edits do not reach the document); only after hasSampleCell.
    juce::var getSampleCell (int bar, int track) const;
    // Stores {"i": boxId} with "v" when velocity is not 0 and "s" when shift is not 0. False, storing
    // nothing, for a bar the document lacks or a track outside 8-11 (a track below 8 still creates
    // the bar's sample row when it is missing).
    bool setSampleCell (int bar, int track, int boxId, int velocity, float shift);
    // Empties the cell; false unless hasSampleCell.
    bool clearSampleCell (int bar, int track);

    static juce::var makeEmptyObjectVar();

protected:
    // The bar objects when the document has a timeline array; nullptr otherwise.
    const juce::Array<juce::var>* findBars() const;
    // The bar's row under key ("l" or "s") when it is an array; nullptr otherwise. Creates nothing.
    static const juce::Array<juce::var>* findRow (const juce::var& bar, const juce::Identifier& key);

    void writeLoopCell (int bar, int group, int value);
    bool isRow (int bar) const { return bar >= 0 && bar < rowCount; }

    juce::var& document;
    juce::CriticalSection& lock;
    int rowCount = 0; // the bars of the last rebuild
};

// Whether a track number names one of the sample tracks (8-11).
bool isSampleTrack (int track);
