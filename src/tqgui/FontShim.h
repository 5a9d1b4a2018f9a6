#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tq
{
// JUCE 7 has no juce::FontOptions: this is the one place that builds a font the JUCE 7 way, so a
// move to JUCE 8 changes only this function (there: juce::Font (juce::FontOptions (typeface))).
// The font keeps the typeface's own family and style names, the default height of 14 and every
// other option at its default; copies share the typeface, whatever height they are given.
inline juce::Font makeFont (const juce::Typeface::Ptr& typeface)
{
    return juce::Font (typeface);
}
} // namespace tq
