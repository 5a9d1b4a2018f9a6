#include "launchpad/GridRig.h"
#include "editor/KrAudioProcessorEditor.h"
#include "editor/TempoEditor.h"
#include "engine/LoopPlayerProcessor.h"
#include "samples/SampleLoader.h"
#include "samples/SampleTools.h"
#include <gtest/gtest.h>

using vbtest::GridRig;

namespace
{
// The grid with the page editor open, as the page editor leaves the settings.
struct EditRig : GridRig
{
    EditRig()
    {
        settings().setProperty (IDs::pageEdited, true, nullptr);
        modalSubscription = context().modalBus.subscribe ([this] (ModalTypes type, juce::var payload) {
            modal.push_back ({ type, payload });
        });
        processor->alert = [this] (juce::String title, juce::String message) { alerts.push_back ({ title, message }); };
    }
    ~EditRig() { context().modalBus.unsubscribe (modalSubscription); }

    void command (LaunchpadCommand code) { processor->postMessageCode ((int) code); }

    void select (int left, int top, int right, int bottom)
    {
        context().selectionActive = true;
        context().selectionLeft = left;
        context().selectionTop = top;
        context().selectionRight = right;
        context().selectionBottom = bottom;
    }
    juce::Rectangle<int> selection()
    {
        auto& c = context();
        if (! c.selectionActive)
            return {};
        return { c.selectionLeft, c.selectionTop, c.selectionRight - c.selectionLeft + 1, c.selectionBottom - c.selectionTop + 1 };
    }

    juce::var box (int cell, int page = 0) { return context().project[IDs::pages][page][cell]; }
    int type (int cell) { return (int) box (cell)[IDs::type]; }
    juce::String json (const juce::var& v) { return juce::JSON::toString (v, true); }

    int spinnerShows() { return count (ModalTypes::showSpinner); }
    int spinnerHides() { return count (ModalTypes::hideSpinner); }
    int count (ModalTypes type)
    {
        return (int) std::count_if (modal.begin(), modal.end(), [type] (const auto& m) { return m.first == type; });
    }
    // The spinner is up when the last show came after the last hide.
    bool spinnerShown()
    {
        for (auto it = modal.rbegin(); it != modal.rend(); ++it)
        {
            if (it->first == ModalTypes::showSpinner)
                return true;
            if (it->first == ModalTypes::hideSpinner)
                return false;
        }
        return false;
    }

    // A loaded loop box of the group, its voice playing as the loop its group plays.
    void playingLoop (int cell, int group)
    {
        const int id = cell + 1;
        setBox (0, cell, R"({"type": 6, "id": )" + juce::String (id) + R"(, "group": )" + juce::String (group)
                             + R"(, "bpm": 120, "name": "L"})");
        loadAudio (id);
        processor->getSamplePlayer().playSample (id, 127, 0, 0, 0, false);
        const juce::ScopedLock lock (context().timelineLock);
        auto& slot = processor->getLoopPlayer().currentSlots[(size_t) (group - 1)];
        slot = LoopSlot::reset (LoopSlot::start);
        slot.boxNo = id;
    }
    int loopSlotState (int group)
    {
        const juce::ScopedLock lock (context().timelineLock);
        return processor->getLoopPlayer().currentSlots[(size_t) (group - 1)].state;
    }

    std::vector<std::pair<ModalTypes, juce::var>> modal;
    std::vector<std::pair<juce::String, juce::String>> alerts;
    int modalSubscription = -1;
};

bool isPadEvent (const LaunchpadEvent& e)
{
    return e.type == LaunchpadEvent::padPressed || e.type == LaunchpadEvent::padReleased;
}

const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
const auto shiftLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
} // namespace

//==============================================================================
TEST (GridEditing, SelectionGesturesSelectTrimAndLeaveNoPendingPress)
{
    EditRig rig;
    rig.setBox (0, 9, R"({"type": 1, "no": 60})");   // (1, 1)
    rig.setBox (0, 27, R"({"type": 1, "no": 61})");  // (3, 3)
    rig.showPage();

    // A pad pressed and released before the page editor opened leaves nothing behind either.
    rig.settings().setProperty (IDs::pageEdited, false, nullptr);
    rig.mouse->click (GridRig::cellCentre (40));
    rig.settings().setProperty (IDs::pageEdited, true, nullptr);
    rig.events.clear();

    // A click selects the box alone; a second click deselects it.
    rig.mouse->click (GridRig::cellCentre (9));
    EXPECT_EQ (rig.selection(), juce::Rectangle<int> (1, 1, 1, 1));
    rig.mouse->click (GridRig::cellCentre (9));
    EXPECT_FALSE (rig.context().selectionActive);

    // A right-drag selects the rectangle whatever its direction, and a release in a gap counts the
    // cell whose pitch it falls in; the rectangle is trimmed to the rows and columns with boxes.
    struct Case { int from, to; juce::Rectangle<int> expected; };
    const Case cases[] = {
        { 0, 36, { 1, 1, 3, 3 } },  // (0, 0) to (4, 4): trimmed to the two boxes
        { 36, 0, { 1, 1, 3, 3 } },
        { 9, 27, { 1, 1, 3, 3 } },
        { 45, 63, { 5, 5, 1, 1 } }, // only empty boxes: collapses to the first cell
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from);
        rig.mouse->press (GridRig::cellCentre (c.from), right);
        rig.mouse->dragTo (GridRig::cellCentre (c.to) + juce::Point<float> (31.5f, 31.5f)); // in the gap
        rig.mouse->release();
        EXPECT_EQ (rig.selection(), c.expected);
    }

    // Shift-click extends the selection to the clicked cell.
    rig.select (1, 1, 1, 1);
    rig.mouse->click (GridRig::cellCentre (27), shiftLeft);
    EXPECT_EQ (rig.selection(), juce::Rectangle<int> (1, 1, 3, 3));

    // Selecting and dragging to the arrangement never reach the players.
    rig.settings().setProperty (IDs::pageEdited, false, nullptr);
    rig.settings().setProperty (IDs::timelineActive, true, nullptr);
    rig.settings().setProperty (IDs::timelineEdited, true, nullptr);
    rig.mouse->click (GridRig::cellCentre (9));
    rig.mouse->click (GridRig::cellCentre (10)); // an empty box: no drag at all
    rig.grid->timerCallback();
    EXPECT_TRUE (std::none_of (rig.events.begin(), rig.events.end(), isPadEvent));
}

