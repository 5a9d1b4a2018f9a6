/*
 * Checks the theme as a data model: its fonts, sizes and colour lists, the lookup of styles and
 * the text dump that other tests compare themes with. Styles are reached in two ways: indexing a
 * map inserts a default record for an unknown key, while findStyle returns null and changes
 * nothing. Records must also keep their address while maps grow and builders run again. The
 * background list is a copy of colour slots, so it has to be rebuilt after a slot changes.
 */
#include "ThemeTestSupport.h"

#include "tqgui/Fonts.h"

#include <gtest/gtest.h>
#include <set>

using namespace tq;

// Each role draws with the program's embedded face, whatever fonts the machine has installed: a
// font looked up by family name would compare equal by its names alone.
TEST (ThemeFonts, EveryRoleIsItsEmbeddedFace)
{
    // Pairs each role with the function that returns its embedded typeface. A new role needs a row
    // here to be covered.
    const std::pair<ThemeFont, const juce::Typeface::Ptr& (*)()> roles[] = {
        { ThemeFont::robotoRegular, Fonts::robotoRegularTypeface },
        { ThemeFont::robotoLight, Fonts::robotoLightTypeface },
        { ThemeFont::robotoLightItalic, Fonts::robotoLightItalicTypeface },
        { ThemeFont::robotoBold, Fonts::robotoBoldTypeface },
        { ThemeFont::robotoItalic, Fonts::robotoItalicTypeface },
        { ThemeFont::robotoBoldItalic, Fonts::robotoBoldItalicTypeface },
        { ThemeFont::robotoMonoRegular, Fonts::robotoMonoRegularTypeface },
        { ThemeFont::robotoMonoBold, Fonts::robotoMonoBoldTypeface },
        { ThemeFont::robotoMonoLight, Fonts::robotoMonoLightTypeface },
        { ThemeFont::robotoMonoSemiBold, Fonts::robotoMonoSemiBoldTypeface },
        { ThemeFont::latoBold, Fonts::latoBoldTypeface },
    };
    for (const auto& [role, typeface] : roles)
    {
        const auto font = themeFont (role);
        // Adds the font's description to any failure inside the loop, since the pointers compared
        // next would say little.
        SCOPED_TRACE (dump::format (font).toStdString());
        // Compares typeface pointers, so another typeface object with the same family and style
        // does not pass.
        EXPECT_EQ (font.getTypefacePtr(), typeface());
        EXPECT_EQ (font.getHeight(), 14.0f);
    }

    // The records' default fonts are the same faces.
    EXPECT_EQ (DialogStyle {}.titleFont.getTypefacePtr(), Fonts::latoBoldTypeface());
    EXPECT_EQ (TextFieldStyle {}.font.getTypefacePtr(), Fonts::robotoMonoRegularTypeface());
    EXPECT_EQ (TooltipStyle {}.font.getTypefacePtr(), Fonts::robotoRegularTypeface());
}

