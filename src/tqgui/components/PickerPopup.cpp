#include "tqgui/components/PickerPopup.h"

namespace tq
{
PickerPopup::PickerPopup (juce::Component& popupComponent) : ButtonBase (0), popup (popupComponent)
{
    iconNo = dropdown::arrowIcon;
    hasIcon = true;
    onClick = [this] { open(); };
    // The box takes no focus, and a press on it must not let the framework hand the focus to the
    // first field of the panel instead: the pop-up would give the focus back to that field when it
    // closes, and the keys typed next would land there unseen.
    setMouseClickGrabsKeyboardFocus (false);
}

void PickerPopup::refreshPickerStyle()
{
    auto& current = *themes.theme;
    theme = &current;
    styleThemeId = current.id;
    styleState = dropdown::stateOf (*this);
    styled = lookUpStyle != nullptr && lookUpStyle (current, styleState);
    updateIconPaths();
}

void PickerPopup::updateIconPaths()
{
    if (placeArrow)
        placeArrow();
}

void PickerPopup::mouseEnter (const juce::MouseEvent& e)
{
    ButtonBase::mouseEnter (e);
    refreshPickerStyle();
}

void PickerPopup::mouseExit (const juce::MouseEvent& e)
{
    ButtonBase::mouseExit (e);
    refreshPickerStyle();
}

void PickerPopup::paint (juce::Graphics& g)
{
    updateStyle();
    if (styleThemeId != themes.theme->id || styleState != dropdown::stateOf (*this))
        refreshPickerStyle();
    if (! styled)
        return;
    if (fillWithPickedColour)
    {
        g.setColour (theme->backgroundFill (pickedColourIndex));
        g.fillAll();
    }
    paintPicker (g, (float) getWidth(), (float) getHeight());
}

bool PickerPopup::open()
{
    if (getWidth() < 1 || getHeight() < 1)
        return false;
    widenLimits();

    // The editor, not the top-level component: in the standalone program that is the window.
    auto* editor = dropdown::findEditor (*this);
    auto* found = editor != nullptr ? findWidgetOverlay (*this) : nullptr;
    if (found == nullptr)
        return false;
    overlay = found;
    const auto size = readyPopup();
    const auto width = size.x, l = size.y;

    const auto at = editor->getLocalPoint (this, juce::Point<int>()).toFloat();
    const auto x = at.x, y = at.y, w = (float) getWidth(), h = (float) getHeight();
    const auto topWidth = (float) editor->getWidth(), topHeight = (float) editor->getHeight();
    const auto centredX = x + (w - width) / 2.0f, rightX = x + w - width;
    const auto below = y + h, above = y - l;
    juce::Point<float> place;
    switch (popupPlacement)
    {
        case centredBelow: place = { centredX, below }; break;
        case centredAbove: place = { centredX, above }; break;
        case leftAbove:    place = { x, above }; break;
        case rightAbove:   place = { rightX, above }; break;
        case leftBelow:    place = { x, below }; break;
        case rightBelow:   place = { rightX, below }; break;
        default:
        {
            const auto spaceBelow = topHeight - (y + h);
            const bool fitsBelow = l <= spaceBelow || y <= spaceBelow;
            place = { x, fitsBelow ? below : above };
        }
    }
    if (keepPopupInEditor)
    {
        place.x = juce::jlimit (0.0f, juce::jmax (0.0f, topWidth - width), place.x);
        place.y = juce::jlimit (0.0f, juce::jmax (0.0f, topHeight - l), place.y);
    }
    overlay->setVisible (true);
    overlay->show (&popup, place.x, place.y, width, l);
    return true;
}

void PickerPopup::closePopup()
{
    if (isOpen())
        overlay->close();
}
} // namespace tq
