#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

// Pictures kept of what a component draws at every frame (a playing pad, a moving ring) are made in
// the target's pixels and copied back there. The software renderer, the one the program paints
// with, keeps what that needs (the transform to its target's pixels, the clip, the target image)
// without getters; these read it. Every function answers "not known" for another renderer, whose
// callers then draw as they would without a picture.
namespace tq::pixels
{
// The transform from the context's coordinates to its target's pixels.
std::optional<juce::AffineTransform> transformOf (juce::Graphics& g);

// The pixel format of the image the context draws into.
std::optional<juce::Image::PixelFormat> targetFormatOf (juce::Graphics& g);

// Draws a picture made in the target's pixels with its top-left corner at the target's pixel `at`,
// as it is (full opacity, no resampling).
void drawAtPixel (juce::Graphics& g, const juce::Image& picture, juce::Point<int> at);

// Copies an opaque picture of the target's pixel format into the target with its top-left corner at
// the target's pixel `at`, row by row, inside the clip; false (nothing drawn) where that cannot be
// done (another renderer or format, a clip that is not a list of whole pixels). Drawing it with
// drawAtPixel gives the same pixels (an opaque pixel replaces what it covers), one pixel at a time
// through an edge table made for each draw.
bool copyOpaque (juce::Graphics& g, const juce::Image& picture, juce::Point<int> at);

// Draws a picture with an alpha channel (premultiplied, as JUCE keeps it) as drawImageAt (picture,
// at.x, at.y) would under the context's current state, pixel by pixel in the same arithmetic, but
// only where the clip is a list of whole pixels and the picture lands on whole pixels at full
// opacity; it leaves out the picture's fully transparent pixels, which leave the target as it is.
// False (nothing drawn) where it cannot do that.
bool blendAt (juce::Graphics& g, const juce::Image& picture, juce::Point<int> at);
} // namespace tq::pixels
