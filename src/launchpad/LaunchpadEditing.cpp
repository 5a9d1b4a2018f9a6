// The grid's editing: selection gestures, moving boxes, dragging a box to the arrangement, and the
// launchpadCommand codes (copy, cut, paste, delete, tempo conversion). Message thread only.

#include "launchpad/LaunchpadEditor.h"

#include "launchpad/BoxEditorActions.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/SampleLoader.h"
#include "samples/SampleTools.h"

namespace
{
using namespace GridLayout;

constexpr int emptyType = (int) LaunchpadData::BoxType::empty;
constexpr int sampleType = (int) LaunchpadData::BoxType::sample;
constexpr int loopType = (int) LaunchpadData::BoxType::loop;

// The tempo range the grid converts loops to (that of the file-name analyser).
constexpr int minTempo = 40;
constexpr int maxTempo = 200;

// Where a dragged box is drawn off the grid's right edge, its ghost is not repainted.
constexpr float offGridLeft = 583.0f;

// The two kinds that can have a voice in the Context; playback stops, voice renumbering and the
// new number on paste apply only to these.
bool isSampleOrLoop (int type) { return type == sampleType || type == loopType; }

// A box without a type property reads as 0, because juce::var converts a void value to 0.
int typeOf (const juce::var& box) { return (int) box[IDs::type]; }

// Makes a new object on each call. A juce::var shares the object it points to, so one object set
// into several cells would make an edit in one show in all. The box has no number, so its id reads
// as 0.
juce::var emptyBox()
{
    auto* object = new juce::DynamicObject();
    object->setProperty (IDs::type, emptyType);
    return juce::var (object);
}

// A moved box's own choke list follows the moves too: the Context's pass leaves the boxes standing at
// the moves' sources alone, and a moved box is one of them.
void followMoves (juce::var& box, const std::vector<BoxMove>& moves)
{
    // The pointer leads into the box's own array, so entries are rewritten in place. Pass a clone
    // where the original list must stay as it was.
    auto* list = box[IDs::choke].getArray();
    if (list == nullptr)
        return;
    for (auto& entry : *list)
    {
        // An entry that is no number counts as 0, which matches no move and is left as it stands.
        const int n = entry.isInt() || entry.isInt64() || entry.isDouble() ? (int) entry : 0;
        for (const auto& move : moves)
        {
            if (n != 0 && move.from == n)
            {
                entry = move.to;
                // Stopping at the first match keeps an entry from being moved twice: with the
                // moves 3 to 4 and 4 to 5, an entry of 3 becomes 4 and must not go on to 5.
                break;
            }
        }
    }
}

int column (int cell) { return cell % LaunchpadEditor::numColumns; }
int row (int cell) { return cell / LaunchpadEditor::numColumns; }
// Cells count along the rows from 0. Loops over a selection go column by column instead, so the
// order of a cell list is not the order of its cell numbers.
int cellOf (int c, int r) { return c + r * LaunchpadEditor::numColumns; }

juce::Point<float> cellTopLeft (int cell)
{
    return { margin + pitch * (float) column (cell), firstRowTop + pitch * (float) row (cell) };
}

// The column (or row) whose pitch holds a coordinate of the cell area, gaps included.
int pitchIndex (float v, float first, float last)
{
    // A coordinate outside the area is pulled to its nearest edge, so a drag that leaves the grid
    // still selects up to the border. The limit on the result is needed too: a coordinate on the
    // far edge may divide to one past the last index.
    const float clamped = juce::jlimit (first, last, v) - first;
    return juce::jlimit (0, LaunchpadEditor::numColumns - 1, (int) (clamped / pitch));
}
} // namespace

//==============================================================================
juce::var& LaunchpadEditor::getPageBox (int cell)
{
    // Box numbers start at 1 and run on across the pages: cell 0 is box 1 on page 0 and box
    // numCells + 1 on page 1. The reference leads into the document, so a write through it edits
    // the project.
    return context.getBoxVar (pageNo() * numCells + cell + 1);
}

// Gives -1 where either the column or the row lookup finds nothing; callers must test for that
// before using the result as a cell.
int LaunchpadEditor::cellAt (juce::Point<float> position) const
{
    const int c = columnAt (position.x), r = rowAt (position.y);
    if (c < 0 || r < 0)
        return -1;
    return cellOf (c, r);
}

// All four bounds are inclusive, so a single cell has left equal to right and top equal to bottom.
// The rectangle is kept in the Context, not in the editor.
void LaunchpadEditor::setSelection (int left, int top, int right, int bottom)
{
    context.selectionActive = true;
    context.selectionLeft = left;
    context.selectionTop = top;
    context.selectionRight = right;
    context.selectionBottom = bottom;
}

void LaunchpadEditor::emitBoxesChanged()
{
    BoxEditorActions::announceBoxesChanged (context);
}

