/*
 * Draws the text-and-icon button from values worked out beforehand. updateLayout turns the style
 * and inner size into the text area, shadow, colours and font, and updateIconPaths turns the icon
 * numbers into scaled paths; resized runs both. paint first calls updateStyle, which runs them
 * again after a theme or state change, and then draws the cached results. The two functions at the
 * end set up a button's icons and callbacks for stepping a value and for a check box.
 */
#include "tqgui/components/Button.h"

#include <cmath>

namespace tq
{
Button::Button (int v) : ButtonBase (v) {}

// Used both for the drawn font and by getContentWidth, so the measured width allows for bold text.
juce::Font Button::chosenFont() const
{
    const bool useBold = style->bold || (style->boldWhenActive && active);
    auto f = (useBold ? theme->boldFont : theme->regularFont).withHeight (style->fontSize);
    f.setUnderline (style->underline);
    return f;
}

void Button::updateLayout()
{
    const auto& s = *style;

    if (s.showShadow)
    {
        shadowPath.clear();
        shadowPath.addRoundedRectangle (s.marginX, s.marginY, innerWidth - 2.0f, innerHeight, s.cornerRadius);
        // juce::DropShadow needs a radius above 0, so a style radius of 0.4 is raised to 1.
        shadow = juce::DropShadow (s.shadowColor, juce::roundToInt (juce::jmax (s.shadowRadius, 1.0f)),
                                   { juce::roundToInt (s.shadowOffsetX), juce::roundToInt (s.shadowOffsetY) });
    }

    const auto icon = effectiveIconSize();
    float x, y, w, h;
    if (s.iconAbove)
    {
        // Icon and text are centred as one stack. With an inner height of 60, font 12, icon 20 and
        // gap 4, the block is 24, top is (60 - 36) / 2 = 12 and the text starts 36 below the
        // margin, before the style's offsets.
        const float iconBlock = hasIcon ? (float) juce::roundToInt (icon + s.iconGap) : 0.0f;
        x = s.marginX + s.paddingLeft;
        w = innerWidth - s.paddingLeft - s.paddingRight + s.marginX;
        h = s.fontSize;
        const float top = (innerHeight - (h + iconBlock)) / 2.0f;
        y = s.marginY + top + s.textOffsetY + (hasIcon ? s.stackOffsetY : 0.0f) + iconBlock;
    }
    else if (hasIcon)
    {
        const float lead = (float) juce::roundToInt (icon + s.iconGap + s.paddingLeft);
        x = s.marginX + lead;
        // A button narrower than its icon and paddings gets an empty text area, not a negative
        // width.
        w = juce::jmax (0.0f, innerWidth - lead - s.paddingRight);
        y = s.textOffsetY + s.marginY;
        h = innerHeight;
    }
    else
    {
        x = s.paddingLeft + s.marginX;
        w = innerWidth - s.paddingLeft - s.paddingRight;
        y = s.textOffsetY + s.marginY;
        h = innerHeight;
    }
    textArea = { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };

    textColour = brightText ? s.textColor : s.textColor.withAlpha ((juce::uint8) 128);
    // A plain fill or border passes one colour twice, so paint needs a single drawing call for
    // both kinds.
    fillTop = s.gradientFill ? s.fillTopColor : s.fillColor;
    fillBottom = s.gradientFill ? s.fillBottomColor : s.fillColor;
    borderTop = s.gradientBorder ? s.borderTopColor : s.borderColor;
    borderBottom = s.gradientBorder ? s.borderBottomColor : s.borderColor;
    font = chosenFont();
}

void Button::updateIconPaths()
{
    if (! hasIcon)
        return;
    const auto& s = *style;
    const auto size = effectiveIconSize();
    float y = (s.height - size) / 2.0f + s.marginY;
    float x;
    if (s.iconAbove)
    {
        x = ((float) getWidth() - size) / 2.0f;
        // Text below pushes the icon up by half the text's share of the stack: in a style 60 high
        // with icon 20, font 12 and gap 4, y goes from 20 to 12 before margin and offset, in step
        // with updateLayout.
        if (text.isNotEmpty())
            y += s.stackOffsetY - (s.fontSize + s.iconGap) / 2.0f;
    }
    else
    {
        x = s.marginX + s.paddingLeft;
    }

    // Number 0 gives an empty path, which paint takes as "not set".
    const auto scaled = [&] (int number) { return number != 0 ? icons.getScaledIcon (number, x, y, size, size) : juce::Path(); };
    iconPath = scaled (iconNo);
    activeIconPath = scaled (activeIconNo);
    inactiveIconPath = scaled (inactiveIconNo);
}

void Button::resized()
{
    // Both inner sizes must be set before updateLayout, which reads them.
    innerWidth = (float) getWidth() - 2.0f * style->marginX;
    innerHeight = (float) getHeight() - 2.0f * style->marginY;
    // The text area and shadow depend on the inner size too: a button sized after its first paint
    // (to its content width, say) would otherwise keep the old ones until the theme or state changed.
    updateLayout();
    updateIconPaths();
}

void Button::paint (juce::Graphics& g)
{
    updateStyle();
    const auto& s = *style;

    if (fillWithPickedColour)
    {
        g.setColour (theme->backgroundFill (pickedColourIndex));
        g.fillAll();
    }

    if (s.showShadow)
        shadow.drawForPath (g, shadowPath);

    if (innerWidth < 1.0f || innerHeight < 1.0f)
        return;

    if (s.showFill)
        drawGradientBox (g, s.marginX, s.marginY, innerWidth, innerHeight, fillTop, fillBottom,
                         s.showBorder ? s.borderWidth : 0.0f, s.cornerRadius, borderTop, borderBottom);

    g.setColour (textColour);
    g.setFont (font);

    if (hasIcon)
    {
        // An icon for the current state wins; without one the plain icon is used for both states.
        if (active && ! activeIconPath.isEmpty())
            g.fillPath (activeIconPath);
        else if (! active && ! inactiveIconPath.isEmpty())
            g.fillPath (inactiveIconPath);
        else if (! iconPath.isEmpty())
            g.fillPath (iconPath);
    }

    if (text.isNotEmpty() && g.clipRegionIntersects (textReach()))
        g.drawText (text, textArea, juce::Justification (s.justification), true);
}

juce::Rectangle<int> Button::textReach()
{
    const int justification = style->justification;
    // Colour is not part of the key, as it does not change where glyphs reach. The first call
    // always measures, since paint asks only for non-empty text and the stored text starts empty.
    if (measuredText.text != text || measuredText.font != font || measuredText.area != textArea
        || measuredText.justification != justification)
    {
        // Laid out as drawText lays it out. A glyph's outline can stand out of its advance box (an
        // overhang, an accent, the antialiased edge): half the font's height round it covers that.
        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, (float) textArea.getWidth(), true);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), (float) textArea.getX(), (float) textArea.getY(),
                              (float) textArea.getWidth(), (float) textArea.getHeight(), juce::Justification (justification));
        // A font 13 high gives 7 + 1 = 8 extra pixels on each side.
        const auto margin = (int) std::ceil (font.getHeight() / 2.0f) + 1;
        measuredText = { text, font, textArea, justification,
                         glyphs.getBoundingBox (0, -1, true).getSmallestIntegerContainer().expanded (margin) };
    }
    return measuredText.reach;
}

