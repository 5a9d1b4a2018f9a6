/*
 * Lets the user choose an icon from a searchable, scrolling grid that pops up from a box showing
 * the current choice. A press in IconGrid travels through the onChange callbacks of IconGridFilter
 * to IconPicker::picked, which closes the pop-up, stores the choice and tells the owner. The
 * filter turns the search text and the allowed icons into shownIcons and refills the grid from
 * that list, which drops the grid's selection, while the picker keeps its own id, name and path.
 * The scroll offset is held by the filter, the grid and the scrollbar, and these have to be
 * changed together. Grid cells and icon paths are in unscrolled content coordinates; the offset is
 * applied only for drawing and hit testing.
 */
#include "tqgui/components/IconPicker.h"

namespace tq
{
namespace
{
constexpr int searchIconNumber = 31; // "Search"
constexpr int clearIconNumber = 30;  // "Close"
// Pixels per unit of wheel movement: a deltaY of 0.25 scrolls by 10.
constexpr float wheelStep = 40.0f;
constexpr float defaultPopupHeight = 200.0f;

// Guards the lookups in iconSet, so a number from outside has to pass here before it is used as an
// index.
bool inIconSet (int iconNumber)
{
    return iconNumber >= 0 && iconNumber < (int) iconSet.size();
}
} // namespace

//==============================================================================
IconGrid::IconGrid (int v) : variant (v), themes (Themes::getInstance()), icons (Icons::getShared())
{
    updateStyle();
}

void IconGrid::setVariant (int newVariant)
{
    variant = newVariant;
    // Forces updateStyle past its early return, as the theme itself has not changed. The stored
    // paths are still scaled for the old cells, so the owner refills the grid afterwards, as
    // IconGridFilter does.
    themeId = -1;
    updateStyle();
    repaint();
}

void IconGrid::updateStyle()
{
    if (themes.theme->id == themeId)
        return;
    themeId = themes.theme->id;
    style = themes.theme->iconGridStyles[variant];
    panel.setVariant (style.panelVariant);
    updateLayout();
}

juce::Rectangle<float> IconGrid::cellBounds (int index) const
{
    // With 5 columns, cell size 20, gap 4 and padding 6, index 7 is column 2 of row 1, at x = 2 *
    // 24 + 6 = 54 and y = 24 + 6 = 30.
    const auto column = columns > 0 ? index % columns : 0;
    const auto row = columns > 0 ? index / columns : 0;
    return { (float) column * (style.cellSize + style.gap) + style.padding,
             (float) row * (style.cellSize + style.gap) + style.padding, style.cellSize, style.cellSize };
}

void IconGrid::addItem (int iconNumber)
{
    if (! inIconSet (iconNumber))
        return;
    // Needed before cellBounds, which divides by the column count; the new item's cell is the one
    // at the current item count.
    columns = juce::jmax (1, style.columns);
    const auto cell = cellBounds ((int) items.size());
    items.push_back ({ iconNumber, icons.getScaledIcon (iconNumber, cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight()),
                       iconSet[(size_t) iconNumber].name });
    updateLayout();
}

void IconGrid::clearItems()
{
    items.clear();
    // Both are indices into items and would point at nothing, or at another icon, once the grid is
    // refilled.
    selectedIndex = hoverIndex = -1;
    updateLayout();
}

// Picks the first match when a number was added twice. A number that is not in the grid, such as
// -1, clears the selection.
void IconGrid::selectById (int iconNumber)
{
    selectedIndex = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].iconNumber == iconNumber)
        {
            selectedIndex = (int) i;
            break;
        }
    repaint();
}

void IconGrid::updateLayout()
{
    columns = juce::jmax (1, style.columns);
    // Rounds up so that a part-filled last row counts: 11 items in 5 columns give (11 + 4) / 5 = 3
    // rows.
    rows = ((int) items.size() + columns - 1) / columns;
    contentWidth = (float) (columns - 1) * style.gap + (float) columns * style.cellSize + 2.0f * style.padding;
    contentHeight = (float) (rows - 1) * style.gap + (float) rows * style.cellSize + 2.0f * style.padding;
    // Takes the full content size, so an owner that shows the grid through a smaller view has to
    // set its bounds again after items are added or cleared.
    setSize ((int) contentWidth, (int) contentHeight);
}

float IconGrid::maxOffset() const
{
    return juce::jmax (0.0f, contentHeight - (float) getHeight());
}

