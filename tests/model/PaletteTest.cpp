/*
 * Pins down the fixed colour palette: its entries, the checked lookups by position, the selection
 * offered by pickers, and the copy held by the default theme. Positions are the identity used
 * throughout, because codes and names both repeat. Code that stores or compares a code instead
 * could end up at the wrong entry.
 */
#include "tqgui/themes/Theme.h"
#include "model/Palette.h"
#include <gtest/gtest.h>
#include <map>

TEST (BoxPalette, HoldsFiftyThreeOpaqueEntriesWithTheirOwnComponents)
{
    ASSERT_EQ (boxPalette.size(), 53u);
    for (size_t i = 0; i < boxPalette.size(); ++i)
    {
        const auto& e = boxPalette[i];
        SCOPED_TRACE (i);
        EXPECT_EQ (e.colour >> 24, 0xffu);
        // The colour packs alpha, red, green and blue from the top byte down, and rgb must repeat
        // the last three: 0xFFFF8800 gives 255, 136, 0.
        EXPECT_EQ (e.rgb, (std::vector<int> { (int) (e.colour >> 16) & 0xff, (int) (e.colour >> 8) & 0xff, (int) e.colour & 0xff }));
        EXPECT_TRUE (juce::isPositiveAndBelow (e.code, 128));
        EXPECT_FALSE (e.name.empty());
        EXPECT_EQ (boxPaletteColour ((int) i), e.colour);
    }

    struct Case { int position, code; juce::uint32 colour; const char* name; };
    const Case cases[] = {
        { 0, 0, 0xFF444444, "off" },          { 1, 9, 0xFFFF8800, "Orange" },
        { 4, 100, 0xFFD6BE3E, "Pale yellow" }, { 16, 56, 0xFFFFA4E2, "Dusty Pink" },
        { 20, 7, 0xFF891E28, "Dark Red" },    { 22, 5, 0xFFF44C2F, "Coral Red" },
        { 27, 10, 0xFFEA793A, "Orange" },     { 28, 9, 0xFFF39650, "Light Orange" },
        { 47, 51, 0xFF6637D5, "Indigo" },     { 52, 33, 0xFF10E9BA, "Light Turquoise" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        EXPECT_EQ (boxPalette[(size_t) c.position].code, c.code);
        EXPECT_EQ (boxPalette[(size_t) c.position].colour, c.colour);
        EXPECT_EQ (boxPalette[(size_t) c.position].name, c.name);
    }
}

TEST (BoxPalette, CodesAndNamesRepeatSoOnlyPositionsIdentifyEntries)
{
    std::map<int, std::vector<int>> byCode;
    std::map<std::string, std::vector<int>> byName;
    for (int i = 0; i < (int) boxPalette.size(); ++i)
    {
        byCode[boxPalette[(size_t) i].code].push_back (i);
        byName[boxPalette[(size_t) i].name].push_back (i);
    }

    std::map<int, std::vector<int>> sharedCodes;
    for (const auto& [code, positions] : byCode)
        if (positions.size() > 1)
            sharedCodes[code] = positions;
    // Comparing whole maps also proves that no other code is shared. Code 9, for example, is both
    // "Orange" at 1 and "Light Orange" at 28.
    EXPECT_EQ (sharedCodes, (std::map<int, std::vector<int>> {
        { 9, { 1, 28 } }, { 13, { 3, 34 } }, { 21, { 6, 37 } }, { 33, { 8, 52 } }, { 37, { 9, 43 } },
        { 45, { 10, 31 } }, { 49, { 13, 49 } }, { 53, { 14, 40 } }, { 57, { 15, 25 } } }));

    std::map<std::string, std::vector<int>> sharedNames;
    for (const auto& [name, positions] : byName)
        if (positions.size() > 1)
            sharedNames[name] = positions;
    EXPECT_EQ (sharedNames, (std::map<std::string, std::vector<int>> {
        { "Indigo", { 13, 47 } }, { "Orange", { 1, 27 } }, { "Spring Green", { 8, 36 } } }));

    // Positions 17-52: twelve families of three whose codes fall by one, the greys rising.
    for (int first = 17; first < 53; first += 3)
    {
        SCOPED_TRACE (first);
        // The family at 17 is the exception, with codes that rise. The others fall, as from 7 at
        // position 20 to 5 at position 22.
        const int step = first == 17 ? 1 : -1;
        EXPECT_EQ (boxPalette[(size_t) first + 1].code, boxPalette[(size_t) first].code + step);
        EXPECT_EQ (boxPalette[(size_t) first + 2].code, boxPalette[(size_t) first].code + 2 * step);
    }
}

TEST (BoxPalette, PositionsAreCheckedBeforeUse)
{
    for (const int outside : { -1, 53, 1000, std::numeric_limits<int>::min() })
    {
        // Zero cannot be mistaken for an entry, since the real ones are all opaque.
        EXPECT_EQ (findPaletteEntry (outside), nullptr) << outside;
        EXPECT_EQ (boxPaletteColour (outside), 0u) << outside;
    }
    ASSERT_NE (findPaletteEntry (52), nullptr);
    // The result points into the table itself, not at a copy.
    EXPECT_EQ (findPaletteEntry (52), &boxPalette[52]);
    // Codes 7 and 5 are not shared, so these must be positions 20 and 22.
    EXPECT_EQ (findPaletteEntry (stopIdlePalettePosition)->code, 7);
    EXPECT_EQ (findPaletteEntry (stopActivePalettePosition)->code, 5);
}

TEST (BoxPalette, PickersOfferSixteenPositionsWithCoralRedThirteenth)
{
    // These are positions, and their order counts: 22 sits between 14 and 16 to put Coral Red at
    // index 12.
    EXPECT_EQ (std::vector<int> (boxPickerColours.begin(), boxPickerColours.end()),
               (std::vector<int> { 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14, 22, 16, 17, 19 }));
    EXPECT_EQ (boxPalette[(size_t) boxPickerColours[12]].name, "Coral Red");
}

TEST (BoxPalette, TheDefaultThemeShowsThePaletteWithALighterOff)
{
    const tq::Theme theme;
    ASSERT_EQ (theme.paletteColors.size(), 53);
    EXPECT_EQ (theme.paletteColors[0], juce::Colour (0xffbbbbbbu));
    // Starts at 1 because position 0 differs on purpose: 0xFF444444 in the palette, 0xFFBBBBBB in
    // the theme.
    for (int i = 1; i < 53; ++i)
        EXPECT_EQ (theme.paletteColors[i], juce::Colour (boxPalette[(size_t) i].colour)) << i;
}
