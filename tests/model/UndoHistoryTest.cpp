/*
 * Checks that undo and redo restore whole project documents and announce each restored step, and
 * that moving boxes rewrites the box numbers kept in choke lists and timeline cells. The undo
 * tests edit through a helper that snapshots and then writes to the live document, while an event
 * log counts what the context's two buses announce. The remapping tests write small JSON documents
 * into the project, apply a list of moves and compare the result as JSON text. Each test builds
 * its own context in a temporary folder.
 */
#include "common/TestSupport.h"
#include "model/Context.h"
#include <gtest/gtest.h>

namespace
{
juce::String nameOf (Context& context, int boxNo)
{
    // A box without a name yields an empty string here, which is how the tests recognise the state
    // before the first edit.
    return context.getBoxVar (boxNo)[IDs::name].toString();
}

// One edit as the editors make it: snapshot first, then change the live document.
void rename (Context& context, int boxNo, const juce::String& name)
{
    // Taken after the write, the snapshot would already hold the new name and an undo would appear
    // to change nothing.
    context.pushUndoSnapshot();
    context.getBoxVar (boxNo).getDynamicObject()->setProperty (IDs::name, name);
}

juce::String json (const juce::var& v)
{
    // The true puts everything on one line, so results can be compared with short literals such as
    // "[10, 11, 7]".
    return juce::JSON::toString (v, true);
}

// Both handlers capture this, so the log must be declared after the context: it is then destroyed
// first and unsubscribes while the buses still exist.
struct EventLog
{
    explicit EventLog (Context& c) : context (c)
    {
        modalId = context.modalBus.subscribe ([this] (ModalTypes type, juce::var payload)
        {
            if (type == ModalTypes::projectEdited && payload.isVoid())
                ++projectEdited;
        });
        launchpadId = context.launchpadBus.subscribe ([this] (LaunchpadEvent& e)
        {
            // Only an event with all three values at zero counts, so a boxesChanged carrying other
            // data would make the expected totals fail.
            if (e.type == LaunchpadEvent::boxesChanged && e.value == 0 && e.velocity == 0 && e.samplePosition == 0)
                ++boxesChanged;
        });
    }

    ~EventLog()
    {
        context.modalBus.unsubscribe (modalId);
        context.launchpadBus.unsubscribe (launchpadId);
    }

    Context& context;
    int modalId = -1, launchpadId = -1;
    int projectEdited = 0, boxesChanged = 0;
};
} // namespace

TEST (UndoHistory, UndoAndRedoStepThroughWholeDocuments)
{
    vbtest::TempFolder temp;
    Context context (temp.get());
    EventLog events (context);

    rename (context, 1, "one");
    rename (context, 1, "two");
    EXPECT_EQ (events.projectEdited, 2);
    // An edit announces projectEdited but not boxesChanged; the latter comes only from the undo
    // and redo steps below.
    EXPECT_EQ (events.boxesChanged, 0);

    const auto beforeUndo = json (context.project);
    context.undo();
    EXPECT_EQ (nameOf (context, 1), "one");
    EXPECT_EQ (events.boxesChanged, 1);
    EXPECT_EQ (events.projectEdited, 3);

    context.redo();
    // Comparing the whole document, not just the name, shows that redo brings back everything the
    // undo replaced.
    EXPECT_EQ (json (context.project), beforeUndo);
    EXPECT_EQ (events.boxesChanged, 2);
    EXPECT_EQ (events.projectEdited, 4);

    context.undo();
    context.undo();
    EXPECT_TRUE (nameOf (context, 1).isEmpty());
    EXPECT_TRUE (context.undoStack.empty());
    EXPECT_EQ (context.redoStack.size(), 2u);

    // Empty stacks: nothing happens, nothing is announced.
    context.undo();
    // Two boxesChanged came from the first undo and redo and two from the pair of undos above; the
    // undo on the empty stack adds none.
    EXPECT_EQ (events.boxesChanged, 4);
    context.redo();
    context.redo();
    EXPECT_EQ (nameOf (context, 1), "two");
    const int announced = events.boxesChanged;
    context.redo();
    EXPECT_EQ (events.boxesChanged, announced);

    // A new edit after an undo ends the redo history.
    context.undo();
    // The undo left "two" waiting on the redo stack. This edit discards it, so the redo below
    // finds nothing and "other" stays.
    rename (context, 2, "other");
    EXPECT_TRUE (context.redoStack.empty());
    context.redo();
    EXPECT_EQ (nameOf (context, 2), "other");

    context.clearUndoHistory();
    EXPECT_TRUE (context.undoStack.empty());
    EXPECT_TRUE (context.redoStack.empty());
}

TEST (UndoHistory, KeepsTenStepsEachWay)
{
    vbtest::TempFolder temp;
    Context context (temp.get());
    for (int edit = 1; edit <= 11; ++edit)
        rename (context, 1, "edit " + juce::String (edit));
    // Eleven edits push eleven snapshots, and the oldest, taken before edit 1, is dropped. An
    // ASSERT is used because the counts below depend on this size.
    ASSERT_EQ (context.undoStack.size(), 10u);

    // One call more than there are steps: ten undos go from edit 11 back to edit 1, and the
    // eleventh does nothing.
    for (int i = 0; i < 11; ++i)
        context.undo();
    // The state before the first edit is gone; the oldest reachable one is after edit 1.
    EXPECT_EQ (nameOf (context, 1), "edit 1");
    EXPECT_EQ (context.redoStack.size(), 10u);

    for (int i = 0; i < 11; ++i)
        context.redo();
    EXPECT_EQ (nameOf (context, 1), "edit 11");
    EXPECT_EQ (context.undoStack.size(), 10u);
}