// Works from the number the box has now, so call it before the box is renumbered, replaced or
// emptied. Boxes that are neither sample nor loop, or have no positive number, are left alone.
void LaunchpadEditor::stopBoxPlayback (const juce::var& box)
{
    const int id = (int) box[IDs::id];
    if (! isSampleOrLoop (typeOf (box)) || id <= 0)
        return;

    processor.getSamplePlayer().stopSampleNow (id);

    // Groups count from 1 and slots from 0: group 1 uses slot 0. A missing group reads as 0,
    // becomes -1 here and fails the range test.
    const int group = (int) box[IDs::group];
    if (! juce::isPositiveAndBelow (group - 1, LoopPlayerProcessor::numGroups))
        return;

    // The loop player's slots are the audio thread's under the timeline lock.
    auto& loopPlayer = processor.getLoopPlayer();
    const juce::ScopedLock lock (context.timelineLock);
    auto& current = loopPlayer.currentSlots[(size_t) (group - 1)];
    // The slot belongs to the whole group, so it is reset only while this very box plays in it;
    // another loop of the group keeps playing. The pending slot is then reset as well, so nothing
    // queued in the group starts afterwards.
    if (current.state == LoopSlot::start && current.boxNo == id)
    {
        current = LoopSlot::reset (LoopSlot::idle);
        loopPlayer.pendingSlots[(size_t) (group - 1)] = LoopSlot::reset (LoopSlot::idle);
    }
}

//==============================================================================
// Gestures

void LaunchpadEditor::beginSelectionPress (const juce::MouseEvent& e, int cell)
{
    lastPressKind = noPress;
    const int c = column (cell), r = row (cell);
    // Must be worked out before the selection changes below. releaseMove() uses it to tell a
    // second click on a selected box, which deselects, from a first click, which selects.
    pressInsideSelection = context.hasSelection() && c >= context.selectionLeft && c <= context.selectionRight
                        && r >= context.selectionTop && r <= context.selectionBottom;
    pressCell = targetCell = cell;
    pressPosition = e.position;
    dragOffset = {};

    // The right button or Shift draws a selection rectangle; a plain press prepares a move.
    if (e.mods.isRightButtonDown() || e.mods.isShiftDown())
    {
        if (e.mods.isShiftDown() && context.hasSelection())
        {
            extendMode = true;
            // The rectangle from before the press stays fixed during the drag, and dragSelection()
            // joins it with the dragged area. With columns 2 to 3 selected, a Shift press on
            // column 5 gives 2 to 5; dragging to column 1 gives 1 to 5, and back to column 5 gives
            // 2 to 5 again.
            savedRectangle = { context.selectionLeft, context.selectionTop, context.selectionRight, context.selectionBottom };
            setSelection (juce::jmin (savedRectangle[0], c), juce::jmin (savedRectangle[1], r),
                          juce::jmax (savedRectangle[2], c), juce::jmax (savedRectangle[3], r));
        }
        else
        {
            extendMode = false;
            setSelection (c, r, c, r);
        }
        gesture = Gesture::selecting;
    }
    else
    {
        // A press inside the selection keeps it, so that the whole group can be dragged; a press
        // elsewhere selects just that cell.
        if (! pressInsideSelection)
            setSelection (c, r, c, r);

        draggedCells.clear();
        otherCells.clear();
        // Only cells that hold a box are dragged; selected empty cells stay out of the list. The
        // order matters from here on, because entry i of highlightedCells is the target of entry i
        // of draggedCells.
        for (int col = context.selectionLeft; col <= context.selectionRight; ++col)
            for (int rw = context.selectionTop; rw <= context.selectionBottom; ++rw)
                if (typeOf (getPageBox (cellOf (col, rw))) != emptyType)
                    draggedCells.push_back (cellOf (col, rw));
        for (int other = 0; other < numCells; ++other)
            if (! contains (draggedCells, other))
                otherCells.push_back (other);
        // The targets start out equal to the sources. releaseMove() reads that equality as nothing
        // having moved, which also covers a press on empty cells, where both lists are empty.
        highlightedCells.assign (draggedCells.begin(), draggedCells.end());
        moveAllowed = true;
        gesture = Gesture::moving;
    }

    refreshAllCells();
    repaint();
}

void LaunchpadEditor::beginTimelineDrag (juce::Point<float> position, int cell)
{
    lastPressKind = noPress;
    const auto& box = getPageBox (cell);
    // An empty cell starts no gesture, and the drag callbacks are not called for it.
    if (typeOf (box) == emptyType)
        return;

    pressCell = targetCell = cell;
    draggedCells.assign (1, cell);
    otherCells.clear();
    for (int other = 0; other < numCells; ++other)
        if (other != cell)
            otherCells.push_back (other);
    gesture = Gesture::timelineDrag;
    editedBox = -1;
    pressPosition = position;
    dragOffset = {};
    lastGhostLeft = cellTopLeft (cell).x;

    // The receiver gets a deep copy, so nothing it changes in the box reaches the document.
    if (context.onBoxDragStart)
        context.onBoxDragStart (box.clone());
    refreshAllCells();
    repaint();
}

