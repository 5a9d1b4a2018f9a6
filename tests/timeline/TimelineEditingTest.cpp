// Editing the arrangement with the mouse against the real builder: selection, moves, resizes,
// drag-out, markers, the temporary start, and boxes dragged in from the real pad grid.
#include "timeline/TimelineRig.h"
#include "launchpad/LaunchpadEditor.h"

using namespace vbtest;

namespace
{
const auto left = juce::ModifierKeys::leftButtonModifier;
const auto ctrlClick = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier);
const auto shiftClick = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const auto rightButton = juce::ModifierKeys::rightButtonModifier;

} // namespace

TEST (TimelineEditing, ClicksSelectToggleExtendAndMirrorToThePadGrid)
{
    TimelineRig rig;
    rig.threeClips();

    rig.click (TimelineRig::cell (1, 1)); // the second bar of loop 1
    ASSERT_TRUE (rig.grid->hasSelection);
    EXPECT_EQ (rig.grid->currentClip.boxId, 1);
    EXPECT_EQ (rig.grid->selectedClips.size(), 1u);
    EXPECT_TRUE (rig.context().selectionActive);
    EXPECT_EQ (rig.context().selectionLeft, 0);
    EXPECT_EQ (rig.context().selectionTop, 0);

    rig.click (TimelineRig::cell (0, 1)); // the same clip again deselects
    EXPECT_FALSE (rig.grid->hasSelection);
    EXPECT_FALSE (rig.context().selectionActive);

    rig.click (TimelineRig::cell (0, 1));
    rig.click (TimelineRig::cell (2, 9), ctrlClick); // Ctrl adds the sample
    EXPECT_EQ (rig.grid->selectedClips.size(), 2u);
    EXPECT_FALSE (rig.context().selectionActive); // two clips: no single box on the pads
    rig.click (TimelineRig::cell (2, 9), ctrlClick); // and takes it out again
    EXPECT_EQ (rig.grid->selectedClips.size(), 1u);

    // Shift: the rectangle from the first selected clip (bars 0-1, track 0) to loop 2 (bars 3-5, track 1).
    rig.click (TimelineRig::cell (4, 2), shiftClick);
    EXPECT_EQ (rig.grid->selectedClips.size(), 2u);
    EXPECT_EQ (rig.grid->currentClip.boxId, 2);

    // A click on an empty cell makes it the current cell (the paste target) without selecting a clip.
    rig.click (TimelineRig::cell (10, 5));
    EXPECT_TRUE (rig.grid->hasSelection);
    EXPECT_TRUE (rig.grid->selectedClips.empty());
    EXPECT_EQ (rig.grid->currentClip.track, 4);
    EXPECT_EQ (rig.grid->currentClip.startBar, 10);
    saveSnapshot (*rig.grid, "timeline", "empty_cell_selected");
}

TEST (TimelineEditing, AliasClipsMirrorToTheBoxTheyStandFor)
{
    TimelineRig rig;
    rig.makeLoop (512, 1);
    rig.setLoopCell (0, 1, 512); // in group 2 the clip plays through an alias above 512
    rig.validate();
    ASSERT_GT (rig.grid->clipAt (0, 1).boxId, 512);

    rig.click (TimelineRig::cell (0, 2));
    EXPECT_EQ ((int) rig.settings()[IDs::pageNo], 7);
    EXPECT_TRUE (rig.context().selectionActive);
    EXPECT_EQ (rig.context().selectionLeft, 7);
    EXPECT_EQ (rig.context().selectionTop, 7);
}

TEST (TimelineEditing, RightButtonLassoSelectsTheClipsOfTheRectangle)
{
    TimelineRig rig;
    rig.threeClips();
    rig.mouse->press (TimelineRig::cell (0, 1), rightButton);
    EXPECT_TRUE (rig.grid->lassoActive);
    rig.mouse->dragTo (TimelineRig::cell (3, 9));
    saveSnapshot (*rig.grid, "timeline", "lasso");
    rig.mouse->release();
    EXPECT_FALSE (rig.grid->lassoActive);
    EXPECT_EQ (rig.grid->selectedClips.size(), 3u);
    EXPECT_EQ (rig.grid->currentClip.boxId, 2); // the last one found, bar by bar

    // A press and release on an empty cell: an empty rectangle clears the selection.
    rig.click (TimelineRig::cell (12, 4), rightButton);
    EXPECT_FALSE (rig.grid->hasSelection);
    EXPECT_TRUE (rig.grid->selectedClips.empty());
}

