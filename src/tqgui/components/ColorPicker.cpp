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
    themeId = themes.theme->id;
    style = themes.theme->colorGridStyles[variant];
    panel.setVariant (style.panelVariant);
}

void ColorGrid::setVariant (int newVariant)
{
    variant = newVariant;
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
    if (columns <= 0)
        return;
    const auto count = (int) items.size();
    rows = (count + columns - 1) / columns;
    gridWidth = (float) (columns - 1) * style.gap + (float) columns * style.swatchWidth + 2.0f * style.padding;
    gridHeight = (float) rows * style.swatchHeight + (float) (rows - 1) * style.gap + 2.0f * style.padding;
    panel.setBounds (0, 0, (int) gridWidth, (int) gridHeight);
}

juce::Rectangle<float> ColorGrid::swatchBounds (int index) const
{
    const auto column = columns > 0 ? index % columns : 0;
    const auto row = columns > 0 ? index / columns : 0;
    return { (float) column * (style.swatchWidth + style.gap) + style.padding,
             (float) row * (style.swatchHeight + style.gap) + style.padding, style.swatchWidth, style.swatchHeight };
}

int ColorGrid::indexOfCode (int code) const
{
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
    hoverIndex = -1;
    for (int i = 0; i < (int) items.size(); ++i)
    {
        auto r = swatchBounds (i);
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
    if (hoverIndex < 0 || hoverIndex >= (int) items.size())
        return;
    selectedIndex = hoverIndex;
    repaint();
    const auto item = items[(size_t) selectedIndex]; // the callback may rebuild the grid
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
        g.drawRect (r.expanded (style.gap), style.gap);
    }
}

//==============================================================================
ColorPicker::ColorPicker (Theme::ColorPickerVariant v) : ButtonBase (0), pickerVariant (v)
{
    iconNo = dropdown::arrowIcon;
    hasIcon = true;
    refreshPickerStyle();
    onClick = [this] { open(); };
    grid.onChange = [this] (int code, juce::Colour colour, const juce::String& name) { picked (code, colour, name); };
}

void ColorPicker::refreshPickerStyle()
{
    auto& current = *themes.theme;
    theme = &current;
    pickerThemeId = current.id;
    pickerState = dropdown::stateOf (*this);
    if (const auto* found = findStyle (current.colorPickerStyles, pickerVariant, pickerState))
        pickerStyle = found;
    updateIconPaths();
}

void ColorPicker::updateLayout() { refreshPickerStyle(); }

void ColorPicker::updateIconPaths()
{
    if (hasIcon && pickerStyle != nullptr)
        iconPath = dropdown::arrowPath (icons, iconNo, *pickerStyle, (float) getWidth());
}

void ColorPicker::mouseEnter (const juce::MouseEvent& e)
{
    ButtonBase::mouseEnter (e);
    refreshPickerStyle();
}

void ColorPicker::mouseExit (const juce::MouseEvent& e)
{
    ButtonBase::mouseExit (e);
    refreshPickerStyle();
}

void ColorPicker::addColour (int code, juce::Colour colour, const std::string& name)
{
    grid.addItem (code, colour, name);
    repaint();
}

void ColorPicker::addPaletteColour (int position)
{
    if (const auto* entry = findPaletteEntry (position))
        addColour (position, juce::Colour (entry->colour), entry->name);
}

void ColorPicker::setSelectedId (int code)
{
    const auto index = grid.indexOfCode (code);
    if (index < 0)
    {
        grid.selectedIndex = -1;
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

void ColorPicker::clearSelection()
{
    grid.selectedIndex = -1;
    hasValue = false;
    selectedCode = -1;
    text = {};
    selectedColour = {};
    repaint();
}

bool ColorPicker::open()
{
    if (getWidth() < 1 || getHeight() < 1)
        return false;
    maxGridWidth = juce::jmax (maxGridWidth, 20.0f);
    juce::Point<float> below;
    if (! dropdown::findPlaceBelow (*this, overlay, below))
        return false;
    const auto width = grid.gridWidth < 20.0f ? 20.0f : juce::jmin (maxGridWidth, grid.gridWidth);
    const auto height = juce::jmin (maxGridHeight, grid.gridHeight);
    overlay->setVisible (true);
    overlay->show (&grid, below.x, below.y, width, height);
    return true;
}

void ColorPicker::picked (int code, juce::Colour colour, const juce::String& name)
{
    if (isOpen())
        overlay->close();
    hasValue = true;
    text = name;
    selectedCode = code;
    selectedColour = colour;
    repaint();
    if (onChange)
        onChange (code, colour, name);
}

void ColorPicker::paint (juce::Graphics& g)
{
    updateStyle();
    if (pickerThemeId != themes.theme->id || pickerState != dropdown::stateOf (*this))
        refreshPickerStyle();
    if (pickerStyle == nullptr)
        return;
    const auto& s = *pickerStyle;
    if (fillWithPickedColour)
    {
        g.setColour (theme->backgroundFill (pickedColourIndex));
        g.fillAll();
    }
    const auto width = (float) getWidth(), height = (float) getHeight();
    if (width <= 0.0f || height <= 0.0f)
        return;
    if (s.showFill)
        dropdown::paintBox (g, s, width, height);
    g.setColour (s.textColor);
    g.fillPath (iconPath);
    if (! hasValue || selectedCode == -1)
        return;

    drawRoundedBox (g, s.paddingLeft, (height - s.swatchHeight) / 2.0f, s.swatchWidth, s.swatchHeight,
                    s.swatchCornerRadius, s.swatchBorderWidth, selectedColour, s.swatchBorderColor);
    auto font = (s.boldWhenSelected ? theme->boldFont : theme->regularFont).withHeight (s.fontSize);
    font.setUnderline (s.underline);
    g.setFont (font);
    g.setColour (s.textColor);
    const auto x = (float) (int) (s.swatchWidth + s.paddingLeft + s.swatchGap);
    const auto textWidth = juce::jmax (0.0f, width - x - s.paddingRight - s.iconSize - s.iconGap);
    g.drawText (text, juce::Rectangle<float> (x, 0.0f, textWidth, height), juce::Justification (s.justification), true);
}
} // namespace tq