TEST (DefaultTheme, IdentitySizesAndFonts)
{
    const Theme theme;

    EXPECT_EQ (theme.name, "");
    EXPECT_EQ (theme.id, 0);
    // The numbers are not in order of size: from fontSize2 on the values fall, and fontSize1 lies
    // between fontSize5 and fontSize6.
    EXPECT_EQ (theme.fontSize1, 12.75f);
    EXPECT_EQ (theme.fontSize2, 22.1f);
    EXPECT_EQ (theme.fontSize3, 18.7f);
    EXPECT_EQ (theme.fontSize4, 15.3f);
    EXPECT_EQ (theme.fontSize5, 13.6f);
    EXPECT_EQ (theme.fontSize6, 11.9f);
    EXPECT_EQ (theme.fontSize7, 11.05f);
    EXPECT_EQ (theme.cornerRadius, 5.1f);
    EXPECT_EQ (theme.borderWidth, 0.85f);
    EXPECT_EQ (theme.scaleFactor, 0.85f);

    // The nine fonts are the shared faces in the theme's order, at the framework's default height.
    const std::pair<const juce::Font*, ThemeFont> fonts[] = {
        { &theme.regularFont, ThemeFont::robotoRegular },         { &theme.lightFont, ThemeFont::robotoLight },
        { &theme.lightItalicFont, ThemeFont::robotoLightItalic }, { &theme.boldFont, ThemeFont::robotoBold },
        { &theme.italicFont, ThemeFont::robotoItalic },           { &theme.boldItalicFont, ThemeFont::robotoBoldItalic },
        { &theme.monoFont, ThemeFont::robotoMonoRegular },        { &theme.monoBoldFont, ThemeFont::robotoMonoBold },
        { &theme.monoLightFont, ThemeFont::robotoMonoLight },
    };
    std::set<juce::String> faces;
    for (const auto& [font, role] : fonts)
    {
        EXPECT_EQ (*font, themeFont (role));
        EXPECT_EQ (font->getTypefacePtr(), themeFont (role).getTypefacePtr());
        EXPECT_EQ (font->getHeight(), 14.0f);
        // Family and style are joined because several faces share a family name; with the name
        // alone, Roboto Regular and Roboto Bold would count as one.
        faces.insert (font->getTypefaceName() + " " + font->getTypefaceStyle());
    }
    // The set drops duplicates, so a face used in two fields would make it smaller than the table
    // of nine.
    EXPECT_EQ (faces.size(), std::size (fonts)) << "each field holds a face of its own";
    EXPECT_EQ (theme.boldFont.getTypefaceStyle(), "Bold");

    // A copy with its own height leaves the theme's font alone.
    auto copy = theme.regularFont;
    // JUCE fonts share their data between copies until one is changed, so this checks that
    // changing the copy separates it first.
    copy.setHeight (30.0f);
    EXPECT_EQ (theme.regularFont.getHeight(), 14.0f);
}