void IconGrid::setScrollOffset (float offset)
{
    updateStyle();
    // Without a height there is no view to limit against, so the old offset stays.
    if (getHeight() > 0)
        scrollOffset = juce::jlimit (0.0f, maxOffset(), offset);
    repaint();
}

// Returns the new offset, or -1 with the scroll position untouched when nothing is selected; a
// real offset is never negative.
float IconGrid::scrollToSelected()
{
    updateStyle();
    if (selectedIndex < 0 || selectedIndex >= (int) items.size())
        return -1.0f;
    const auto row = (float) (selectedIndex / columns);
    // Brings the middle of the selected row to the middle of the view. With cell size 20, gap 4,
    // padding 6 and a view of 100, row 10 gives 240 + 6 + 10 - 50 = 206, while row 0 gives -34,
    // which is limited to 0.
    const auto offset = row * (style.cellSize + style.gap) + style.padding + style.cellSize / 2.0f - (float) getHeight() / 2.0f;
    scrollOffset = juce::jlimit (0.0f, maxOffset(), offset);
    repaint();
    return scrollOffset;
}

void IconGrid::mouseMove (const juce::MouseEvent& e)
{
    hoverIndex = -1;
    // Cells are in content coordinates, so the scrolled distance is added to the pointer position.
    // A pointer in a gap or the padding hovers over nothing.
    const juce::Point<float> at (e.position.x, e.position.y + scrollOffset);
    for (int i = 0; i < (int) items.size(); ++i)
        if (cellBounds (i).contains (at))
        {
            hoverIndex = i;
            break;
        }
}

void IconGrid::mouseDown (const juce::MouseEvent&)
{
    // The press relies on the last pointer move for its target and does nothing when that was over
    // no icon.
    if (hoverIndex < 0 || hoverIndex >= (int) items.size())
        return;
    selectedIndex = hoverIndex;
    repaint();
    const auto item = items[(size_t) selectedIndex]; // the callback may rebuild the grid
    if (onChange)
        onChange (item.iconNumber, item.path, item.name);
}

void IconGrid::paint (juce::Graphics& g)
{
    updateStyle();
    if (fillBackground)
    {
        g.setColour (themes.theme->backgroundFill (backgroundColourIndex));
        g.fillAll();
    }
    if (style.showPanel)
        panel.paintBox (g, getLocalBounds().toFloat());

    // Only the rows that reach into the view (and the clip) are drawn: a grid of every icon is
    // hundreds of paths, of which a pop-up shows a few dozen.
    const auto pitch = style.cellSize + style.gap;
    const auto clip = g.getClipBounds().toFloat();
    const auto top = juce::jmax (0.0f, clip.getY()) + scrollOffset;
    const auto bottom = juce::jmin ((float) getHeight(), clip.getBottom()) + scrollOffset;
    // The selected icon's highlight can reach one gap beyond its cell, so the range allows for the
    // gap at both ends. With pitch 24, gap 4 and padding 6, a view from 100 to 200 gives rows 3
    // (90 / 24) to 8 (198 / 24).
    const auto firstRow = juce::jmax (0, (int) std::floor ((top - style.padding - style.gap) / pitch));
    const auto lastRow = juce::jmin (rows - 1, (int) std::floor ((bottom - style.padding + style.gap) / pitch));
    rowsPainted = juce::jmax (0, lastRow - firstRow + 1);
    if (rowsPainted == 0)
        return;

    const auto shift = juce::AffineTransform::translation (0.0f, -scrollOffset);
    const auto inset = style.highlightInset;
    // The last row may be only partly filled, so the item count limits the loop too.
    const auto end = juce::jmin ((int) items.size(), (lastRow + 1) * columns);
    for (int i = firstRow * columns; i < end; ++i)
    {
        const auto& item = items[(size_t) i];
        if (i == selectedIndex)
        {
            const auto cell = cellBounds (i);
            // The highlight is a square centred on the cell: cell size 20, gap 4 and inset 1 give
            // a side of 26, which starts 3 before the cell and ends 3 after it.
            const auto side = 2.0f * style.gap + style.cellSize - 2.0f * inset;
            g.setColour (style.highlightColor);
            g.fillRoundedRectangle (cell.getX() - style.gap + inset, cell.getY() - style.gap + inset - scrollOffset, side, side, style.gap);
            g.setColour (style.selectedIconColor);
        }
        else
        {
            g.setColour (style.iconColor);
        }
        g.fillPath (item.path, shift);
    }
}

