/*
 * Checks the icon picker and its pop-up, a search field above a scrolling grid, through the
 * editor's overlay. IconRig puts a picker into that editor and records what it reports, and the
 * tests act by typing, clicking, scrolling or calling the picker and then read the grid's items,
 * the picker's fields and the overlay's rectangle. Search text takes effect only after events have
 * been pumped, so typing goes through the rig's type(), which waits for the filter to run.
 * Expected lists are computed with the icon set's own matching function, next to a few fixed icon
 * numbers.
 */
#include "DropDownRig.h"
#include "tqgui/components/IconPicker.h"

#include <gtest/gtest.h>

namespace
{
// An editor with one picker in it, the picks it reported and a count of finished searches. The
// editor is declared first, so it outlives the picker it holds.
struct IconRig
{
    IconRig()
    {
        picker.setBounds (40, 30, 180, 22);
        rig.editor.content.addAndMakeVisible (picker);
        picker.onChange = [this] (int number, juce::Path, juce::String name) { picks.emplace_back (number, name); };
        auto& field = picker.filter.searchField;
        // Wraps the handler already on the field, which does the filtering: the old one is
        // captured before the assignment replaces it. It runs before the count goes up, so a
        // higher count means the grid already lists the new result.
        field.onTextChange = [this, filterText = field.onTextChange] (const juce::String& text)
        {
            filterText (text);
            ++searches;
        };
    }

    // What the grid lists now, in its order, after the search. The icons the picker offers in all
    // are in filter.allowedIcons.
    std::vector<int> shown() const
    {
        std::vector<int> numbers;
        for (const auto& item : picker.filter.grid.items)
            numbers.push_back (item.iconNumber);
        return numbers;
    }

    // Inserts at the caret, so the text adds to what is already in the field. The count is taken
    // before the insertion and waited on after it, since the change is handled later. A failed
    // wait ends only this function, and the calling test goes on.
    void type (const juce::String& text)
    {
        const auto before = searches;
        picker.filter.searchField.editor.insertTextAtCaret (text);
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return searches > before; }));
    }

    vbtest::OverlayEditorRig rig;
    tq::IconPicker picker { tq::Theme::iconPickerDefault };
    std::vector<std::pair<int, juce::String>> picks;
    int searches = 0;
};

// The expected search result over the whole set, in number order. An empty text has to match every
// icon.
std::vector<int> iconsMatching (const juce::String& text)
{
    std::vector<int> numbers;
    for (int n = 0; n < (int) tq::iconSet.size(); ++n)
        if (tq::iconMatchesFilter (n, text))
            numbers.push_back (n);
    return numbers;
}

bool contains (const std::vector<int>& numbers, int n)
{
    return std::find (numbers.begin(), numbers.end(), n) != numbers.end();
}
} // namespace

TEST (TqIconGridFilter, FindsIconsByNameAndKeywordInAnyCase)
{
    IconRig r;
    ASSERT_TRUE (r.picker.open());

    // Before any addIcon the pop-up offers every icon of the set, in number order.
    EXPECT_EQ (r.shown(), iconsMatching (""));

    r.type ("arrow");
    const auto arrows = r.shown();
    EXPECT_TRUE (contains (arrows, 14)) << "\"Move\" through its keywords";
    EXPECT_TRUE (contains (arrows, 29)) << "\"Dropdown\" through its keywords";
    EXPECT_TRUE (contains (arrows, 317)) << "\"Up\"";
    EXPECT_FALSE (contains (arrows, 55));
    EXPECT_EQ (arrows, iconsMatching ("arrow"));
    EXPECT_TRUE (r.picker.filter.clearButton.isVisible());

    // Emptied without a notification, otherwise the field would read "arrowARROW" after the next
    // line.
    r.picker.filter.searchField.editor.setText ({}, false);
    r.type ("ARROW");
    EXPECT_EQ (r.shown(), arrows) << "both sides lower-cased";

    // The field now holds "ARROWzzz", which matches no icon.
    r.type ("zzz");
    EXPECT_TRUE (r.shown().empty());
    r.rig.mouse.clickOn (r.picker.filter.clearButton);
    EXPECT_EQ (r.shown().size(), tq::iconSet.size());
    EXPECT_FALSE (r.picker.filter.clearButton.isVisible());
    EXPECT_TRUE (r.picks.empty());
}

