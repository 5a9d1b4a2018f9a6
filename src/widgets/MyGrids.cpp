/*
 * Lays out, hit-tests, selects and paints grids of equal cells holding text, colour swatches or
 * icons, and scrolls the icon grid inside a framed view. The base class keeps the geometry and the
 * hover, pressed and selected indexes; the derived grids own the items and supply the frame width,
 * cell height and reported value. Adding an item to a grid only raises its count, so its rows and
 * height fit again only after the next layout. Hit-testing and painting share rowOffset, through
 * which the view moves the icon cells. The view writes the icon grid's geometry fields directly
 * and lays out in up to two passes.
 */
#include "widgets/MyGrids.h"

#include "widgets/MyText.h"
#include "model/Palette.h"

#include <cmath>

MyCellGrid::MyCellGrid()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
}

int MyCellGrid::rowsFor (int cells) const noexcept
{
    // Integer division rounded up: 7 cells in 3 columns give 9 / 3 = 3 rows, and no cells give 0.
    // columns must be above 0.
    return (cells + columns - 1) / columns;
}

void MyCellGrid::setGridBounds (int newX, int newY, int newWidth, int newColumns)
{
    const int p = frameWidth();
    if (newX != -1)
        x = newX;
    if (newY != -1)
        y = newY;
    if (newWidth != -1 && newColumns > 0)
    {
        // The division drops the remainder and the width shrinks to match: 200 pixels with a frame
        // of 2 and 3 columns give cells of 196 / 3 = 65 and a width of 199.
        cellWidth = (newWidth - 2 * p) / newColumns;
        width = newColumns * cellWidth + 2 * p;
    }
    if (newColumns > 0)
        columns = newColumns;
    // Needs the new column count, and the height below needs the new cellWidth too, because icon
    // cells are as tall as they are wide.
    rows = rowsFor (count);
    height = rows * cellHeight() + 2 * p;
    setBounds (x, y, width, height);
}

int MyCellGrid::cellAt (int px, int py) const noexcept
{
    const int p = frameWidth(), h = cellHeight(), columnWidth = width / juce::jmax (1, columns);
    if (columnWidth <= 0 || h <= 0)
        return -1;
    // A point in the left frame is clamped to column 0.
    const int column = (int) std::floor ((float) juce::jmax (0, px - p) / (float) columnWidth);
    // Taking rowOffset away turns the view position into a content position. The upper limit keeps
    // the bottom frame in the last row: with 3 rows of 20 and a frame of 2, y = 63 gives 61, is
    // limited to 58 and lands in row 2.
    const int row = (int) std::floor ((float) juce::jmin (rows * h - p, juce::jmax (0, py - rowOffset - p)) / (float) h);
    const int index = juce::jmax (0, column + row * columns);
    return index > count - 1 ? -1 : index;
}

MyCellGrid::Corners MyCellGrid::cornersOf (int i) const noexcept
{
    // Counts the slots of the full rectangle, not the items: 7 items in 3 columns make 9 slots, so
    // the bottom-left corner is cell 6 and no item has the bottom-right index 8. Relies on rows
    // being up to date with count.
    const int cells = rows * columns;
    return { i == 0, i == columns - 1, i == cells - 1, i == cells - columns };
}

MyState MyCellGrid::cellState (int i) const noexcept
{
    if (i == pressed || i == selected)
        return myDown;
    return i == hover ? myHover : myNormal;
}

juce::Point<int> MyCellGrid::cellOrigin (int i) const noexcept
{
    const int p = frameWidth();
    // Index 7 in 3 columns is column 1, row 2. The frame is added on both axes, but the scroll
    // offset only vertically, matching what cellAt takes away.
    return { cellWidth * (i % columns) + p, (i / columns) * cellHeight() + p + rowOffset };
}