TEST (GridEditing, DragToTheArrangementGoesThroughTheContextCallbacks)
{
    EditRig rig;
    rig.settings().setProperty (IDs::pageEdited, false, nullptr);
    rig.settings().setProperty (IDs::timelineActive, true, nullptr);
    rig.settings().setProperty (IDs::timelineEdited, true, nullptr);
    rig.setBox (0, 3, R"({"type": 6, "id": 4, "group": 2, "name": "Drag me"})");
    rig.showPage();

    juce::var started;
    std::vector<juce::Point<int>> moves;
    int ends = 0;
    rig.context().onBoxDragStart = [&] (juce::var box) { started = box; };
    rig.context().onBoxDragMove = [&] (int x, int y) { moves.push_back ({ x, y }); };
    rig.context().onBoxDragEnd = [&] { ++ends; };

    rig.mouse->press (GridRig::cellCentre (3));
    EXPECT_EQ (started[IDs::name].toString(), "Drag me");
    EXPECT_NE (started.getDynamicObject(), rig.box (3).getDynamicObject()) << "a copy, not the document's box";
    rig.mouse->dragTo ({ 300.0f, 300.0f });
    EXPECT_TRUE (rig.grid->getCell (3).getState().dragSource);
    vbtest::saveSnapshot (*rig.grid, "launchpad", "grid-drag-to-arrangement");
    rig.mouse->release();

    ASSERT_FALSE (moves.empty());
    EXPECT_EQ (moves.back(), juce::Point<int> (300, 300));
    EXPECT_EQ (ends, 1);
    EXPECT_FALSE (rig.grid->isDragging());
    EXPECT_EQ (rig.type (3), 6) << "the timeline places the box; the grid keeps it";
}

//==============================================================================
TEST (GridEditing, MovingBoxesRenumbersThemAndEverythingThatNamesThem)
{
    EditRig rig;
    rig.setBox (0, 0, R"({"type": 5, "id": 1, "name": "S"})");
    rig.playingLoop (1, 3);
    rig.box (1).getDynamicObject()->setProperty (IDs::choke, juce::JSON::parse ("[1, 41]")); // moves with its partner                                        // (1, 0), box 2, playing in group 3
    rig.setBox (0, 8, R"({"type": 1, "no": 60, "name": "N"})");   // (0, 1): a box without a number
    rig.setBox (0, 40, R"({"type": 5, "id": 41, "choke": [1, 2]})");
    rig.loadAudio (1);
    rig.context().project.getDynamicObject()->setProperty (IDs::timeline, juce::JSON::parse (R"([{"l": [2, 0], "s": [{"i": 1}]}])"));
    rig.showPage();
    const auto undoDepth = rig.context().undoStack.size();

    // Select the 2 x 2 block and drag it by its top-left box two columns to the right.
    rig.select (0, 0, 1, 1);
    rig.mouse->press (GridRig::cellCentre (0));
    EXPECT_EQ (rig.grid->getDraggedCells(), (std::vector<int> { 0, 8, 1 }));
    rig.mouse->dragTo (GridRig::cellCentre (2));
    EXPECT_TRUE (rig.grid->isMoveAllowed());
    EXPECT_EQ (rig.grid->getHighlightedCells(), (std::vector<int> { 2, 10, 3 }));
    const auto image = vbtest::saveSnapshot (*rig.grid, "launchpad", "grid-move-allowed");
    EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (8 + 2 * 63 - 1, 74 + 30), juce::Colours::white, 40)) << "white target frame";
    rig.mouse->release();

    EXPECT_EQ (rig.type (0), 0);
    EXPECT_EQ (rig.type (1), 0);
    EXPECT_EQ (rig.type (8), 0);
    EXPECT_EQ ((int) rig.box (2)[IDs::id], 3);
    EXPECT_EQ ((int) rig.box (3)[IDs::id], 4);
    EXPECT_EQ (rig.box (10)[IDs::name].toString(), "N");
    EXPECT_EQ (rig.json (rig.box (40)[IDs::choke]), "[3, 4]");
    EXPECT_EQ (rig.json (rig.box (3)[IDs::choke]), "[3, 41]");
    EXPECT_EQ (rig.json (rig.context().project[IDs::timeline][0][IDs::l]), "[4, 0]");
    EXPECT_EQ ((int) rig.context().project[IDs::timeline][0][IDs::s][0][IDs::i], 3);

    // The moved loop stopped and freed its group; both voices keep their audio under the new numbers.
    EXPECT_EQ (rig.loopSlotState (3), LoopSlot::idle);
    EXPECT_FALSE (rig.playing (4));
    {
        const juce::ScopedLock lock (rig.context().sampleLock);
        EXPECT_FALSE (rig.context().hasSampleVoice (1));
        EXPECT_FALSE (rig.context().hasSampleVoice (2));
        EXPECT_GE (rig.context().getSampleVoice (3).bufferIndex, 0);
        EXPECT_GE (rig.context().getSampleVoice (4).bufferIndex, 0);
    }
    EXPECT_FALSE (rig.context().selectionActive);
    EXPECT_EQ (rig.context().undoStack.size(), undoDepth + 1) << "one undo step";

    rig.context().undo();
    EXPECT_EQ ((int) rig.box (0)[IDs::id], 1);
    EXPECT_EQ (rig.json (rig.box (40)[IDs::choke]), "[1, 2]");
}

