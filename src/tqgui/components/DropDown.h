#pragma once

#include "tqgui/components/ButtonBase.h"
#include "tqgui/components/Overlay.h"
#include "tqgui/components/TqGraphics.h"

namespace tq
{
// What the drop-downs (Select, SearchableSelect, ColorPicker, IconPicker) draw alike: the style state,
// the box and the arrow (PickerPopup holds the rest they share). Their style records all carry the
// same box rows (see TQ_DROP_DOWN_BOX in ComponentStyles.h).
namespace dropdown
{
constexpr int arrowIcon = 29; // "Dropdown"

// 2 disabled, 1 hovered, 0 normal.
inline int stateOf (const ButtonBase& button) noexcept
{
    return button.disabled ? 2 : (button.mouseOver ? 1 : 0);
}

// The box over the whole component: fill colours inside, border colours outside, gradients where the
// style asks for them, the border only with showBorder.
template <typename Style>
void paintBox (juce::Graphics& g, const Style& s, float width, float height)
{
    TqGraphics::drawGradientBox (g, 0.0f, 0.0f, width, height,
                                 s.gradientFill ? s.fillTopColor : s.fillColor, s.gradientFill ? s.fillBottomColor : s.fillColor,
                                 s.showBorder ? s.borderWidth : 0.0f, s.cornerRadius,
                                 s.gradientBorder ? s.borderTopColor : s.borderColor, s.gradientBorder ? s.borderBottomColor : s.borderColor);
}

// The arrow icon in a square of edge iconSize, paddingRight from the right edge, centred in the
// style's height.
template <typename Style>
juce::Path arrowPath (const Icons& icons, int iconNumber, const Style& s, float width)
{
    return icons.getScaledIcon (iconNumber, width - s.paddingRight - s.iconSize, (s.height - s.iconSize) / 2.0f, s.iconSize, s.iconSize);
}

// The select font: bold only with the style's bold flag and while boldAllowed (something selected).
template <typename Style>
juce::Font selectFont (const Theme& theme, const Style& s, bool boldAllowed)
{
    auto f = (s.boldWhenSelected && boldAllowed ? theme.boldFont : theme.regularFont).withHeight (s.fontSize);
    f.setUnderline (s.underline);
    return f;
}

// What a select and a searchable select draw: the box, the arrow and the text, shortened with an
// ellipsis, between the left padding and the arrow.
template <typename Style>
void paintSelect (juce::Graphics& g, const Theme& theme, const Style& s, const juce::Path& arrow, const juce::String& text,
                  bool somethingSelected, float width, float height)
{
    if (s.showFill)
        paintBox (g, s, width, height);
    g.setFont (selectFont (theme, s, somethingSelected));
    g.setColour (s.textColor);
    g.fillPath (arrow);
    const auto textWidth = juce::jmax (0.0f, width - (float) (int) (s.iconGap + s.iconSize + s.paddingLeft) - s.paddingRight - s.iconGap);
    g.drawText (text, juce::Rectangle<float> ((float) (int) s.paddingLeft, 0.0f, textWidth, height),
                juce::Justification (s.justification), true);
}

// The width a select needs for its text (measured in the font its bold flag alone chooses) and arrow.
template <typename Style>
float selectContentWidth (const Theme& theme, const Style* s, const juce::String& text, bool hasIcon)
{
    if ((text.isEmpty() && ! hasIcon) || s == nullptr)
        return 0.0f;
    auto width = std::ceil (TqGraphics::getTextWidth (text, selectFont (theme, *s, true))) + s->paddingRight + s->paddingLeft;
    if (hasIcon)
        width += s->iconSize + s->iconGap;
    return std::ceil (width);
}

// The nearest juce::AudioProcessorEditor at or above the component (where its overlays live), as
// a plain component; nullptr outside an editor.
juce::Component* findEditor (juce::Component& component);
} // namespace dropdown
} // namespace tq