void LaunchpadEditor::mouseDrag (const juce::MouseEvent& e)
{
    // Only events that began on the grid itself count, as positions are compared with cell
    // coordinates of this component.
    if (e.eventComponent != this || gesture == Gesture::none)
        return;

    if (gesture == Gesture::selecting)
    {
        dragOffset = (e.position - pressPosition).roundToInt();
        dragSelection();
        return;
    }

    if (gesture == Gesture::timelineDrag)
    {
        dragOffset = (e.position - pressPosition).roundToInt();
        if (context.onBoxDragMove)
            context.onBoxDragMove (juce::roundToInt (e.position.x), juce::roundToInt (e.position.y));
        const float left = cellTopLeft (pressCell).x + (float) dragOffset.x;
        const bool wasOff = lastGhostLeft > offGridLeft;
        lastGhostLeft = left;
        // The repaint is skipped only when the ghost was off the grid before this step and still
        // is. Going from 580 to 590 repaints once more, which erases the last ghost; 590 to 600
        // does not; 600 back to 580 does.
        if (! wasOff || left <= offGridLeft)
            repaint();
        return;
    }

    dragMove (e.position);
}

void LaunchpadEditor::dragSelection()
{
    const float px = pressPosition.x, py = pressPosition.y;
    const float dx = (float) dragOffset.x, dy = (float) dragOffset.y;
    // The press point and the current point are opposite corners; taking the smaller and larger
    // coordinate lets the drag run in any direction and still gives left <= right and top <=
    // bottom.
    const int x1 = pitchIndex (juce::jmin (px, px + dx), margin, columnsRight);
    const int x2 = pitchIndex (juce::jmax (px, px + dx), margin, columnsRight);
    const int y1 = pitchIndex (juce::jmin (py, py + dy), firstRowTop, rowsBottom);
    const int y2 = pitchIndex (juce::jmax (py, py + dy), firstRowTop, rowsBottom);

    if (extendMode)
        setSelection (juce::jmin (x1, savedRectangle[0]), juce::jmin (y1, savedRectangle[1]),
                      juce::jmax (x2, savedRectangle[2]), juce::jmax (y2, savedRectangle[3]));
    else
        setSelection (x1, y1, x2, y2);

    refreshAllCells();
    repaint();
}

// Follows the pointer with the ghosts and works out where each box would land. Nothing in the
// document changes until the release.
void LaunchpadEditor::dragMove (juce::Point<float> position)
{
    dragOffset = (position - pressPosition).roundToInt();
    const bool inCellArea = position.x >= margin && position.x <= columnsRight
                         && position.y >= firstRowTop && position.y <= rowsBottom;

    if (context.hasSelection())
    {
        // Outside the cell area the last target stands, so straying over the border does not drop
        // the planned move.
        const int t = inCellArea ? cellAt (position) : targetCell;
        if (inCellArea && t != targetCell)
        {
            targetCell = t;
            if (t >= 0)
            {
                // The shift is measured from the pressed cell and applied to each dragged box,
                // which keeps the group's shape. Pressed at column 1, row 1 with the pointer over
                // column 3, row 0, the shift is 2 and -1, so a box at column 2, row 2 lands at
                // column 4, row 1.
                const int dc = column (t) - column (pressCell), dr = row (t) - row (pressCell);
                bool fits = true;
                for (const int cell : draggedCells)
                    fits = fits && juce::isPositiveAndBelow (column (cell) + dc, numColumns)
                                && juce::isPositiveAndBelow (row (cell) + dr, numColumns);
                // If even one box would leave the grid, the targets and moveAllowed keep the
                // values of the last shift that fitted, and a release then uses those.
                if (fits)
                {
                    highlightedCells.clear();
                    moveAllowed = true;
                    for (const int cell : draggedCells)
                    {
                        const int target = cellOf (column (cell) + dc, row (cell) + dr);
                        highlightedCells.push_back (target);
                        // A target held by another dragged box does not block the move, since that
                        // box leaves its cell as well. This is what lets a group shift by one onto
                        // itself.
                        if (typeOf (getPageBox (target)) != emptyType && ! contains (draggedCells, target))
                            moveAllowed = false;
                    }
                }
            }
        }
    }
    else
    {
        highlightedCells.clear();
        if (const int t = cellAt (position); t >= 0)
            highlightedCells.push_back (t);
    }

    refreshAllCells();
    repaint();
}

void LaunchpadEditor::endGesture (juce::Point<float> position)
{
    const auto ended = gesture;
    // Cleared before the work below, so that the repaints and callbacks it causes no longer find a
    // gesture in progress.
    gesture = Gesture::none;

    if (ended == Gesture::timelineDrag)
    {
        if (context.onBoxDragEnd)
            context.onBoxDragEnd();
        refreshAllCells();
        repaint();
        return;
    }

    if (ended == Gesture::moving)
        releaseMove (position);

    if (context.selectionActive)
        trimSelection (position);
    refreshAllCells();
    repaint();
}

