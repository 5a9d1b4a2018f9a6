#include "tqgui/PixelPictures.h"

#include <cmath>
#include <cstring>

namespace
{
// A class derived from the renderer may name its state stack.
struct RendererState : juce::LowLevelGraphicsSoftwareRenderer
{
    using State = juce::RenderingHelpers::SoftwareRendererSavedState;

    static State* of (juce::Graphics& g)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
        if (renderer == nullptr)
            return nullptr;
        const auto stackOf = &RendererState::stack;
        return &*(renderer->*stackOf);
    }
};
} // namespace

namespace tq::pixels
{
std::optional<juce::AffineTransform> transformOf (juce::Graphics& g)
{
    if (auto* state = RendererState::of (g))
        return state->transform.getTransform();
    return std::nullopt;
}

std::optional<juce::Image::PixelFormat> targetFormatOf (juce::Graphics& g)
{
    if (auto* state = RendererState::of (g))
        return state->image.getFormat();
    return std::nullopt;
}

void drawAtPixel (juce::Graphics& g, const juce::Image& picture, juce::Point<int> at)
{
    const auto toPixels = transformOf (g);
    const juce::Graphics::ScopedSaveState saved (g);
    if (toPixels.has_value())
        g.addTransform (toPixels->inverted());
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageAt (picture, at.x, at.y);
}

namespace
{
using Rectangles = juce::RenderingHelpers::ClipRegions<RendererState::State>::RectangleListRegion;

// The clip as whole pixels, where it is that.
const juce::RectangleList<int>* pixelClipOf (const RendererState::State& state)
{
    const auto* clip = dynamic_cast<const Rectangles*> (state.clip.get());
    return clip != nullptr ? &clip->clip : nullptr;
}

// The bytes from one pixel of an image to the next (an image of one format may keep its pixels
// further apart than another: a window's image, say).
int pixelStrideOf (const juce::Image& image)
{
    return juce::Image::BitmapData (image, 0, 0, 1, 1).pixelStride;
}

// Calls row (target row, picture row, pixels) for every row of the picture, its top-left corner at
// the target's pixel `at`, that lies inside the clip and the target.
template <typename Row>
void forEachRowInClip (RendererState::State& state, const juce::RectangleList<int>& clip,
                       const juce::Image& picture, juce::Point<int> at, juce::Image::BitmapData::ReadWriteMode mode,
                       Row&& row)
{
    const juce::Rectangle<int> area (at.x, at.y, picture.getWidth(), picture.getHeight());
    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    for (const auto& r : clip)
    {
        const auto part = r.getIntersection (area).getIntersection (state.image.getBounds());
        if (part.isEmpty())
            continue;
        const juce::Image::BitmapData to (state.image, part.getX(), part.getY(), part.getWidth(), part.getHeight(), mode);
        for (int y = 0; y < part.getHeight(); ++y)
            row (to.getLinePointer (y), from.getPixelPointer (part.getX() - at.x, part.getY() - at.y + y), part.getWidth());
    }
}

// Blends a row of premultiplied ARGB pixels over another as PixelARGB::blend does, in the same
// arithmetic, several pixels at a time where the compiler offers vectors. A fully transparent pixel
// leaves its target as it is, so four of them together are passed over without touching the target
// (a ring's picture is mostly its transparent hole and corners).
void blendRow (juce::uint8* to, const juce::uint8* from, int pixels) noexcept
{
    static_assert (sizeof (juce::PixelARGB) == sizeof (juce::uint32));
    int x = 0;
#if defined(__GNUC__)
    using Four = juce::uint32 __attribute__ ((vector_size (16)));
    constexpr Four mask = { 0x00ff00ffu, 0x00ff00ffu, 0x00ff00ffu, 0x00ff00ffu };
    constexpr Four carry = { 0x01000100u, 0x01000100u, 0x01000100u, 0x01000100u };
    constexpr Four full = { 0x100u, 0x100u, 0x100u, 0x100u };
    for (; x + 4 <= pixels; x += 4)
    {
        Four src, dest;
        std::memcpy (&src, from + 4 * x, sizeof (Four));
        if ((src[0] | src[1] | src[2] | src[3]) == 0)
            continue;
        std::memcpy (&dest, to + 4 * x, sizeof (Four));
        auto rb = src & mask;
        auto ag = (src >> 8) & mask;
        const auto alpha = full - (ag >> 16);
        rb += ((dest & mask) * alpha >> 8) & mask;
        ag += (((dest >> 8) & mask) * alpha >> 8) & mask;
        const auto clamped = [&] (Four v) { return (v | (carry - ((v >> 8) & mask))) & mask; };
        dest = clamped (rb) | (clamped (ag) << 8);
        std::memcpy (to + 4 * x, &dest, sizeof (Four));
    }
#endif
    auto* dest = reinterpret_cast<juce::PixelARGB*> (to);
    const auto* src = reinterpret_cast<const juce::PixelARGB*> (from);
    for (; x < pixels; ++x)
        dest[x].blend (src[x]);
}
} // namespace

bool copyOpaque (juce::Graphics& g, const juce::Image& picture, juce::Point<int> at)
{
    auto* state = RendererState::of (g);
    if (state == nullptr || state->image.getFormat() != picture.getFormat() || picture.isNull()
        || pixelStrideOf (state->image) != pixelStrideOf (picture))
        return false;
    const auto* clip = pixelClipOf (*state);
    if (clip == nullptr)
        return false;
    const auto pixelBytes = (size_t) pixelStrideOf (picture);
    forEachRowInClip (*state, *clip, picture, at, juce::Image::BitmapData::writeOnly,
                      [pixelBytes] (juce::uint8* to, const juce::uint8* from, int pixels)
                      { std::memcpy (to, from, (size_t) pixels * pixelBytes); });
    return true;
}

bool blendAt (juce::Graphics& g, const juce::Image& picture, juce::Point<int> at)
{
    auto* state = RendererState::of (g);
    if (state == nullptr || picture.getFormat() != juce::Image::ARGB || state->image.getFormat() != juce::Image::ARGB
        || state->fillType.colour.getAlpha() != 255 || pixelStrideOf (state->image) != (int) sizeof (juce::PixelARGB)
        || pixelStrideOf (picture) != (int) sizeof (juce::PixelARGB))
        return false;
    const auto* clip = pixelClipOf (*state);
    if (clip == nullptr)
        return false;

    // Where the renderer puts an image drawn without resampling, and when it does that.
    const auto t = state->transform.getTransformWith (juce::AffineTransform::translation ((float) at.x, (float) at.y));
    constexpr float tolerance = 0.002f;
    if (std::abs (t.mat01) >= tolerance || std::abs (t.mat10) >= tolerance || std::abs (t.mat00 - 1.0f) >= tolerance
        || std::abs (t.mat11 - 1.0f) >= tolerance)
        return false;
    auto tx = (int) (t.getTranslationX() * 256.0f);
    auto ty = (int) (t.getTranslationY() * 256.0f);
    if (state->interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
        return false;
    tx = (tx + 128) >> 8;
    ty = (ty + 128) >> 8;

    forEachRowInClip (*state, *clip, picture, { tx, ty }, juce::Image::BitmapData::readWrite, blendRow);
    return true;
}
} // namespace tq::pixels
