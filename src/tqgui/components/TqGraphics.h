#pragma once

#include <juce_graphics/juce_graphics.h>

// The drawing mix-in of the tq widgets and of several editors: boxes with separate fill and border
// colours, rounded or square, flat or with vertical gradients, and text measuring. It keeps no state,
// so its operations are static.
//
// Mind the argument order, as in Shapes: drawBox takes the border width before the corner radius,
// drawRoundedBox the corner radius first. Unlike Shapes, the outline of a rounded box is drawn half a
// pixel smaller at its right and bottom edges.
class TqGraphics
{
public:
    static void drawBox (juce::Graphics& g, float x, float y, float w, float h,
                         float borderWidth, float cornerRadius, juce::Colour fill, juce::Colour border);

    static void drawRoundedBox (juce::Graphics& g, float x, float y, float w, float h,
                                float cornerRadius, float borderWidth, juce::Colour fill, juce::Colour border);

    // Two stacked rounded rectangles: with a border, the outer box (x, y, width, height) in the outer
    // colours; always, the inner box inset by 1.5 x borderWidth at the sides and borderWidth at the top
    // and bottom in the inner colours. Equal top and bottom colours fill flat, else a vertical gradient.
    static void drawGradientBox (juce::Graphics& g, float x, float y, float width, float height,
                                 juce::Colour innerTop, juce::Colour innerBottom, float borderWidth, float cornerRadius,
                                 juce::Colour outerTop, juce::Colour outerBottom);

    // The width of the text laid out on one line in the font, whitespace included, rounded up to a
    // whole number; 0 for an empty text.
    static float getTextWidth (const juce::String& text, const juce::Font& font);
};
