#include "MyWidgetRig.h"
#include "widgets/MyGrids.h"
#include "model/Palette.h"

#include <gtest/gtest.h>

namespace
{
struct GridsFixture : ::testing::Test
{
    MyTheme theme;
    WidgetWindow window { 400, 400 };
    std::vector<int> changes;

    MyGridList& gridOf (int items, int width, int columns)
    {
        grid = std::make_unique<MyGridList> (theme.gridList);
        for (int i = 0; i < items; ++i)
            grid->addItem (juce::String (i + 1), 100 + i);
        grid->setGridBounds (10, 10, width, columns);
        grid->onChange = [this] (int id) { changes.push_back (id); };
        window.addAndMakeVisible (*grid);
        return *grid;
    }

    std::unique_ptr<MyGridList> grid;
};
} // namespace

TEST_F (GridsFixture, GridBoundsSnapToWholeCells)
{
    // A frame of 1: (60 - 2) div 2 = 29 wide cells, width 60.
    auto& two = gridOf (3, 100, 3);
    two.setGridBounds (-1, -1, 60, 2);
    EXPECT_EQ (two.getCellWidth(), 29);
    EXPECT_EQ (two.getGridWidth(), 60);
    EXPECT_EQ (two.getRows(), 2);
    EXPECT_EQ (two.getBounds(), juce::Rectangle<int> (10, 10, 60, 2 * 28 + 2));

    // 17 items in 3 columns of 90 pixels: cells 29, width 89, 6 rows.
    auto& many = gridOf (17, 90, 3);
    EXPECT_EQ (many.getCellWidth(), 29);
    EXPECT_EQ (many.getGridWidth(), 89);
    EXPECT_EQ (many.getRows(), 6);
    EXPECT_EQ (many.getGridHeight(), 6 * 28 + 2);
    saveSnapshot (many, "MyGridList");
}

TEST_F (GridsFixture, HitTestsAndCornerFlags)
{
    // 5 items in 4 columns of 30 (frame 1): two rows, the second holding one item.
    auto& g = gridOf (5, 122, 4);
    ASSERT_EQ (g.getCellWidth(), 30);
    ASSERT_EQ (g.getRows(), 2);

    struct Hit { int x, y, expected; };
    const Hit hits[] = {
        { 5, 5, 0 },     { 35, 5, 1 },    { 95, 20, 3 },
        { 5, 40, 4 },    // second row
        { 5, 56, 4 },    // the bottom frame counts as the last row
        { 5, 200, 4 },   // and anything below it
        { 40, 40, -1 },  // past the last item of an incomplete row
        { -3, -3, 0 },   // left of and above the frame: clamped to the first cell
    };
    for (const auto& h : hits)
        EXPECT_EQ (g.cellAt (h.x, h.y), h.expected) << h.x << "," << h.y;

    struct Flags { int index; bool topLeft, topRight, bottomRight, bottomLeft; };
    const Flags flags[] = {
        { 0, true, false, false, false }, { 3, false, true, false, false }, { 4, false, false, false, true },
        { 1, false, false, false, false }, { 2, false, false, false, false },
    };
    for (const auto& f : flags)
    {
        const auto c = g.cornersOf (f.index);
        EXPECT_EQ (std::tuple (c.topLeft, c.topRight, c.bottomRight, c.bottomLeft),
                   std::tuple (f.topLeft, f.topRight, f.bottomRight, f.bottomLeft)) << f.index;
    }
    // No cell of the incomplete grid rounds the bottom-right corner.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE (g.cornersOf (i).bottomRight);

    // An empty grid has no cell to hit and ignores clicks.
    auto& empty = gridOf (0, 100, 2);
    EXPECT_EQ (empty.cellAt (5, 5), -1);
    window.click (inWindow (empty, 5, 1));
    EXPECT_TRUE (changes.empty());
}

TEST_F (GridsFixture, ClickThatChangesTheSelectionReportsTheCellValue)
{
    auto& g = gridOf (6, 122, 3);
    EXPECT_EQ (g.setSelectedId (999), 0); // unknown id: the first cell
    EXPECT_EQ (g.setSelectedId (104), 4);
    EXPECT_TRUE (changes.empty());

    window.click (inWindow (g, 50, 10));
    window.click (inWindow (g, 50, 10)); // the selected cell: nothing
    window.click (inWindow (g, 10, 40));
    EXPECT_EQ (changes, (std::vector<int> { 101, 103 }));

    window.move (inWindow (g, 100, 10));
    EXPECT_EQ (g.getHoverIndex(), 2);
    const auto image = paintOf (g);
    EXPECT_EQ (pixel (image, 15, 45), theme.gridList.colours[myDown].fill);   // selected
    EXPECT_EQ (pixel (image, 45, 45), theme.gridList.colours[myNormal].fill); // normal
    EXPECT_EQ (pixel (image, 0, 20), theme.gridList.frameBorder);
    saveSnapshot (g, "MyGridList-selected-hover");
}