TEST (GridEditing, AMoveOntoAnotherBoxIsRefusedWithoutAnUndoStep)
{
    EditRig rig;
    rig.setBox (0, 0, R"({"type": 1, "no": 60})");
    rig.setBox (0, 1, R"({"type": 1, "no": 61})");
    rig.setBox (0, 3, R"({"type": 1, "no": 62})");
    rig.showPage();
    const auto undoDepth = rig.context().undoStack.size();

    rig.select (0, 0, 1, 0);
    rig.mouse->press (GridRig::cellCentre (0));
    rig.mouse->dragTo (GridRig::cellCentre (1)); // onto its own partner: allowed
    EXPECT_TRUE (rig.grid->isMoveAllowed());
    rig.mouse->dragTo (GridRig::cellCentre (2)); // the partner lands on box 4
    EXPECT_FALSE (rig.grid->isMoveAllowed());
    const auto image = vbtest::saveSnapshot (*rig.grid, "launchpad", "grid-move-refused");
    EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (8 + 3 * 63 - 1, 74 + 30), juce::Colour (0xfff01c00), 40));
    rig.mouse->dragTo (GridRig::cellCentre (7)); // would leave the grid: the targets stay
    EXPECT_EQ (rig.grid->getHighlightedCells(), (std::vector<int> { 2, 3 }));
    rig.mouse->release();

    EXPECT_EQ ((int) rig.box (0)[IDs::no], 60);
    EXPECT_EQ ((int) rig.box (1)[IDs::no], 61);
    EXPECT_EQ ((int) rig.box (3)[IDs::no], 62);
    EXPECT_EQ (rig.context().undoStack.size(), undoDepth);
    EXPECT_TRUE (rig.grid->getHighlightedCells().empty());
}

TEST (GridEditing, ADragWhoseSelectionWasDroppedSwapsTwoBoxesWithTheirVoices)
{
    EditRig rig;
    rig.setBox (0, 0, R"({"type": 5, "id": 1, "name": "A"})");
    rig.setBox (0, 5, R"({"type": 5, "id": 6, "name": "B", "choke": [1]})");
    rig.loadAudio (1);
    rig.loadAudio (6);
    rig.showPage();
    int bufferA = -1, bufferB = -1;
    {
        const juce::ScopedLock lock (rig.context().sampleLock);
        bufferA = rig.context().getSampleVoice (1).bufferIndex;
        bufferB = rig.context().getSampleVoice (6).bufferIndex;
    }

    rig.mouse->press (GridRig::cellCentre (0));
    rig.command (LaunchpadCommand::deselect); // e.g. the page editor closed meanwhile
    rig.mouse->dragTo (GridRig::cellCentre (5));
    EXPECT_EQ (rig.grid->getHighlightedCells(), std::vector<int> { 5 });
    rig.mouse->release();

    EXPECT_EQ (rig.box (5)[IDs::name].toString(), "A");
    EXPECT_EQ ((int) rig.box (5)[IDs::id], 6);
    EXPECT_EQ (rig.box (0)[IDs::name].toString(), "B");
    EXPECT_EQ ((int) rig.box (0)[IDs::id], 1);
    EXPECT_EQ (rig.json (rig.box (0)[IDs::choke]), "[6]") << "B chokes A, wherever A went";
    const juce::ScopedLock lock (rig.context().sampleLock);
    EXPECT_EQ (rig.context().getSampleVoice (6).bufferIndex, bufferA);
    EXPECT_EQ (rig.context().getSampleVoice (1).bufferIndex, bufferB);
}