void MyCellGrid::drawCell (juce::Graphics& g, juce::Rectangle<float> cell, Corners corners, float cornerRadius,
                           float borderWidth, juce::Colour fill, juce::Colour border)
{
    // Both values must be tested together first, since the later branches each handle a radius or
    // a border alone.
    if (cornerRadius > 0.0f && borderWidth > 0.0f)
        fillBoxCorners (g, cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight(), cornerRadius, borderWidth,
                        corners.topLeft, corners.topRight, corners.bottomRight, corners.bottomLeft, fill, border);
    else if (cornerRadius > 0.0f)
    {
        g.setColour (fill);
        fillRoundedRectCorners (g, cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight(), cornerRadius,
                                corners.topLeft, corners.topRight, corners.bottomRight, corners.bottomLeft);
    }
    else if (borderWidth > 0.0f)
        drawBox (g, cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight(), borderWidth, 0.0f, fill, border);
    else
    {
        g.setColour (fill);
        g.fillRect (cell);
    }
}

void MyCellGrid::cellAdded()
{
    // Call once after the derived class has stored its item: count must equal the size of its item
    // vector, because painting and valueAt index that vector with it. Rows and height are left
    // alone.
    ++count;
}

// Selects without calling onChange or repainting, so loading a value stays silent. With duplicates
// the lowest index wins; without a match cell 0 is selected, and the returned index does not tell
// the two apart.
int MyCellGrid::selectFirst (const std::function<bool (int)>& matches)
{
    if (count == 0)
        return selected = -1;
    for (int i = 0; i < count; ++i)
        if (matches (i))
            return selected = i;
    return selected = 0;
}

void MyCellGrid::mouseMove (const juce::MouseEvent& e)
{
    mouseX = e.x;
    mouseY = e.y;
    const int cell = cellAt (mouseX, mouseY);
    // Repaints only when the pointer crosses into another cell, not on each move inside one.
    if (cell != hover)
    {
        hover = cell;
        repaint();
    }
}

void MyCellGrid::mouseDown (const juce::MouseEvent& e)
{
    // The press position, not only the last move's: a touch press comes without a move before it.
    mouseX = e.x;
    mouseY = e.y;
    pressed = cellAt (mouseX, mouseY);
    if (pressed == -1)
        return;
    if (pressed != selected)
    {
        // Stored before the callback runs, so an owner that asks the grid for its selection from
        // onChange already gets the new cell.
        selected = pressed;
        if (onChange)
            onChange (valueAt (selected));
    }
    repaint();
}

void MyCellGrid::mouseUp (const juce::MouseEvent&)
{
    // The selection made by the press stays, so the cell keeps its down state after the release.
    pressed = -1;
    repaint();
}

void MyCellGrid::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
    repaint();
}

MyGridList::MyGridList (GridListTheme& style_) : style (style_) {}

void MyGridList::addItem (const juce::String& text, int id)
{
    items.push_back ({ text, id });
    cellAdded();
}

int MyGridList::setSelectedId (int id)
{
    return selectFirst ([&] (int i) { return items[(size_t) i].id == id; });
}

const MyListItem* MyGridList::getSelectedItem() const noexcept
{
    // The pointer refers into the vector, so a later addItem can invalidate it. The range test
    // also turns the unselected value -1 into a null pointer.
    return juce::isPositiveAndBelow (selected, count) ? &items[(size_t) selected] : nullptr;
}

void MyGridList::paint (juce::Graphics& g)
{
    drawBox (g, 0.0f, 0.0f, (float) width, (float) height, style.frameBorderWidth, style.cornerRadius, style.frameFill,
             style.frameBorder);
    for (int i = 0; i < count; ++i)
    {
        const auto& colours = style.colours[(size_t) cellState (i)];
        // Built from two opposite corners, the cell's origin and the origin moved by one cell
        // size.
        const juce::Rectangle<int> cell (cellOrigin (i), cellOrigin (i) + juce::Point<int> (cellWidth, style.cellHeight));
        drawCell (g, cell.toFloat(), cornersOf (i), style.cornerRadius, style.cellBorderWidth, colours.fill, colours.border);
        g.setColour (colours.text);
        mytext::draw (g, items[(size_t) i].text, style.font, style.fontSize, cell, juce::Justification::centred);
    }
}

