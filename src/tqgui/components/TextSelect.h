#pragma once

#include "tqgui/components/PickerPopup.h"

namespace tq
{
// What the two text pickers (Select, SearchableSelect) share beyond the pop-up: the chosen item's id
// and text drawn in the box, and a pop-up at least as wide as the box. Each keeps its own pop-up.
template <typename Style>
class TextSelect : public PickerPopup
{
public:
    float listWidth = 250.0f; // widest drop-down; grows to the select's width
    float maxListHeight;      // tallest drop-down
    std::function<void (int id, const juce::String& text)> onChange;
    bool hasValue = false;
    int selectVariant = 0;
    const Style* selectStyle = nullptr;
    int selectedId = -1;

    float getContentWidth() override { return dropdown::selectContentWidth (*theme, selectStyle, text, hasIcon); }

protected:
    template <typename StyleMap>
    TextSelect (juce::Component& popupComponent, int variantNumber, StyleMap Theme::*styles, float tallestList)
        : PickerPopup (popupComponent), maxListHeight (tallestList), selectVariant (variantNumber)
    {
        bindStyle (selectStyle, styles, selectVariant, true);
    }

    // Shows the pick, closes the pop-up, then reports the pick.
    void picked (int id, const juce::String& pickedText)
    {
        selectedId = id;
        text = pickedText;
        repaint();
        closePopup();
        if (onChange)
            onChange (selectedId, text);
    }

    void widenLimits() override { listWidth = juce::jmax (listWidth, (float) getWidth()); }

    // As wide as the box when the list fits in it, else as the list needs up to listWidth.
    float popupWidth (float needed) const
    {
        return (float) getWidth() > needed ? (float) getWidth() : juce::jmin (listWidth, needed);
    }

private:
    void paintPicker (juce::Graphics& g, float width, float height) override
    {
        if (width <= 0.0f || height <= 0.0f)
            return;
        dropdown::paintSelect (g, *theme, *selectStyle, iconPath, text, selectedId != -1, width, height);
    }
};
} // namespace tq
