/*
 * Checks a scrolled list from its parts up: tq::Scrollbar alone, tq::List alone, then
 * tq::ListScrollable, which joins the two. For the bar, updateThumb turns contentSize, viewSize
 * and position into the thumb's length and place; presses and drags go the other way and report
 * through onScroll. The list keeps its rows, its selection and a scroll offset. In the joined
 * component one offset moves both rows and bar, so the tests compare them after a wheel move.
 * Expected sizes are built from the style's values instead of fixed numbers.
 */
#include "common/GuiHarness.h"
#include "tqgui/components/List.h"

#include <gtest/gtest.h>

TEST (TqScrollbar, ThumbGeometryFollowsContentViewAndPosition)
{
    tq::Scrollbar bar (2);
    const auto p = bar.getStyle().padding;
    bar.setBounds (0, 0, 10, 100);

    struct Case { float content, view, position; bool needed; float length, thumb; };
    // The thumb takes view / content of the padded track, 100 - 2 * p, and its place is p plus
    // position / maxPosition of the travel left over. Half way with content 200: the thumb is half
    // the track, the travel is the other half, and half of that is the quarter added to p.
    const Case cases[] = {
        { 300, 100, 0, true, 100 / 3.0f * (100 - 2 * p) / 100, p },
        { 200, 100, 100, true, (100 - 2 * p) / 2, 100 - p - (100 - 2 * p) / 2 },         // at the end
        { 200, 100, 50, true, (100 - 2 * p) / 2, p + (100 - 2 * p) / 4 },               // half way
        { 100000, 100, 0, true, 10, p },                                               // never shorter than 10
        { 80, 100, 0, false, 100 - 2 * p, p },                                         // all in view
        { 0, 100, 0, false, 100 - 2 * p, p },
    };
    for (const auto& c : cases)
    {
        bar.contentSize = c.content;
        bar.viewSize = c.view;
        bar.position = c.position;
        bar.updateThumb();
        EXPECT_EQ (bar.needed, c.needed) << c.content;
        EXPECT_NEAR (bar.thumbLength, c.length, 1e-3) << c.content;
        EXPECT_NEAR (bar.thumbPos, c.thumb, 1e-3) << c.content;
        // Not clamped: content 80 in a view of 100 gives -20, so it is needed that tells whether
        // there is anything to scroll.
        EXPECT_FLOAT_EQ (bar.maxPosition, c.content - c.view);
        // trackLength is the distance the thumb can travel, not the length of the whole track.
        EXPECT_FLOAT_EQ (bar.trackLength, 100 - 2 * p - bar.thumbLength);
    }
}

TEST (TqScrollbar, TrackPressesPageByOneViewAndDragsReport)
{
    juce::Component parent;
    parent.setBounds (0, 0, 20, 100);
    tq::Scrollbar bar (2);
    bar.setBounds (0, 0, 10, 100);
    parent.addAndMakeVisible (bar);
    parent.setVisible (true);
    vbtest::Mouse mouse (parent);
    std::vector<float> reports;
    bar.onScroll = [&] (float at) { reports.push_back (at); };

    // Positions run from 0 to 400 - 100 = 300, so the bar starts half way.
    bar.contentSize = 400;
    bar.viewSize = 100;
    bar.position = 150;
    bar.updateThumb();
    const auto thumbTop = bar.thumbPos;

    // One view up from 150 is 50; the next press would reach -50 and stops at 0.
    mouse.click ({ 5, 2 }); // above the thumb
    EXPECT_FLOAT_EQ (bar.position, 50);
    mouse.click ({ 5, 2 });
    EXPECT_FLOAT_EQ (bar.position, 0) << "never below 0";
    mouse.click ({ 5, 2 });
    EXPECT_EQ (reports, (std::vector<float> { 50, 0 })) << "no report when nothing moved";
    mouse.click ({ 5, 98 }); // below
    EXPECT_FLOAT_EQ (bar.position, 100);
    EXPECT_LT (thumbTop, 100.0f);

    // Dragging the thumb down by a quarter of the track.
    reports.clear();
    // Two pixels below the thumb's top, so that the press grips the thumb; on the bare track it
    // would page.
    const auto grip = bar.thumbPos + 2;
    mouse.press ({ 5, grip });
    EXPECT_TRUE (bar.dragging);
    mouse.dragTo ({ 5, grip + bar.trackLength / 4 });
    ASSERT_EQ (reports.size(), 1u);
    // A quarter of the travel is a quarter of 300, so 100 + 75 = 175. The tolerance is the scroll
    // distance that one pixel of thumb travel stands for.
    EXPECT_NEAR (reports[0], 100 + 300.0f / 4, 300.0f / bar.trackLength);
    mouse.dragTo ({ 5, 500 });
    EXPECT_FLOAT_EQ (bar.thumbPos, bar.maxThumbPos);
    EXPECT_FLOAT_EQ (reports.back(), 300);
    mouse.release();
    EXPECT_FALSE (bar.dragging);

    // A disabled or unneeded bar ignores presses.
    bar.enabled = false;
    // At position 300 a working bar would page to 200 here.
    mouse.click ({ 5, 2 });
    EXPECT_FLOAT_EQ (bar.position, 300);
}