//==============================================================================
IconGridFilter::IconGridFilter (int v) : variant (v), grid (1), themes (Themes::getInstance()), icons (Icons::getShared())
{
    refreshStyle();
    grid.setVariant (style.gridVariant);
    scrollbarWidth = scrollbar.getStyle().width;
    clearButton.iconNo = clearIconNumber;
    clearButton.hasIcon = true;
    addAndMakeVisible (searchField);
    addAndMakeVisible (grid);
    // The scrollbar and the clear button start hidden; updateLayout and filter show them when they
    // are needed.
    addChildComponent (scrollbar);
    addChildComponent (clearButton);

    searchField.onTextChange = [this] (const juce::String& text) { filter (text); };
    // Escape in the search field closes the pop-up, as it does anywhere else in it.
    searchField.onEscapeKey = [this] { closeWidgetOverlayShowing (*this); };
    clearButton.onClick = [this]
    {
        // The text is set without a change message, so the filter has to be run by hand.
        searchField.editor.setText ({}, false);
        filter ({});
    };
    scrollbar.onScroll = [this] (float position)
    {
        scrollOffset = position;
        grid.setScrollOffset (position);
    };
    grid.onChange = [this] (int number, juce::Path path, juce::String name)
    {
        if (onChange)
            onChange (number, path, name);
    };

    // Until the owner allows particular icons, the whole set is offered.
    for (int i = 0; i < (int) iconSet.size(); ++i)
        shownIcons.push_back (i);
    rebuildGrid();
}

void IconGridFilter::refreshStyle()
{
    themeId = themes.theme->id;
    style = themes.theme->iconGridFilterStyles[variant];
    panel.setVariant (style.panelVariant);
}

void IconGridFilter::filter (const juce::String& text)
{
    // Back to the top before the list changes, as the old offset may lie beyond the end of a
    // shorter result.
    grid.setScrollOffset (0.0f);
    scrollOffset = 0.0f;
    scrollbar.setPosition (0.0f, false);
    shownIcons.clear();
    const auto search = text.toLowerCase();
    const auto offer = [&] (int iconNumber)
    {
        if (search.isEmpty() || iconMatchesFilter (iconNumber, search))
            shownIcons.push_back (iconNumber);
    };
    // An empty allowed list stands for no restriction, not for no icons. Otherwise the icons keep
    // the order in which they were allowed.
    if (allowedIcons.empty())
        for (int i = 0; i < (int) iconSet.size(); ++i)
            offer (i);
    else
        for (auto number : allowedIcons)
            offer (number);
    rebuildGrid();
    clearButton.setVisible (search.isNotEmpty());
}

void IconGridFilter::rebuildGrid()
{
    grid.clearItems();
    for (auto number : shownIcons)
        grid.addItem (number);
    // Has to follow the refill, because clearing and adding leave the grid at its full content
    // size instead of the size of the view.
    updateLayout();
    repaint();
}

void IconGridFilter::updateLayout()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto f = (float) juce::roundToInt (searchField.getStyle().height);
    const auto p = style.padding, g = style.fieldGap;
    // With a height of 200, a field height of 24, padding 6 and field gap 4, the grid starts at 34
    // and gets 200 - 34 - 6 = 160; taller content turns the scrollbar on. The column count comes
    // from the style, so narrowing the grid for the scrollbar does not change its content height.
    const auto gridTop = f + p + g;
    const auto gridHeight = h - gridTop - p;
    scrollable = gridHeight > 0.0f && grid.contentHeight > gridHeight;
    const auto s = scrollable ? style.scrollbarGap + scrollbarWidth : 0.0f;

    // Leaves a square of the field's height free at both ends, for the search icon on the left and
    // the clear button on the right. With w = 250, f = 24 and p = 6 the field runs from 30 to 220,
    // where the button begins.
    searchField.setBounds (juce::roundToInt (f + p), juce::roundToInt (p), juce::roundToInt (w - 2.0f * p - 2.0f * f), (int) f);
    grid.setBounds (juce::roundToInt (p), juce::roundToInt (gridTop), juce::roundToInt (w - 2.0f * p - s), juce::roundToInt (gridHeight));
    scrollbar.setVisible (scrollable);
    if (scrollable)
    {
        scrollbar.setBounds (juce::roundToInt (w - scrollbarWidth - p), juce::roundToInt (gridTop), juce::roundToInt (scrollbarWidth), juce::roundToInt (gridHeight));
        scrollbar.contentSize = grid.contentHeight;
        scrollbar.viewSize = (float) grid.getHeight();
        scrollbar.position = scrollOffset;
        scrollbar.updateThumb();
    }
    panel.setBounds (getLocalBounds());
    searchIcon = icons.getScaledIcon (searchIconNumber, (float) juce::roundToInt (2.0f * p), (float) juce::roundToInt (2.0f * p),
                                      (float) juce::roundToInt (f - 2.0f * p), (float) juce::roundToInt (f - 2.0f * p));
    clearButton.setBounds (juce::roundToInt (w - p - f), juce::roundToInt (p), (int) f, (int) f);
}

