#include "tqgui/themes/ThemeFonts.h"

#include <array>

namespace tq
{
namespace
{
// The program's embedded faces are not part of the build yet: until they are, each role names its
// family and style, and the platform's font lookup supplies the nearest face it has.
const std::array<juce::Font, 11>& sharedThemeFonts()
{
    static const std::array<juce::Font, 11> fonts {
        juce::Font ("Roboto", "Regular", 14.0f),
        juce::Font ("Roboto", "Light", 14.0f),
        juce::Font ("Roboto", "Light Italic", 14.0f),
        juce::Font ("Roboto", "Bold", 14.0f),
        juce::Font ("Roboto", "Italic", 14.0f),
        juce::Font ("Roboto", "Bold Italic", 14.0f),
        juce::Font ("Roboto Mono", "Regular", 14.0f),
        juce::Font ("Roboto Mono", "Bold", 14.0f),
        juce::Font ("Roboto Mono", "Light", 14.0f),
        juce::Font ("Roboto Mono", "SemiBold", 14.0f),
        juce::Font ("Lato", "Bold", 14.0f),
    };
    return fonts;
}
} // namespace

juce::Font themeFont (ThemeFont role)
{
    return sharedThemeFonts()[static_cast<size_t> (role)];
}
} // namespace tq
