#include "MyWidgetRig.h"
#include "widgets/MyList.h"

#include <gtest/gtest.h>

namespace
{
struct ListFixture : ::testing::Test
{
    MyTheme theme;
    WidgetWindow window { 400, 400 };
    std::vector<int> changes;
};

int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;
    return n;
}
} // namespace

TEST_F (ListFixture, ListSelectsByIdAndReportsEveryClickedRow)
{
    MyList list (theme.list);
    window.addAndMakeVisible (list);
    list.setTopLeftPosition (10, 10);
    list.setSize (150, 0);

    // Empty: nothing is hit, a click does nothing, nothing is selected.
    EXPECT_EQ (list.rowAt (5), -1);
    EXPECT_EQ (list.setSelectedId (3), -1);
    EXPECT_EQ (list.getSelectedId(), -1);
    list.onChange = [this] (int id) { changes.push_back (id); };
    window.click (inWindow (list, 20, 0));
    EXPECT_TRUE (changes.empty());

    for (const auto& [text, id] : { std::pair { "Kick", 36 }, { "Snare", 38 }, { "Hat", 42 }, { "Snare again", 38 } })
        list.addItem (text, id);
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (10, 10, 150, 4 * 28 + 2)); // rows plus the frame

    EXPECT_EQ (list.setSelectedId (38), 1); // the first match
    EXPECT_EQ (list.setSelectedId (99), 0); // unknown: the first item
    EXPECT_EQ (list.getSelectedId(), 36);
    EXPECT_TRUE (changes.empty());          // selecting from code never notifies

    // Rows are hit by (y - rowOffset) div rowHeight, without the frame inset: with a frame of 1 the
    // top pixel of each row belongs to the row above.
    list.rowOffset = 1;
    EXPECT_EQ (list.rowAt (29), 1);
    EXPECT_EQ (list.rowAt (28), 0);
    EXPECT_EQ (list.rowAt (500), 3);

    // A click reports the row's id, also for the row already selected.
    window.click (inWindow (list, 50, 60));
    window.click (inWindow (list, 50, 60));
    EXPECT_EQ (changes, (std::vector<int> { 42, 42 }));
    EXPECT_EQ (list.getSelectedIndex(), 2);

    // Only the selected row draws the check glyph.
    window.move ({ 390, 390 });
    list.rowOffset = 1;
    const auto image = paintOf (list);
    EXPECT_GT (brightPixels (image, { 5, 57, 18, 28 }), 10);
    EXPECT_EQ (brightPixels (image, { 5, 1, 18, 28 }), 0);
    EXPECT_EQ (pixel (image, 140, 70), theme.list.rows[myDown].fill);
    EXPECT_EQ (pixel (image, 140, 40), theme.list.rows[myNormal].fill);
    saveSnapshot (list, "MyList");
}