float Button::getContentWidth()
{
    if (text.isEmpty() && ! hasIcon)
        return 0.0f;
    // May run before the first paint, so the style is brought up to date here.
    updateStyle();
    const auto& s = *style;
    // Both margins count, because the result is the whole component's width: text 40, paddings 8
    // and 8, margin 2, icon 16 and gap 4 give 80.
    auto width = getTextWidth (text, chosenFont()) + s.paddingLeft + s.paddingRight + 2.0f * s.marginX;
    if (hasIcon)
        width += effectiveIconSize() + s.iconGap;
    return width;
}

void makeStepButton (Button& button, int iconNumber, const juce::String& tooltip, std::function<void()> onStep)
{
    button.hasIcon = true;
    button.iconNo = iconNumber;
    button.updateIconPaths();
    button.setTooltip (tooltip);
    button.autoRepeat = true;
    button.repeatDelayMs = 500;
    button.repeatIntervalMs = 100;
    // The press itself makes the first step and the release adds none. Held for 750 ms with ticks
    // on time, it steps at 0, 500, 600 and 700 ms.
    button.triggerOnMouseDown = true;
    button.onClick = std::move (onStep);
}

void makeCheckBox (Button& button, const juce::String& text, std::function<void (bool active)> onToggle)
{
    // The text is set before the icon paths are built, because their position can depend on
    // whether there is text.
    button.setText (text);
    button.hasIcon = true;
    button.activeIconNo = 22;
    button.inactiveIconNo = 23;
    button.updateIconPaths();
    button.onClick = [&button, onToggle = std::move (onToggle)]
    {
        // Flipped first, so that onToggle gets the new state; an empty onToggle still leaves a
        // working check box.
        button.toggle();
        if (onToggle)
            onToggle (button.active);
    };
}
} // namespace tq
