#include "tqgui/components/Select.h"

namespace tq
{
Select::Select (Theme::SelectVariant v) : ButtonBase (0), selectVariant (v)
{
    iconNo = dropdown::arrowIcon;
    hasIcon = true;
    refreshSelectStyle();
    onClick = [this] { open(); };
    list.onChange = [this] (int id, const juce::String& pickedText) { picked (id, pickedText); };
    repaint();
}

void Select::refreshSelectStyle()
{
    auto& current = *themes.theme;
    theme = &current;
    selectThemeId = current.id;
    selectState = dropdown::stateOf (*this);
    if (const auto* found = findStyle (current.selectStyles, selectVariant, selectState))
        selectStyle = found;
    if (hasIcon)
        updateIconPaths();
}

void Select::updateLayout()
{
    refreshSelectStyle();
}

void Select::updateIconPaths()
{
    if (hasIcon && selectStyle != nullptr)
        iconPath = dropdown::arrowPath (icons, iconNo, *selectStyle, (float) getWidth());
}

void Select::resized()
{
    updateIconPaths();
}

void Select::mouseEnter (const juce::MouseEvent& e)
{
    ButtonBase::mouseEnter (e);
    refreshSelectStyle();
}

void Select::mouseExit (const juce::MouseEvent& e)
{
    ButtonBase::mouseExit (e);
    refreshSelectStyle();
}

void Select::paint (juce::Graphics& g)
{
    updateStyle();
    if (selectThemeId != themes.theme->id || selectState != dropdown::stateOf (*this))
        refreshSelectStyle();
    if (selectStyle == nullptr)
        return;
    const auto& s = *selectStyle;
    if (fillWithPickedColour)
    {
        g.setColour (theme->backgroundFill (pickedColourIndex));
        g.fillAll();
    }
    const auto width = (float) getWidth(), height = (float) getHeight();
    if (width <= 0.0f || height <= 0.0f)
        return;
    dropdown::paintSelect (g, *theme, s, iconPath, text, selectedId != -1, width, height);
}

float Select::getContentWidth()
{
    return dropdown::selectContentWidth (*theme, selectStyle, text, hasIcon);
}

void Select::setSelectedId (int id, bool notify)
{
    auto& rows = list.getList();
    rows.setSelectedId (id, notify); // with notify this comes back through picked
    list.scrollOffset = rows.scrollToSelected();
    list.repaint();
    selectedId = id;
    text = rows.selectedText;
    hasValue = true;
    repaint();
}

void Select::clearSelection()
{
    auto& rows = list.getList();
    rows.setSelectedId (-1, true);
    list.scrollOffset = rows.scrollToSelected();
    list.repaint();
    hasValue = false;
    selectedId = -1;
    text = {};
    repaint();
}

bool Select::open()
{
    if (getWidth() < 1 || getHeight() < 1)
        return false;
    listWidth = juce::jmax (listWidth, (float) getWidth());
    juce::Point<float> below;
    if (! dropdown::findPlaceBelow (*this, overlay, below))
        return false;

    const auto& rows = list.getList();
    const auto padding = list.getStyle().padding;
    const auto needed = rows.contentWidth + 2.0f * padding + list.getStyle().scrollbarGap + list.scrollbarWidth;
    const auto width = (float) getWidth() > needed ? (float) getWidth() : juce::jmin (listWidth, needed);
    const auto height = juce::jmin (maxListHeight, rows.contentHeight + 2.0f * padding);
    overlay->setVisible (true);
    overlay->show (&list, below.x, below.y, width, height);
    return true;
}

void Select::picked (int id, const juce::String& pickedText)
{
    selectedId = id;
    text = pickedText;
    repaint();
    if (isOpen())
        overlay->close();
    if (onChange)
        onChange (selectedId, text);
}
} // namespace tq