MyColourGrid::MyColourGrid (ColourGridTheme& style_) : style (style_) {}

void MyColourGrid::addPaletteColour (int paletteIndex)
{
    // An index without a palette entry adds neither an item nor a count, so the two stay in step.
    if (const auto* entry = findPaletteEntry (paletteIndex))
    {
        items.push_back ({ juce::String (entry->name), paletteIndex });
        cellAdded();
    }
}

int MyColourGrid::setSelectedPaletteIndex (int paletteIndex)
{
    return selectFirst ([&] (int i) { return items[(size_t) i].paletteIndex == paletteIndex; });
}

int MyColourGrid::getSelectedPaletteIndex() const noexcept
{
    return juce::isPositiveAndBelow (selected, count) ? items[(size_t) selected].paletteIndex : -1;
}

void MyColourGrid::paint (juce::Graphics& g)
{
    drawBox (g, 0.0f, 0.0f, (float) width, (float) height, style.frameBorderWidth, style.cornerRadius, style.frameFill,
             style.frameBorder);
    for (int i = 0; i < count; ++i)
    {
        const auto swatch = juce::Colour (boxPaletteColour (items[(size_t) i].paletteIndex));
        // The swatch keeps its palette colour in every state; hover and selection show only in the
        // outline, and therefore only when outlineWidth is above 0.
        const auto outline = style.outline[(size_t) cellState (i)];
        const auto cell = juce::Rectangle<int> (cellOrigin (i), cellOrigin (i) + juce::Point<int> (cellWidth, style.cellHeight)).toFloat();
        const auto corners = cornersOf (i);
        if (style.cornerRadius > 0.0f)
        {
            g.setColour (swatch);
            fillRoundedRectCorners (g, cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight(), style.cornerRadius,
                                    corners.topLeft, corners.topRight, corners.bottomRight, corners.bottomLeft);
            if (style.outlineWidth > 0.0f)
            {
                g.setColour (outline);
                drawRoundedRectCorners (g, cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight(), style.cornerRadius,
                                        style.outlineWidth, corners.topLeft, corners.topRight, corners.bottomRight,
                                        corners.bottomLeft);
            }
        }
        else if (style.outlineWidth > 0.0f)
            drawBox (g, cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight(), style.outlineWidth, 0.0f, swatch, outline);
        else
        {
            g.setColour (swatch);
            g.fillRect (cell);
        }
    }
}

MyIconGrid::MyIconGrid (IconGridTheme& style_) : style (style_)
{
    columns = 8;
}

void MyIconGrid::addIcon (int iconNumber)
{
    items.push_back (iconNumber);
    cellAdded();
}

void MyIconGrid::setIconGridBounds (int newX, int newY, int newWidth, int newColumns)
{
    if (newWidth != -1)
    {
        setGridBounds (newX, newY, newWidth, newColumns);
        return;
    }
    if (newColumns > 0)
        columns = newColumns;
    // Fits the cells to the existing width without snapping that width: 100 pixels with a frame of
    // 1 and 6 columns give cells of 98 / 6 = 16, and the width stays 100. The call below passes -1
    // twice so that the base keeps these values and only renews rows, height and position.
    cellWidth = (width - 2 * frameWidth()) / columns;
    setGridBounds (newX, newY, -1, -1);
}

int MyIconGrid::setSelectedIcon (int iconNumber)
{
    return selectFirst ([&] (int i) { return items[(size_t) i] == iconNumber; });
}

int MyIconGrid::getSelectedIcon() const noexcept
{
    return juce::isPositiveAndBelow (selected, count) ? items[(size_t) selected] : -1;
}