TEST (TqIconPicker, AddIconOffersExactlyTheAddedIconsInOrder)
{
    IconRig r;
    // The search is active before any icon is added and while the pop-up is closed, so addIcon has
    // to apply the filter itself.
    r.type ("drum");
    for (int n : { 55, 5, 44, 400, -3, 126 }) // 400 and -3 are not icons: left out
        r.picker.addIcon (n);
    EXPECT_EQ (r.picker.filter.allowedIcons, (std::vector<int> { 55, 5, 44, 126 }));
    std::vector<int> drums;
    for (int n : { 55, 5, 44, 126 })
        if (tq::iconMatchesFilter (n, "drum"))
            drums.push_back (n);
    EXPECT_EQ (r.shown(), drums) << "added during a search: listed only when matching";

    r.picker.clearSearch();
    // The order is that of the addIcon calls, not of the numbers.
    EXPECT_EQ (r.shown(), (std::vector<int> { 55, 5, 44, 126 }));

    // Choosing in the pop-up: reported, shown, overlay closed.
    ASSERT_TRUE (r.picker.open());
    auto& grid = r.picker.filter.grid;
    // Cell 2 is the third icon added, 44. Its centre is relative to the grid, so the grid's place
    // in the pop-up and the pop-up's own place are added to get the point to click.
    const auto cell = grid.cellBounds (2).getCentre() + grid.getBounds().getPosition().toFloat()
                    + r.picker.filter.getBounds().getPosition().toFloat();
    r.rig.mouse.click (cell);
    ASSERT_EQ (r.picks.size(), 1u);
    EXPECT_EQ (r.picks[0], std::make_pair (44, tq::iconSet[44].name));
    EXPECT_EQ (r.picker.selectedId, 44);
    EXPECT_TRUE (r.picker.hasIconSelected);
    EXPECT_EQ (r.picker.text, tq::iconSet[44].name);
    EXPECT_FALSE (r.picker.isOpen());

    // setSelectedId: an offered icon, one not in the grid, none, and numbers from damaged data.
    r.picker.setSelectedId (5);
    EXPECT_EQ (r.picker.text, tq::iconSet[5].name);
    EXPECT_EQ (grid.selectedIndex, 1);
    // A valid icon that the grid does not offer still counts as selected, but without a name and
    // without a marked cell.
    r.picker.setSelectedId (18);
    EXPECT_TRUE (r.picker.hasIconSelected);
    EXPECT_TRUE (r.picker.text.isEmpty());
    EXPECT_EQ (grid.selectedIndex, -1);
    for (int none : { -1, 326, 5000, -20 })
    {
        // Each round starts from a valid selection, so that the empty fields below are the work of
        // the bad number.
        r.picker.setSelectedId (5);
        r.picker.setSelectedId (none);
        EXPECT_FALSE (r.picker.hasIconSelected) << none;
        EXPECT_EQ (r.picker.selectedId, -1);
        EXPECT_TRUE (r.picker.text.isEmpty());
        EXPECT_TRUE (r.picker.selectedPath.isEmpty());
    }
    EXPECT_EQ (r.picks.size(), 1u) << "setSelectedId never reports";
}

TEST (TqIconPicker, OpensInTheEditorsOverlayAlsoInsideAStandaloneWindow)
{
    IconRig r;
    // Declared after the rig, so it is destroyed first and takes the editor out of its window
    // while the editor still exists.
    droptest::StandaloneFrame frame (r.rig.editor);
    ASSERT_EQ (r.picker.getTopLevelComponent(), &frame.window);
    for (auto n : tq::boxIconOrder)
        r.picker.addIcon (n);

    const auto scale = tq::Themes::getInstance().theme->scaleFactor;
    const auto natural = r.picker.getContentWidth();
    const auto& fs = r.picker.filter.getStyle();
    EXPECT_FLOAT_EQ (natural, 2 * fs.padding + r.picker.filter.grid.contentWidth + fs.scrollbarGap + r.picker.filter.scrollbarWidth);
    // The pop-up is as wide as its content up to 250, and never narrower than 20 times the theme's
    // scale factor.
    const auto width = natural >= scale * 20 ? juce::jmin (250.0f, natural) : scale * 20;
    const auto l = r.picker.getPopupHeight();

    // Placements around the picker at (40, 30) of 180 x 22 in an editor of 603 x 420.
    struct Case { int placement; float x, y; };
    // Below means y = 30 + 22 = 52. The right-aligned case ends at the picker's right edge, 40 +
    // 180 = 220.
    const Case cases[] = {
        { tq::IconPicker::centredBelow, 40 + (180 - width) / 2, 52 },
        { tq::IconPicker::leftBelow, 40, 52 },
        { tq::IconPicker::rightBelow, 220 - width, 52 },
        { tq::IconPicker::leftAbove, 40, 0 },      // above does not fit: clamped to the top
        { tq::IconPicker::automatic, 40, 52 },     // more room below
    };
    for (const auto& c : cases)
    {
        r.picker.popupPlacement = c.placement;
        ASSERT_TRUE (r.picker.open()) << c.placement;
        EXPECT_TRUE (droptest::shownAt (r.rig.editor, r.picker.filter, { c.x, c.y, width, l }))
            << c.placement << ": " << r.rig.editor.widgetOverlay.getShownRectangle().toString();
        r.rig.editor.widgetOverlay.close();
    }

    // Near the bottom, the automatic placement opens above; the right edge clamps x.
    r.picker.setBounds (500, 380, 180, 22);
    // The picker's lower edge is at 402 of 420, which leaves 18 below and 380 above. It reaches to
    // x = 680, past the editor's 603, so the pop-up is moved left to end at 603.
    r.picker.popupPlacement = tq::IconPicker::automatic;
    ASSERT_TRUE (r.picker.open());
    EXPECT_TRUE (droptest::shownAt (r.rig.editor, r.picker.filter, { 603 - width, 380 - l, width, l }));
    r.rig.editor.widgetOverlay.close();

    // No overlay in the editor, or no editor: nothing opens.
    r.rig.editor.removeChildComponent (&r.rig.editor.widgetOverlay);
    EXPECT_FALSE (r.picker.open());
    r.rig.editor.addChildComponent (r.rig.editor.widgetOverlay);
}

