#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tq
{
// The shared fonts that themes and style records copy. Every font a theme holds is taken through
// themeFont, so the faces come from one place; copies share the face and set their own height.
enum class ThemeFont
{
    robotoRegular,
    robotoLight,
    robotoLightItalic,
    robotoBold,
    robotoItalic,
    robotoBoldItalic,
    robotoMonoRegular,
    robotoMonoBold,
    robotoMonoLight,
    robotoMonoSemiBold,
    latoBold
};

// Returns a copy of the embedded face for the role (tq::Fonts), at the framework's default height of 14.
// Safe from any thread; the shared fonts are built once, on first use.
juce::Font themeFont (ThemeFont role);
} // namespace tq
