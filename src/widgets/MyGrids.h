#pragma once

#include "tqgui/Icons.h"
#include "widgets/MyList.h"
#include "widgets/MyScrollbar.h"

#include <functional>
#include <vector>

// The common design of the My grids: equal cells in row-major order, hover and selection by index,
// a change callback on a click that changes the selection, and a framed box whose outer corners
// round only the grid's four corner cells.
class MyCellGrid : public juce::Component, public Shapes
{
    friend class MyScrollableIconGrid;

public:
    MyCellGrid();

    // x and y of -1 keep their values. A width other than -1 snaps down to whole cells of
    // (width - 2 * frame) div columns (then columns must be given); the height follows the rows.
    void setGridBounds (int x, int y, int width, int columns);

    int getNumCells() const noexcept { return count; }
    int getColumns() const noexcept { return columns; }
    int getRows() const noexcept { return rows; }
    int getCellWidth() const noexcept { return cellWidth; }
    int getGridWidth() const noexcept { return width; }
    int getGridHeight() const noexcept { return height; }
    int getSelectedIndex() const noexcept { return selected; }
    int getHoverIndex() const noexcept { return hover; }
    int getPressedIndex() const noexcept { return pressed; }

    // The cell under a point of the grid (after a move to it), -1 for none. The bottom frame counts as
    // the last row; a point past the last item of an incomplete row hits nothing.
    int cellAt (int x, int y) const noexcept;

    struct Corners { bool topLeft, topRight, bottomRight, bottomLeft; };
    // Which corners of cell i round with the box: only the grid's four corner cells. A last row that
    // is not full rounds no bottom-right cell.
    Corners cornersOf (int index) const noexcept;

    // Called with the clicked cell's value (id, palette index or icon number) when the click changes
    // the selection; a click on the selected cell calls nothing.
    std::function<void (int)> onChange;

    // Vertical offset added to every cell: the scroll position of an owner that scrolls the grid.
    int rowOffset = 0;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

protected:
    virtual int frameWidth() const noexcept = 0;   // the frame border in whole pixels
    virtual int cellHeight() const noexcept = 0;
    virtual int valueAt (int index) const noexcept = 0;
    virtual int rowsFor (int cells) const noexcept; // ceil (cells / columns)

    // The colour state of cell i: down when pressed or selected, else hover, else normal.
    MyState cellState (int index) const noexcept;
    // The top-left of cell i in whole pixels.
    juce::Point<int> cellOrigin (int index) const noexcept;
    // Draws a cell's box: corner shapes when both radius and border are set, rounded corners only,
    // the square bordered box, or a plain rectangle.
    void drawCell (juce::Graphics&, juce::Rectangle<float> cell, Corners, float cornerRadius, float borderWidth,
                   juce::Colour fill, juce::Colour border);
    void cellAdded();
    int selectFirst (const std::function<bool (int index)>& matches);

    int count = 0;
    int hover = -1, pressed = -1, selected = -1;
    int mouseX = 0, mouseY = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int cellWidth = 0;
    int columns = 1;
    int rows = 1;
};

// Text cells with ids: the pop-up of MyGridCombo.
class MyGridList : public MyCellGrid
{
public:
    explicit MyGridList (GridListTheme& style);

    void addItem (const juce::String& text, int id);
    // Selects the first cell with the id, the first cell when none has it; returns its index (-1 when empty).
    int setSelectedId (int id);
    const MyListItem* getSelectedItem() const noexcept;

    void paint (juce::Graphics&) override;

private:
    int frameWidth() const noexcept override { return (int) style.frameBorderWidth; }
    int cellHeight() const noexcept override { return style.cellHeight; }
    int valueAt (int index) const noexcept override { return items[(size_t) index].id; }

    std::vector<MyListItem> items;
    GridListTheme& style;
};

// Swatches of the box colour palette, identified by palette index: the pop-up of MyColourPicker.
class MyColourGrid : public MyCellGrid
{
public:
    explicit MyColourGrid (ColourGridTheme& style);

    // Appends the palette entry's swatch (its name kept for the cell); indexes outside the palette are refused.
    void addPaletteColour (int paletteIndex);
    int setSelectedPaletteIndex (int paletteIndex);
    // The selected swatch's palette index, -1 for none.
    int getSelectedPaletteIndex() const noexcept;

    void paint (juce::Graphics&) override;

private:
    int frameWidth() const noexcept override { return (int) style.frameBorderWidth; }
    int cellHeight() const noexcept override { return style.cellHeight; }
    int valueAt (int index) const noexcept override { return items[(size_t) index].paletteIndex; }

    struct Swatch { juce::String name; int paletteIndex; };
    std::vector<Swatch> items;
    ColourGridTheme& style;
};

// Icons of the icon set in square cells (8 columns by default), identified by icon number.
class MyIconGrid : public MyCellGrid, public tq::Icons
{
public:
    explicit MyIconGrid (IconGridTheme& style);

    void addIcon (int iconNumber);
    // With width -1 the cell size is recomputed from the current width.
    void setIconGridBounds (int x, int y, int width, int columns);
    int setSelectedIcon (int iconNumber);
    int getSelectedIcon() const noexcept;
    int getCellSize() const noexcept { return cellWidth; }

    void paint (juce::Graphics&) override;

private:
    int frameWidth() const noexcept override { return (int) style.frameBorderWidth; }
    int cellHeight() const noexcept override { return cellWidth; }
    int valueAt (int index) const noexcept override { return items[(size_t) index]; }
    // An empty grid still has one row.
    int rowsFor (int cells) const noexcept override { return (cells - 1) / columns + 1; }

    friend class MyScrollableIconGrid;
    std::vector<int> items;
    IconGridTheme& style;
};

// One MyIconGrid in a frame with a vertical scroll offset and a MyScrollbar: the pop-up of MyIconPicker.
// Wheel, scrollbar and scrollToSelected move one common offset (0 or negative).
class MyScrollableIconGrid : public juce::Component, public Shapes
{
public:
    explicit MyScrollableIconGrid (ScrollableIconGrid& style);

    void addIcon (int iconNumber);
    // -1 keeps x, y, width or columns. The view is as tall as the icons up to requestedHeight.
    void setViewBounds (int x, int y, int width, int requestedHeight, int columns);
    void updateLayout();
    // Scrolls so that the selected icon's row is at the top, as far as the range allows.
    void scrollToSelected();

    MyIconGrid& getGrid() noexcept { return grid; }
    const MyIconGrid& getGrid() const noexcept { return grid; }
    MyScrollbar& getScrollbar() noexcept { return scrollbar; }
    const MyScrollbar& getScrollbar() const noexcept { return scrollbar; }
    float getOffset() const noexcept { return offset; }
    bool isScrollable() const noexcept { return scrollable; }
    int getContentHeight() const noexcept { return contentHeight; }
    juce::Range<int> getScrollRange() const noexcept;

    void paint (juce::Graphics&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void layoutOnce();
    void layoutGrid (int gridWidth);
    void scrollTo (float newOffset);

    ScrollableIconGrid& style;
    int x = 0, y = 0;
    float offset = 0.0f;
    int width = 100, height = 100, requestedHeight = 100, trackHeight = 100;
    int contentHeight = 0; // the grid's cells plus its frame
    bool scrollable = false;
    bool fixedHeight = false;
    MyIconGrid grid;
    MyScrollbar scrollbar;
};
