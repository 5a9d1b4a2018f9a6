/*
 * Keeps a select's own id, text and value flag in step with the rows of its drop-down list. User
 * picks arrive through list.onChange, and calls from code set the rows first and then copy the
 * result.
 */
#include "tqgui/components/Select.h"

namespace tq
{
Select::Select (Theme::SelectVariant v) : TextSelect (list, v, &Theme::selectStyles, 150.0f)
{
    list.onChange = [this] (int id, const juce::String& pickedText) { picked (id, pickedText); };
    repaint();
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
    // This call notifies, so the fields are reset after it and end up empty whatever the
    // notification stored.
    rows.setSelectedId (-1, true);
    list.scrollOffset = rows.scrollToSelected();
    list.repaint();
    hasValue = false;
    selectedId = -1;
    text = {};
    repaint();
}

juce::Point<float> Select::readyPopup()
{
    const auto& rows = list.getList();
    const auto padding = list.getStyle().padding;
    const auto needed = rows.contentWidth + 2.0f * padding + list.getStyle().scrollbarGap + list.scrollbarWidth;
    return { popupWidth (needed), juce::jmin (maxListHeight, rows.contentHeight + 2.0f * padding) };
}
} // namespace tq