//==============================================================================
TEST (GridEditing, CopyAndPasteWithPreviewAndEdgeClipping)
{
    EditRig rig;
    // A 2 x 3 block at (0, 0)-(1, 2) with an empty box inside it.
    rig.setBox (0, 0, R"({"type": 1, "no": 1})");
    rig.setBox (0, 8, R"({"type": 1, "no": 2})");
    rig.setBox (0, 16, R"({"type": 5, "id": 17, "name": "S", "choke": [1]})");
    rig.setBox (0, 1, R"({"type": 1, "no": 4})");
    rig.setBox (0, 17, R"({"type": 1, "no": 6})");
    rig.setBox (0, 41, R"({"type": 1, "no": 99})"); // under the empty entry of the last paste
    rig.showPage();

    rig.select (0, 0, 1, 2);
    rig.command (LaunchpadCommand::copy);
    ASSERT_EQ (rig.context().clipboardBoxes.size(), 6u);
    EXPECT_EQ (rig.context().clipboardColumns, 1);
    EXPECT_EQ (rig.context().clipboardRows, 2);
    const int order[] = { 1, 2, -1, 4, 0, 6 }; // column by column; -1 the sample
    for (int i = 0; i < 6; ++i)
    {
        if (order[i] < 0)
            continue;
        EXPECT_EQ ((int) rig.context().clipboardBoxes[(size_t) i][IDs::no], order[i]) << i;
    }
    EXPECT_FALSE (rig.context().selectionActive) << "copy deselects";

    // Paste at (3, 3): the sample gets the number of its new cell; the references stay.
    rig.select (3, 3, 3, 3);
    rig.command (LaunchpadCommand::paste);
    EXPECT_EQ ((int) rig.box (27)[IDs::no], 1);
    EXPECT_EQ ((int) rig.box (43)[IDs::id], 44);
    EXPECT_EQ (rig.json (rig.box (43)[IDs::choke]), "[1]");

    // Through the previewing Paste button a paste onto boxes is refused.
    rig.select (3, 2, 3, 2);
    rig.command (LaunchpadCommand::showPastePreview);
    EXPECT_FALSE (rig.grid->isMoveAllowed());
    const auto undoDepth = rig.context().undoStack.size();
    rig.command (LaunchpadCommand::paste);
    EXPECT_EQ (rig.context().undoStack.size(), undoDepth) << "refused: nothing to undo";
    EXPECT_TRUE (rig.context().selectionActive) << "the selection stays";
    EXPECT_EQ ((int) rig.box (19)[IDs::type], 0);
    rig.command (LaunchpadCommand::clearPastePreview);

    // Near the bottom-right corner only what falls on the page is pasted; the preview warns.
    rig.select (7, 6, 7, 6);
    rig.command (LaunchpadCommand::showPastePreview);
    EXPECT_TRUE (rig.grid->isPasteOverflow());
    EXPECT_EQ (rig.grid->getHighlightedCells(), (std::vector<int> { 55, 63 }));
    const auto preview = vbtest::saveSnapshot (*rig.grid, "launchpad", "grid-paste-preview-overflow");
    EXPECT_TRUE (vbtest::nearColour (preview.getPixelAt (8 + 7 * 63 - 1, 74 + 7 * 63 + 30), juce::Colour (0xffffea8a), 40))
        << "the targets warn that part of the paste falls off the page";
    rig.command (LaunchpadCommand::paste);
    EXPECT_EQ ((int) rig.box (55)[IDs::no], 1);
    EXPECT_EQ ((int) rig.box (63)[IDs::no], 2);

    // An empty clipboard entry leaves the box under it alone.
    rig.select (0, 4, 0, 4);
    rig.command (LaunchpadCommand::paste);
    EXPECT_EQ ((int) rig.box (41)[IDs::no], 99);
    EXPECT_EQ ((int) rig.box (40)[IDs::no], 2);
}

