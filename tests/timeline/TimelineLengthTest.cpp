// The arrangement's length field: typing only checks, a commit (Return, leaving the field, a step,
// Apply) resizes the project's bars in one undo step, asks before clips are cut or markers switched
// off, and keeps the markers valid.
#include "timeline/TimelineViewRig.h"

using namespace vbtest;

namespace
{
// Types into the field as keystrokes do: the text changes one character at a time, and the text
// editor delivers each change as a posted message.
void type (TimelineLengthEditor& length, const juce::String& text)
{
    length.field.editor.setText ({}, true);
    pumpMessages (5);
    for (auto c : text)
    {
        length.field.editor.insertTextAtCaret (juce::String::charToString (c));
        pumpMessages (5);
    }
}

void pressReturn (TimelineLengthEditor& length)
{
    length.field.editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (5);
}

juce::String barJson (TimelineViewRig& rig, int bar)
{
    return juce::JSON::toString (rig.context().project[IDs::timeline][bar], true);
}
} // namespace

TEST (TimelineLength, TypingOnlyChecksAndACommitResizesInOneUndoStep)
{
    TimelineViewRig rig;
    auto& length = rig.view.lengthEditor;
    rig.settings().setProperty (IDs::timelineStartActive, true, nullptr);
    rig.settings().setProperty (IDs::timelineStart, 12, nullptr);

    // "3", "30", "300": none of the half-typed values is applied, so the start marker at bar 12 is
    // never cut away on the way to 300 bars.
    type (length, "300");
    EXPECT_EQ (rig.bars(), 16);
    EXPECT_TRUE (rig.context().undoStack.empty());
    EXPECT_TRUE (rig.confirmations.isEmpty());
    pressReturn (length);
    EXPECT_EQ (rig.bars(), 300);
    EXPECT_EQ (rig.context().undoStack.size(), 1u);
    EXPECT_TRUE ((bool) rig.settings()[IDs::timelineStartActive]);
    EXPECT_EQ (length.field.getText(), "300");
    EXPECT_EQ (rig.view.grid.numRows(), 300);

    // Out of range or not a number: the field returns to the length on commit, nothing changes.
    for (const char* text : { "9", "0", "" })
    {
        type (length, text);
        pressReturn (length);
        EXPECT_EQ (rig.bars(), 300) << text;
        EXPECT_EQ (length.field.getText(), "300") << text;
    }
    EXPECT_EQ (rig.context().undoStack.size(), 1u);

    // Leaving the field commits too.
    type (length, "40");
    EXPECT_EQ (rig.bars(), 300);
    length.field.editor.focusLost (juce::Component::focusChangedByMouseClick);
    EXPECT_TRUE (pumpUntil ([&] { return rig.bars() == 40; }));

    // Undo restores the bars.
    rig.view.undoBtn.onClick();
    EXPECT_EQ (rig.bars(), 300);
    EXPECT_EQ (length.field.getText(), "300");
}

TEST (TimelineLength, GrowingStopsLoopsThatRanToTheOldEnd)
{
    struct Case
    {
        std::vector<int> runningGroups;
        const char* firstNewBar;
    };
    const Case cases[] {
        { { 0, 2 }, R"({"l": [-1, 0, -1, 0, 0, 0, 0, 0]})" },
        { {}, "{}" },
    };
    for (const auto& c : cases)
    {
        TimelineViewRig rig;
        rig.makeLoop (1, 1);
        for (int g : c.runningGroups)
            rig.setLoopCell (3, g, 1);
        rig.validate();
        rig.view.lengthEditor.increase.onClick();
        rig.view.lengthEditor.increase.onClick();
        ASSERT_EQ (rig.bars(), 18);
        EXPECT_EQ (barJson (rig, 16), c.firstNewBar);
        EXPECT_EQ (barJson (rig, 17), "{}");
        EXPECT_EQ (rig.context().undoStack.size(), 2u); // one step per press
    }
}