TEST (TimelineEditing, MovingAClipIsOneUndoStepAndMarksTheProjectChanged)
{
    TimelineRig rig;
    rig.threeClips();
    const auto undoBefore = rig.context().undoStack.size();
    const int editsBefore = rig.projectEdits;

    // Loop 1 from bar 0 to bar 8 of group 1, by its second bar.
    rig.drag (TimelineRig::cell (1, 1), TimelineRig::cell (9, 1));
    EXPECT_EQ (rig.loopCells (0, 12), (std::vector<int> { 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, 0 }));
    EXPECT_EQ (rig.grid->clipAt (8, 0).boxId, 1); // rebuilt
    EXPECT_EQ (rig.context().undoStack.size(), undoBefore + 1);
    EXPECT_GT (rig.projectEdits, editsBefore);
    EXPECT_FALSE (rig.grid->hasSelection);

    // Undo brings the old arrangement back.
    rig.context().undo();
    rig.validate();
    EXPECT_EQ (rig.loopCells (0, 4), (std::vector<int> { 1, 0, -1, 0 }));

    // The sample moves to another bar and track.
    rig.drag (TimelineRig::cell (2, 9), TimelineRig::cell (6, 11));
    EXPECT_EQ (rig.sampleCell (6, 10), 3);
    EXPECT_FALSE (rig.context().project[IDs::timeline][2][IDs::s][0].hasProperty (IDs::i));
}

TEST (TimelineEditing, RefusedDropsChangeNothing)
{
    TimelineRig rig;
    rig.threeClips();
    const auto before = juce::JSON::toString (rig.context().project[IDs::timeline]);

    // Onto another clip, onto the other lane kind (the loop would be cleared and written nowhere),
    // a sample onto a loop lane, and past the last bar.
    rig.drag (TimelineRig::cell (0, 1), TimelineRig::cell (4, 2));
    rig.drag (TimelineRig::cell (0, 1), TimelineRig::cell (8, 10));
    rig.drag (TimelineRig::cell (2, 9), TimelineRig::cell (2, 4));
    rig.drag (TimelineRig::cell (0, 1), TimelineRig::cell (15, 1));
    EXPECT_EQ (juce::JSON::toString (rig.context().project[IDs::timeline]), before);

    // Strict mode keeps a loop in its own group's column.
    rig.settings().setProperty (IDs::strictMode, true, nullptr);
    rig.drag (TimelineRig::cell (0, 1), TimelineRig::cell (10, 3));
    EXPECT_EQ (juce::JSON::toString (rig.context().project[IDs::timeline]), before);
}

TEST (TimelineEditing, ASelectionMovesAsOneAndMayLandOnItsOwnCells)
{
    TimelineRig rig;
    rig.threeClips();
    rig.click (TimelineRig::cell (0, 1));
    rig.click (TimelineRig::cell (2, 9), ctrlClick);
    ASSERT_EQ (rig.grid->selectedClips.size(), 2u);
    const auto undoBefore = rig.context().undoStack.size();

    // One bar down: loop 1 lands on its own second bar.
    rig.mouse->press (TimelineRig::cell (0, 1));
    rig.mouse->dragTo (TimelineRig::cell (1, 1));
    EXPECT_TRUE (rig.grid->multiDrag);
    EXPECT_TRUE (rig.grid->dropAllowed);
    saveSnapshot (*rig.grid, "timeline", "multi_drag");
    rig.mouse->release();
    EXPECT_EQ (rig.loopCells (0, 5), (std::vector<int> { 0, 1, 0, -1, 0 }));
    EXPECT_EQ (rig.sampleCell (3, 8), 3);
    EXPECT_EQ (rig.context().undoStack.size(), undoBefore + 1);
    EXPECT_TRUE (rig.grid->hasSelection);
    EXPECT_EQ (rig.grid->selectedClips[0].startBar, 1);

    // A move that would take the sample onto a loop lane refuses the whole selection.
    rig.mouse->press (TimelineRig::cell (1, 1));
    rig.mouse->dragTo (TimelineRig::cell (1, 5));
    EXPECT_FALSE (rig.grid->dropAllowed);
    rig.mouse->release();
    EXPECT_EQ (rig.loopCells (0, 5), (std::vector<int> { 0, 1, 0, -1, 0 }));
}