// Settles a plain press: a click, a move of the selection, a refused move, or, without a
// selection, an exchange of two boxes.
void LaunchpadEditor::releaseMove (juce::Point<float> position)
{
    // A release outside the cells keeps the target found during the drag.
    if (const int t = cellAt (position); t >= 0)
        targetCell = t;

    // A click, or a drag that came back to where it started: nothing moves, nothing to undo.
    const bool stayed = targetCell == pressCell || highlightedCells == draggedCells;
    if (stayed)
    {
        highlightedCells.clear();
        if (pressInsideSelection && targetCell == pressCell)
            clearSelection(); // a second click on a selected box deselects it
        return;
    }

    if (context.hasSelection())
    {
        // Decided on the document as it is now: the frames drawn during the drag may be stale.
        bool allowed = ! draggedCells.empty() && highlightedCells.size() == draggedCells.size();
        // Each target must be empty or be left by a box of the same move. The size test before it
        // guards the pairing by index that moveSelectedBoxes() relies on.
        for (const int target : highlightedCells)
            allowed = allowed && (typeOf (getPageBox (target)) == emptyType || contains (draggedCells, target));
        moveAllowed = allowed;
        if (allowed)
        {
            // Taken after the check and before the first change, so a refused move leaves no empty
            // undo step.
            context.pushUndoSnapshot();
            moveSelectedBoxes();
        }
        else
        {
            highlightedCells.clear();
        }
    }
    else if (! draggedCells.empty() && ! highlightedCells.empty())
    {
        swapWithTarget();
    }

    draggedCells.clear();
    context.modalBus.emit (ModalTypes::projectEdited, {});
}

// Moves draggedCells[i] to highlightedCells[i]. It expects lists of equal length with permitted
// targets, and the undo snapshot already taken; releaseMove() sees to all three.
void LaunchpadEditor::moveSelectedBoxes()
{
    const int first = pageNo() * numCells + 1;
    auto* page = context.project[IDs::pages][pageNo()].getArray();
    // Leaves before anything is stopped or renumbered, so a page without its full set of boxes is
    // not half moved.
    if (page == nullptr || page->size() < numCells)
        return;

    for (const int cell : draggedCells)
        stopBoxPlayback (getPageBox (cell));

    // Voices are found before anything moves: a box may land where another one was.
    struct VoiceMove
    {
        int index, to;
    };
    // Voices are remembered by index, because numbers can coincide halfway through. If box 1 goes
    // to 2 and box 2 to 3, renaming by number in turn would find two voices called 2 at the second
    // step.
    std::vector<VoiceMove> voiceMoves;
    std::vector<BoxMove> moves;
    std::vector<juce::var> copies;
    {
        const juce::ScopedLock lock (context.sampleLock);
        for (size_t i = 0; i < draggedCells.size(); ++i)
        {
            const auto& box = getPageBox (draggedCells[i]);
            const int id = (int) box[IDs::id];
            if (isSampleOrLoop (typeOf (box)) && id > 0)
                if (const int index = context.indexOfSampleVoice (id); index >= 0)
                    voiceMoves.push_back ({ index, first + highlightedCells[i] });
        }
    }

    for (size_t i = 0; i < draggedCells.size(); ++i)
    {
        auto& box = getPageBox (draggedCells[i]);
        const int newNumber = first + highlightedCells[i];
        if (const int id = (int) box[IDs::id]; id != 0)
        {
            moves.push_back ({ id, newNumber });
            // The number is changed in the document's box before the clone is taken, so the copy
            // already carries its new number.
            if (auto* object = box.getDynamicObject())
                object->setProperty (IDs::id, newNumber);
        }
        // Every box moves, with or without a number (notes, stops, ...).
        copies.push_back (box.clone());
    }

    // Must run while the boxes still stand at their sources. That pass skips the boxes there, so
    // the copies get their choke lists updated separately.
    context.remapChokeIds (moves);
    context.remapTimelineIds (moves);
    for (auto& copy : copies)
        followMoves (copy, moves);

    // All sources are emptied before the first copy is written. Moving cells 0 and 1 to 1 and 2 in
    // the other order would put a box into cell 1 and then wipe it.
    for (const int cell : draggedCells)
        page->set (cell, emptyBox());
    for (size_t i = 0; i < copies.size(); ++i)
        page->set (highlightedCells[i], copies[i]);

    {
        // The audio thread finds voices by number in every block.
        const juce::ScopedLock lock (context.sampleLock);
        for (const auto& move : voiceMoves)
            context.voices[(size_t) move.index].boxNo = move.to;
    }
    // The timeline refers to boxes by number, so it is rebuilt only when at least one number
    // changed.
    if (! moves.empty())
        context.timelineBuilder.rebuild();

    clearSelection();
    emitBoxesChanged();
}

