/*
 * Draws filled and outlined boxes with square or rounded corners, keeping strokes inside the given
 * bounds. The box functions end up in the two ShrinkingOutline variants, while the ones with a
 * flag per corner share the outline from cornerPath. Functions that take colours set them on the
 * Graphics and leave the last one set; fillRoundedRectCorners and drawRoundedRectCorners use the
 * colour that the caller has set.
 */
#include "widgets/Shapes.h"

namespace
{
// Mitred joins keep square corners sharp.
const juce::PathStrokeType mitredStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}
} // namespace

// Border width comes before corner radius here, the reverse of drawRoundedBox. Both are floats, so
// a swapped pair compiles.
void Shapes::drawBox (juce::Graphics& g, float x, float y, float width, float height,
                      float borderWidth, float cornerRadius, juce::Colour fill, juce::Colour border)
{
    drawBoxShrinkingOutline (g, x, y, width, height, borderWidth, cornerRadius, fill, border, 0.0f);
}

void Shapes::drawRoundedBox (juce::Graphics& g, float x, float y, float width, float height,
                             float cornerRadius, float borderWidth, juce::Colour fill, juce::Colour border)
{
    drawRoundedBoxShrinkingOutline (g, x, y, width, height, cornerRadius, borderWidth, fill, border, 0.0f);
}

// Picks one of four ways to draw from whether radius and border are above zero.
// roundedOutlineShrink matters only when both are; the other cases ignore it.
void Shapes::drawBoxShrinkingOutline (juce::Graphics& g, float x, float y, float width, float height,
                                      float borderWidth, float cornerRadius, juce::Colour fill, juce::Colour border,
                                      float roundedOutlineShrink)
{
    if (cornerRadius > 0.0f && borderWidth > 0.0f)
    {
        drawRoundedBoxShrinkingOutline (g, x, y, width, height, cornerRadius, borderWidth, fill, border, roundedOutlineShrink);
    }
    else if (cornerRadius > 0.0f)
    {
        g.setColour (fill);
        g.fillRoundedRectangle (x, y, width, height, cornerRadius);
    }
    else if (borderWidth > 0.0f)
    {
        // Inset by half the border, so the stroke's outer edge lies on the box's edge.
        const auto b = borderWidth / 2.0f;
        juce::Path p;
        p.startNewSubPath (x + b, y + b);
        p.lineTo (x + width - b, y + b);
        p.lineTo (x + width - b, y + height - b);
        p.lineTo (x + b, y + height - b);
        // Draws the left side, which has no lineTo of its own, and makes the first corner a proper
        // join.
        p.closeSubPath();
        g.setColour (fill);
        g.fillPath (p);
        g.setColour (border);
        g.strokePath (p, mitredStroke (borderWidth));
    }
    else
    {
        g.setColour (fill);
        g.fillRect (x, y, width, height);
    }
}

// For a box 100 by 24 with a border of 2, the fill is 98 by 22 at an offset of 1. An outlineShrink
// of 1 makes the outline 97 by 21 from the same origin, so only its right and bottom edges move
// in, and the fill keeps its size.
void Shapes::drawRoundedBoxShrinkingOutline (juce::Graphics& g, float x, float y, float width, float height,
                                             float cornerRadius, float borderWidth, juce::Colour fill, juce::Colour border,
                                             float outlineShrink)
{
    const auto b = borderWidth / 2.0f;
    g.setColour (fill);
    g.fillRoundedRectangle (x + b, y + b, width - borderWidth, height - borderWidth, cornerRadius);
    g.setColour (border);
    g.drawRoundedRectangle (x + b, y + b, width - borderWidth - outlineShrink, height - borderWidth - outlineShrink,
                            cornerRadius, borderWidth);
}

// Takes edge coordinates, not a width and height, and runs clockwise from the top left. r is used
// unclamped, so keep it within half the shorter side, or the points of two rounded corners pass
// each other.
juce::Path Shapes::cornerPath (float left, float top, float right, float bottom, float r,
                               bool roundTopLeft, bool roundTopRight, bool roundBottomRight, bool roundBottomLeft)
{
    juce::Path p;
    // A rounded top left corner starts the path after its curve: with left 0 and r 4 it begins at
    // x 4, where the last curve below ends.
    p.startNewSubPath (roundTopLeft ? left + r : left, top);

    if (roundTopRight)
    {
        p.lineTo (right - r, top);
        // The control point is the corner itself, which gives a curve slightly fuller than a
        // circular arc of radius r.
        p.quadraticTo (right, top, right, top + r);
    }
    else
    {
        p.lineTo (right, top);
    }

    if (roundBottomRight)
    {
        p.lineTo (right, bottom - r);
        p.quadraticTo (right, bottom, right - r, bottom);
    }
    else
    {
        p.lineTo (right, bottom);
    }

    if (roundBottomLeft)
    {
        p.lineTo (left + r, bottom);
        p.quadraticTo (left, bottom, left, bottom - r);
    }
    else
    {
        p.lineTo (left, bottom);
    }

    if (roundTopLeft)
    {
        p.lineTo (left, top + r);
        p.quadraticTo (left, top, left + r, top);
    }
    else
    {
        p.lineTo (left, top);
    }
    return p;
}

void Shapes::fillBoxCorners (juce::Graphics& g, float x, float y, float width, float height,
                             float cornerRadius, float borderWidth,
                             bool roundTopLeft, bool roundTopRight, bool roundBottomRight, bool roundBottomLeft,
                             juce::Colour fill, juce::Colour border)
{
    // Half the border is taken off each side, so the centred stroke ends on the box's edge. The
    // stroke comes second and covers the rim of the fill.
    const auto b = borderWidth / 2.0f;
    const auto p = cornerPath (x + b, y + b, x + width - b, y + height - b, cornerRadius,
                               roundTopLeft, roundTopRight, roundBottomRight, roundBottomLeft);
    g.setColour (fill);
    g.fillPath (p);
    g.setColour (border);
    g.strokePath (p, mitredStroke (borderWidth));
}

// Uses the full bounds without an inset, as there is no stroke to make room for.
void Shapes::fillRoundedRectCorners (juce::Graphics& g, float x, float y, float width, float height, float cornerRadius,
                                     bool roundTopLeft, bool roundTopRight, bool roundBottomRight, bool roundBottomLeft)
{
    g.fillPath (cornerPath (x, y, x + width, y + height, cornerRadius,
                            roundTopLeft, roundTopRight, roundBottomRight, roundBottomLeft));
}

void Shapes::drawRoundedRectCorners (juce::Graphics& g, float x, float y, float width, float height,
                                     float cornerRadius, float lineThickness,
                                     bool roundTopLeft, bool roundTopRight, bool roundBottomRight, bool roundBottomLeft)
{
    // The same inset as in fillBoxCorners, so outlines from both line up for equal bounds and
    // thickness.
    const auto b = lineThickness / 2.0f;
    g.strokePath (cornerPath (x + b, y + b, x + width - b, y + height - b, cornerRadius,
                              roundTopLeft, roundTopRight, roundBottomRight, roundBottomLeft),
                  mitredStroke (lineThickness));
}