namespace
{
struct Fruit
{
    const char* text;
    int id;
};
// Ids count from 1 and rows from 0, so id 5, Elderberry, is row 4.
const Fruit fruits[] = { { "Apple", 1 }, { "Banana", 2 }, { "Cherry", 3 }, { "Damson", 4 }, { "Elderberry", 5 },
                         { "Fig", 6 }, { "Grape", 7 }, { "Hazelnut", 8 } };
} // namespace

TEST (TqList, RowsSelectionAndScrollOffsets)
{
    tq::List list;
    std::vector<std::pair<int, juce::String>> changes;
    list.onChange = [&] (int id, const juce::String& text) { changes.emplace_back (id, text); };
    list.setBounds (0, 0, 150, 60);
    for (const auto& f : fruits)
        list.addItem (f.text, f.id);

    const auto p = list.getPadding();
    const auto& rowStyle = list.getRow (0).getStyle();
    // The step from one row to the next: the style's height with its margin above and below.
    const auto rowHeight = rowStyle.height + 2 * rowStyle.marginY;
    EXPECT_FLOAT_EQ (list.rowHeight, rowHeight);
    EXPECT_FLOAT_EQ (list.contentHeight, 8 * rowHeight + 2 * p);
    EXPECT_GE (list.contentWidth, 2 * p + list.getRow (4).getContentWidth()) << "the widest row";
    EXPECT_EQ (list.getRow (2).getBounds(), juce::Rectangle<int> (juce::roundToInt (p), (int) (2 * rowHeight + p),
                                                                  juce::roundToInt (150 - 2 * p), (int) rowHeight));

    // Selection: quiet, notifying, unknown, none.
    list.setSelectedId (3, false);
    EXPECT_TRUE (list.getRow (2).active);
    EXPECT_EQ (list.selectedText, "Cherry");
    EXPECT_TRUE (changes.empty());
    list.setSelectedId (5, true);
    EXPECT_FALSE (list.getRow (2).active);
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0].second, "Elderberry");
    // An id without a row takes the highlight off every row but leaves getSelectedId() at 5. Code
    // that reads the id must not take it as proof that a row is highlighted.
    list.setSelectedId (-1, true);
    EXPECT_EQ (changes.size(), 1u) << "nothing selected, nothing called";
    for (int i = 0; i < list.getNumRows(); ++i)
        EXPECT_FALSE (list.getRow (i).active);
    EXPECT_EQ (list.getSelectedId(), 5) << "an unknown id keeps the earlier selection";

    // The selected row's bottom edge lands in the middle of the view, clamped to the content.
    const auto maxOffset = 8 * rowHeight + 2 * p - 60;
    // The row with id 5 ends at 5 * rowHeight + p; taking off 30, half of the 60 pixel view, puts
    // that edge in the middle.
    EXPECT_FLOAT_EQ (list.scrollToSelected(), 5 * rowHeight + p - 30);
    // Scrolling moves the rows themselves, and their position is cut to whole pixels.
    EXPECT_EQ (list.getRow (0).getY(), (int) (p - list.scrollOffset));
    list.setSelectedId (8, false);
    // The last row's bottom less 30 would run past the end of the content, so the largest offset
    // is used.
    EXPECT_FLOAT_EQ (list.scrollToSelected(), maxOffset);
    list.setScrollOffset (-20);
    EXPECT_FLOAT_EQ (list.scrollOffset, 0);
    list.setScrollOffset (10000);
    EXPECT_FLOAT_EQ (list.scrollOffset, maxOffset);

    // A click on a row selects and reports it.
    list.setScrollOffset (0);
    list.setVisible (true);
    vbtest::Mouse mouse (list);
    mouse.clickOn (list.getRow (1));
    EXPECT_EQ (changes.back(), std::make_pair (2, juce::String ("Banana")));

    tq::List empty;
    empty.setBounds (0, 0, 100, 50);
    // With nothing selected the answer is -1, a mark and not an offset to scroll to.
    EXPECT_FLOAT_EQ (empty.scrollToSelected(), -1);
}