// Exchanges the first dragged box with the one in the highlighted cell; the target may be empty,
// which makes it a plain move.
void LaunchpadEditor::swapWithTarget()
{
    const int a = draggedCells.front(), b = highlightedCells.front();
    auto* page = context.project[IDs::pages][pageNo()].getArray();
    // These tests come before the snapshot, so a swap that cannot happen adds no undo step.
    if (a == b || page == nullptr || page->size() < numCells || typeOf (getPageBox (a)) == emptyType)
    {
        highlightedCells.clear();
        return;
    }

    context.pushUndoSnapshot();
    const int first = pageNo() * numCells + 1;
    // Copying a juce::var copies the handle, not the object. The new numbers set below therefore
    // land in the document's own boxes, and both handles keep their objects alive while the page
    // entries are overwritten.
    auto boxA = getPageBox (a), boxB = getPageBox (b);
    stopBoxPlayback (boxA);
    stopBoxPlayback (boxB);

    const int idA = (int) boxA[IDs::id], idB = (int) boxB[IDs::id];
    std::vector<BoxMove> moves;
    // Both voices are looked up before either is renamed; once the first had taken the other's
    // number, a lookup by number could find the wrong one.
    int voiceA = -1, voiceB = -1;
    {
        const juce::ScopedLock lock (context.sampleLock);
        if (isSampleOrLoop (typeOf (boxA)) && idA > 0)
            voiceA = context.indexOfSampleVoice (idA);
        if (isSampleOrLoop (typeOf (boxB)) && idB > 0)
            voiceB = context.indexOfSampleVoice (idB);
    }
    if (idA != 0)
    {
        moves.push_back ({ idA, first + b });
        boxA.getDynamicObject()->setProperty (IDs::id, first + b);
    }
    if (idB != 0 && boxB.getDynamicObject() != nullptr)
    {
        moves.push_back ({ idB, first + a });
        boxB.getDynamicObject()->setProperty (IDs::id, first + a);
    }
    // Both moves are passed in one list, so references to either box change over together. Run one
    // after the other, the second move would also catch what the first had just rewritten.
    context.remapChokeIds (moves);
    context.remapTimelineIds (moves);
    followMoves (boxA, moves);
    followMoves (boxB, moves);
    page->set (a, boxB);
    page->set (b, boxA);
    {
        const juce::ScopedLock lock (context.sampleLock);
        if (voiceA >= 0)
            context.voices[(size_t) voiceA].boxNo = first + b;
        if (voiceB >= 0)
            context.voices[(size_t) voiceB].boxNo = first + a;
    }
    if (! moves.empty())
        context.timelineBuilder.rebuild();

    highlightedCells.clear();
    emitBoxesChanged();
}

// Shrinks the selection after a gesture so that its outer columns and rows hold a box. With boxes
// only in columns 2 and 3, a selection of columns 1 to 4 becomes 2 to 3; empty columns between
// boxes stay.
void LaunchpadEditor::trimSelection (juce::Point<float> releasePosition)
{
    // Negative bounds stand for no selection.
    if (context.selectionLeft < 0 || context.selectionTop < 0 || context.selectionRight < 0 || context.selectionBottom < 0)
        return;

    int left = context.selectionLeft, top = context.selectionTop;
    int right = context.selectionRight, bottom = context.selectionBottom;

    bool allEmpty = true;
    for (int c = left; c <= right; ++c)
        for (int r = top; r <= bottom; ++r)
            allEmpty = allEmpty && typeOf (getPageBox (cellOf (c, r))) == emptyType;

    // With no box to shrink to, the selection falls back to its top left cell, so an empty cell
    // can still be chosen as the place to paste.
    if (allEmpty)
    {
        if (left != right || top != bottom)
        {
            setSelection (left, top, left, top);
            repaint();
        }
        context.modalBus.emit (ModalTypes::projectEdited, {});
        return;
    }

    auto columnHasBox = [&] (int c)
    {
        for (int r = top; r <= bottom; ++r)
            if (getBoxState (cellOf (c, r)).kind != emptyType)
                return true;
        return false;
    };
    auto rowHasBox = [&] (int r)
    {
        for (int c = left; c <= right; ++c)
            if (getBoxState (cellOf (c, r)).kind != emptyType)
                return true;
        return false;
    };

    // The box state records may lag the document by one edit; when they show no box at all the
    // bounds stay.
    bool anyColumn = false;
    for (int c = left; c <= right; ++c)
        anyColumn = anyColumn || columnHasBox (c);
    if (anyColumn)
    {
        // The comparison of the two bounds comes first and stops each loop at a single column or
        // row, so the rectangle cannot turn inside out.
        while (left < right && ! columnHasBox (left))
            ++left;
        while (right > left && ! columnHasBox (right))
            --right;
        while (top < bottom && ! rowHasBox (top))
            ++top;
        while (bottom > top && ! rowHasBox (bottom))
            --bottom;
    }

    updateHover (releasePosition);
    if (left != context.selectionLeft || top != context.selectionTop || right != context.selectionRight
        || bottom != context.selectionBottom)
    {
        setSelection (left, top, right, bottom);
        repaint();
    }
    context.modalBus.emit (ModalTypes::projectEdited, {});
}