// The design's numbers: style scrollableList (row 28, frame 1, padding 1, separator 1, scrollbar 12),
// 10 items under a requested height of 100.
TEST_F (ListFixture, ScrollableListSizesItselfAndScrollsOneCommonOffset)
{
    MyScrollableList scrollable (theme.scrollableList);
    window.addAndMakeVisible (scrollable);
    scrollable.setListBounds (20, 20, 200, 100);
    scrollable.setOnChange ([this] (int id) { changes.push_back (id); });
    EXPECT_FALSE (scrollable.isScrollable());
    EXPECT_FALSE (scrollable.getScrollbar().isVisible());

    for (int i = 0; i < 10; ++i)
        scrollable.addItem ("Pattern " + juce::String (i + 1), 100 + i);

    EXPECT_EQ (scrollable.getContentHeight(), 280);
    EXPECT_EQ (scrollable.getBounds(), juce::Rectangle<int> (20, 20, 200, 100));
    EXPECT_TRUE (scrollable.isScrollable());
    EXPECT_EQ (scrollable.getTrackHeight(), 96);
    EXPECT_EQ (scrollable.getScrollRange(), juce::Range<int> (-185, -1));
    EXPECT_EQ (scrollable.getList().getWidth(), 200 - 16);
    EXPECT_TRUE (scrollable.getScrollbar().isVisible());
    EXPECT_EQ (scrollable.getScrollbar().getBounds(), juce::Rectangle<int> (200 - 12 - 1, 2, 12, 96));
    saveSnapshot (scrollable, "MyScrollableList-top");

    // setSelectedId puts the selected row's top at the middle: 100 div 2 - 6 * 28 = -118.
    scrollable.setSelectedId (106);
    EXPECT_EQ (scrollable.getOffset(), -118.0f);
    EXPECT_EQ (scrollable.getList().rowOffset, -117);
    EXPECT_TRUE (changes.empty());
    saveSnapshot (scrollable, "MyScrollableList-selected");

    // The scrollbar's page: offset -= 96 (clamped to the range).
    auto& bar = scrollable.getScrollbar();
    window.click (inWindow (bar, 6, 90));
    EXPECT_EQ (scrollable.getOffset(), -185.0f);
    window.click (inWindow (bar, 6, 2));
    EXPECT_EQ (scrollable.getOffset(), -89.0f);

    // A thumb drag continues from there, and a wheel step continues from the dragged position.
    const int thumbTop = bar.getThumbPos();
    window.move (inWindow (bar, 6, thumbTop + 5));
    window.press (inWindow (bar, 6, thumbTop + 5));
    window.press (inWindow (bar, 6, thumbTop + 15));
    window.release (inWindow (bar, 6, thumbTop + 15));
    const float dragged = scrollable.getOffset();
    EXPECT_LT (dragged, -89.0f);
    EXPECT_EQ (dragged, -89.0f - (float) (int) (10.0f / bar.getRatio()));

    window.wheel (inWindow (scrollable, 50, 50), 0.01f);
    EXPECT_FLOAT_EQ (scrollable.getOffset(), juce::jlimit (-185.0f, -1.0f, dragged + 28.0f * 3.0f * 16.0f * 0.01f));

    // After a scroll the thumb shows the new position.
    const int expectedThumb = juce::jlimit (0, bar.getFreeTrack(),
                                            (int) ((float) bar.getFreeTrack() / (280.0f - 96.0f) * (float) (int) (-scrollable.getOffset() - 1.0f)));
    EXPECT_EQ (bar.getThumbPos(), expectedThumb);

    // Rows are still chosen by a click in the scrolled list.
    scrollable.setSelectedId (100);
    EXPECT_EQ (scrollable.getOffset(), -1.0f); // clamped to the top
    window.click (inWindow (scrollable.getList(), 40, 29 + 14));
    EXPECT_EQ (changes, (std::vector<int> { 101 }));
    saveSnapshot (scrollable, "MyScrollableList-clicked");
}

TEST_F (ListFixture, ScrollableListFitsShortContentAndSnapsToWholeRows)
{
    MyScrollableList scrollable (theme.scrollableList);
    window.addAndMakeVisible (scrollable);
    for (int i = 0; i < 3; ++i)
        scrollable.addItem ("Item " + juce::String (i), i);
    scrollable.setListBounds (0, 0, 150, 200);
    // A fixed height keeps the box at its requested height even when the content is shorter.
    EXPECT_EQ (scrollable.getHeight(), 200);
    EXPECT_FALSE (scrollable.isScrollable());
    EXPECT_EQ (scrollable.getList().getWidth(), 150 - 4);
    EXPECT_EQ (scrollable.getOffset(), 0.0f);

    // With a long list and offset 0 the snap shows the first row.
    for (int i = 3; i < 20; ++i)
        scrollable.addItem ("Item " + juce::String (i), i);
    scrollable.setListBounds (-1, -1, -1, 100);
    EXPECT_EQ (scrollable.getOffset(), -1.0f);
    EXPECT_EQ (scrollable.getList().rowOffset, 0);

    // clear leaves the layout to the owner's next additions.
    scrollable.clear();
    EXPECT_EQ (scrollable.getList().getNumItems(), 0);
    EXPECT_EQ (scrollable.getSelectedId(), -1);
}