TEST (TimelineEditing, EdgesResizeLoopClipsWithinTheFreeBarsAndTheOneShotLength)
{
    TimelineRig rig;
    rig.makeLoop (1, 1, 120, 4, false); // a one-shot loop of 4 bars
    rig.setLoopCell (2, 0, 1);          // bars 2-3
    rig.setLoopCell (4, 0, -1);
    rig.validate();

    // The bottom edge of bar 3, five bars down: capped at the box's 4 bars.
    const auto bottomEdge = TimelineRig::cell (3, 1, 15.0f, 28.0f);
    rig.mouse->moveTo (bottomEdge);
    EXPECT_EQ (rig.grid->edgeZone, 2);
    rig.mouse->press (bottomEdge);
    rig.mouse->dragTo (bottomEdge + juce::Point<float> (0.0f, 5 * 33.0f));
    saveSnapshot (*rig.grid, "timeline", "edge_resize");
    rig.mouse->release();
    EXPECT_EQ (rig.loopCells (0, 8), (std::vector<int> { 0, 0, 1, 0, 0, 0, -1, 0 }));

    // A press and release on the top edge without moving: one undo step, the clip unchanged.
    const auto undoBefore = rig.context().undoStack.size();
    const auto topEdge = TimelineRig::cell (2, 1, 15.0f, 2.0f);
    rig.mouse->moveTo (topEdge);
    ASSERT_EQ (rig.grid->edgeZone, 1);
    rig.mouse->press (topEdge);
    rig.mouse->release (topEdge);
    EXPECT_EQ (rig.context().undoStack.size(), undoBefore + 1);
    EXPECT_EQ (rig.loopCells (0, 8), (std::vector<int> { 0, 0, 1, 0, 0, 0, -1, 0 }));

    // The top edge dragged down shortens from the start, never below one bar.
    rig.mouse->moveTo (topEdge);
    rig.mouse->press (topEdge);
    rig.mouse->release (topEdge + juce::Point<float> (0.0f, 10 * 33.0f));
    EXPECT_EQ (rig.loopCells (0, 8), (std::vector<int> { 0, 0, 0, 0, 0, 1, -1, 0 }));
}

TEST (TimelineEditing, DraggingOutToTheLeftHandsTheDeleteToTheView)
{
    TimelineRig rig;
    rig.threeClips();
    int deletes = 0;
    rig.grid->setOnTimelineChanged ([&] { ++deletes; });
    const auto before = juce::JSON::toString (rig.context().project[IDs::timeline]);
    rig.drag (TimelineRig::cell (0, 1), { 10.0f, 100.0f });
    EXPECT_EQ (deletes, 1);
    EXPECT_EQ (juce::JSON::toString (rig.context().project[IDs::timeline]), before);
}

TEST (TimelineEditing, MarkerStripSetsAndClearsTheStartAndEndMarkers)
{
    TimelineRig rig;
    auto& s = rig.settings();
    const auto upper = [] (int row) { return juce::Point<float> (12.0f, 33.0f * (float) row + 1.0f + 5.0f); };
    const auto lower = [] (int row) { return juce::Point<float> (12.0f, 33.0f * (float) row + 1.0f + 25.0f); };
    const int editsBefore = rig.projectEdits;

    rig.click (upper (3));
    EXPECT_TRUE ((bool) s[IDs::timelineStartActive]);
    EXPECT_EQ ((int) s[IDs::timelineStart], 3);
    EXPECT_GT (rig.projectEdits, editsBefore); // saved with the project: marks it changed
    EXPECT_TRUE (rig.context().undoStack.empty());

    rig.click (upper (5));
    EXPECT_EQ ((int) s[IDs::timelineStart], 5);
    rig.click (upper (5)); // the marked bar again removes it
    EXPECT_FALSE ((bool) s[IDs::timelineStartActive]);
    rig.click (upper (0)); // never on the first bar
    EXPECT_FALSE ((bool) s[IDs::timelineStartActive]);

    rig.click (lower (7));
    EXPECT_TRUE ((bool) s[IDs::timelineEndActive]);
    EXPECT_EQ ((int) s[IDs::timelineEnd], 8);
    saveSnapshot (*rig.grid, "timeline", "end_marker");
    rig.click (lower (7));
    EXPECT_FALSE ((bool) s[IDs::timelineEndActive]);
    rig.click (lower (15)); // never after the last bar
    EXPECT_FALSE ((bool) s[IDs::timelineEndActive]);
}