TEST (UndoHistory, SnapshotsShareNothingWithTheLiveDocument)
{
    vbtest::TempFolder temp;
    Context context (temp.get());
    rename (context, 1, "one");
    rename (context, 1, "two");
    // Leaves one entry on each stack, which the back() calls below need.
    context.undo();

    // Editing the live document, its boxes and its timeline, after an undo or a redo touches no snapshot.
    const auto undoBefore = json (context.undoStack.back());
    const auto redoBefore = json (context.redoStack.back());
    context.getBoxVar (1).getDynamicObject()->setProperty (IDs::name, "changed");
    // Writes into a nested array, since a shallow copy of the document would still share it with
    // the snapshots.
    context.project[IDs::timeline][0][IDs::l].getArray()->set (0, 9);
    EXPECT_EQ (json (context.undoStack.back()), undoBefore);
    EXPECT_EQ (json (context.redoStack.back()), redoBefore);

    context.redo();
    // The redo has just pushed the live document here, including the name "changed" that was
    // written without a snapshot.
    const auto undoAfterRedo = json (context.undoStack.back());
    context.getBoxVar (1).getDynamicObject()->setProperty (IDs::name, "again");
    EXPECT_EQ (json (context.undoStack.back()), undoAfterRedo);
    // Arrays in a var are reference counted, so differing pointers prove a real copy where equal
    // text could not.
    EXPECT_NE (context.undoStack.back()[IDs::pages].getArray(), context.project[IDs::pages].getArray());

    // A redo installs a copy: changing the live document afterwards leaves a later undo's target alone.
    context.undo();
    EXPECT_EQ (nameOf (context, 1), "changed");
}

TEST (BoxRemapping, ChokeListsFollowMovedBoxes)
{
    vbtest::TempFolder temp;
    Context context (temp.get());
    // Replaces the whole box through the returned reference, so only the properties in the text
    // remain.
    auto set = [&] (int boxNo, const char* text) { context.getBoxVar (boxNo) = juce::JSON::parse (text); };
    set (20, R"({"type": 5, "choke": [3, 4, 7]})");
    set (21, R"({"type": 6, "choke": [4, 3]})");
    set (3, R"({"type": 5, "choke": [4]})");   // a source: left as it is
    set (4, R"({"type": 6, "choke": [3]})");
    set (22, R"({"type": 1, "choke": [3]})");  // not a sample or loop box
    set (23, R"({"type": 5, "choke": [7, 8]})");
    set (24, R"({"type": 6, "choke": 3})");    // not a list

    struct Case { std::vector<BoxMove> moves; int boxNo; const char* expected; };
    const Case cases[] = {
        { { { 3, 10 }, { 4, 11 } }, 20, "[10, 11, 7]" },
        { { { 3, 10 }, { 4, 11 } }, 21, "[11, 10]" },
        { { { 3, 10 }, { 4, 11 } }, 3, "[4]" },
        { { { 3, 10 }, { 4, 11 } }, 4, "[3]" },
        { { { 3, 10 }, { 4, 11 } }, 22, "[3]" },
        { { { 3, 10 }, { 4, 11 } }, 24, "3" },
        { { { 3, 10 }, { 3, 12 } }, 20, "[10, 4, 7]" },  // the first move of a box counts
        { { { 3, 4 }, { 4, 3 } }, 20, "[4, 3, 7]" },     // a swap rewrites each entry once
        { { { 0, 5 }, { 3, 0 } }, 20, "[3, 4, 7]" },     // moves outside the grid do nothing
    };
    // Every case starts from a fresh deep copy; otherwise one case's rewritten numbers would be
    // the next one's input.
    const auto original = context.project.clone();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.boxNo);
        context.project = original.clone();
        context.remapChokeIds (c.moves);
        EXPECT_EQ (json (context.getBoxVar (c.boxNo)[IDs::choke]), c.expected);
    }

    // A list without a moved box keeps its own array.
    context.project = original.clone();
    // The pointer is compared because a list rebuilt with the same numbers would look identical as
    // text.
    const auto* before = context.getBoxVar (23)[IDs::choke].getArray();
    context.remapChokeIds ({ { 3, 10 } });
    EXPECT_EQ (context.getBoxVar (23)[IDs::choke].getArray(), before);
}

TEST (BoxRemapping, TimelineCellsFollowMovedBoxes)
{
    vbtest::TempFolder temp;
    Context context (temp.get());
    context.project.getDynamicObject()->setProperty (IDs::timeline, juce::JSON::parse (R"([
        {"l": [3, 0, -1, 0, 0, 0, 0, 0], "s": [{"i": 4}, {}, {"i": 7, "v": 90}, {"i": 3, "s": 0.5}]},
        {},
        {"s": [{}, {"i": 4}]},
        {"l": [4, 3, 0, 0, 0, 0, 0, 12]}
    ])"));

    // Both the "l" entries and the "i" of each "s" entry are rewritten. Zeros, -1, unmoved boxes
    // such as 7 and 12, empty objects and the other properties must come through unchanged.
    context.remapTimelineIds ({ { 3, 10 }, { 4, 11 } });
    EXPECT_EQ (json (context.project[IDs::timeline]), json (juce::JSON::parse (R"([
        {"l": [10, 0, -1, 0, 0, 0, 0, 0], "s": [{"i": 11}, {}, {"i": 7, "v": 90}, {"i": 10, "s": 0.5}]},
        {},
        {"s": [{}, {"i": 11}]},
        {"l": [11, 10, 0, 0, 0, 0, 0, 12]}
    ])")));

    // No timeline at all: nothing to do, nothing created.
    context.project.getDynamicObject()->removeProperty (IDs::timeline);
    context.remapTimelineIds ({ { 3, 10 } });
    EXPECT_FALSE (context.project.hasProperty (IDs::timeline));
}
