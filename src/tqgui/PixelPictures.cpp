#include "tqgui/PixelPictures.h"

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

bool copyOpaque (juce::Graphics& g, const juce::Image& picture, juce::Point<int> at)
{
    using Rectangles = juce::RenderingHelpers::ClipRegions<RendererState::State>::RectangleListRegion;
    auto* state = RendererState::of (g);
    if (state == nullptr || state->image.getFormat() != picture.getFormat())
        return false;
    const auto* clip = dynamic_cast<const Rectangles*> (state->clip.get());
    if (clip == nullptr)
        return false;
    const juce::Rectangle<int> area (at.x, at.y, picture.getWidth(), picture.getHeight());
    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    for (const auto& r : clip->clip)
    {
        const auto part = r.getIntersection (area).getIntersection (state->image.getBounds());
        if (part.isEmpty())
            continue;
        const juce::Image::BitmapData to (state->image, part.getX(), part.getY(), part.getWidth(), part.getHeight(),
                                          juce::Image::BitmapData::writeOnly);
        const auto rowBytes = (size_t) (part.getWidth() * from.pixelStride);
        for (int y = 0; y < part.getHeight(); ++y)
            std::memcpy (to.getLinePointer (y), from.getPixelPointer (part.getX() - at.x, part.getY() - at.y + y), rowBytes);
    }
    return true;
}
} // namespace tq::pixels