TEST (TimelineLength, ShorteningAsksOnlyOnCommitWhenClipsWouldGo)
{
    TimelineViewRig rig;
    auto& length = rig.view.lengthEditor;
    type (length, "40");
    pressReturn (length);
    rig.makeSample (3);
    rig.context().timelineBuilder.setSampleCell (31, 8, 3, 0, 0.0f); // a grown bar is an empty object
    rig.validate();
    EXPECT_EQ (rig.view.usedBars(), 32);

    // At or above the used bars: no question.
    type (length, "32");
    EXPECT_FALSE (length.apply.isVisible());
    pressReturn (length);
    EXPECT_EQ (rig.bars(), 32);
    EXPECT_TRUE (rig.confirmations.isEmpty());

    // Below: Apply appears while typing, the question comes with the commit.
    type (length, "20");
    EXPECT_TRUE (length.apply.isVisible());
    EXPECT_TRUE (rig.confirmations.isEmpty());
    EXPECT_EQ (rig.bars(), 32);

    rig.confirmAnswer = false;
    length.apply.onClick();
    ASSERT_EQ (rig.confirmations.size(), 1);
    EXPECT_EQ (rig.confirmations[0], "Apply Timeline Length|Reducing timeline to 20 bars will remove data in bars 21...32. Continue?|Apply");
    EXPECT_EQ (rig.bars(), 32);
    EXPECT_TRUE (length.apply.isVisible());
    EXPECT_EQ (length.field.getText(), "20");

    rig.confirmAnswer = true;
    pressReturn (length);
    EXPECT_EQ (rig.confirmations.size(), 2);
    EXPECT_EQ (rig.bars(), 20);
    EXPECT_FALSE (length.apply.isVisible());
    EXPECT_EQ (rig.view.usedBars(), 0);
}

TEST (TimelineLength, MarkersBeyondTheNewEndAreSwitchedOffAndTheStepsClamp)
{
    struct Case
    {
        const juce::Identifier* active;
        const juce::Identifier* bar;
        int at, newLength;
        bool stays;
    };
    const Case cases[] {
        { &IDs::timelineStartActive, &IDs::timelineStart, 20, 20, false },
        { &IDs::timelineStartActive, &IDs::timelineStart, 19, 20, true },
        { &IDs::timelineEndActive, &IDs::timelineEnd, 20, 20, true },
        { &IDs::timelineEndActive, &IDs::timelineEnd, 20, 19, false },
    };
    for (const auto& c : cases)
    {
        TimelineViewRig rig;
        auto& length = rig.view.lengthEditor;
        type (length, "24");
        pressReturn (length);
        rig.settings().setProperty (*c.active, true, nullptr);
        rig.settings().setProperty (*c.bar, c.at, nullptr);
        type (length, juce::String (c.newLength));
        pressReturn (length);
        EXPECT_EQ ((bool) rig.settings()[*c.active], c.stays) << c.active->toString() << " " << c.at << " " << c.newLength;
    }

    TimelineViewRig rig;
    auto& length = rig.view.lengthEditor;
    length.decrease.onClick(); // 16 is the least
    EXPECT_EQ (rig.bars(), 16);
    EXPECT_TRUE (rig.context().undoStack.empty());
    type (length, "999");
    pressReturn (length);
    length.increase.onClick(); // 999 the most
    EXPECT_EQ (rig.bars(), 999);
    EXPECT_EQ (rig.context().undoStack.size(), 1u);

    // With the view closed typing and steps change nothing.
    rig.close();
    length.decrease.onClick();
    EXPECT_EQ (rig.bars(), 999);
}

TEST (TimelineLength, AStepStartsFromTheCommittedLengthUnlessTheFieldHoldsALength)
{
    TimelineViewRig rig;
    auto& length = rig.view.lengthEditor;
    Mouse mouse (rig.view);
    type (length, "40");
    pressReturn (length);
    rig.settings().setProperty (IDs::timelineStartActive, true, nullptr);
    rig.settings().setProperty (IDs::timelineStart, 30, nullptr);

    struct Case
    {
        const char* typed;
        tq::Button* step;
        int bars;
    };
    const Case cases[] {
        { "2", &length.decrease, 39 },   // half-typed: from the committed 40
        { "", &length.increase, 40 },    // nothing typed: from the committed 39
        { "9", &length.increase, 41 },
        { "35", &length.increase, 36 },  // a length of its own: from it
    };
    for (const auto& c : cases)
    {
        type (length, c.typed);
        mouse.clickOn (*c.step);
        EXPECT_EQ (rig.bars(), c.bars) << c.typed;
        EXPECT_EQ (length.field.getText(), juce::String (c.bars)) << c.typed;
    }
    EXPECT_TRUE (rig.confirmations.isEmpty());
    EXPECT_TRUE ((bool) rig.settings()[IDs::timelineStartActive]);
}