void IconGridFilter::resized()
{
    // The layout comes first, since centring the selected row depends on the grid's new height.
    updateLayout();
    syncScrollbar();
}

void IconGridFilter::syncScrollbar()
{
    // The grid has already scrolled itself here; only the filter's copy and the scrollbar are left
    // to follow.
    const auto offset = grid.scrollToSelected();
    if (offset < 0.0f)
        return;
    scrollOffset = offset;
    scrollbar.setPosition (offset, false);
}

void IconGridFilter::scrollTo (float offset)
{
    // Limited to the same range as in the grid, so that all the copies of the offset agree.
    scrollOffset = juce::jlimit (0.0f, juce::jmax (0.0f, grid.contentHeight - (float) grid.getHeight()), offset);
    grid.setScrollOffset (scrollOffset);
    scrollbar.setPosition (scrollOffset, false);
}

void IconGridFilter::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Rolling the wheel up gives a positive deltaY and so a smaller offset, towards the top.
    if (scrollable)
        scrollTo (scrollOffset - wheel.deltaY * wheelStep);
}

void IconGridFilter::paint (juce::Graphics& g)
{
    if (themes.theme->id != themeId)
    {
        refreshStyle();
        updateLayout();
        // A grid that keeps its variant picks up the new theme in its own paint. Another variant
        // can change the cell size, so the icons are added again to scale their paths.
        if (style.gridVariant != grid.variant)
        {
            grid.setVariant (style.gridVariant);
            rebuildGrid();
        }
    }
    if (fillBackground)
    {
        g.setColour (themes.theme->backgroundFill (backgroundColourIndex));
        g.fillAll();
    }
    panel.paintBox (g, getLocalBounds().toFloat());
    const auto p = style.padding;
    g.setColour (style.fieldColor);
    // Spans the whole row, behind the search icon and the clear button as well as the text field.
    g.fillRoundedRectangle (p, p, (float) getWidth() - 2.0f * p, (float) juce::roundToInt (searchField.getStyle().height), 4.0f);
    g.setColour (style.iconColor);
    g.fillPath (searchIcon);
}

//==============================================================================
IconPicker::IconPicker (Theme::IconPickerVariant v) : PickerPopup (filter), pickerVariant (v)
{
    keepPopupInEditor = true;
    bindStyle (pickerStyle, &Theme::iconPickerStyles, pickerVariant, false);
    filter.onChange = [this] (int number, juce::Path path, juce::String name) { picked (number, path, name); };
}

void IconPicker::addIcon (int iconNumber)
{
    if (! inIconSet (iconNumber))
        return;
    if (! iconsAdded)
    {
        // From the first added icon on, the pop-up offers only added icons.
        iconsAdded = true;
        filter.shownIcons.clear();
        filter.grid.clearItems();
    }
    filter.allowedIcons.push_back (iconNumber);
    // An icon added during a search is always remembered as allowed but appears only if it
    // matches; otherwise it waits for the next filter run.
    const auto search = filter.searchField.getText();
    if (search.isEmpty() || iconMatchesFilter (iconNumber, search))
    {
        filter.shownIcons.push_back (iconNumber);
        filter.grid.addItem (iconNumber);
        // Adding the item gave the grid its full content size, so the view's bounds are set again.
        filter.updateLayout();
    }
}

