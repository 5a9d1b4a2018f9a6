#include "common/GuiHarness.h"
#include "widgets/Shapes.h"

#include <gtest/gtest.h>

// Box geometry read back at chosen pixels of a small canvas. Boxes sit on whole pixels, so the
// pixels checked are either fully inside or fully outside every edge.
namespace
{
const juce::Colour paper (0xff000000);
const juce::Colour fill (0xff20c020);
const juce::Colour border (0xffe02020);

struct Canvas
{
    Canvas() : image (juce::Image::ARGB, 60, 40, true), g (image) { g.fillAll (paper); }

    juce::String at (int x, int y) const { return vbtest::colourAt (image, x, y); }
    juce::Image image;
    juce::Graphics g;
};

juce::String hex (juce::Colour c) { return "0x" + juce::String::toHexString ((juce::int64) c.getARGB()).paddedLeft ('0', 8); }

struct PixelCase
{
    const char* what;
    int x, y;
    juce::Colour expected;
};

void expectPixels (const Canvas& canvas, std::initializer_list<PixelCase> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ (canvas.at (c.x, c.y), hex (c.expected)) << c.what << " at " << c.x << "," << c.y;
}
} // namespace

TEST (Shapes, DrawBoxSquareWithoutBorderFillsThePlainRectangle)
{
    Canvas canvas;
    Shapes::drawBox (canvas.g, 10, 10, 40, 20, 0.0f, 0.0f, fill, border);
    expectPixels (canvas, { { "top-left corner", 10, 10, fill }, { "bottom-right corner", 49, 29, fill },
                            { "left of the box", 9, 10, paper }, { "below the box", 49, 30, paper } });
}

TEST (Shapes, DrawBoxSquareWithBorderStrokesExactlyOnTheEdges)
{
    // The path is inset by half the border, so the 2-pixel stroke covers the box's outermost 2 pixels.
    Canvas canvas;
    Shapes::drawBox (canvas.g, 10, 10, 40, 20, 2.0f, 0.0f, fill, border);
    expectPixels (canvas, { { "corner, mitred", 10, 10, border }, { "second ring", 11, 11, border },
                            { "inside the border", 12, 12, fill }, { "opposite corner", 49, 29, border },
                            { "outside", 9, 9, paper }, { "outside", 50, 30, paper } });
}

TEST (Shapes, DrawBoxRoundedWithoutBorderHasNoOutline)
{
    Canvas canvas;
    Shapes::drawBox (canvas.g, 10, 10, 40, 20, 0.0f, 6.0f, fill, border);
    expectPixels (canvas, { { "corner cut by the radius", 10, 10, paper }, { "top edge", 30, 10, fill },
                            { "left edge", 10, 20, fill }, { "centre", 30, 20, fill } });
}

TEST (Shapes, DrawBoxRoundedWithBorderInsetsFillAndOutlineByHalfTheBorder)
{
    // drawBox hands a rounded bordered box to drawRoundedBox: both give the same picture.
    Canvas viaBox, direct;
    Shapes::drawBox (viaBox.g, 10, 10, 40, 20, 2.0f, 6.0f, fill, border);
    Shapes::drawRoundedBox (direct.g, 10, 10, 40, 20, 6.0f, 2.0f, fill, border);
    for (auto* canvas : { &viaBox, &direct })
        expectPixels (*canvas, { { "top edge, outer ring", 30, 10, border }, { "top edge, inner ring", 30, 11, border },
                                 { "inside", 30, 12, fill }, { "bottom edge", 30, 29, border },
                                 { "corner cut by the radius", 10, 10, paper }, { "above", 30, 9, paper } });
}

TEST (Shapes, CornerPathRoundsOnlyTheFlaggedCorners)
{
    // Top-left and bottom-right rounded, the others square.
    Canvas canvas;
    Shapes::fillBoxCorners (canvas.g, 10, 10, 40, 20, 8.0f, 2.0f, true, false, true, false, fill, border);
    expectPixels (canvas, { { "rounded top-left", 10, 10, paper }, { "square top-right", 49, 10, border },
                            { "rounded bottom-right", 49, 29, paper }, { "square bottom-left", 10, 29, border },
                            { "inside", 30, 20, fill } });

    // All four square: the inset rectangle.
    const auto square = Shapes::cornerPath (1, 1, 39, 19, 8.0f, false, false, false, false);
    EXPECT_EQ (square.getBounds(), juce::Rectangle<float> (1, 1, 38, 18));
    // All four rounded: the quadratic corners pass through the middle of each edge and stay inside.
    const auto round = Shapes::cornerPath (0, 0, 40, 20, 8.0f, true, true, true, true);
    EXPECT_EQ (round.getBounds(), juce::Rectangle<float> (0, 0, 40, 20));
    EXPECT_FALSE (round.contains (0.5f, 0.5f));
    EXPECT_TRUE (round.contains (20.0f, 0.5f));
}

TEST (Shapes, RoundedRectCornersFillAndStrokeInTheCurrentColour)
{
    Canvas filled;
    filled.g.setColour (fill);
    Shapes::fillRoundedRectCorners (filled.g, 10, 10, 40, 20, 8.0f, false, true, false, true);
    expectPixels (filled, { { "square top-left", 10, 10, fill }, { "rounded top-right", 49, 10, paper },
                            { "square bottom-right", 49, 29, fill }, { "rounded bottom-left", 10, 29, paper } });

    Canvas stroked;
    stroked.g.setColour (border);
    Shapes::drawRoundedRectCorners (stroked.g, 10, 10, 40, 20, 8.0f, 2.0f, false, false, false, false);
    expectPixels (stroked, { { "bottom edge", 30, 29, border }, { "right edge", 49, 20, border },
                             { "no fill", 30, 20, paper } });
}
