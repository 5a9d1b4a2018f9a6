#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <string>
#include <vector>

// One colour of the box palette: the colour code a "Launchpad X/Pro/MK3" controller shows for it
// (sent as the velocity of a pad's note-on; 0 clears the pad), the screen colour (0xAARRGGBB), its
// red, green and blue, and the name the colour pickers show.
struct PaletteEntry
{
    std::int32_t code;
    std::uint32_t colour;
    std::vector<int> rgb;
    std::string name;
};

constexpr int boxPaletteSize = 53;

// The box colour palette. A box's "color" holds a position 0-52 in it (0 is "off"); codes and names
// repeat, so only the position identifies an entry. Built during static initialisation and never
// changed, so any thread reads it without a lock. Readers check a position with findPaletteEntry
// (or against boxPaletteSize) before indexing: a damaged project may hold anything.
extern const std::vector<PaletteEntry> boxPalette;

// The entry at a position, or nullptr outside 0-52.
const PaletteEntry* findPaletteEntry (int position) noexcept;

// The screen colour at a position, readable even during static initialisation (a theme built
// then takes its palette from here); 0 (transparent) outside 0-52.
std::uint32_t boxPaletteColour (int position) noexcept;

// The positions every box colour picker offers, in its order ("Coral Red" sits between "Light
// Violet" and "Dusty Pink").
extern const std::array<int, 16> boxPickerColours;

// Fixed references of the stop boxes' lights and painter: idle and active.
constexpr int stopIdlePalettePosition = 20;   // "Dark Red"
constexpr int stopActivePalettePosition = 22; // "Coral Red"
