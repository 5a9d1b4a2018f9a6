/*
 * Turns raw record values and paths into what the widgets draw: numbers are masked or
 * range-checked before they index a colour or icon table, and names are cut down from a full path
 * to text that fits its width.
 */
#include "mediaexplorer/MediaExplorerLook.h"

#include "model/Palette.h"
#include "tqgui/Icons.h"
#include "tqgui/components/TqGraphics.h"

#include <array>

namespace mediaexplorerlook
{
juce::Colour overviewBandColour (int band) noexcept
{
    // Masking lets a caller pass the whole overview byte: 0xF3 gives entry 3.
    static constexpr std::array<juce::uint32, 16> colours {
        0xff641eb4, 0xff7823c8, 0xff9628d2, 0xffb42dc8, 0xffd22daa, 0xffe63778, 0xffe64141, 0xffeb6e23,
        0xfff09b19, 0xffe6c319, 0xffc3d723, 0xff78d237, 0xff28c869, 0xff23c8be, 0xff41b9e6, 0xff69aff5
    };
    return juce::Colour (colours[(size_t) (band & 15)]);
}

juce::String nameOf (const juce::String& path)
{
    // Without a separator the search gives -1, so the substring starts at 0.
    return path.substring (path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1);
}

juce::String displayNameOf (const juce::String& path)
{
    const auto name = nameOf (path);
    const int k = name.lastIndexOfChar ('.');
    // Only the last dot counts: "Kick.01.wav" becomes "Kick.01".
    return k > 0 ? name.substring (0, k) : name;
}

juce::String fitNameKeepingEnd (const juce::String& name, const juce::Font& font, int w)
{
    if (w <= 0)
        return {};
    if ((int) TqGraphics::getTextWidth (name, font) <= w)
        return name;
    const juce::String dots ("...");
    if ((int) TqGraphics::getTextWidth (dots, font) >= w)
        return dots;
    const int length = name.length();
    // Drops one more leading character per turn, so the first candidate that fits keeps the
    // longest possible end.
    for (int i = 1; i < length; ++i)
    {
        auto candidate = dots + name.substring (i);
        if ((int) TqGraphics::getTextWidth (candidate, font) <= w)
            return candidate;
    }
    return dots;
}

juce::Colour recordColour (int palettePosition) noexcept
{
    if (palettePosition < 0 || palettePosition >= boxPaletteSize)
        palettePosition = defaultColour;
    return juce::Colour (boxPaletteColour (palettePosition));
}

int recordIcon (int iconNumber) noexcept
{
    return iconNumber >= 0 && iconNumber < tq::Icons::getShared().getNumIcons() ? iconNumber : defaultIcon;
}
} // namespace mediaexplorerlook