TEST (TimelineEditing, BarNumberClickSetsTheTemporaryStartOrRestartsPlayback)
{
    TimelineRig rig;
    double reported = -1.0;
    rig.grid->onTempStartChanged = [&] (double bar) { reported = bar; };
    rig.click ({ 30.0f, 33.0f * 6 + 15.0f });
    EXPECT_DOUBLE_EQ (rig.grid->playPosition, 6.0);
    EXPECT_DOUBLE_EQ (reported, 6.0);
    EXPECT_TRUE ((bool) rig.settings()[IDs::timelineTempStartActive]);
    EXPECT_DOUBLE_EQ ((double) rig.settings()[IDs::timelineTempStart], 6.0);

    // While the own transport runs: stop, the new start, play.
    std::vector<int> kinds;
    const int id = playerBus().subscribe ([&] (PlayerEvent& e) { kinds.push_back (e.kind); });
    rig.transport.running = true;
    rig.grid->timerCallback();
    rig.click ({ 30.0f, 33.0f * 2 + 15.0f });
    playerBus().unsubscribe (id);
    EXPECT_EQ ((int) rig.settings()[IDs::timelineTempStart], 2);
    ASSERT_GE (kinds.size(), 2u);
    EXPECT_EQ (kinds.front(), (int) PlayerEvent::stop);
    EXPECT_NE (std::find (kinds.begin(), kinds.end(), (int) PlayerEvent::play), kinds.end());
}

// The pad grid and the arrangement grid side by side, as the top-level panel places them, driven by
// one mouse: a box pressed on the pads and released over a cell of the arrangement lands there.
TEST (TimelineEditing, BoxesDraggedInFromThePadGridLandInTheirLane)
{
    TimelineRig rig;
    rig.makeLoop (1, 1, 120, 2);
    rig.makeSample (2);
    rig.context().project[IDs::pages][0].getArray()->set (0, rig.context().getBoxVar (1).clone());
    rig.context().project[IDs::pages][0].getArray()->set (1, rig.context().getBoxVar (2).clone());
    rig.settings().setProperty (IDs::timelineEdited, true, nullptr);
    rig.context().boxStateTable.updatePage (rig.context().project[IDs::pages][0]);
    rig.validate();

    juce::Component panel;
    panel.setBounds (0, 0, 1100, 700);
    LaunchpadEditor pads (*rig.processor);
    pads.setBounds (10, 60, pads.designWidth, pads.designHeight);
    pads.setActive (true);
    panel.addAndMakeVisible (pads);
    panel.addAndMakeVisible (*rig.grid);
    rig.grid->setTopLeftPosition (604, 110);
    rig.grid->padGridOffset = rig.grid->getPosition() - pads.getPosition();
    panel.setVisible (true);
    Mouse mouse (panel);
    const auto padCentre = [&] (int cell) { return pads.getPosition().toFloat() + juce::Point<float> (8.0f + 63.0f * (float) (cell % 8) + 30.0f, 74.0f + 63.0f * (float) (cell / 8) + 30.0f); };
    // Where the dragged cell's top-left must be for its centre to lie on a grid cell.
    const auto gridCell = [&] (int row, int column) { return rig.grid->getPosition().toFloat() + TimelineRig::cell (row, column, 2.0f, 2.0f); };

    const auto undoBefore = rig.context().undoStack.size();
    mouse.press (padCentre (0));
    EXPECT_TRUE (rig.grid->padDrag);
    mouse.dragTo (gridCell (4, 3)); // group 3: not in strict mode, any loop lane takes it
    EXPECT_TRUE (rig.grid->dropAllowed);
    EXPECT_EQ (rig.grid->targetBar, 4);
    EXPECT_EQ (rig.grid->targetTrack, 2);
    saveSnapshot (panel, "timeline", "pad_drag_in");
    mouse.release();
    EXPECT_FALSE (rig.grid->padDrag);
    EXPECT_EQ (rig.loopCell (4, 2), 1);
    EXPECT_EQ (rig.loopCell (5, 2), -1); // one bar, then a stop
    EXPECT_EQ (rig.context().undoStack.size(), undoBefore + 1);
    EXPECT_EQ (rig.grid->clipAt (4, 2).kind, 6);

    // A sample box on a loop lane is refused; on a sample lane it lands as a cell holding only its box.
    mouse.press (padCentre (1));
    mouse.dragTo (gridCell (6, 4));
    EXPECT_FALSE (rig.grid->dropAllowed);
    mouse.dragTo (gridCell (6, 10));
    EXPECT_TRUE (rig.grid->dropAllowed);
    mouse.release();
    EXPECT_EQ (rig.sampleCell (6, 9), 2);
    EXPECT_EQ (rig.context().project[IDs::timeline][6][IDs::s][1].getDynamicObject()->getProperties().size(), 1);

    // Released off the grid: nothing lands.
    const auto before = juce::JSON::toString (rig.context().project[IDs::timeline]);
    mouse.press (padCentre (0));
    mouse.dragTo (padCentre (9));
    mouse.release();
    EXPECT_EQ (juce::JSON::toString (rig.context().project[IDs::timeline]), before);

    panel.removeChildComponent (rig.grid.get());
}
