#pragma once

#include <juce_graphics/juce_graphics.h>

// Boxes with a fill colour and a separate border colour, all corners rounded or each corner rounded
// or square by flag. The application's own widgets, their look-and-feels and several editors derive
// from Shapes and call these from their paint routines; the operations keep no state, so they are
// static and may as well be called as Shapes::drawBox (g, ...).
//
// Mind the argument order: drawBox takes the border width before the corner radius, drawRoundedBox
// the corner radius first. A border or radius counts only when strictly above 0. Corner flags are
// always given top-left, top-right, bottom-right, bottom-left.
class Shapes
{
public:
    // Rounded and bordered: drawRoundedBox. Rounded only: a filled rounded rectangle. Bordered only: a
    // rectangle inset by half the border, filled and then stroked with mitred joins. Neither: a plain
    // filled rectangle.
    static void drawBox (juce::Graphics& g, float x, float y, float width, float height,
                         float borderWidth, float cornerRadius, juce::Colour fill, juce::Colour border);

    // Fills the rectangle inset by half the border, rounded, then draws its outline at the border width,
    // so the outline's outer edge lies on the rectangle's edge.
    static void drawRoundedBox (juce::Graphics& g, float x, float y, float width, float height,
                                float cornerRadius, float borderWidth, juce::Colour fill, juce::Colour border);

    // The corner path on the rectangle inset by half the border, filled and then stroked.
    static void fillBoxCorners (juce::Graphics& g, float x, float y, float width, float height,
                                float cornerRadius, float borderWidth,
                                bool roundTopLeft, bool roundTopRight, bool roundBottomRight, bool roundBottomLeft,
                                juce::Colour fill, juce::Colour border);

    // The corner path on the rectangle itself, filled in the context's current colour.
    static void fillRoundedRectCorners (juce::Graphics& g, float x, float y, float width, float height, float cornerRadius,
                                        bool roundTopLeft, bool roundTopRight, bool roundBottomRight, bool roundBottomLeft);

    // The corner path on the rectangle inset by half the line, stroked in the context's current colour.
    static void drawRoundedRectCorners (juce::Graphics& g, float x, float y, float width, float height,
                                        float cornerRadius, float lineThickness,
                                        bool roundTopLeft, bool roundTopRight, bool roundBottomRight, bool roundBottomLeft);

    // The outline the three corner operations draw: clockwise from the top edge, quadratic curves at the
    // rounded corners (control point on the corner), square corners elsewhere. It ends where it began
    // and is left open, as the strokes expect.
    static juce::Path cornerPath (float left, float top, float right, float bottom, float cornerRadius,
                                  bool roundTopLeft, bool roundTopRight, bool roundBottomRight, bool roundBottomLeft);

    // The one implementation behind Shapes and TqGraphics, which differ only in how far a rounded box's
    // outline is pulled in at its right and bottom edges (TqGraphics draws it half a pixel smaller).
    static void drawBoxShrinkingOutline (juce::Graphics& g, float x, float y, float width, float height,
                                         float borderWidth, float cornerRadius, juce::Colour fill, juce::Colour border,
                                         float roundedOutlineShrink);
    static void drawRoundedBoxShrinkingOutline (juce::Graphics& g, float x, float y, float width, float height,
                                                float cornerRadius, float borderWidth, juce::Colour fill, juce::Colour border,
                                                float outlineShrink);
};
