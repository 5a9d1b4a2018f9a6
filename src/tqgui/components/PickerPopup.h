#pragma once

#include "tqgui/components/DropDown.h"

namespace tq
{
// What the pickers (Select, SearchableSelect, ColorPicker, IconPicker) share: a box with a down arrow
// that a click opens, its pop-up (a list, a grid or a search over one) placed around the box in the
// editor's widget overlay, the style looked up again when the theme or the state moves on, and the
// pop-up closed on a pick. A press outside the pop-up and Escape are the overlay's: they close it
// without a choice. A press on the box moves no focus: closing leaves it where it was before.
// Each picker keeps only what is its own: its pop-up, its style record and how it draws its choice.
class PickerPopup : public ButtonBase, public TqGraphics
{
public:
    // Where the pop-up opens: 0 centred below, 1 centred above, 2 left above, 3 right above,
    // 4 left below, 5 right below, anything else left-aligned wherever there is more room.
    enum Placement { centredBelow = 0, centredAbove = 1, leftAbove = 2, rightAbove = 3, leftBelow = 4, rightBelow = 5, automatic = 6 };

    juce::Component::SafePointer<WidgetOverlay> overlay; // not owned; found when opening
    int popupPlacement = leftBelow;

    // Opens the pop-up in the overlay (what a click does); false when there is nowhere to open it.
    bool open();
    bool isOpen() const { return overlay != nullptr && overlay->getShownComponent() == &popup; }

    void updateIconPaths() override;
    void updateLayout() override { refreshPickerStyle(); }
    void paint (juce::Graphics&) override;
    void resized() override { updateIconPaths(); }
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

protected:
    // `popupComponent` is the picker's own member: only its address is kept here.
    explicit PickerPopup (juce::Component& popupComponent);

    // Ties the picker's style record to the theme: `record` is looked up in the theme's `styles` for
    // `styleVariant` and the current state, and places the arrow. With keepOnMissing a missing entry
    // keeps the last record. Both references are the picker's own members.
    template <typename StyleMap, typename Style>
    void bindStyle (const Style*& record, StyleMap Theme::*styles, const int& styleVariant, bool keepOnMissing)
    {
        lookUpStyle = [&record, styles, &styleVariant, keepOnMissing] (const Theme& current, int forState)
        {
            const auto* found = findStyle (current.*styles, styleVariant, forState);
            if (found != nullptr || ! keepOnMissing)
                record = found;
            return record != nullptr;
        };
        placeArrow = [this, &record]
        {
            if (hasIcon && record != nullptr)
                iconPath = dropdown::arrowPath (icons, iconNo, *record, (float) getWidth());
        };
        refreshPickerStyle();
    }

    // Looks the style up for the current theme and state, then rebuilds the arrow.
    void refreshPickerStyle();
    // Takes the pop-up off the overlay if it is showing there (after a pick).
    void closePopup();

    // What the picker draws over its background fill, once it has a style.
    virtual void paintPicker (juce::Graphics&, float width, float height) = 0;
    // Called before the overlay is looked for, once the picker has a size.
    virtual void widenLimits() {}
    // Gets the pop-up ready to be shown and returns its size.
    virtual juce::Point<float> readyPopup() = 0;

    // Keeps the pop-up inside the editor; without it a pop-up below may reach past the editor's edge.
    bool keepPopupInEditor = false;

private:
    juce::Component& popup;
    std::function<bool (const Theme&, int)> lookUpStyle; // false while there is no record to draw with
    std::function<void()> placeArrow;
    int styleThemeId = -1;
    int styleState = 0;
    bool styled = false;
};
} // namespace tq
