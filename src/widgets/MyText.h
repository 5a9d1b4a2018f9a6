#pragma once

#include <juce_graphics/juce_graphics.h>

// Text drawing shared by the My widgets: a style's font at the style's own height, and the glyphs of
// the Material Icons font. The caller sets the colour first.
namespace mytext
{
// Draws text in a copy of the font at the given height, on one line, with an ellipsis when it does not fit.
void draw (juce::Graphics& g, const juce::String& text, const juce::Font& font, float height,
           juce::Rectangle<int> area, juce::Justification justification);

// Draws one Material Icons glyph at the given height.
void drawGlyph (juce::Graphics& g, const juce::String& glyph, float height, juce::Rectangle<int> area,
                juce::Justification justification);
} // namespace mytext