TEST (TqListScrollable, ShowsTheScrollbarOnlyForContentLongerThanTheViewAndWheels)
{
    tq::ListScrollable list (tq::Theme::listScrollableFilter); // no padding, no gap
    const auto p = list.getStyle().padding;

    // Content one pixel longer than the view does not need a scrollbar; two pixels do.
    list.setBounds (0, 0, 160, juce::roundToInt (96 + 2 * p));
    auto& inner = list.getList();
    // Set by hand, because layout() decides from this field and real rows would not hit the limit
    // to the pixel.
    inner.contentHeight = 97;
    list.layout();
    EXPECT_FLOAT_EQ (list.viewHeight, 96);
    EXPECT_FALSE (list.scrollbarShown);
    EXPECT_FALSE (list.getScrollbar().isVisible());
    EXPECT_EQ (inner.getWidth(), (int) (160 - 2 * p));
    inner.contentHeight = 98;
    list.layout();
    EXPECT_TRUE (list.scrollbarShown);
    // A shown bar takes its own width and the gap away from the rows.
    EXPECT_EQ (inner.getWidth(), (int) (160 - 2 * p - list.getStyle().scrollbarGap - list.scrollbarWidth));
    EXPECT_EQ (list.getScrollbar().getBounds(), juce::Rectangle<int> ((int) (160 - list.scrollbarWidth - p), (int) p,
                                                                     (int) list.scrollbarWidth, 96));

    for (const auto& f : fruits)
        list.addItem (f.text, f.id);
    const auto content = inner.contentHeight;
    // The clamping checks below need something to scroll, so stop here if the rows fit.
    ASSERT_GT (content, list.viewHeight);

    // Nothing selected: the offset is -1 and the bar sits at 0.
    list.resized();
    EXPECT_FLOAT_EQ (list.scrollOffset, -1);
    EXPECT_FLOAT_EQ (list.getScrollbar().position, 0);

    // The wheel: 40 pixels per unit, clamped at both ends, the bar following.
    juce::Component parent;
    parent.setBounds (0, 0, 200, 200);
    parent.addAndMakeVisible (list);
    parent.setVisible (true);
    vbtest::Mouse mouse (parent);
    mouse.wheel ({ 20, 20 }, -0.5f);
    // 0.5 * 40 = 20 and not 19: the -1 left by resized() does not count as a position.
    EXPECT_FLOAT_EQ (list.scrollOffset, 20);
    EXPECT_FLOAT_EQ (inner.scrollOffset, 20);
    EXPECT_FLOAT_EQ (list.getScrollbar().position, 20);
    mouse.wheel ({ 20, 20 }, -100.0f);
    // 100 units ask for 4000 pixels, but the offset stops where the last of the content meets the
    // view's bottom.
    EXPECT_FLOAT_EQ (list.scrollOffset, content - list.viewHeight);
    mouse.wheel ({ 20, 20 }, 100.0f);
    EXPECT_FLOAT_EQ (list.scrollOffset, 0);

    // Opening with a selection puts the selected row near the middle.
    inner.setSelectedId (7, false);
    // resized() places the list by its selection, the same call that gave -1 while nothing was
    // selected.
    list.resized();
    EXPECT_FLOAT_EQ (list.scrollOffset, inner.scrollOffset);
    EXPECT_GT (list.scrollOffset, 0);

    // Clearing empties the rows, keeps the panel and scrolls back to the top.
    list.clear();
    EXPECT_EQ (inner.getNumRows(), 0);
    EXPECT_FLOAT_EQ (list.scrollOffset, 0);
    EXPECT_FALSE (list.scrollbarShown);
    EXPECT_EQ (inner.getNumChildComponents(), 1) << "the background panel survives";
}