// Runs after the child components have painted, so that ghosts and target frames lie above the
// cells.
void LaunchpadEditor::paintOverChildren (juce::Graphics& g)
{
    if (isDragging())
    {
        // The painters draw a ghost at 75 % opacity.
        const auto offset = dragOffset.toFloat();
        for (const int cell : draggedCells)
        {
            auto state = computeState (cell);
            state.selected = boxEditorOpen;
            state.dragSource = false;
            paintGridBox (g, paintSource, painters, cell, state, cellTopLeft (cell) + offset, true);
        }
    }

    // The targets of a move, or of a paste while its preview shows.
    const bool moving = gesture == Gesture::moving;
    if (! moving && ! previewShown)
        return;
    // The order of the tests sets the priority: a blocked target outranks an overflowing paste.
    const juce::Colour frame = ! moveAllowed ? juce::Colour (0xfff01c00)
                             : pasteOverflow ? juce::Colour (0xffffea8a)
                                             : juce::Colours::white;
    g.setColour (frame);
    for (const int target : highlightedCells)
    {
        // During a move, a target that is also a source gets no frame. In a paste preview every
        // target gets one.
        if (moving && contains (draggedCells, target))
            continue;
        const auto topLeft = cellTopLeft (target);
        // The stroke is centred on its path: a 63 wide path starting 1.5 outside the corner, drawn
        // 3 thick, covers only the band from 0 to 3 outside a 60 by 60 area and leaves that area
        // free.
        g.drawRoundedRectangle (topLeft.x - 1.5f, topLeft.y - 1.5f, 63.0f, 63.0f, 2.0f, 3.0f);
    }
}

//==============================================================================
// Commands

void LaunchpadEditor::onModalEvent (ModalTypes type, const juce::var& payload)
{
    if (type == ModalTypes::hidePageEditor)
    {
        previewShown = false;
        clearSelection();
        refreshAllCells();
        repaint();
    }
    else if (type == ModalTypes::launchpadCommand)
    {
        runCommand (getLaunchpadCommandCode (payload));
    }
}

void LaunchpadEditor::runCommand (int code)
{
    switch ((LaunchpadCommand) code)
    {
        case LaunchpadCommand::deselect:
            clearSelection();
            refreshAllCells();
            repaint();
            break;

        case LaunchpadCommand::copy:
            // cutPending decides what the next paste means. After a cut it counts as a move, and
            // references to the old numbers follow the boxes; after a copy, existing references
            // stay with the originals.
            cutPending = false;
            copySelection (true);
            break;

        case LaunchpadCommand::cut:
            context.pushUndoSnapshot();
            cutPending = context.hasSelection();
            // The selection must survive this call, because deleteSelection() works from it;
            // passing true here would leave nothing to delete.
            copySelection (false);
            deleteSelection();
            break;

        case LaunchpadCommand::paste:
            paste();
            break;

        case LaunchpadCommand::deleteBoxes:
            // The clipboard keeps its boxes, but a paste after this no longer counts as the second
            // half of a cut.
            cutPending = false;
            context.pushUndoSnapshot();
            deleteSelection();
            break;

        case LaunchpadCommand::showPastePreview:
            showPastePreview();
            break;

        case LaunchpadCommand::clearPastePreview:
            clearPastePreview();
            break;

        case LaunchpadCommand::convertSelectedTempo:
            context.pushUndoSnapshot();
            convertSelectedTempo();
            break;

        case LaunchpadCommand::convertTempoAll:
            context.pushUndoSnapshot();
            convertTempoAll();
            break;

        default:
            break;
    }
}

void LaunchpadEditor::copySelection (bool deselectAfter)
{
    if (! context.hasSelection())
        return;

    context.clipboardBoxes.clear();
    context.clipboardVoices.clear();
    // Stored as the distance between the bounds, one less than the count: a single column is 0.
    // paste() adds the 1 back, and the preview loops up to and including this value.
    context.clipboardColumns = context.selectionRight - context.selectionLeft;
    context.clipboardRows = context.selectionBottom - context.selectionTop;

    {
        const juce::ScopedLock lock (context.sampleLock);
        for (int c = context.selectionLeft; c <= context.selectionRight; ++c)
        {
            for (int r = context.selectionTop; r <= context.selectionBottom; ++r)
            {
                const auto& box = getPageBox (cellOf (c, r));
                // Empty cells are stored too, so the entry for column c and row r of the block is
                // always c * rows + r. paste() and the preview walk the clipboard in this same
                // order.
                context.clipboardBoxes.push_back (box.clone());
                if (const int id = (int) box[IDs::id]; id > 0)
                    if (const int index = context.indexOfSampleVoice (id); index >= 0)
                        context.clipboardVoices.push_back (context.voices[(size_t) index]);
            }
        }
    }

    if (deselectAfter)
        clearSelection();
    refreshAllCells();
    repaint();
}

// Takes no undo snapshot itself; the cut and delete commands take it before calling.
void LaunchpadEditor::deleteSelection()
{
    if (! context.hasSelection())
        return;

    auto* page = context.project[IDs::pages][pageNo()].getArray();
    if (page == nullptr || page->size() < numCells)
        return;

    // Everything is stopped in a first pass, while the boxes still hold the numbers that playback
    // is found by.
    for (int c = context.selectionLeft; c <= context.selectionRight; ++c)
        for (int r = context.selectionTop; r <= context.selectionBottom; ++r)
            stopBoxPlayback (getPageBox (cellOf (c, r)));
    for (int c = context.selectionLeft; c <= context.selectionRight; ++c)
        for (int r = context.selectionTop; r <= context.selectionBottom; ++r)
            page->set (cellOf (c, r), emptyBox());

    clearSelection();
    context.pruneSampleVoices();
    emitBoxesChanged();
    refreshAllCells();
    repaint();
}

