#pragma once

#include "tqgui/themes/Theme.h"
#include <juce_gui_basics/juce_gui_basics.h>

// The background every tool bar panel starts from: the window background, then the rounded tool-bar
// panel over the whole component.
void paintToolBarPanel (juce::Graphics& g, const juce::Component& bar, const tq::Theme& theme);

// The same background for a bar that repaints small parts of itself many times a second (the
// transport ring, the level meters): it is kept as a picture in the target's pixels and copied in,
// instead of filling the rounded panel again for every part. The picture follows the bar's size,
// the theme's two colours and the transform to the target's pixels; where the bar does not lie on
// whole pixels, or the target is not one the picture can be copied into, it is painted as above.
class ToolBarPanelBackground
{
public:
    void paint (juce::Graphics& g, const juce::Component& bar, const tq::Theme& theme);

    // Whether the last paint copied the picture (or painted the panel directly).
    bool lastPaintCopied() const noexcept { return copied; }

private:
    juce::Image picture;
    juce::AffineTransform pictureTransform;
    juce::Colour pictureBackground, picturePanel;
    bool copied = false;
};