TEST (GridEditing, CutAndPasteMovesReferencesOnceAndRefusesToOverflow)
{
    EditRig rig;
    rig.setBox (0, 0, R"({"type": 5, "id": 1, "name": "Cut"})");
    rig.setBox (0, 8, R"({"type": 6, "id": 9, "name": "Other", "choke": [1]})");
    rig.loadAudio (1);
    rig.box (0).getDynamicObject()->setProperty (IDs::filePath, (rig.home / "box1.wav").getFullPathName());
    rig.context().project.getDynamicObject()->setProperty (IDs::timeline, juce::JSON::parse (R"([{"l": [0], "s": [{"i": 1}]}])"));
    rig.showPage();

    rig.select (0, 0, 0, 0);
    rig.command (LaunchpadCommand::cut);
    EXPECT_EQ (rig.type (0), 0);
    EXPECT_TRUE (rig.grid->isCutPending());

    // Cut boxes that would run off the page are not pasted: nothing changes, the user is told.
    rig.select (7, 7, 7, 7);
    rig.context().clipboardRows = 1; // a two-row clipboard whose second entry is the cut box
    rig.context().clipboardBoxes.insert (rig.context().clipboardBoxes.begin(), juce::JSON::parse (R"({"type": 0})"));
    const auto undoDepth = rig.context().undoStack.size();
    rig.command (LaunchpadCommand::paste);
    ASSERT_EQ (rig.alerts.size(), 1u);
    EXPECT_EQ (rig.alerts[0].first, LaunchpadEditor::overflowTitle);
    EXPECT_EQ (rig.type (63), 0);
    EXPECT_EQ (rig.context().undoStack.size(), undoDepth);
    EXPECT_TRUE (rig.grid->isCutPending());

    // Pasted where it fits, the choke list and the timeline follow the cut box.
    rig.select (5, 4, 5, 4); // the cut box lands on (5, 5), box 46
    rig.command (LaunchpadCommand::paste);
    EXPECT_EQ ((int) rig.box (45)[IDs::id], 46);
    EXPECT_EQ (rig.json (rig.box (8)[IDs::choke]), "[46]");
    EXPECT_EQ ((int) rig.context().project[IDs::timeline][0][IDs::s][0][IDs::i], 46);
    EXPECT_EQ (rig.context().log[rig.context().log.size() - 1], "Pasting, type: 5");
    // Its audio went with the cut: it loads on the loader's worker, not inside the paste.
    auto& player = rig.processor->getSamplePlayer();
    EXPECT_TRUE (player.isAwaitingAudio (46));
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! player.isAwaitingAudio (46); }, 10000));
    {
        const juce::ScopedLock lock (rig.context().sampleLock);
        EXPECT_GE (rig.context().getSampleVoice (46).bufferIndex, 0) << "the pasted box is loaded";
    }

    // A second paste of the same clipboard is a plain copy: nothing names it.
    rig.select (6, 0, 6, 0);
    rig.command (LaunchpadCommand::paste);
    EXPECT_EQ ((int) rig.box (14)[IDs::id], 15);
    EXPECT_EQ (rig.json (rig.box (8)[IDs::choke]), "[46]");
}

// Cut boxes pasted partly over their own place: every reference follows its box exactly once, in the
// pasted boxes' own choke lists as in the others and in the arrangement.
TEST (GridEditing, CutAndPasteOverTheCutAreaKeepsChokeListsRight)
{
    EditRig rig;
    rig.setBox (0, 0, R"({"type": 5, "id": 1, "name": "A", "choke": [2]})");
    rig.setBox (0, 1, R"({"type": 5, "id": 2, "name": "B", "choke": [1]})");
    rig.setBox (0, 8, R"({"type": 6, "id": 9, "name": "C", "choke": [1, 2]})");
    rig.context().project.getDynamicObject()->setProperty (IDs::timeline,
                                                           juce::JSON::parse (R"([{"l": [1, 2, 9, 0, 0, 0, 0, 0]}])"));
    rig.showPage();

    rig.select (0, 0, 1, 0);
    rig.command (LaunchpadCommand::cut);
    rig.select (1, 0, 1, 0); // one column right: A lands where B was
    rig.command (LaunchpadCommand::paste);

    EXPECT_EQ (rig.type (0), 0);
    EXPECT_EQ (rig.box (1)[IDs::name].toString(), "A");
    EXPECT_EQ (rig.box (2)[IDs::name].toString(), "B");
    EXPECT_EQ ((int) rig.box (1)[IDs::id], 2);
    EXPECT_EQ ((int) rig.box (2)[IDs::id], 3);
    EXPECT_EQ (rig.json (rig.box (1)[IDs::choke]), "[3]") << "A still chokes B";
    EXPECT_EQ (rig.json (rig.box (2)[IDs::choke]), "[2]") << "B still chokes A";
    EXPECT_EQ (rig.json (rig.box (8)[IDs::choke]), "[2, 3]");
    EXPECT_EQ (rig.json (rig.context().project[IDs::timeline][0][IDs::l]), "[2, 3, 9, 0, 0, 0, 0, 0]");
}

TEST (GridEditing, PasteAndDeleteSilenceTheBoxesTheyReplace)
{
    EditRig rig;
    rig.setBox (0, 0, R"({"type": 1, "no": 60})");
    rig.playingLoop (9, 2);                          // box 10 in group 2
    rig.playingLoop (20, 5);                         // box 21 in group 5
    rig.showPage();
    ASSERT_TRUE (rig.playing (10));

    // A paste without a preview (the keyboard's) overwrites the playing loop and stops it first.
    rig.select (0, 0, 0, 0);
    rig.command (LaunchpadCommand::copy);
    rig.select (1, 1, 1, 1);
    rig.command (LaunchpadCommand::paste);
    EXPECT_EQ ((int) rig.box (9)[IDs::no], 60);
    EXPECT_FALSE (rig.playing (10));
    EXPECT_EQ (rig.loopSlotState (2), LoopSlot::idle);
    {
        const juce::ScopedLock lock (rig.context().sampleLock);
        EXPECT_FALSE (rig.context().hasSampleVoice (10)) << "a note box keeps no voice";
    }

    // Deleting a playing loop stops it at once and frees its group; one undo step brings it back.
    const auto undoDepth = rig.context().undoStack.size();
    rig.select (4, 2, 4, 2);
    rig.command (LaunchpadCommand::deleteBoxes);
    EXPECT_EQ (rig.type (20), 0);
    EXPECT_FALSE (rig.playing (21));
    EXPECT_EQ (rig.loopSlotState (5), LoopSlot::idle);
    EXPECT_EQ (rig.context().undoStack.size(), undoDepth + 1);
    rig.context().undo();
    EXPECT_EQ (rig.type (20), 6);
}

