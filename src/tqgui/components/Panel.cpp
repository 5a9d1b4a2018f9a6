/*
 * Draws a themed box through a cached style pointer, looked up again when the variant changes or
 * painting meets a theme with another id.
 */
#include "tqgui/components/Panel.h"

namespace tq
{
Panel::Panel (Variant v) : themes (Themes::getInstance()), variant (v)
{
    refreshStyle();
}

void Panel::refreshStyle()
{
    auto& theme = *themes.theme;
    themeId = theme.id;
    style = &theme.panelStyles[variant];
}

void Panel::setVariant (int newVariant)
{
    if (newVariant == variant)
        return;
    variant = newVariant;
    refreshStyle();
    repaint();
}

void Panel::paintBox (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Checked here rather than in paint(), so widgets calling paintBox() directly also get the
    // current theme's style.
    if (themes.theme->id != themeId)
        refreshStyle();
    const auto& s = *style;
    // Without a gradient, the same colour goes in as top and bottom, giving a flat fill or border.
    drawGradientBox (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                     s.gradientFill ? s.fillTopColor : s.fillColor, s.gradientFill ? s.fillBottomColor : s.fillColor,
                     s.borderWidth, s.cornerRadius,
                     s.gradientBorder ? s.borderTopColor : s.borderColor, s.gradientBorder ? s.borderBottomColor : s.borderColor);
}

void Panel::paint (juce::Graphics& g)
{
    paintBox (g, getLocalBounds().toFloat());
}
} // namespace tq
