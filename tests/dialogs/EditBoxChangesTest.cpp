/*
 * Checks how a box edit goes from recorded choices and final field texts to written properties,
 * and back again by undo. takeFinalTexts either returns a message and records nothing, or sets
 * obpm and choke; record sets the other values. applyTo then writes what was set to the selected
 * boxes, so the texts have to be taken before it runs. Renaming for a key change is checked on its
 * own first and then as part of applyTo.
 */
#include "common/GuiHarness.h"
#include "dialogs/EditBoxChanges.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include <gtest/gtest.h>

TEST (EditBoxChanges, TakesTheFinalTextsAtApply)
{
    // obpmValue is compared only where obpmSet is true, while chokeValue is compared in every row
    // and so has to be empty where no choke is set.
    struct Case
    {
        const char* obpm;
        const char* choke;
        bool blocked;
        bool obpmSet;
        int obpmValue;
        bool chokeSet;
        const char* chokeValue;
    };
    // The rows bracket the choke numbers: 512 passes, while 0 and 600 block the whole text even
    // beside a valid 12.
    const Case cases[] = {
        { "", "", false, false, 0, false, "" },                  // untouched fields change nothing
        { "120", "", false, true, 120, false, "" },
        { "0", "", true, false, 0, false, "" },                  // no tempo of 0
        { "", " 3 ,, 12 ", false, false, 0, true, "3,12" },      // blanks and empty tokens go
        { "", "12,600", true, false, 0, false, "" },             // the final text counts, not a keystroke before it
        { "", "12,0", true, false, 0, false, "" },
        { "", "1,512", false, false, 0, true, "1,512" },
        { "95", "7,x", true, false, 0, false, "" },              // a blocked Apply records nothing at all
    };
    for (const auto& c : cases)
    {
        // A new object for each row, so a value set by one row cannot pass for a result of the
        // next.
        EditBoxChanges changes;
        // The fourth argument is the choke text from before the edit. With that empty too, an
        // empty choke text is no change.
        const auto message = changes.takeFinalTexts (c.obpm, "", c.choke, "");
        const auto label = juce::String (c.obpm) + " | " + c.choke;
        EXPECT_EQ (message.isNotEmpty(), c.blocked) << label;
        EXPECT_EQ (changes.obpm.set, c.obpmSet) << label;
        if (c.obpmSet)
            EXPECT_EQ (changes.obpm.value, c.obpmValue) << label;
        EXPECT_EQ (changes.choke.set, c.chokeSet) << label;
        EXPECT_EQ (changes.choke.value, juce::String (c.chokeValue)) << label;
    }

    // Emptying a choke field that held a list records an empty list.
    EditBoxChanges emptied;
    // The same empty texts as in the first row of the table, but "4,5" stood in the field before,
    // so the empty text now counts as an edit.
    EXPECT_TRUE (emptied.takeFinalTexts ("", "", "", "4,5").isEmpty());
    EXPECT_TRUE (emptied.choke.set);
    EXPECT_EQ (emptied.choke.value, "");
}

TEST (EditBoxChanges, RenamesOnAKeyChange)
{
    // 2 C#, 24 Dm, 0 no key.
    EXPECT_EQ (renameForKeyChange ("Bass C# 120", 2, 24), "Bass Dm 120");
    EXPECT_EQ (renameForKeyChange ("Bass C#", 2, 24), "Bass C#") << "no space after the key name";
    // Key 0 takes out the key name together with one space, so no double space is left behind.
    EXPECT_EQ (renameForKeyChange ("Bass C# 120", 2, 0), "Bass 120");
    // The full result would be "Bassline Cm7 12", 15 characters; the first 12 end exactly after
    // "Cm7".
    EXPECT_EQ (renameForKeyChange ("Bassline C# 12", 2, 61), "Bassline Cm7") << "cut to 12 characters";
    EXPECT_EQ (renameForKeyChange ("Bassline C# 120", 2, 61).length(), 12);
}