//==============================================================================
TEST (GridEditing, TempoConversionConvertsLoopsAndRecoversFromABusyLoader)
{
    EditRig rig;
    rig.settings().setProperty (IDs::bpm, 120, nullptr);
    const auto file = rig.home.get().getChildFile ("loop.wav");
    ASSERT_TRUE (vbtest::writeAudioFile (file, 44100.0, 1, 44100, vbtest::sine (220.0, 44100.0)));
    const auto path = file.getFullPathName().replace ("\\", "\\\\");
    auto loop = [&] (int cell, int bpm, const juce::String& filePath)
    {
        rig.setBox (0, cell, R"({"type": 6, "id": )" + juce::String (cell + 1) + R"(, "bpm": )" + juce::String (bpm)
                                 + R"(, "obpm": )" + juce::String (bpm) + R"(, "filePath": ")" + filePath + R"("})");
    };
    loop (0, 100, path);
    loop (1, 120, path);                 // already at the project tempo
    loop (2, 0, path);                   // no tempo
    loop (3, 90, "");                    // no file
    loop (4, 90, path + ".missing");     // unreadable
    rig.showPage();

    // The loader busy with another job: the request is refused; no spinner stays up, the user is told.
    auto& loader = rig.processor->getSampleLoader();
    loader.busy = true;
    rig.command (LaunchpadCommand::convertTempoAll);
    loader.busy = false;
    EXPECT_FALSE (rig.grid->conversionRunning);
    EXPECT_FALSE (rig.spinnerShown());
    ASSERT_EQ (rig.alerts.size(), 1u);
    EXPECT_EQ (rig.alerts[0].first, SampleTools::busyTitle);
    EXPECT_EQ ((int) rig.box (0)[IDs::bpm], 100);

    // Free, only the first loop converts.
    rig.command (LaunchpadCommand::convertTempoAll);
    EXPECT_TRUE (rig.grid->conversionRunning);
    EXPECT_TRUE (rig.spinnerShown());
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return rig.grid->conversionFinished.load(); }, 20000));
    rig.grid->timerCallback();
    EXPECT_FALSE (rig.grid->conversionRunning);
    EXPECT_FALSE (rig.spinnerShown());
    EXPECT_EQ ((int) rig.box (0)[IDs::bpm], 120);
    EXPECT_EQ ((int) rig.box (3)[IDs::bpm], 90);
    EXPECT_EQ ((int) rig.box (4)[IDs::bpm], 90);

    // Outside 40..200 BPM nothing converts at all.
    rig.settings().setProperty (IDs::bpm, 210, nullptr);
    const int shows = rig.spinnerShows();
    rig.command (LaunchpadCommand::convertTempoAll);
    EXPECT_EQ (rig.spinnerShows(), shows);

    // The selection's loops to the dialog's tempo; a busy loader again leaves no spinner.
    rig.settings().setProperty (IDs::tmp, 90, nullptr);
    rig.select (0, 0, 1, 0);
    loader.busy = true;
    rig.command (LaunchpadCommand::convertSelectedTempo);
    loader.busy = false;
    EXPECT_FALSE (rig.grid->conversionRunning);
    EXPECT_FALSE (rig.spinnerShown());
    EXPECT_EQ (rig.alerts.size(), 2u);

    rig.command (LaunchpadCommand::convertSelectedTempo);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return rig.grid->conversionFinished.load(); }, 20000));
    rig.grid->timerCallback();
    EXPECT_EQ ((int) rig.box (0)[IDs::bpm], 90);
    EXPECT_EQ ((int) rig.box (1)[IDs::bpm], 90);
}

TEST (GridEditing, TheTempoBarOffersApplyAgainWhenTheBusyLoaderRefusedTheConversion)
{
    EditRig rig;
    TempoEditor bar (*rig.processor);
    bar.setBounds (0, 0, 135, 29);
    bar.setVisible (true);
    rig.settings().setProperty (IDs::bpm, 120, nullptr);
    const auto file = rig.home / "loop.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (file, 8000.0, 1, 8000, vbtest::sine (220.0, 8000.0)));
    rig.setBox (0, 0, R"({"type": 6, "id": 1, "bpm": 100})");
    rig.box (0).getDynamicObject()->setProperty (IDs::filePath, file.getFullPathName());
    rig.showPage();
    rig.processor->confirm = [] (juce::String, juce::String, juce::String, std::function<void (bool)> result) { result (true); };
    bar.bpmField.editor.setText ("120", false);
    bar.updateApplyButton();
    ASSERT_TRUE (bar.applyBtn.isVisible());

    auto& loader = rig.processor->getSampleLoader();
    loader.busy = true;
    bar.applyBtn.onClick();
    EXPECT_FALSE (bar.applyBtn.isVisible());
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! rig.alerts.empty(); }, 2000));
    loader.busy = false;

    EXPECT_EQ (rig.alerts[0].first, SampleTools::busyTitle);
    EXPECT_FALSE (rig.spinnerShown());
    EXPECT_FALSE (rig.grid->conversionRunning);
    EXPECT_EQ ((int) rig.box (0)[IDs::bpm], 100);
    EXPECT_TRUE (bar.applyBtn.isVisible()) << "the loop still differs: Apply is offered again";
}