TEST (TimelineLength, AResizeThatSwitchesMarkersOffAsksAndItsUndoSwitchesThemOnAgain)
{
    TimelineViewRig rig;
    auto& length = rig.view.lengthEditor;
    auto& settings = rig.settings();
    Mouse mouse (rig.view);
    type (length, "40");
    pressReturn (length);
    const auto setMarkers = [&] (int start, int end)
    {
        settings.setProperty (IDs::timelineStartActive, true, nullptr);
        settings.setProperty (IDs::timelineStart, start, nullptr);
        settings.setProperty (IDs::timelineEndActive, true, nullptr);
        settings.setProperty (IDs::timelineEnd, end, nullptr);
    };
    const auto markers = [&]
    {
        return juce::String ((bool) settings[IDs::timelineStartActive] ? "start " : "") + ((bool) settings[IDs::timelineEndActive] ? "end" : "");
    };
    setMarkers (30, 35);

    // A typed length that costs both markers shows Apply; the commit asks, and a no changes nothing.
    type (length, "20");
    EXPECT_TRUE (length.apply.isVisible());
    rig.confirmAnswer = false;
    pressReturn (length);
    ASSERT_EQ (rig.confirmations.size(), 1);
    EXPECT_EQ (rig.confirmations[0], "Apply Timeline Length|Reducing timeline to 20 bars will switch off the start and end markers. Continue?|Apply");
    EXPECT_EQ (rig.bars(), 40);
    EXPECT_EQ (markers(), "start end");

    rig.confirmAnswer = true;
    mouse.clickOn (length.apply);
    EXPECT_EQ (rig.bars(), 20);
    EXPECT_EQ (markers(), "");

    // Undo brings the bars and the markers back at their bars; redo switches them off again.
    rig.view.undoBtn.onClick();
    EXPECT_EQ (rig.bars(), 40);
    EXPECT_EQ (markers(), "start end");
    EXPECT_EQ ((int) settings[IDs::timelineStart], 30);
    EXPECT_EQ ((int) settings[IDs::timelineEnd], 35);
    rig.view.redoBtn.onClick();
    EXPECT_EQ (rig.bars(), 20);
    EXPECT_EQ (markers(), "");
    EXPECT_TRUE (rig.key (TimelineViewRig::ctrl ('z')));
    EXPECT_EQ (rig.bars(), 40);
    EXPECT_EQ (markers(), "start end");

    // A step that would cost the end marker asks too, and names only it; clips and a marker together
    // are named in one question.
    setMarkers (10, 40);
    rig.confirmAnswer = false;
    mouse.clickOn (length.decrease);
    EXPECT_EQ (rig.confirmations[rig.confirmations.size() - 1],
               "Apply Timeline Length|Reducing timeline to 39 bars will switch off the end marker. Continue?|Apply");
    EXPECT_EQ (rig.bars(), 40);
    EXPECT_EQ (markers(), "start end");

    rig.makeSample (3);
    rig.context().timelineBuilder.setSampleCell (36, 8, 3, 0, 0.0f);
    rig.validate();
    type (length, "30");
    pressReturn (length);
    EXPECT_EQ (rig.confirmations[rig.confirmations.size() - 1],
               "Apply Timeline Length|Reducing timeline to 30 bars will remove data in bars 31...37 and switch off the end marker. Continue?|Apply");
    EXPECT_EQ (rig.bars(), 40);

    // A resize that keeps the markers asks nothing and its undo leaves them alone.
    const int asked = rig.confirmations.size();
    rig.confirmAnswer = true;
    type (length, "50");
    pressReturn (length);
    EXPECT_EQ (rig.confirmations.size(), asked);
    settings.setProperty (IDs::timelineStartActive, false, nullptr);
    rig.view.undoBtn.onClick();
    EXPECT_EQ (rig.bars(), 40);
    EXPECT_EQ (markers(), "end");
}