TEST (EditBoxChanges, WritesOnlyTheTouchedPropertiesByTypeAndUndoes)
{
    vbtest::EditorHarness h;
    auto& context = h.context();
    // pageNo counts from 0. With 64 boxes to a page and 8 to a row, box 73 is 64 + 8 + 0 + 1:
    // second page, row 1, column 0.
    h.settings().setProperty (IDs::pageNo, 1, nullptr);

    // Page 2: box 65 a loop (C#), 66 a sample, 73 (row 1) a note box, 74 outside the selection.
    auto makeBox = [&context] (int boxNo, int type, const char* name, int key)
    {
        auto* o = context.getBoxVar (boxNo).getDynamicObject();
        // A failed ASSERT returns from this lambda only, not from the test.
        ASSERT_NE (o, nullptr) << boxNo;
        o->setProperty (IDs::type, type);
        o->setProperty (IDs::name, name);
        if (key != 0)
            o->setProperty (IDs::key, key);
    };
    makeBox (65, 6, "Bass C# 120", 2);
    makeBox (66, 5, "Snare", 0);
    makeBox (73, 1, "Note", 0);
    // Box 75 is in row 1, column 2, one column to the right of the selection.
    makeBox (75, 6, "Outside", 0);
    // Both ends of the selection are included: columns 0 to 1 and rows 0 to 1 make four boxes.
    context.selectionActive = true;
    context.selectionLeft = 0;
    context.selectionTop = 0;
    context.selectionRight = 1;
    context.selectionBottom = 1;

    int announced = 0;
    const int padId = context.launchpadBus.subscribe ([&] (LaunchpadEvent& e) { announced += e.type == LaunchpadEvent::boxesChanged; });

    // One set of changes for mixed types: the loop is to take group and key, the sample enableVel
    // and choke, and the note box the icon.
    EditBoxChanges changes;
    changes.group.record (3);
    changes.enableVel.record (true);
    changes.icon.record (44);
    changes.key.record (24);
    ASSERT_TRUE (changes.takeFinalTexts ("", "", "3, 12", "").isEmpty());
    ASSERT_TRUE (changes.applyTo (context, &h.processor().getSampleLoader()));

    const auto box = [&context] (int n) { return context.getBoxVar (n); };
    EXPECT_EQ ((int) box (65)[IDs::group], 3);
    EXPECT_FALSE (box (65).hasProperty (IDs::enableVel));
    EXPECT_FALSE (box (65).hasProperty (IDs::choke));
    EXPECT_EQ (box (65)[IDs::name].toString(), "Bass Dm 120");
    EXPECT_EQ ((int) box (65)[IDs::key], 24);
    EXPECT_TRUE ((bool) box (66)[IDs::enableVel]);
    EXPECT_FALSE (box (66).hasProperty (IDs::group));
    // The text "3, 12" is stored as an array of two numbers, not as text.
    ASSERT_TRUE (box (66)[IDs::choke].isArray());
    EXPECT_EQ (box (66)[IDs::choke].size(), 2);
    EXPECT_EQ ((int) box (66)[IDs::choke][1], 12);
    EXPECT_EQ ((int) box (73)[IDs::icon], 44);
    EXPECT_FALSE (box (73).hasProperty (IDs::group));
    EXPECT_FALSE (box (75).hasProperty (IDs::icon)) << "outside the selection";
    // Several boxes changed, yet listeners hear of it once for the whole apply.
    EXPECT_EQ (announced, 1);

    // One undo takes the whole edit back.
    context.undo();
    EXPECT_FALSE (context.getBoxVar (65).hasProperty (IDs::group));
    EXPECT_EQ (context.getBoxVar (65)[IDs::name].toString(), "Bass C# 120");
    EXPECT_FALSE (context.getBoxVar (66).hasProperty (IDs::choke));
    EXPECT_FALSE (context.getBoxVar (73).hasProperty (IDs::icon));

    // No selection: nothing written, no snapshot, nothing announced.
    context.selectionActive = false;
    const auto undoDepth = context.undoStack.size();
    // The same changes are still recorded, so only the missing selection can be the reason for the
    // refusal.
    EXPECT_FALSE (changes.applyTo (context, nullptr));
    EXPECT_EQ (context.undoStack.size(), undoDepth);
    EXPECT_EQ (announced, 2) << "undo announces, the refused apply does not";
    // The harness is declared before the counter and outlives it, so the handler, which holds a
    // reference to the counter, has to go first.
    context.launchpadBus.unsubscribe (padId);
}