TEST (DefaultTheme, GreysColoursPaletteAndBackgrounds)
{
    const Theme theme;

    // The greys rise in equal steps of 0x11 per channel, so grey n is n * 17: grey 11 is 187, or
    // 0xbb. Comparing hex strings keeps a failure readable.
    EXPECT_EQ (hexColours (theme.greys),
               hexColours ({ 0xff000000, 0xff111111, 0xff222222, 0xff333333, 0xff444444, 0xff555555,
                                            0xff666666, 0xff777777, 0xff888888, 0xff999999, 0xffaaaaaa, 0xffbbbbbb,
                                            0xffcccccc, 0xffdddddd, 0xffeeeeee, 0xffffffff }));

    EXPECT_EQ (hexColours (theme.colors), hexColours ({
        0xff0000ff, 0xff66aa66, 0xffaa80aa, 0xffd9d9da,  //  0 -  3
        0xffffffff, 0xfff1f0ef, 0xffedeceb, 0xffe5e4e3,  //  4 -  7
        0xfff3f2f1, 0xffe5e4e3, 0xffbdbdbd, 0xffffffff,  //  8 - 11
        0x22000000, 0xff494848, 0xffe0e0e0, 0xffedeceb,  // 12 - 15
        0xffe5e4e3, 0xff2289ba, 0xff469cc5, 0xff1c729b,  // 16 - 19
        0xfffbae20, 0xffffa000, 0xffffd149, 0xffc67100,  // 20 - 23
        0xff888888, 0xffaaaaaa, 0xff707070, 0xffececec,  // 24 - 27
        0xffff0000, 0xffffa500, 0xff00c853, 0xff2196f3,  // 28 - 31
        0xff3f6d83, 0xff8f979b, 0xff84b3c9, 0xff8f979b,  // 32 - 35
        0xfff14848, 0xffaaaaaa, 0xffb0b0b0, 0xffffffff,  // 36 - 39
        0xffcccccc, 0xff2289ba, 0x332289ba, 0xffbbbbbb,  // 40 - 43
        0xffe8e8e8, 0xff3f6d83, 0x99000000, 0xff5b879c,  // 44 - 47
        0xffe4e4e4, 0xffbbbbbb, 0xfff2f2f2, 0xff888888,  // 48 - 51
        0xff333333, 0x66eeeeee, 0xff666666, 0xffaaaaaa,  // 52 - 55
        0xffdddddd, 0xff555555, 0xffeeeeee, 0xff666666,  // 56 - 59
        0xffcccccc, 0xff666666, 0xfff3f3f3, 0xffffffff,  // 60 - 63
        0x66000000, 0xffdddddd, 0xffb6d5e3, 0xffffffff,  // 64 - 67
    }));
    // These have the values of slots 13, 17 and 27 in the list above.
    EXPECT_EQ (theme.textColor(), juce::Colour (0xff494848));
    EXPECT_EQ (theme.accentColor(), juce::Colour (0xff2289ba));
    EXPECT_EQ (theme.backgroundColor(), juce::Colour (0xffececec));

    // The box palette's screen colours by position, with position 0 shown lighter than "off".
    EXPECT_EQ (hexColours (theme.paletteColors), hexColours ({
        0xffbbbbbb, 0xffff8800, 0xffffd363, 0xffffee00, 0xffd6be3e,
        0xff94e729, 0xff00c415, 0xff9dffb6, 0xff00fab2, 0xff78e2ff,
        0xff71acff, 0xffc391ff, 0xff8c6aff, 0xffb061ff, 0xffe74bff,
        0xffff40b3, 0xffffa4e2, 0xff999999, 0xffbbbbbb, 0xffdddddd,
        0xff891e28, 0xffb82834, 0xfff44c2f, 0xffb40a57, 0xffd40b78,
        0xffef1ab0, 0xffb65e38, 0xffea793a, 0xfff39650, 0xff2115f8,
        0xff214af9, 0xff33bffa, 0xffd3ea45, 0xffe3fc62, 0xfff9febd,
        0xff0ed018, 0xff1afb2f, 0xff2ffe80, 0xffc525f4, 0xffe83af4,
        0xfff672e0, 0xff1baedc, 0xff1aa6b2, 0xff1aeefa, 0xff288ecd,
        0xff257f9b, 0xff2bd9dc, 0xff6637d5, 0xff743ada, 0xff7d4bda,
        0xff128267, 0xff18ab97, 0xff10e9ba,
    }));

    // The eight fills have the values of colour slots 3, 5, 6, 7, 27, 0, 1 and 2, in that order,
    // so an index into this list is not a slot number.
    EXPECT_EQ (hexColours (theme.backgroundColors),
               hexColours ({ 0xffd9d9da, 0xfff1f0ef, 0xffedeceb, 0xffe5e4e3, 0xffececec, 0xff0000ff,
                                            0xff66aa66, 0xffaa80aa }));
}

TEST (DefaultTheme, BackgroundFillByIndex)
{
    Theme theme;

    // The list has entries 0 to 7. Index 8 is the first beyond the end, and it, 100 and -1 all
    // fall back to entry 0.
    const std::pair<int, juce::uint32> cases[] = {
        { 0, 0xffd9d9da }, { 2, 0xffedeceb }, { 4, 0xffececec }, { 7, 0xffaa80aa },
        { 8, 0xffd9d9da }, { 100, 0xffd9d9da }, { -1, 0xffd9d9da },
    };
    for (const auto& [index, expected] : cases)
        EXPECT_EQ (theme.backgroundFill (index), juce::Colour (expected)) << index;

    // The array holds copies: it follows the slots only when rebuilt.
    theme.colors[3] = juce::Colour (0xff404144);
    EXPECT_EQ (theme.backgroundFill (0), juce::Colour (0xffd9d9da));
    theme.rebuildBackgroundColors();
    // Index 9 is out of range, so this checks the rebuilt entry 0 and the fallback to it at once.
    EXPECT_EQ (theme.backgroundFill (9), juce::Colour (0xff404144));

    // With an empty list there is no entry 0 to fall back to, so the result is a transparent
    // colour and not a read past the end.
    theme.backgroundColors.clear();
    EXPECT_EQ (theme.backgroundFill (0), juce::Colours::transparentBlack);
}