// Doesn't call onChange. A number outside the icon set counts as -1 and clears the choice. A valid
// icon that the grid isn't showing is still stored as selected, but with an empty name and path,
// which showIcon fills in.
void IconPicker::setSelectedId (int iconNumber)
{
    if (iconNumber != -1 && ! inIconSet (iconNumber))
        iconNumber = -1;
    filter.grid.selectById (iconNumber);
    filter.syncScrollbar();
    selectedId = iconNumber;
    if (iconNumber == -1)
    {
        hasIconSelected = false;
        text = {};
        selectedPath.clear();
    }
    else
    {
        hasIconSelected = true;
        const auto index = filter.grid.selectedIndex;
        text = index >= 0 ? filter.grid.items[(size_t) index].name : juce::String();
        selectedPath = index >= 0 ? filter.grid.items[(size_t) index].path : juce::Path();
    }
    repaint();
}

void IconPicker::showIcon (int iconNumber)
{
    setSelectedId (iconNumber);
    // Done when nothing is selected or the grid supplied the name and path. Past this point
    // selectedId is a valid index into iconSet.
    if (! hasIconSelected || filter.grid.selectedIndex >= 0)
        return;
    text = iconSet[(size_t) selectedId].name;
    selectedPath = icons.getIcon (selectedId); // scaled to the icon box when painted
    repaint();
}

void IconPicker::clearSearch()
{
    // Read before the text is emptied. Without a search the grid already shows all it may, and a
    // needless refill would lose its selection.
    const bool hadText = filter.searchField.getText().isNotEmpty();
    filter.searchField.editor.setText ({}, false);
    if (hadText)
        filter.filter ({});
}

// Counts the scrollbar's room even while it is hidden: padding 6, content 132, scrollbar gap 4 and
// width 8 give 12 + 132 + 4 + 8 = 156.
float IconPicker::getContentWidth()
{
    const auto& s = filter.getStyle();
    return 2.0f * s.padding + filter.grid.contentWidth + s.scrollbarGap + filter.scrollbarWidth;
}

void IconPicker::widenLimits()
{
    popupWidth = juce::jmax (popupWidth, themes.theme->scaleFactor * 20.0f);
}

juce::Point<float> IconPicker::readyPopup()
{
    const auto minimum = themes.theme->scaleFactor * 20.0f;
    const auto natural = getContentWidth();
    // At scale factor 1 the minimum is 20: a natural width of 156 with popupWidth 120 gives 120,
    // and a natural width of 15 gives 20.
    return { natural >= minimum ? juce::jmin (popupWidth, natural) : minimum, getPopupHeight() };
}

void IconPicker::picked (int iconNumber, juce::Path path, juce::String name)
{
    closePopup();
    text = name;
    selectedId = iconNumber;
    hasIconSelected = true;
    selectedPath = path;
    repaint();
    // Called last, so the owner finds the pop-up closed and the new choice already stored.
    if (onChange)
        onChange (iconNumber, path, name);
}

void IconPicker::paintPicker (juce::Graphics& g, float w, float h)
{
    const auto& s = *pickerStyle;
    if (s.showFill)
        dropdown::paintBox (g, s, w, h);
    g.setColour (s.textColor);
    g.fillPath (iconPath);
    if (! hasIconSelected)
        return;

    const auto b = s.iconBoxSize;
    const juce::Rectangle<float> box (s.paddingLeft, (h - b) / 2.0f, b, b);
    drawRoundedBox (g, box.getX(), box.getY(), b, b, s.iconBoxCornerRadius, s.iconBoxBorderWidth,
                    juce::Colours::transparentBlack, s.iconBoxBorderColor);
    if (! selectedPath.isEmpty())
    {
        // The path may come from a grid cell or straight from the icon set, so it is fitted here
        // whatever its position and size: a box of 20 gives a centred area of 16 by 16, with the
        // proportions kept.
        const auto fit = box.withSizeKeepingCentre (0.8f * b, 0.8f * b);
        g.setColour (s.textColor);
        g.fillPath (selectedPath, selectedPath.getTransformToScaleToFit (fit, true));
    }
    auto font = (s.boldWhenSelected ? theme->boldFont : theme->regularFont).withHeight (s.fontSize);
    font.setUnderline (s.underline);
    g.setFont (font);
    g.setColour (s.textColor);
    const auto x = s.paddingLeft + b + s.iconBoxGap;
    // The text ends before the arrow: w = 200, x = 32, right padding 6, icon size 10 and icon gap
    // 4 leave 148. A narrow box gives 0 rather than a negative width.
    const auto textWidth = juce::jmax (0.0f, w - x - s.paddingRight - s.iconSize - s.iconGap);
    g.drawText (text, juce::Rectangle<float> (x, 0.0f, textWidth, h), juce::Justification (s.justification), true);
}
} // namespace tq
