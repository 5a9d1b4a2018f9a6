#pragma once

#include "tqgui/themes/Theme.h"
#include <juce_graphics/juce_graphics.h>

// Drawing rules the media explorer's widgets share: the theme colours they read by slot, the colours
// of the overview bands, the display name of a file and the fitting of long names.
namespace mediaexplorerlook
{
// Theme colour slots without a name of their own in the theme record.
constexpr int panelBackgroundSlot = 3;
constexpr int playerBarSlot = 58;
constexpr int overviewSlot = 62;
constexpr int playerOverviewSlot = 63;
constexpr int markerSlot = 64;
constexpr int treeSelectedSlot = 65;
constexpr int listSelectedSlot = 66;
constexpr int accentTextSlot = 67;

// The fill behind the tree and the file list: the theme's fourth picked colour.
constexpr int listBackgroundIndex = 3;

constexpr int defaultIcon = 17;   // "Sample": what a record holds before analysis
constexpr int defaultColour = 17; // likewise, a palette position

// The colour of an overview band (the low four bits of an overview byte).
juce::Colour overviewBandColour (int band) noexcept;

// The text after the path's last separator: the whole path when it has none, nothing for a
// filesystem root. Paths here are this system's own, listed from its disks, so only its separator
// ends a folder: "\" is a character of a name ("back\slash Hat.wav").
juce::String nameOf (const juce::String& path);

// The file name (nameOf) without its extension. A name whose only dot is its first character
// (".wav") keeps it.
juce::String displayNameOf (const juce::String& path);

// The name shortened to w pixels in the font, keeping its end behind "..." (the end of a sample name
// tells versions apart): whole when it fits, "" for w <= 0, "..." when nothing else fits.
juce::String fitNameKeepingEnd (const juce::String& name, const juce::Font& font, int w);

// A record's colour and icon come from analysed files and the media database, so they are checked
// here before they index anything: a palette position outside the palette takes the default
// colour, an icon number outside the icon set the default icon.
juce::Colour recordColour (int palettePosition) noexcept;
int recordIcon (int iconNumber) noexcept;
} // namespace mediaexplorerlook