TEST (StyleMaps, FindOrInsertGivesDefaultRecordsAndKeepsThem)
{
    Theme theme;

    // A button variant beyond the table draws with the default record in every state.
    auto& unlisted = theme.buttonStyles[29][0];
    EXPECT_EQ (unlisted, ButtonStyle {});
    // The table has variants 0 to 28, and the lookup above added the thirtieth.
    EXPECT_EQ (theme.buttonStyles.size(), 30u);
    EXPECT_EQ (&theme.buttonStyles[29][0], &unlisted) << "a second lookup finds the same entry";

    // The bare lookup is the point: indexing inserts state 5 beside the existing states 0 to 4,
    // which gives six.
    theme.buttonStyles[0][5];
    EXPECT_EQ (theme.buttonStyles[0].size(), 6u);
    EXPECT_EQ (theme.buttonStyles[0][5], ButtonStyle {});

    // Single-level and two-level maps alike.
    EXPECT_EQ (theme.panelStyles[9], PanelStyle {});
    EXPECT_EQ (theme.panelStyles.count (9), 1u);
    // Variant 7 is unknown as well, so one expression inserts the variant and then its state 1.
    EXPECT_EQ (theme.knobStyles[7][1], KnobStyle {});
    EXPECT_EQ (theme.textFieldStyles[4][0], TextFieldStyle {});
}

TEST (StyleMaps, FindOnlyLeavesTheMapsAlone)
{
    Theme theme;
    // Taken before the lookups. An entry inserted by one of them would add lines to the second
    // dump, even if its record held nothing but defaults.
    const auto before = dumpFields (theme);

    // Null is the answer both for an unknown variant, as here, and for a known variant without the
    // state: searchable selects have states 0 to 2, and button variant 0 has states 0 to 4.
    EXPECT_EQ (findStyle (theme.selectStyles, 1, 0), nullptr);
    EXPECT_EQ (findStyle (theme.searchableSelectStyles, Theme::searchableSelectDefault, 3), nullptr);
    EXPECT_EQ (findStyle (theme.iconPickerStyles, 2), nullptr);
    EXPECT_EQ (findStyle (theme.buttonStyles, 40), nullptr);
    EXPECT_EQ (findStyle (theme.buttonStyles, 0, 5), nullptr);
    EXPECT_EQ (findStyle (theme.dialogStyles, 1), nullptr);
    EXPECT_EQ (dumpFields (theme), before);

    const auto* found = findStyle (theme.buttonStyles, 8, buttonHover);
    ASSERT_NE (found, nullptr);
    // The pointer leads into the map itself. Indexing is harmless here because the entry is known
    // to exist.
    EXPECT_EQ (found, &theme.buttonStyles[8][buttonHover]);

    // Writing through the map and reading through findStyle shows that the lookup returns the live
    // record, not a copy.
    theme.colorPickerStyles[Theme::colorPickerDefault][1].textColor = juce::Colour (0xff303030);
    const auto* picker = findStyle (theme.colorPickerStyles, Theme::colorPickerDefault, 1);
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->textColor, juce::Colour (0xff303030));
}