TEST (TqIconPicker, WheelScrollsFortyPixelsPerUnitAndPaintsOnlyVisibleRows)
{
    IconRig r;
    for (auto n : tq::boxIconOrder)
        r.picker.addIcon (n);
    r.picker.setSelectedId (tq::boxIconOrder[0]);
    ASSERT_TRUE (r.picker.open());
    auto& filter = r.picker.filter;
    auto& grid = filter.grid;
    ASSERT_TRUE (filter.scrollable);
    EXPECT_TRUE (filter.scrollbar.isVisible());
    EXPECT_FLOAT_EQ (filter.scrollOffset, 0);

    const auto over = filter.getBounds().getCentre().toFloat();
    // A negative amount scrolls down: 0.5 x 40 = 20 pixels. The turn back by 1.0 would lead to -20
    // and stops at 0, and the huge one stops where the last row meets the lower edge.
    r.rig.mouse.wheel (over, -0.5f);
    EXPECT_FLOAT_EQ (grid.scrollOffset, 20);
    EXPECT_FLOAT_EQ (filter.scrollbar.position, 20);
    r.rig.mouse.wheel (over, 1.0f);
    EXPECT_FLOAT_EQ (grid.scrollOffset, 0);
    r.rig.mouse.wheel (over, -1000.0f);
    EXPECT_FLOAT_EQ (grid.scrollOffset, grid.contentHeight - (float) grid.getHeight());

    // Forces a paint, since getRowsPainted tells about painting and not about layout.
    vbtest::snapshot (r.rig.editor);
    const auto pitch = grid.getStyle().cellSize + grid.getStyle().gap;
    // One row more than fit, because a scrolled grid can show a cut row at both edges: with a
    // height of 100 and a pitch of 30, that is 4 + 1 = 5.
    EXPECT_LE (grid.getRowsPainted(), (int) std::ceil ((float) grid.getHeight() / pitch) + 1);
    EXPECT_LT (grid.getRowsPainted(), grid.rows);

    // Selecting scrolls the pop-up to the icon.
    r.picker.setSelectedId (tq::boxIconOrder[200]);
    EXPECT_GT (filter.scrollOffset, 0);
    EXPECT_FLOAT_EQ (filter.scrollbar.position, filter.scrollOffset);
    r.rig.editor.widgetOverlay.close();
}

TEST (TqIconPicker, SnapshotsClosedAndOpen)
{
    IconRig r;
    for (auto n : tq::boxIconOrder)
        r.picker.addIcon (n);
    r.picker.setSelectedId (44);
    droptest::snapshotInBothThemes (r.rig.editor, "iconpicker-closed", [&] { r.rig.editor.widgetOverlay.close(); });
    droptest::snapshotInBothThemes (r.rig.editor, "iconpicker-open", [&] { r.picker.open(); });
    droptest::snapshotInBothThemes (r.rig.editor, "iconpicker-filtered", [&]
    {
        r.picker.open();
        // This runs once for each theme. Without the clearing, the second round would search for
        // "drumdrum".
        r.picker.clearSearch();
        r.type ("drum");
    });
    r.picker.clearSearch();
    r.rig.editor.widgetOverlay.close();
    // Not an icon number, so the picture shows the closed picker with nothing selected.
    r.picker.setSelectedId (999);
    droptest::snapshotInBothThemes (r.rig.editor, "iconpicker-bad-number", [&] {});
}
