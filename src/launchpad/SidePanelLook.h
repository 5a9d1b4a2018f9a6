#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look the side panels right of the grid share (the box editor panel and the page editor): the
// theme's panel background behind a rounded, bordered frame in the default panel style's fill and
// border, with texts in the theme's text colour. Read from the current theme at every paint, so a
// theme switch shows at the next repaint.
namespace SidePanelLook
{
juce::Colour background();
juce::Colour text();

// Fills the whole of g's clip with the background, then draws the frame on `frame` (corner size 6,
// border 1).
void paintFrame (juce::Graphics& g, juce::Rectangle<float> frame);
} // namespace SidePanelLook
