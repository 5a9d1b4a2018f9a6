#include "ThemeTestSupport.h"

#include "tqgui/themes/ThemeDark.h"

#include <gtest/gtest.h>

using namespace tq;

// The Dark theme's record-level values and its small tables, checked against the design's values
// written out in full (derived colours as their results), so a wrong derivation shows.

TEST (DarkTheme, KeepsTheDefaultMetricsFontsGreysAndTheMapsKeys)
{
    const ThemeDark dark;
    const Theme standard;

    EXPECT_EQ (dark.name, "Dark");
    EXPECT_EQ (dark.id, 2);

    // Every theme-wide line but the identity and the colours is the default theme's.
    const auto themeWide = [] (const Theme& theme)
    {
        juce::StringArray lines;
        for (const auto& line : dumpFields (theme))
            if (! line.contains ("Styles") && ! line.contains ("Style.") && ! line.containsIgnoreCase ("colors")
                && ! line.startsWith ("name ") && ! line.startsWith ("id "))
                lines.add (line);
        return lines;
    };
    EXPECT_EQ (themeWide (dark), themeWide (standard));
    EXPECT_TRUE (themeWide (dark).contains ("greys[7] = 0xff777777"));
    EXPECT_TRUE (themeWide (dark).contains ("monoLightFont = font(Roboto Mono, Light, 14)"));

    // The same variants and states as the default tables, no more: a lookup the Dark builders do
    // not write finds the record's defaults, drawn light.
    EXPECT_EQ (styleMapKeys (dark), styleMapKeys (standard));
    EXPECT_EQ (dark.tooltipStyle, standard.tooltipStyle);
}

TEST (DarkTheme, ColoursPaletteAndBackgrounds)
{
    const ThemeDark dark;

    EXPECT_EQ (hexColours (dark.colors), hexColours ({
        0xff00ff00, 0xff66ff66, 0xff008000, 0xff404144,  //  0 -  3
        0xff646465, 0xff313234, 0xff535455, 0xff28292b,  //  4 -  7
        0xff434446, 0xff28292b, 0xff888888, 0x22ffffff,  //  8 - 11
        0xbb000000, 0xffe0e0e0, 0xff494848, 0xffffffff,  // 12 - 15
        0xff2b4451, 0xff81cdf4, 0xff96d5f5, 0xff6baacb,  // 16 - 19
        0xffcd9060, 0xffffa000, 0xffffd149, 0xffc67100,  // 20 - 23
        0xff888888, 0xffaaaaaa, 0xff707070, 0xff404144,  // 24 - 27
        0xffff0000, 0xffffa500, 0xff00c853, 0xff2196f3,  // 28 - 31
        0xff222222, 0xff777777, 0xff5293b1, 0xff777777,  // 32 - 35
        0xffbc3d3d, 0xff999999, 0xff999999, 0xff333333,  // 36 - 39
        0xff444444, 0xff81cdf4, 0x3381cdf4, 0xff666666,  // 40 - 43
        0xff3c3c3c, 0xff5293b1, 0x33ffffff, 0xff568cbe,  // 44 - 47
        0xff3c3c3c, 0xff555555, 0xff3c3c3c, 0xff888888,  // 48 - 51
        0xbb000000, 0x66111111, 0xff888888, 0xff999999,  // 52 - 55
        0xffdddddd, 0xff888888, 0xff333333, 0xffbbbbbb,  // 56 - 59
        0xff555555, 0xffaaaaaa, 0xff222222, 0xff222222,  // 60 - 63
        0x66ffffff, 0xff444444, 0xff2e5163, 0xff000000,  // 64 - 67
    }));
    EXPECT_EQ (dark.textColor(), juce::Colour (0xffe0e0e0));
    EXPECT_EQ (dark.accentColor(), juce::Colour (0xff81cdf4));
    EXPECT_EQ (dark.backgroundColor(), juce::Colour (0xff404144));

    // Only the "off" entry differs from the default palette.
    juce::StringArray paletteChanges;
    for (const auto& line : differences (Theme(), static_cast<const Theme&> (dark)))
        if (line.startsWith ("paletteColors"))
            paletteChanges.add (line);
    EXPECT_EQ (paletteChanges, juce::StringArray ("paletteColors[0]: 0xffbbbbbb -> 0xff666666"));
    EXPECT_EQ (dark.paletteColors.size(), 53);

    // Built from the Dark slots 3, 5, 6, 7, 27, 0, 1 and 2; list and tree backgrounds take entry 3.
    EXPECT_EQ (hexColours (dark.backgroundColors),
               hexColours ({ 0xff404144, 0xff313234, 0xff535455, 0xff28292b, 0xff404144, 0xff00ff00, 0xff66ff66, 0xff008000 }));
    EXPECT_EQ (dark.backgroundFill (3), juce::Colour (0xff28292b));
}

TEST (DarkTheme, PanelVariants)
{
    const ThemeDark dark;

    // Every variant shares variant 0's unused gradient colours: colour 5 brightened by 0.1 and
    // darkened by 0.2, and the border gradient 0x22ffffff to 0xbb000000.
    const juce::String shared = "fillTopColor=0xff434446 fillBottomColor=0xff28292b borderTopColor=0x22ffffff "
                                "borderBottomColor=0xbb000000 ";
    const char* variants[] = {
        /* 0 */ "fillColor=0xff444444 borderColor=0xff666666",
        /* 1 */ "fillColor=0xff444444 borderColor=0xff666666 cornerRadius=0",
        /* 2 */ "fillColor=0xff444444 borderColor=0xff666666 gradientFill=true gradientBorder=true",
        /* 3 */ "fillColor=0xff333333 borderColor=0xff444444",
        /* 4 */ "fillColor=0xff444444 borderColor=0xff666666 borderWidth=0",
        /* 5 */ "fillColor=0x00000000 borderColor=0xff666666 borderWidth=0", // draws nothing
        /* 6 */ "fillColor=0xff3c3c3c borderColor=0xff555555",
        /* 7 */ "fillColor=0xff3c3c3c borderColor=0xff555555",
        /* 8 */ "fillColor=0xff3c3c3c borderColor=0xff555555 cornerRadius=0",
    };
    expectEntries (dark.panelStyles, 9, [&] (int variant) { return std::pair (PanelStyle {}, shared + variants[variant]); });
}

TEST (DarkTheme, SmallTablesAndTheDefaultOnesItRunsAgain)
{
    const ThemeDark dark;
    const Theme standard;

    EXPECT_EQ (dark.spinnerStyles.at (0), SpinnerStyle {});
    EXPECT_EQ (dark.spinnerStyles.at (0).textFont.getTypefacePtr(), themeFont (ThemeFont::robotoRegular).getTypefacePtr());
    expectPatched (dark.colorGridStyles.at (0), ColorGridStyle {}, "selectionColor=0xffffffff");

    // The search field stays light; only the icon follows the Dark text colour.
    expectPatched (dark.listFilterStyles.at (0), ListFilterStyle {}, "iconColor=0xffefefef");

    EXPECT_EQ (dark.listStyles, standard.listStyles);
    EXPECT_EQ (dark.listScrollableStyles, standard.listScrollableStyles);
    EXPECT_EQ (dark.iconGridScrollableStyles, standard.iconGridScrollableStyles);
}
