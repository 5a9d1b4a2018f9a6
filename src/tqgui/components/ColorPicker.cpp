/*
 * Shows a grid of colour swatches and the picker box that opens it as a popup. ColorGrid finds the
 * swatch under the mouse on each move, and a press selects it and reports it through onChange.
 * ColorPicker routes that report to picked, which closes the popup, stores the value and passes it
 * on to its own onChange. Values set from code go through setSelectedId or showPaletteColour,
 * which update the box and the grid's selection without calling onChange. The box can hold a
 * palette colour that the grid does not offer.
 */
#include "tqgui/components/ColorPicker.h"
#include "model/Palette.h"

namespace tq
{
ColorGrid::ColorGrid() : themes (Themes::getInstance())
{
    refreshStyle();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ColorGrid::refreshStyle()
{
    // The style is kept as a copy, so paint compares this id to notice a theme change.
    themeId = themes.theme->id;
    style = themes.theme->colorGridStyles[variant];
    panel.setVariant (style.panelVariant);
}

void ColorGrid::setVariant (int newVariant)
{
    variant = newVariant;
    // The new style has to be in place before updateSize, which computes from it.
    refreshStyle();
    updateSize();
    repaint();
}

void ColorGrid::addItem (int code, juce::Colour colour, const std::string& name)
{
    items.push_back ({ code, colour, name });
    updateSize();
    repaint();
}

void ColorGrid::updateSize()
{
    columns = style.columns;
    // Without columns the sizes stay as they were, and the division below is avoided.
    if (columns <= 0)
        return;
    const auto count = (int) items.size();
    // Rounds up, so 10 items in 4 columns take (10 + 3) / 4 = 3 rows.
    rows = (count + columns - 1) / columns;
    // Gaps lie only between swatches: 4 columns of 12 with gap 2 and padding 3 give 6 + 48 + 6 =
    // 60.
    gridWidth = (float) (columns - 1) * style.gap + (float) columns * style.swatchWidth + 2.0f * style.padding;
    gridHeight = (float) rows * style.swatchHeight + (float) (rows - 1) * style.gap + 2.0f * style.padding;
    panel.setBounds (0, 0, (int) gridWidth, (int) gridHeight);
}

juce::Rectangle<float> ColorGrid::swatchBounds (int index) const
{
    // Items fill row by row. With 4 columns, index 5 is column 1, row 1; at swatch width 12, gap 2
    // and padding 3 its x is 14 + 3 = 17. Painting and hit testing both use this, so they agree.
    const auto column = columns > 0 ? index % columns : 0;
    const auto row = columns > 0 ? index / columns : 0;
    return { (float) column * (style.swatchWidth + style.gap) + style.padding,
             (float) row * (style.swatchHeight + style.gap) + style.padding, style.swatchWidth, style.swatchHeight };
}

int ColorGrid::indexOfCode (int code) const
{
    // With duplicate codes the first one added wins.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].code == code)
            return (int) i;
    return -1;
}

juce::String ColorGrid::getSelectedName() const
{
    if (selectedIndex < 0 || selectedIndex >= (int) items.size())
        return {};
    return juce::String (items[(size_t) selectedIndex].name);
}

void ColorGrid::mouseMove (const juce::MouseEvent& e)
{
    // Over a gap or the padding this stays -1, and a press there does nothing.
    hoverIndex = -1;
    for (int i = 0; i < (int) items.size(); ++i)
    {
        auto r = swatchBounds (i);
        // Moves only the left and top edges, out to the whole pixel: 17.6 becomes 17 while the
        // right edge stays.
        r.setLeft ((float) (int) r.getX());
        r.setTop ((float) (int) r.getY());
        if (r.contains (e.position))
        {
            hoverIndex = i;
            break;
        }
    }
}

void ColorGrid::mouseDown (const juce::MouseEvent&)
{
    // The swatch comes from the last mouseMove, not from this event's position.
    if (hoverIndex < 0 || hoverIndex >= (int) items.size())
        return;
    selectedIndex = hoverIndex;
    repaint();
    const auto item = items[(size_t) selectedIndex]; // the callback may rebuild the grid
    // An item with code -1 can be selected and framed but is not reported.
    if (item.code != -1 && onChange)
        onChange (item.code, item.colour, juce::String (item.name));
}

void ColorGrid::paint (juce::Graphics& g)
{
    if (themes.theme->id != themeId)
    {
        refreshStyle();
        updateSize();
    }
    if (fillWithPickedColour)
    {
        g.setColour (themes.theme->backgroundFill (pickedColourIndex));
        g.fillAll();
    }
    panel.paintBox (g, panel.getBounds().toFloat());
    for (int i = 0; i < (int) items.size(); ++i)
    {
        g.setColour (items[(size_t) i].colour);
        g.fillRect (swatchBounds (i));
    }
    if (selectedIndex >= 0 && selectedIndex < (int) items.size())
    {
        const auto r = swatchBounds (selectedIndex);
        g.setColour (style.selectionColor);
        // drawRect draws its line inward, so the frame just fills the gap round the swatch: at gap
        // 2, a swatch from 17 to 29 gets a frame from 15 to 31, 2 thick.
        g.drawRect (r.expanded (style.gap), style.gap);
    }
}

//==============================================================================
ColorPicker::ColorPicker (Theme::ColorPickerVariant v) : PickerPopup (grid), pickerVariant (v)
{
    bindStyle (pickerStyle, &Theme::colorPickerStyles, pickerVariant, true);
    grid.onChange = [this] (int code, juce::Colour colour, const juce::String& name) { picked (code, colour, name); };
}

void ColorPicker::addColour (int code, juce::Colour colour, const std::string& name)
{
    grid.addItem (code, colour, name);
    repaint();
}

void ColorPicker::addPaletteColour (int position)
{
    // A position without a palette entry adds nothing; otherwise the position becomes the item's
    // code.
    if (const auto* entry = findPaletteEntry (position))
        addColour (position, juce::Colour (entry->colour), entry->name);
}

void ColorPicker::setSelectedId (int code)
{
    const auto index = grid.indexOfCode (code);
    if (index < 0)
    {
        grid.selectedIndex = -1;
        // A code the palette knows but the grid lacks only drops the grid's selection: the box
        // keeps what it showed. A code unknown to both empties it.
        if (findPaletteEntry (code) == nullptr)
            clearSelection();
        return;
    }
    grid.selectedIndex = index;
    grid.repaint();
    const auto& item = grid.items[(size_t) index];
    hasValue = true;
    selectedCode = code;
    text = juce::String (item.name);
    selectedColour = item.colour;
    repaint();
}

void ColorPicker::showPaletteColour (int position)
{
    // The grid is asked first, so an item's own name and colour win over the palette's, and
    // position 0 can still be shown if the grid has an item with that code.
    if (grid.indexOfCode (position) >= 0)
    {
        setSelectedId (position);
        return;
    }
    // Whatever showed before belongs to another box: it never stays.
    const auto* entry = position != 0 ? findPaletteEntry (position) : nullptr;
    if (entry == nullptr)
    {
        clearSelection();
        return;
    }
    // The grid has no such swatch to frame, so only the box shows the colour.
    grid.selectedIndex = -1;
    grid.repaint();
    hasValue = true;
    selectedCode = position;
    text = juce::String (entry->name);
    selectedColour = juce::Colour (entry->colour);
    repaint();
}

void ColorPicker::clearSelection()
{
    grid.selectedIndex = -1;
    hasValue = false;
    selectedCode = -1;
    text = {};
    selectedColour = {};
    repaint();
}

void ColorPicker::widenLimits()
{
    // Keeps the limit from falling below the 20 that readyPopup gives the narrowest grid.
    maxGridWidth = juce::jmax (maxGridWidth, 20.0f);
}

juce::Point<float> ColorPicker::readyPopup()
{
    // With a limit of 200, grid widths of 15, 60 and 300 give 20, 60 and 200. The height is only
    // capped.
    const auto width = grid.gridWidth < 20.0f ? 20.0f : juce::jmin (maxGridWidth, grid.gridWidth);
    return { width, juce::jmin (maxGridHeight, grid.gridHeight) };
}

void ColorPicker::picked (int code, juce::Colour colour, const juce::String& name)
{
    // The popup is closed and the new value stored before onChange runs, so the callback finds the
    // picker in its final state.
    closePopup();
    hasValue = true;
    text = name;
    selectedCode = code;
    selectedColour = colour;
    repaint();
    if (onChange)
        onChange (code, colour, name);
}

void ColorPicker::paintPicker (juce::Graphics& g, float width, float height)
{
    const auto& s = *pickerStyle;
    if (width <= 0.0f || height <= 0.0f)
        return;
    if (s.showFill)
        dropdown::paintBox (g, s, width, height);
    g.setColour (s.textColor);
    g.fillPath (iconPath);
    // An empty box still gets its fill and icon. Code -1 counts as empty here even when an item
    // with that code was selected.
    if (! hasValue || selectedCode == -1)
        return;

    drawRoundedBox (g, s.paddingLeft, (height - s.swatchHeight) / 2.0f, s.swatchWidth, s.swatchHeight,
                    s.swatchCornerRadius, s.swatchBorderWidth, selectedColour, s.swatchBorderColor);
    auto font = (s.boldWhenSelected ? theme->boldFont : theme->regularFont).withHeight (s.fontSize);
    font.setUnderline (s.underline);
    g.setFont (font);
    g.setColour (s.textColor);
    const auto x = (float) (int) (s.swatchWidth + s.paddingLeft + s.swatchGap);
    // Leaves room for the icon and its gap: width 120, x 25, right padding 6, icon 8 and gap 4
    // leave 77. A box too narrow gets 0, and longer names end in an ellipsis.
    const auto textWidth = juce::jmax (0.0f, width - x - s.paddingRight - s.iconSize - s.iconGap);
    g.drawText (text, juce::Rectangle<float> (x, 0.0f, textWidth, height), juce::Justification (s.justification), true);
}
} // namespace tq