// Pastes the clipboard with its top left entry on the top left of the selection; the size of the
// selection does not matter. It first plans every landing cell, then decides whether to go ahead,
// and only then edits.
void LaunchpadEditor::paste()
{
    if (! context.hasSelection())
        return;

    const int columns = context.clipboardColumns + 1, rows = context.clipboardRows + 1;
    const bool sizeMatches = columns >= 0 && rows >= 0 && (int) context.clipboardBoxes.size() == columns * rows;
    auto* page = context.project[IDs::pages][pageNo()].getArray();

    // What lands where, decided on the document as it is now.
    struct Placement
    {
        int cell;
        size_t entry;
    };
    std::vector<Placement> placements;
    bool overflow = false, occupied = false;
    // The size test guards the indexing below: an entry count that differs from columns times rows
    // gives no placements.
    if (sizeMatches && page != nullptr && page->size() >= numCells)
    {
        size_t i = 0;
        for (int c = context.selectionLeft; c < context.selectionLeft + columns; ++c)
        {
            // The entry index advances in the loop header, so it also counts the entries skipped
            // by continue; otherwise every later box would take the wrong entry.
            for (int r = context.selectionTop; r < context.selectionTop + rows; ++r, ++i)
            {
                const bool isBox = typeOf (context.clipboardBoxes[i]) != emptyType;
                if (c >= numColumns || r >= numColumns)
                {
                    // Only a real box beyond the edge counts as overflow. Pasting two columns at
                    // the last column overflows if the second holds a box, and not if it is empty.
                    // After a copy, the part that fits is still pasted.
                    overflow = overflow || isBox;
                    continue;
                }
                if (! isBox)
                    continue; // an empty entry leaves the box under it alone
                occupied = occupied || typeOf (getPageBox (cellOf (c, r))) != emptyType;
                placements.push_back ({ cellOf (c, r), i });
            }
        }
    }

    // Through the previewing Paste button, a paste lands only on empty boxes.
    if (previewShown && occupied)
        return;

    // Cut boxes that do not all fit would leave choke lists and arrangement cells naming nothing.
    if (cutPending && overflow)
    {
        // Nothing has changed at this point and cutPending stays set, so the cut boxes can still
        // be pasted as a move where there is room.
        if (processor.alert)
            processor.alert (overflowTitle, overflowMessage);
        return;
    }

    if (! placements.empty())
    {
        context.pushUndoSnapshot();
        const int first = pageNo() * numCells + 1;
        std::vector<BoxMove> moves;
        std::vector<juce::var> copies;
        bool withAudio = false;

        for (const auto& placement : placements)
        {
            stopBoxPlayback (getPageBox (placement.cell)); // an overwritten box falls silent first
            // Cloned again so that the clipboard entry keeps its own number and can be pasted once
            // more.
            auto copy = context.clipboardBoxes[placement.entry].clone();
            const int type = typeOf (copy);
            if (isSampleOrLoop (type))
            {
                const int newNumber = first + placement.cell;
                // The old number has to be recorded before the next statement overwrites it in the
                // copy.
                if (cutPending)
                    moves.push_back ({ (int) copy[IDs::id], newNumber });
                copy.getDynamicObject()->setProperty (IDs::id, newNumber);
                context.addLog ("Pasting, type: " + juce::String (type));
                withAudio = true;
            }
            copies.push_back (copy);
        }

        // As a move: the boxes that stay are remapped before the pasted ones land (a pasted box may
        // stand where a cut box was, which the Context's pass leaves alone), and the pasted boxes'
        // own choke lists follow the moves.
        if (cutPending && ! moves.empty())
        {
            context.remapChokeIds (moves);
            context.remapTimelineIds (moves);
            for (auto& copy : copies)
                followMoves (copy, moves);
        }
        for (size_t i = 0; i < placements.size(); ++i)
            page->set (placements[i].cell, copies[i]);

        // A pasted box shares the audio its original has, or loads it on the loader's worker (the
        // original was cut, or marked as an error while its file was missing) as an undo's boxes do.
        if (withAudio)
            processor.getSamplePlayer().loadMissingBoxes ([&p = processor] { p.reportLoadErrors(); });
        // Voices of overwritten boxes that are no sample or loop any more.
        context.pruneSampleVoices();
        // Moves are recorded only after a cut; a plain paste renumbers no existing box, so the
        // timeline is not rebuilt here.
        if (! moves.empty())
            context.timelineBuilder.rebuild();
    }
    // A cut can be completed as a move just once. Pasting the same clipboard again makes ordinary
    // copies, and references stay with the first paste.
    cutPending = false;

    previewShown = false;
    clearSelection();
    emitBoxesChanged();
    refreshAllCells();
    repaint();
}