//==============================================================================
TEST (GridEditing, DroppedFilesAndFoldersFillConsecutiveEmptyBoxes)
{
    EditRig rig;
    rig.settings().setProperty (IDs::pageEdited, false, nullptr);
    rig.setBox (0, 2, R"({"type": 1, "no": 60})"); // skipped over
    rig.showPage();
    rig.processor->getSampleLoader().prepared = true;

    const auto folder = rig.home.get().getChildFile ("drop");
    const auto nested = folder.getChildFile ("a/b");
    ASSERT_TRUE (nested.createDirectory());
    auto wav = [] (const juce::File& f, double seconds)
    {
        return vbtest::writeAudioFile (f, 8000.0, 1, (int) (seconds * 8000.0), vbtest::sine (440.0, 8000.0));
    };
    ASSERT_TRUE (wav (folder.getChildFile ("1 kick.wav"), 0.2));
    ASSERT_TRUE (wav (nested.getChildFile ("2 snare.WAV"), 0.2));
    ASSERT_TRUE (wav (folder.getChildFile ("a/3 long.wav"), 33.0));
    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("not audio"));
    // A link back to the dropped folder: walked once, never round and round.
    ASSERT_TRUE (folder.createSymbolicLink (nested.getChildFile ("loop"), true));

    EXPECT_FALSE (rig.grid->isInterestedInFileDrag ({ folder.getChildFile ("notes.txt").getFullPathName() }));
    EXPECT_TRUE (rig.grid->isInterestedInFileDrag ({ folder.getFullPathName() }));
    EXPECT_TRUE (rig.grid->isInterestedInFileDrag ({ "/nowhere/x.AIFF" }));

    // A drop on an occupied box, or outside the boxes, does nothing.
    const auto at = [] (int cell) { return GridRig::cellCentre (cell).toInt(); };
    rig.grid->filesDropped ({ folder.getFullPathName() }, at (2).x, at (2).y);
    rig.grid->filesDropped ({ folder.getFullPathName() }, 540, 10);
    EXPECT_EQ (rig.spinnerShows(), 0);

    rig.grid->filesDropped ({ folder.getFullPathName() }, at (1).x, at (1).y);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! rig.alerts.empty(); }, 30000));
    EXPECT_EQ (rig.alerts[0].first, "Samples Skipped");
    EXPECT_EQ (rig.alerts[0].second, "The following samples exceeded the 32-second limit and were skipped:\n\n- 3 long\n");
    EXPECT_TRUE (rig.grid->getSkippedFiles().isEmpty());
    EXPECT_FALSE (rig.spinnerShown());

    // Boxes 2 and 4 (box 3 holds a note), in the order of the paths.
    EXPECT_EQ (rig.box (1)[IDs::filePath].toString().fromLastOccurrenceOf ("/", false, false), "1 kick.wav");
    EXPECT_EQ (rig.box (3)[IDs::filePath].toString().fromLastOccurrenceOf ("/", false, false), "2 snare.WAV");
    EXPECT_EQ (rig.type (4), 0);
    EXPECT_EQ ((int) rig.box (2)[IDs::no], 60);
}

TEST (GridEditing, MediaExplorerItemsAndTheSkippedFilesMessage)
{
    EditRig rig;
    rig.settings().setProperty (IDs::pageEdited, false, nullptr);
    rig.showPage();
    rig.processor->getSampleLoader().prepared = true;

    const auto kept = rig.home.get().getChildFile ("kept.ogg.wav");
    const auto gone = rig.home.get().getChildFile ("gone.wav");
    ASSERT_TRUE (vbtest::writeAudioFile (kept, 8000.0, 1, 1600, vbtest::sine (440.0, 8000.0)));

    juce::Array<juce::var> items { gone.getFullPathName(), rig.home.get().getFullPathName(), "", kept.getFullPathName() };
    juce::DragAndDropTarget::SourceDetails details (juce::var (items), nullptr, GridRig::cellCentre (0).toInt());
    EXPECT_TRUE (rig.grid->isInterestedInDragSource (details));
    EXPECT_FALSE (rig.grid->isInterestedInDragSource ({ juce::var (juce::Array<juce::var>()), nullptr, {} }));
    rig.grid->itemDropped (details);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return rig.spinnerHides() > 0 && ! rig.spinnerShown(); }, 30000));
    EXPECT_TRUE (rig.box (0)[IDs::filePath].toString().endsWith ("kept.ogg.wav"));
    EXPECT_EQ (rig.type (1), 0);
    EXPECT_TRUE (rig.alerts.empty());

    // The loader busy: the drop is answered at once, without a spinner left behind.
    rig.processor->getSampleLoader().busy = true;
    juce::DragAndDropTarget::SourceDetails again (juce::var (juce::Array<juce::var> { kept.getFullPathName() }), nullptr,
                                                  GridRig::cellCentre (5).toInt());
    rig.grid->itemDropped (again);
    rig.processor->getSampleLoader().busy = false;
    EXPECT_FALSE (rig.spinnerShown());
    ASSERT_EQ (rig.alerts.size(), 1u);
    EXPECT_EQ (rig.alerts[0].first, SampleTools::busyTitle);

    struct Case { juce::StringArray names; const char* expected; };
    const Case cases[] = {
        { { "a" }, "The following samples exceeded the 32-second limit and were skipped:\n\n- a\n" },
        { { "a", "b" }, "The following samples exceeded the 32-second limit and were skipped:\n\n- a\n- b\n" },
        { { "a", "b", "c", "d", "e" }, "5 samples exceeded the 32-second limit and were skipped." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LaunchpadEditor::skippedFilesMessage (c.names), c.expected);
}