void MyIconGrid::paint (juce::Graphics& g)
{
    drawBox (g, 0.0f, 0.0f, (float) width, (float) height, style.frameBorderWidth, style.cornerRadius, style.frameFill,
             style.frameBorder);
    const auto visible = g.getClipBounds();
    for (int i = 0; i < count; ++i)
    {
        const juce::Rectangle<int> cell (cellOrigin (i), cellOrigin (i) + juce::Point<int> (cellWidth, cellWidth));
        // Skips cells scrolled out of the clip area before their icon path is scaled and filled.
        if (! cell.intersects (visible))
            continue;
        const auto& colours = style.colours[(size_t) cellState (i)];
        drawCell (g, cell.toFloat(), cornersOf (i), style.cornerRadius, style.cellBorderWidth, colours.fill, colours.border);
        g.setColour (colours.text);
        const auto inner = cell.reduced (style.iconPadding).toFloat();
        g.fillPath (getScaledIcon (items[(size_t) i], inner.getX(), inner.getY(), inner.getWidth(), inner.getHeight()));
    }
}

MyScrollableIconGrid::MyScrollableIconGrid (ScrollableIconGrid& style_)
    : style (style_), grid (style_.grid), scrollbar (style_.scrollbar)
{
    // The grid starts as 8 columns in 100 pixels.
    const int p = (int) style.grid.frameBorderWidth;
    grid.cellWidth = (int) ((float) (100 - 2 * p) * 0.125f);
    grid.width = 8 * grid.cellWidth + 2 * p;
    grid.height = 100;
    addAndMakeVisible (grid);
    addAndMakeVisible (scrollbar);
    // A positive delta moves down the content, which makes the offset more negative.
    scrollbar.setOnScroll ([this] (int delta) { scrollTo (offset - (float) delta); });
}

// Measures the whole content at the given width and sets fields only; callers place the component
// themselves. A width of 194 with a frame of 1 and 6 columns gives cells of 32, so 40 icons take 7
// rows and 7 * 32 + 2 = 226 pixels.
void MyScrollableIconGrid::layoutGrid (int gridWidth)
{
    const int p = (int) style.grid.frameBorderWidth;
    grid.width = gridWidth;
    grid.cellWidth = (gridWidth - 2 * p) / juce::jmax (1, grid.columns);
    grid.rows = grid.rowsFor (grid.count);
    grid.height = grid.cellWidth * grid.rows + 2 * p;
    contentHeight = grid.height;
    // The thumb follows the content measured at the current width.
    scrollbar.contentLength = contentHeight;
}

void MyScrollableIconGrid::addIcon (int iconNumber)
{
    grid.addIcon (iconNumber);
    layoutGrid (grid.width);
    grid.setBounds (grid.x, grid.y, grid.width, contentHeight);
    scrollbar.updateThumb();
    // Replaces the full-height bounds set above with the visible window, and decides again whether
    // the view scrolls.
    updateLayout();
    repaint();
}

void MyScrollableIconGrid::setViewBounds (int newX, int newY, int newWidth, int newRequestedHeight, int columns)
{
    if (newX != -1)
        x = newX;
    if (newY != -1)
        y = newY;
    if (newWidth != -1)
        width = newWidth;
    if (columns > 0)
        grid.columns = columns;
    // Taken as given: unlike the other arguments, -1 does not keep the old height.
    requestedHeight = newRequestedHeight;
    updateLayout();
}

void MyScrollableIconGrid::updateLayout()
{
    // The view's height and whether it scrolls depend on the content measured at the grid's previous
    // width; when the new width changes the content, one more pass settles both.
    const int measured = contentHeight;
    layoutOnce();
    // Say 100 was measured before, 230 is requested and the frame is 1 without padding: the first
    // pass makes the view 102 tall and not scrollable. If it then measures 300, the second pass
    // makes it 230 tall and reserves room for the scrollbar.
    if (contentHeight != measured)
        layoutOnce();
}