// Only marks where the boxes would land and whether they may. While previewShown is set, paste()
// refuses to land on occupied cells, so this state affects more than the drawing.
void LaunchpadEditor::showPastePreview()
{
    if (context.clipboardBoxes.empty() || ! context.selectionActive || ! context.hasSelection())
        return;

    moveAllowed = true;
    pasteOverflow = false;
    previewShown = true;
    highlightedCells.clear();
    size_t i = 0;
    for (int j = 0; j <= context.clipboardColumns; ++j)
    {
        for (int k = 0; k <= context.clipboardRows; ++k, ++i)
        {
            if (j >= numColumns || k >= numColumns || i >= context.clipboardBoxes.size())
                continue;
            const int c = context.selectionLeft + j, r = context.selectionTop + k;
            if (c >= numColumns || r >= numColumns)
                pasteOverflow = true;
            if (typeOf (context.clipboardBoxes[i]) != emptyType && c < numColumns && r < numColumns)
            {
                highlightedCells.push_back (cellOf (c, r));
                // One occupied target turns all frames to the blocked colour. paste() makes its
                // own check on the document and does not read this flag.
                if (typeOf (getPageBox (cellOf (c, r))) != emptyType)
                    moveAllowed = false;
            }
        }
    }
    refreshAllCells();
    repaint();
}

void LaunchpadEditor::clearPastePreview()
{
    previewShown = false;
    highlightedCells.clear();
    moveAllowed = true;
    refreshAllCells();
    repaint();
}

void LaunchpadEditor::convertSelectedTempo()
{
    if (! context.hasSelection())
        return;

    // Sent before the checks below, so playback stops even when no loop turns out to need
    // converting.
    PlayerEvent stop { PlayerEvent::stop, 1, 0, 0, 0 };
    playerBus().emit (stop);

    // A missing setting reads as 0, which lies below minTempo, so the command then ends without
    // converting.
    const int tempo = (int) settings.getProperty (IDs::tmp, 0);
    if (tempo < minTempo || tempo > maxTempo)
        return;

    juce::Array<int> boxes;
    for (int c = context.selectionLeft; c <= context.selectionRight; ++c)
    {
        for (int r = context.selectionTop; r <= context.selectionBottom; ++r)
        {
            const auto& box = getPageBox (cellOf (c, r));
            const int id = (int) box[IDs::id], bpm = (int) box[IDs::bpm];
            // Only a numbered loop with a file and a known, different tempo qualifies. For a
            // target of 120, a loop at 100 is converted, while one at 120 or at 0 is passed over.
            if (typeOf (box) != loopType || box[IDs::filePath].toString().isEmpty() || id == 0 || bpm == 0
                || bpm == tempo)
                continue;
            boxes.add (id);
        }
    }

    if (! boxes.isEmpty())
        startTempoConversion (boxes, tempo);
    repaint();
}

// Works like the conversion of the selection, but over the boxes of all pages, and it takes its
// target from the bpm setting instead of tmp.
void LaunchpadEditor::convertTempoAll()
{
    PlayerEvent stop { PlayerEvent::stop, 1, 0, 0, 0 };
    playerBus().emit (stop);

    const int tempo = (int) settings.getProperty (IDs::bpm, 0);
    if (tempo < minTempo || tempo > maxTempo)
        return;

    juce::Array<int> boxes;
    // Boxes are addressed by position, counted from 1 as getBoxVar() expects, so the stored id is
    // not consulted.
    for (int n = 1; n <= LaunchpadData::numBoxes; ++n)
    {
        const auto& box = context.getBoxVar (n);
        const int bpm = (int) box[IDs::bpm];
        if (typeOf (box) != loopType || bpm == 0 || bpm == tempo || box[IDs::filePath].toString().isEmpty())
            continue;
        boxes.add (n);
    }

    if (! boxes.isEmpty())
    {
        startTempoConversion (boxes, tempo);
        refreshAllCells();
        repaint();
    }
}

// Returns whether the loader took the job. The flags and the spinner are set first and taken back
// on refusal, so call it only with a list that is not empty and a tempo already checked.
bool LaunchpadEditor::startTempoConversion (juce::Array<int> boxNumbers, int tempo)
{
    conversionRunning = true;
    conversionFinished = false;
    processor.showSpinner ("Converting sample BPM", {});

    // The loader posts its completion to the message thread; the grid may be gone by then.
    juce::Component::SafePointer<LaunchpadEditor> self (this);
    // The safe pointer turns null when the component is deleted, so a late completion does nothing
    // instead of reaching a dead editor.
    auto onDone = [self]
    {
        if (self != nullptr)
            self->onTempoConverted();
    };
    // Boxes whose file cannot be read keep their tempo; the loader reads the files, not this thread.
    if (processor.getSampleLoader().updateBpmAsync (std::move (boxNumbers), tempo, std::move (onDone), true))
        return true;

    // The loader runs another job and took nothing: no completion will come to end the spinner.
    conversionRunning = false;
    conversionFinished = false;
    processor.hideSpinner();
    if (processor.alert)
        processor.alert (SampleTools::busyTitle, SampleTools::busyMessage);
    return false;
}

// Reached only through the loader's completion, so a refused job never comes here. The timeline is
// rebuilt before the views are told to refresh, so that they read the new state.
void LaunchpadEditor::onTempoConverted()
{
    context.refreshBoxAliases();
    context.timelineBuilder.rebuild();
    context.modalBus.emit (ModalTypes::refreshViews, {});
    conversionRunning = true;
    conversionFinished = true;
    emitBoxesChanged();
}