// A folder dropped on the pads of the real editor: the files that load fill consecutive pads, and one
// box names both the files too long to load and those that could not be read (a damaged file, one
// without audio), which leave no empty pad behind.
TEST (GridEditing, AFolderDropNamesTheSkippedAndUnreadableFilesInOneBox)
{
    vbtest::EditorHarness h;
    auto& editor = dynamic_cast<KrAudioProcessorEditor&> (h.editor());
    auto& grid = editor.controllerPanel.launchpadEditor;
    h.settings().setProperty (IDs::pageNo, 0, nullptr);
    h.processor().getSampleLoader().prepared = true;
    std::vector<std::pair<juce::String, juce::String>> alerts;
    h.processor().alert = [&alerts, shown = h.processor().alert] (juce::String title, juce::String message)
    {
        alerts.push_back ({ title, message });
        if (shown)
            shown (title, message);
    };

    vbtest::TempFolder folder;
    auto wav = [] (const juce::File& f, int frames)
    {
        return vbtest::writeAudioFile (f, 8000.0, 1, frames, vbtest::sine (440.0, 8000.0));
    };
    ASSERT_TRUE (wav (folder / "1 good.wav", 1600));
    ASSERT_TRUE (wav (folder / "2 long.wav", 33 * 8000));
    ASSERT_TRUE (wav (folder / "3 damaged.wav", 1600));
    juce::MemoryBlock header;
    ASSERT_TRUE ((folder / "3 damaged.wav").loadFileAsData (header));
    header.setSize (30); // cut inside its format chunk
    ASSERT_TRUE ((folder / "3 damaged.wav").replaceWithData (header.getData(), header.getSize()));
    ASSERT_TRUE (wav (folder / "4 empty.wav", 0));
    ASSERT_TRUE (wav (folder / "5 good.wav", 1600));

    const auto at = vbtest::GridRig::cellCentre (0).toInt();
    ASSERT_TRUE (grid.isInterestedInFileDrag ({ folder.get().getFullPathName() }));
    grid.filesDropped ({ folder.get().getFullPathName() }, at.x, at.y);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! alerts.empty(); }, 30000));
    vbtest::pumpMessages (100);

    // The good files on pads 1 and 2, and nothing after them.
    auto fileOf = [&h] (int boxNo) { return juce::File (h.context().getBoxVar (boxNo)[IDs::filePath].toString()).getFileName(); };
    EXPECT_EQ (fileOf (1), "1 good.wav");
    EXPECT_EQ (fileOf (2), "5 good.wav");
    for (int n = 3; n <= 6; ++n)
        EXPECT_EQ ((int) h.context().getBoxVar (n)[IDs::type], (int) LaunchpadData::BoxType::empty) << n;

    // One box, shown in the editor, naming the three files that did not load and none that did.
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].first, "Samples Skipped");
    const auto& message = alerts[0].second;
    EXPECT_TRUE (message.startsWith ("The following samples exceeded the 32-second limit and were skipped:\n\n- 2 long\n")) << message;
    EXPECT_TRUE (message.contains ((folder / "3 damaged.wav").getFullPathName() + ": ")) << message;
    EXPECT_TRUE (message.contains ((folder / "4 empty.wav").getFullPathName() + ": ")) << message;
    EXPECT_FALSE (message.contains ("good")) << message;
    ASSERT_TRUE (editor.alertOverlay.isVisible());
    EXPECT_EQ (editor.alertOverlay.getAlert().title, "Samples Skipped");
    EXPECT_EQ (editor.alertOverlay.getAlert().message, message);
    vbtest::saveSnapshot (editor, "launchpad", "folder-drop-report");

    // Only unreadable files: the load-error box alone; all loaded: no box.
    struct Case { juce::StringArray skipped, unreadable; juce::String title; };
    const Case cases[] = {
        { {}, { "/a/x.wav: it holds no audio" }, SampleLoader::failedFilesTitle },
        { { "long" }, {}, "Samples Skipped" },
        { {}, {}, {} },
    };
    for (const auto& c : cases)
    {
        const auto report = LaunchpadEditor::dropReport (c.skipped, c.unreadable);
        EXPECT_EQ (report.title, c.title);
        for (const auto& entry : c.unreadable)
            EXPECT_TRUE (report.message.contains (entry));
    }
}