void MyScrollableIconGrid::layoutOnce()
{
    const int P = style.frameBorderWidth, Q = style.framePadding, S = style.separatorWidth, W = style.scrollbar.width;
    height = fixedHeight ? requestedHeight : juce::jmin (requestedHeight, contentHeight + 2 * P + 2 * Q);
    setBounds (x, y, width, height);
    scrollable = height < contentHeight;

    // The separator and bar take width from the cells only while scrolling: 200 wide with P = 1, Q
    // = 2, S = 1 and W = 10 leaves 183 instead of 194.
    const int gridWidth = width - 2 * (P + Q) - (scrollable ? S + W : 0);
    grid.x = grid.y = P + Q;
    trackHeight = height - 2 * P;

    if (scrollable)
    {
        scrollbar.setVisible (true);
        scrollbar.setBarBounds (width - W - P, P, trackHeight);
    }
    else
        scrollbar.setVisible (false);

    layoutGrid (gridWidth);
    // Must follow layoutGrid, which has just given the scrollbar its new content length.
    scrollbar.updateThumb();
    // The component covers only the visible window, while grid.height keeps the full content
    // height; rowOffset chooses which rows fall inside it.
    grid.setBounds (P + Q, P + Q, gridWidth, height - 2 * (P + Q));
    grid.rowOffset = (int) offset + P;
    grid.repaint();
    scrollbar.setContentOffset ((int) (-offset - 1.0f));
}

juce::Range<int> MyScrollableIconGrid::getScrollRange() const noexcept
{
    const int P = style.frameBorderWidth, Q = style.framePadding;
    // For a height of 230, content of 301, P = 1 and Q = 2 the range is -77 to -1. Its upper end
    // is -P because rowOffset adds P back, giving 0 at the top. Content that fits yields 0 to 0,
    // which pins the offset.
    if (height < contentHeight)
        return { height - 2 * (P + Q) - contentHeight, -P };
    return {};
}

void MyScrollableIconGrid::scrollTo (float newOffset)
{
    const auto range = getScrollRange();
    offset = juce::jlimit ((float) range.getStart(), (float) range.getEnd(), newOffset);
    // The offset itself stays fractional, so small wheel steps add up; only the value handed to
    // the grid is cut to whole pixels.
    grid.rowOffset = (int) offset + style.frameBorderWidth;
    grid.repaint();
    // The scrollbar gets the position with its sign turned: an offset of -77 becomes 76.
    scrollbar.setContentOffset ((int) (-offset - 1.0f));
}

void MyScrollableIconGrid::scrollToSelected()
{
    // No selection counts as row 0. Index 20 in 6 columns is row 3, which with cells of 32 asks
    // for -96 before scrollTo limits it.
    const int row = juce::jmax (grid.getSelectedIndex(), 0) / juce::jmax (1, grid.columns);
    scrollTo ((float) -(row * grid.cellWidth));
}

void MyScrollableIconGrid::paint (juce::Graphics& g)
{
    const int P = style.frameBorderWidth, Q = style.framePadding;
    drawBox (g, 0.0f, 0.0f, (float) getWidth(), (float) height, (float) P, style.cornerRadius, style.frameFill, style.frameBorder);
    if (scrollable)
    {
        g.setColour (style.separatorColour);
        // The grid starts at P + Q and has Q of padding after it, so this x lies directly left of
        // the scrollbar.
        g.fillRect (grid.getWidth() + 2 * Q + P, P, style.separatorWidth, trackHeight);
    }
}

void MyScrollableIconGrid::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The grid does not handle the wheel, so JUCE passes its wheel events up to this view. A
    // deltaY of 0.1 with cells of 32 moves 51.2 pixels, towards the top when positive.
    scrollTo (offset + (float) grid.cellWidth * 16.0f * wheel.deltaY);
}