// Code may hold on to a pointer to a record, so neither new entries nor a rebuilt table may move
// it. A std::map gives this guarantee for insertions; a container that stores its elements in one
// block would not.
TEST (StyleMaps, RecordsStayPutWhileMapsGrowAndTablesAreRebuilt)
{
    Theme theme;
    std::vector<std::pair<const ButtonStyle*, ButtonStyle>> kept;
    // Keeps each record's address with a copy of its value, before anything is inserted.
    for (auto& [variant, states] : theme.buttonStyles)
        for (auto& [state, style] : states)
            kept.emplace_back (&style, style);

    const auto* panel = &theme.panelStyles[0];
    // Adds variants 100 down to 29, which is 72 new variants with 40 states each, and stops short
    // of variant 28, the last one in the table.
    for (int variant = 100; variant > 28; --variant)
    {
        for (int state = 0; state < 40; ++state)
            theme.buttonStyles[variant][state];
        theme.panelStyles[variant];
    }
    // Variant 0's inner map grows as well, since the kept states 0 to 4 live in the same map.
    for (int state = 5; state < 60; ++state)
        theme.buttonStyles[0][state];

    // Rebuilding the table, as a derived theme does, writes into the same entries.
    theme.initButtonStyles();

    // The theme's values have not changed, so the rebuilt records must equal the kept copies, read
    // through the old pointers.
    for (const auto& [pointer, value] : kept)
    {
        EXPECT_EQ (*pointer, value);
    }
    // The maps iterate in key order, so the last pointer kept belongs to variant 28, state 4.
    EXPECT_EQ (&theme.buttonStyles[28][4], kept.back().first);
    EXPECT_EQ (&theme.panelStyles[0], panel);
}

TEST (ThemeDump, OneLinePerFieldAndDifferencesByField)
{
    const Theme theme;
    const auto lines = dumpFields (theme);

    // Every field of the theme, its records included, has exactly one line.
    std::set<juce::String> fields;
    // insert reports false in second when the name is already there, so a field dumped twice fails
    // with its line as the message.
    for (const auto& line : lines)
        EXPECT_TRUE (fields.insert (line.upToFirstOccurrenceOf (" = ", false, false)).second) << line;

    for (const auto* expected : { "name = \"\"", "id = 0", "fontSize2 = 22.1", "scaleFactor = 0.85",
                                  "regularFont = font(Roboto, Regular, 14)", "greys[11] = 0xffbbbbbb",
                                  "colors[13] = 0xff494848", "paletteColors[52] = 0xff10e9ba",
                                  "backgroundColors[4] = 0xffececec", "buttonStyles[28][0].textColor = 0xb2494848",
                                  "buttonStyles[11][3].iconAbove = true", "tooltipStyle.name = \"Tooltip\"",
                                  "tooltipStyle.font = font(Roboto, Regular, 14)", "tooltipStyle.fontSize = 11.9" })
        EXPECT_TRUE (lines.contains (expected)) << expected;

    // Themes are values: a copy is equal, and a change shows as exactly the changed fields.
    Theme copy = theme;
    EXPECT_TRUE (copy == theme);
    EXPECT_TRUE (differences (theme, copy).isEmpty());

    copy.colors[5] = juce::Colour (0xff313234);
    copy.buttonStyles[3][1].underline = false;
    // Inserts a default record for an unlisted variant; an added entry must count as a difference
    // too.
    copy.panelStyles[9];
    EXPECT_TRUE (copy != theme);

    auto expected = juce::StringArray ("colors[5]: 0xfff1f0ef -> 0xff313234",
                                       "buttonStyles[3][1].underline: true -> false");
    // The new entry has no counterpart in the first theme, so each of PanelStyle's fields is
    // expected as a line from (none) to its default, for example "panelStyles[9].gradientFill:
    // (none) -> false".
    for (const auto& line : dumpFields (PanelStyle {}))
        expected.add ("panelStyles[9]." + line.upToFirstOccurrenceOf (" = ", false, false) + ": (none) -> "
                      + line.fromFirstOccurrenceOf (" = ", false, false));
    EXPECT_EQ (differences (theme, copy), expected);
}
