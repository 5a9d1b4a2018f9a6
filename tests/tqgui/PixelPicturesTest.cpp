// Kept pictures copied or blended into the target directly must give exactly the pixels that
// drawing them as images gives, and must refuse (drawing nothing) wherever they cannot.
#include "tqgui/PixelPictures.h"

#include "common/GuiHarness.h"

#include <gtest/gtest.h>
#include <functional>

namespace
{
// A target with something on it: a colour per pixel.
juce::Image background (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 5), (juce::uint8) ((x + y) * 3)));
    return image;
}

// A picture whose alpha runs from fully transparent to opaque, or opaque throughout.
juce::Image picture (bool opaque)
{
    juce::Image image (juce::Image::ARGB, 20, 14, true);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto alpha = opaque ? 255 : (x < 4 ? 0 : juce::jmin (255, x * 13 + y * 3));
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (200 - x), (juce::uint8) (y * 9), 90, (juce::uint8) alpha));
        }
    return image;
}

// The clip every case starts from: two rectangles with a hole between them.
void clipWithHole (juce::Graphics& g)
{
    g.reduceClipRegion (juce::Rectangle<int> (2, 3, 40, 30));
    g.excludeClipRegion ({ 12, 8, 5, 6 });
}
} // namespace

TEST (PixelPictures, CopiesAndBlendsGiveTheImagesOwnPixels)
{
    struct Case
    {
        const char* name;
        bool opaque;
        juce::AffineTransform transform; // of the context, before the picture is drawn
        bool inLayer = false;            // drawn inside a transparency layer
    };
    // A picture drawn in physical pixels at 150 %: the scale taken back, as a loop's ring is drawn.
    const auto scaledBack = juce::AffineTransform::scale (1.0f / 1.5f).followedBy (juce::AffineTransform::scale (1.5f));
    const Case cases[] = {
        { "opaque", true, {} },
        { "opaque, translated", true, juce::AffineTransform::translation (3.0f, -2.0f) },
        { "translucent", false, {} },
        { "translucent, translated", false, juce::AffineTransform::translation (5.0f, 1.0f) },
        { "translucent, scaled and scaled back", false, scaledBack },
        { "translucent, less than an eighth of a pixel off", false, juce::AffineTransform::translation (0.1f, 0.05f) },
        { "opaque, in a transparency layer", true, {}, true },
        { "translucent, in a transparency layer", false, {}, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto source = picture (c.opaque);
        const juce::Point<int> at (9, 6);

        // The background, the clip and the transform (and layer) of the case, with `draw` inside.
        auto paint = [&] (const std::function<void (juce::Graphics&)>& draw)
        {
            auto image = background (48, 40);
            juce::Graphics g (image);
            clipWithHole (g);
            g.addTransform (c.transform);
            if (c.inLayer)
                g.beginTransparencyLayer (1.0f);
            draw (g);
            if (c.inLayer)
                g.endTransparencyLayer();
            return image;
        };
        const auto expected = paint ([&] (juce::Graphics& g) { g.drawImageAt (source, at.x, at.y); });
        const auto drawn = paint ([&] (juce::Graphics& g)
        {
            if (! c.opaque)
            {
                EXPECT_TRUE (tq::pixels::blendAt (g, source, at));
                return;
            }
            // In the target's pixels (a layer's own): where the context's transform puts the picture.
            const auto toPixels = tq::pixels::transformOf (g);
            ASSERT_TRUE (toPixels.has_value());
            EXPECT_TRUE (tq::pixels::copyOpaque (g, source, at.toFloat().transformedBy (*toPixels).roundToInt()));
        });
        EXPECT_TRUE (vbtest::samePixels (expected, drawn));
    }
}

TEST (PixelPictures, WhatTheyCannotDrawExactlyTheyLeaveAlone)
{
    const auto untouched = background (48, 40);
    struct Case
    {
        const char* name;
        std::function<bool (juce::Graphics&)> draw;
    };
    const Case cases[] = {
        { "an RGB picture into an ARGB target", [] (juce::Graphics& g) {
              return tq::pixels::copyOpaque (g, picture (true).convertedToFormat (juce::Image::RGB), { 4, 4 });
          } },
        { "a clip that is not whole pixels", [] (juce::Graphics& g) {
              juce::Path round;
              round.addEllipse (3.5f, 3.5f, 30.0f, 20.0f);
              g.reduceClipRegion (round);
              return tq::pixels::copyOpaque (g, picture (true), { 4, 4 }) || tq::pixels::blendAt (g, picture (false), { 4, 4 });
          } },
        { "between pixels", [] (juce::Graphics& g) {
              g.addTransform (juce::AffineTransform::translation (0.5f, 0.0f));
              return tq::pixels::blendAt (g, picture (false), { 4, 4 });
          } },
        { "scaled", [] (juce::Graphics& g) {
              g.addTransform (juce::AffineTransform::scale (1.5f));
              return tq::pixels::blendAt (g, picture (false), { 4, 4 });
          } },
        { "at half opacity", [] (juce::Graphics& g) {
              g.setOpacity (0.5f);
              return tq::pixels::blendAt (g, picture (false), { 4, 4 });
          } },
        { "an RGB picture blended", [] (juce::Graphics& g) {
              return tq::pixels::blendAt (g, picture (true).convertedToFormat (juce::Image::RGB), { 4, 4 });
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto target = untouched.createCopy();
        {
            juce::Graphics g (target);
            EXPECT_FALSE (c.draw (g));
        }
        EXPECT_TRUE (vbtest::samePixels (untouched, target));
    }
}
