/*
 * Holds the box palette as a constant table and serves it in two forms: a vector of full entries,
 * expanded from the table once during static initialisation, and a colour lookup that reads the
 * table directly. Positions in the two agree because the vector is filled in table order. The
 * entry lookup needs the vector to be built already, so code that runs during static
 * initialisation uses the colour lookup instead.
 */
#include "model/Palette.h"

namespace
{
// Holds no vector or string, which lets the table be constexpr. The table needs exactly
// boxPaletteSize rows: one too many does not compile, but a missing one leaves a null name, from
// which buildPalette cannot make a std::string.
struct PaletteRow
{
    std::int32_t code;
    std::uint32_t colour;
    const char* name;
};

// Constant-initialised, so it is complete before any dynamic initialisation runs.
constexpr PaletteRow rows[boxPaletteSize] = {
    { 0, 0xFF444444, "off" },
    { 9, 0xFFFF8800, "Orange" },
    { 109, 0xFFFFD363, "Golden Tainoi" },
    { 13, 0xFFFFEE00, "Canary" },
    { 100, 0xFFD6BE3E, "Pale yellow" },
    { 17, 0xFF94E729, "Inch Worm" },
    { 21, 0xFF00C415, "Green" },
    { 28, 0xFF9DFFB6, "Mint Green" },
    { 33, 0xFF00FAB2, "Spring Green" },
    { 37, 0xFF78E2FF, "Bright Turquoise" },
    { 45, 0xFF71ACFF, "Blue" },
    { 48, 0xFFC391FF, "Melrose" },
    { 80, 0xFF8C6AFF, "Violet" },
    { 49, 0xFFB061FF, "Indigo" },
    { 53, 0xFFE74BFF, "Light Violet" },
    { 57, 0xFFFF40B3, "Rose" },
    { 56, 0xFFFFA4E2, "Dusty Pink" },
    // From here on, twelve families of three shades.
    { 1, 0xFF999999, "Light Gray" },
    { 2, 0xFFBBBBBB, "Silver" },
    { 3, 0xFFDDDDDD, "White Smoke" },
    { 7, 0xFF891E28, "Dark Red" },
    { 6, 0xFFB82834, "Crimson" },
    { 5, 0xFFF44C2F, "Coral Red" },
    { 59, 0xFFB40A57, "Deep Magenta" },
    { 58, 0xFFD40B78, "Fuchsia" },
    { 57, 0xFFEF1AB0, "Hot Pink" },
    { 11, 0xFFB65E38, "Burnt Orange" },
    { 10, 0xFFEA793A, "Orange" },
    { 9, 0xFFF39650, "Light Orange" },
    { 47, 0xFF2115F8, "Royal Blue" },
    { 46, 0xFF214AF9, "Azure Blue" },
    { 45, 0xFF33BFFA, "Sky Blue" },
    { 15, 0xFFD3EA45, "Lime" },
    { 14, 0xFFE3FC62, "Lemon" },
    { 13, 0xFFF9FEBD, "Light Yellow" },
    { 23, 0xFF0ED018, "Emerald" },
    { 22, 0xFF1AFB2F, "Spring Green" },
    { 21, 0xFF2FFE80, "Mint" },
    { 55, 0xFFC525F4, "Vivid Magenta" },
    { 54, 0xFFE83AF4, "Orchid" },
    { 53, 0xFFF672E0, "Light Pink" },
    { 39, 0xFF1BAEDC, "Cyan" },
    { 38, 0xFF1AA6B2, "Teal" },
    { 37, 0xFF1AEEFA, "Aqua" },
    { 43, 0xFF288ECD, "Cerulean" },
    { 42, 0xFF257F9B, "Steel Blue" },
    { 41, 0xFF2BD9DC, "Turquoise" },
    { 51, 0xFF6637D5, "Indigo" },
    { 50, 0xFF743ADA, "Purple" },
    { 49, 0xFF7D4BDA, "Lavender" },
    { 35, 0xFF128267, "Deep Turquoise" },
    { 34, 0xFF18AB97, "Medium Turquoise" },
    { 33, 0xFF10E9BA, "Light Turquoise" },
};

// Splits each screen colour into its components and leaves the alpha byte out: 0xFFFF8800 at
// position 1 gives 255, 136, 0.
std::vector<PaletteEntry> buildPalette()
{
    std::vector<PaletteEntry> entries;
    entries.reserve ((size_t) boxPaletteSize);
    for (const auto& row : rows)
    {
        // rgb holds the components of the screen colour, so the two never disagree.
        const int red = (int) ((row.colour >> 16) & 0xff);
        const int green = (int) ((row.colour >> 8) & 0xff);
        const int blue = (int) (row.colour & 0xff);
        entries.push_back ({ row.code, row.colour, { red, green, blue }, row.name });
    }
    return entries;
}
} // namespace

const std::vector<PaletteEntry> boxPalette = buildPalette();

// These are positions, not controller codes: 22 is "Coral Red", whose code is 5, while position 5
// is "Inch Worm". Moving rows in the table therefore changes what the pickers offer.
const std::array<int, 16> boxPickerColours { 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14, 22, 16, 17, 19 };

const PaletteEntry* findPaletteEntry (int position) noexcept
{
    // One test turns away negative positions as well as those from 53 up.
    if (! juce::isPositiveAndBelow (position, (int) boxPalette.size()))
        return nullptr;
    return &boxPalette[(size_t) position];
}

std::uint32_t boxPaletteColour (int position) noexcept
{
    return juce::isPositiveAndBelow (position, boxPaletteSize) ? rows[position].colour : 0;
}
