/*
 * Draws filled, bordered boxes and measures text. The two flat boxes hand over to Shapes with a
 * half-pixel outline shrink, while the gradient box is built here from filled rectangles coloured
 * through setVerticalFill.
 */
#include "tqgui/components/TqGraphics.h"
#include "widgets/Shapes.h"

void TqGraphics::drawBox (juce::Graphics& g, float x, float y, float w, float h,
                          float borderWidth, float cornerRadius, juce::Colour fill, juce::Colour border)
{
    Shapes::drawBoxShrinkingOutline (g, x, y, w, h, borderWidth, cornerRadius, fill, border, 0.5f);
}

void TqGraphics::drawRoundedBox (juce::Graphics& g, float x, float y, float w, float h,
                                 float cornerRadius, float borderWidth, juce::Colour fill, juce::Colour border)
{
    Shapes::drawRoundedBoxShrinkingOutline (g, x, y, w, h, cornerRadius, borderWidth, fill, border, 0.5f);
}

namespace
{
void setVerticalFill (juce::Graphics& g, juce::Colour top, juce::Colour bottom, float x, float topY, float bottomY)
{
    if (top == bottom)
        g.setColour (top);
    else
        g.setGradientFill (juce::ColourGradient (top, x, topY, bottom, x, bottomY, false));
}
} // namespace

void TqGraphics::drawGradientBox (juce::Graphics& g, float x, float y, float width, float height,
                                  juce::Colour innerTop, juce::Colour innerBottom, float borderWidth, float cornerRadius,
                                  juce::Colour outerTop, juce::Colour outerBottom)
{
    const auto b = borderWidth;
    if (b > 0.0f)
    {
        // The border is not stroked: the outer box is filled whole and the inner one covers its
        // middle, so a translucent inner colour lets the border colours through.
        setVerticalFill (g, outerTop, outerBottom, x, y, y + height);
        g.fillRoundedRectangle (x, y, width, height, cornerRadius);
    }

    // With no border the inner box is the whole box.
    const auto inset = juce::jmax (0.0f, b);
    // For a 100 x 20 box at (0, 0) with border 2, the inner box is 94 x 16 at (3, 2) and its
    // gradient runs from y 2 to 18.
    setVerticalFill (g, innerTop, innerBottom, x + inset, y + inset, y + height - inset);
    g.fillRoundedRectangle (x + 1.5f * inset, y + inset, width - 3.0f * inset, height - 2.0f * inset, cornerRadius);
}

float TqGraphics::getTextWidth (const juce::String& text, const juce::Font& font)
{
    if (text.isEmpty())
        return 0.0f;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // The -1 takes in the glyphs up to the last and true counts spaces; a width of 12.2 gives 13.
    return std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth());
}
