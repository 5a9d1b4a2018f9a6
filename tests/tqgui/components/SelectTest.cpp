/*
 * Drives a tq::Select with mouse clicks and direct calls inside an editor rig, and checks where
 * its list opens, what it reports and when it refuses to open. Picks from the list and notifying
 * setters both arrive through onChange in one picks vector, so a test can tell a silent change
 * from a reported one. The list shows in the editor's widgetOverlay, and closing that overlay, by
 * a pick or a press outside, closes the select too.
 */
#include "DropDownRig.h"
#include "tqgui/components/Select.h"

#include <gtest/gtest.h>

namespace
{
// The select's corner lies at (10 + 40, 20 + 30) = (50, 50) in the content. With a height of 22
// its lower edge is at y = 72, which gives the (50, 72) the tests expect for the list.
struct SelectRig
{
    explicit SelectRig (int width = 160)
    {
        select.setBounds (40, 30, width, 22);
        rig.editor.content.addAndMakeVisible (group);
        group.setBounds (10, 20, 400, 300);
        group.addAndMakeVisible (select);
        select.onChange = [this] (int id, const juce::String& text) { picks.emplace_back (id, text); };
    }

    // Row i gets the id i * 10, so the zero-based row 1 is "Item 2" with id 20. The list is not
    // cleared first: a second call adds to it and uses the same ids again.
    void fill (int count)
    {
        for (int i = 1; i <= count; ++i)
            select.list.getList().addItem ("Item " + juce::String (i), i * 10);
    }

    vbtest::OverlayEditorRig rig;
    juce::Component group;
    // Declared after group, so it is destroyed first and leaves its parent while that parent still
    // exists.
    tq::Select select { tq::Theme::selectDefault };
    std::vector<std::pair<int, juce::String>> picks;
};
} // namespace

TEST (TqSelect, OpensBelowItselfInTheWidgetOverlayAtTheSpecifiedSize)
{
    SelectRig r (300);
    r.fill (2);
    auto& rows = r.select.list.getList();
    const auto padding = r.select.list.getStyle().padding;

    // 300 wide with listWidth 250: the list is as wide as the select, and listWidth follows it.
    r.rig.mouse.clickOn (r.select);
    const juce::Rectangle<float> expected (50, 72, 300, rows.contentHeight + 2 * padding);
    EXPECT_TRUE (droptest::shownAt (r.rig.editor, r.select.list, expected)) << r.rig.editor.widgetOverlay.getShownRectangle().toString();
    EXPECT_FLOAT_EQ (r.select.listWidth, 300);
    EXPECT_TRUE (r.select.isOpen());
    EXPECT_TRUE (r.picks.empty()) << "opening reports nothing";

    // A press outside closes without a report.
    r.rig.mouse.click ({ 580, 400 });
    EXPECT_FALSE (r.select.isOpen());
    EXPECT_TRUE (r.picks.empty());

    // A long list is capped at maxListHeight; a narrow select opens as wide as its widest row needs.
    r.fill (20);
    r.select.setSize (60, 22);
    r.select.open();
    // The row text, the padding on both sides, and the scroll bar with its gap, because the 150
    // high list has to scroll. The result is capped at 300, the listWidth left by the first
    // opening.
    const auto needed = rows.contentWidth + 2 * padding + r.select.list.getStyle().scrollbarGap + r.select.list.scrollbarWidth;
    EXPECT_TRUE (droptest::shownAt (r.rig.editor, r.select.list, { 50, 72, juce::jmin (300.0f, needed), 150 }));
    EXPECT_TRUE (r.select.list.scrollbarShown);
    r.rig.editor.widgetOverlay.close();
}

TEST (TqSelect, PicksReportAndCloseAndSelectionSettersFollowTheList)
{
    SelectRig r;
    r.fill (4);
    r.select.setSelectedId (30, false);
    EXPECT_EQ (r.select.text, "Item 3");
    EXPECT_TRUE (r.select.hasValue);
    EXPECT_TRUE (r.picks.empty());

    r.select.open();
    r.rig.mouse.clickOn (r.select.list.getList().getRow (1));
    // An assertion rather than an expectation, since picks[0] below must exist.
    ASSERT_EQ (r.picks.size(), 1u);
    EXPECT_EQ (r.picks[0], std::make_pair (20, juce::String ("Item 2")));
    EXPECT_EQ (r.select.selectedId, 20);
    EXPECT_EQ (r.select.text, "Item 2");
    EXPECT_FALSE (r.rig.editor.widgetOverlay.isVisible());

    // A notifying setter reports through the same road.
    r.select.setSelectedId (40, true);
    EXPECT_EQ (r.picks.back(), std::make_pair (40, juce::String ("Item 4")));

    r.select.clearSelection();
    EXPECT_FALSE (r.select.hasValue);
    EXPECT_EQ (r.select.selectedId, -1);
    EXPECT_TRUE (r.select.text.isEmpty());
    // Still the click and the notifying setter: clearing the selection reports nothing.
    EXPECT_EQ (r.picks.size(), 2u);

    // A pick while the select never opened still reports.
    SelectRig quiet;
    quiet.fill (2);
    quiet.select.list.getList().setSelectedId (10, true);
    EXPECT_EQ (quiet.picks.size(), 1u);
    EXPECT_EQ (quiet.select.overlay, nullptr);
}

TEST (TqSelect, OpensInsideAStandaloneWindowAndNowhereOutsideAnEditor)
{
    SelectRig r;
    r.fill (3);
    droptest::StandaloneFrame frame (r.rig.editor);
    ASSERT_EQ (r.select.getTopLevelComponent(), &frame.window);
    EXPECT_TRUE (r.select.open());
    EXPECT_TRUE (r.select.isOpen());
    // The position is relative to the editor, so it stays (50, 72) although the editor now sits in
    // a window.
    EXPECT_EQ (r.rig.editor.widgetOverlay.getShownRectangle().getPosition(), juce::Point<float> (50, 72));
    r.rig.editor.widgetOverlay.close();

    // Without an overlay in the editor, or without an editor, a click does nothing.
    r.rig.editor.removeChildComponent (&r.rig.editor.widgetOverlay);
    EXPECT_FALSE (r.select.open());
    juce::Component loose;
    tq::Select alone (tq::Theme::selectDefault);
    alone.setBounds (0, 0, 100, 22);
    loose.addAndMakeVisible (alone);
    EXPECT_FALSE (alone.open());

    // A disabled select ignores clicks.
    r.rig.editor.addChildComponent (r.rig.editor.widgetOverlay);
    r.select.setDisabled (true);
    r.rig.mouse.clickOn (r.select);
    EXPECT_FALSE (r.select.isOpen());
}

TEST (TqSelect, SnapshotsClosedAndOpen)
{
    SelectRig r;
    r.fill (12);
    // Id 50 is the fifth item, so the row checked at the end has index 4.
    r.select.setSelectedId (50, false);
    droptest::snapshotInBothThemes (r.rig.editor, "select-closed", [&] { r.rig.editor.widgetOverlay.close(); });
    droptest::snapshotInBothThemes (r.rig.editor, "select-open", [&] { r.select.open(); });

    // The open list shows the selected row in view.
    const auto& row = r.select.list.getList().getRow (4);
    EXPECT_TRUE (row.active);
    EXPECT_TRUE (r.select.list.getList().getLocalBounds().intersects (row.getBounds()));
    r.select.setDisabled (true);
    droptest::snapshotInBothThemes (r.rig.editor, "select-disabled", [&] { r.rig.editor.widgetOverlay.close(); });
}
