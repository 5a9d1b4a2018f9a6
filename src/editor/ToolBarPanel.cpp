#include "editor/ToolBarPanel.h"
#include "tqgui/PixelPictures.h"

#include <cmath>

void paintToolBarPanel (juce::Graphics& g, const juce::Component& bar, const tq::Theme& theme)
{
    g.fillAll (theme.backgroundColor());
    g.setColour (theme.colors[58]);
    g.fillRoundedRectangle (bar.getLocalBounds().toFloat(), 15.0f);
}

void ToolBarPanelBackground::paint (juce::Graphics& g, const juce::Component& bar, const tq::Theme& theme)
{
    copied = false;
    const auto background = theme.backgroundColor(), panel = theme.colors[58];
    const auto toPixels = tq::pixels::transformOf (g);
    const auto format = tq::pixels::targetFormatOf (g);
    // Copied as it is, the picture must cover every pixel it lands on (an opaque background) and
    // land on the same pixels as a direct paint (a bar on whole pixels, neither turned nor sheared:
    // where its edges cut pixels, the renderer shades them otherwise than in the picture).
    const auto area = toPixels.has_value() ? bar.getLocalBounds().toFloat().transformedBy (*toPixels)
                                           : juce::Rectangle<float>();
    const auto whole = [] (float v) { return std::abs (v - std::round (v)) < 1.0e-3f; };
    if (! toPixels.has_value() || toPixels->mat01 != 0.0f || toPixels->mat10 != 0.0f || ! format.has_value()
        || *format == juce::Image::SingleChannel || ! background.isOpaque() || area.isEmpty() || ! whole (area.getX())
        || ! whole (area.getY()) || ! whole (area.getRight()) || ! whole (area.getBottom()))
    {
        picture = {};
        paintToolBarPanel (g, bar, theme);
        return;
    }

    const auto pixels = area.toNearestInt();
    const auto underPixels = toPixels->translated ((float) -pixels.getX(), (float) -pixels.getY());
    if (picture.isNull() || picture.getFormat() != *format || picture.getWidth() != pixels.getWidth()
        || picture.getHeight() != pixels.getHeight() || underPixels != pictureTransform || background != pictureBackground
        || panel != picturePanel)
    {
        // The same drawing as a direct paint, under the same transform less whole pixels.
        picture = juce::Image (*format, pixels.getWidth(), pixels.getHeight(), false);
        juce::Graphics pg (picture);
        pg.addTransform (underPixels);
        paintToolBarPanel (pg, bar, theme);
        pictureTransform = underPixels;
        pictureBackground = background;
        picturePanel = panel;
    }

    copied = tq::pixels::copyOpaque (g, picture, pixels.getPosition());
    if (! copied)
        paintToolBarPanel (g, bar, theme);
}