TEST_F (GridsFixture, ColourGridShowsPaletteSwatchesAndReportsPaletteIndexes)
{
    MyColourGrid colours (theme.colourGrid);
    for (const int index : boxPickerColours)
        colours.addPaletteColour (index);
    colours.addPaletteColour (53); // not in the palette: refused
    colours.addPaletteColour (-1);
    colours.setGridBounds (10, 10, 8 * 22, 8);
    colours.onChange = [this] (int index) { changes.push_back (index); };
    window.addAndMakeVisible (colours);
    EXPECT_EQ (colours.getNumCells(), 16);
    EXPECT_EQ (colours.getBounds(), juce::Rectangle<int> (10, 10, 176, 44));

    const auto image = paintOf (colours);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (pixel (image, (i % 8) * 22 + 11, (i / 8) * 22 + 11), juce::Colour (boxPaletteColour (boxPickerColours[(size_t) i])))
            << i;

    window.click (inWindow (colours, 3 * 22 + 5, 22 + 5)); // cell 11: palette index 14
    EXPECT_EQ (changes, (std::vector<int> { 14 }));
    EXPECT_EQ (colours.getSelectedPaletteIndex(), 14);
    window.move (inWindow (colours, 5, 5));
    saveSnapshot (colours, "MyColourGrid-selected-hover");
}

// Style scrollableIconGrid: frame 1, padding 1, separator 1, scrollbar 12; flatIconGrid has no frame.
TEST_F (GridsFixture, ScrollableIconGridMovesOneOffsetByWheelScrollbarAndSelection)
{
    MyScrollableIconGrid icons (theme.scrollableIconGrid);
    EXPECT_EQ (icons.getGrid().getCellSize(), 12); // 8 columns in 100 pixels
    icons.getGrid().onChange = [this] (int icon) { changes.push_back (icon); };
    window.addAndMakeVisible (icons);
    icons.setViewBounds (20, 20, 186, 230, 6);
    for (int i = 0; i < 60; ++i)
        icons.addIcon (i);

    // 6 columns in 186 - 4 - 13 = 169 pixels: cells of 28, 10 rows of content.
    auto& grid = icons.getGrid();
    EXPECT_TRUE (icons.isScrollable());
    EXPECT_EQ (grid.getCellSize(), 28);
    EXPECT_EQ (grid.getRows(), 10);
    EXPECT_EQ (icons.getContentHeight(), 280);
    EXPECT_EQ (icons.getBounds(), juce::Rectangle<int> (20, 20, 186, 230));
    EXPECT_EQ (icons.getScrollRange(), juce::Range<int> (230 - 4 - 280, -1));
    saveSnapshot (icons, "MyScrollableIconGrid-top");

    // Selecting icon 45 (row 7) and scrolling to it: offset -(7 * 28), clamped to -54.
    grid.setSelectedIcon (45);
    icons.scrollToSelected();
    EXPECT_EQ (icons.getOffset(), -54.0f);
    EXPECT_EQ (grid.rowOffset, -53);
    auto& bar = icons.getScrollbar();
    EXPECT_EQ (bar.getThumbPos(), juce::jlimit (0, bar.getFreeTrack(), (int) ((float) bar.getFreeTrack() / (280.0f - 228.0f) * 53.0f)));

    // A wheel step continues from there: cellSize * 16 * delta.
    window.wheel (inWindow (icons, 50, 50), 0.05f);
    EXPECT_FLOAT_EQ (icons.getOffset(), -54.0f + 28.0f * 16.0f * 0.05f);

    // The scrollbar's page moves the same offset.
    window.click (inWindow (bar, 6, bar.getHeight() - 2));
    EXPECT_EQ (icons.getOffset(), -54.0f);

    // The cells move with the offset: with rowOffset -53, y 5 of the grid lies in row (5 + 53) div 28 = 2.
    window.click (inWindow (grid, 5, 5));
    EXPECT_EQ (changes, (std::vector<int> { 12 }));
    saveSnapshot (icons, "MyScrollableIconGrid-scrolled");
}
