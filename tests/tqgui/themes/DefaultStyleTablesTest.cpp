/*
 * Pins the style tables a default Theme builds: which entries each map holds, what the records
 * contain and which theme values feed them. Expected records are written as a base record plus a
 * text patch of field=value pairs, and a field left out of the patch has to equal the base. Some
 * tests read an untouched theme; others change a theme value, run a builder again and check what
 * moved. That order matters, because the tables hold values computed when a builder runs and do
 * not follow later changes. The last two tests rebuild the tables through RebuildableTheme and
 * compare whole themes field by field.
 */
#include "ThemeTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace tq;

namespace
{
// A theme whose whole set of tables can be built again, as a derived theme's constructor does.
struct RebuildableTheme : Theme
{
    using Theme::initStyleTables;
};

// Marks every style record of a theme, so a builder that leaves a field as it found it shows.
template <typename Record>
void scribble (Record& record);

// Overload resolution prefers this version for a std::map because it is the more specialised one,
// so a two-level map recurses through its variants and then its states before it reaches records.
// The record version must be declared ahead of it: argument-dependent lookup searches the
// namespaces of the argument's types, not this unnamed one.
template <typename Key, typename Value>
void scribble (std::map<Key, Value>& map)
{
    for (auto& entry : map)
        scribble (entry.second);
}

template <typename Record>
void scribble (Record& record)
{
    // Members that have no field list, such as colours or font sizes, stay untouched, and if
    // constexpr keeps record.name from being compiled for them.
    if constexpr (dump::HasMembers<Record>::value)
        record.name = "scribbled";
}
} // namespace

// Compares complete sets of keys, so an entry too many fails just like a missing one, and so does
// a style map that has no row in the table below.
TEST (DefaultStyleTables, EveryMapHoldsExactlyItsVariantsAndStates)
{
    struct Shape { const char* map; int variants; int states; }; // states 0: a single-level map
    const Shape shapes[] = {
        { "panelStyles", 9, 0 },       { "spinnerStyles", 1, 0 },        { "buttonStyles", 29, 5 },
        { "scrollbarStyles", 3, 3 },   { "selectStyles", 1, 3 },         { "textFieldStyles", 4, 2 },
        { "colorGridStyles", 1, 0 },   { "colorPickerStyles", 1, 3 },    { "iconGridStyles", 2, 0 },
        { "iconGridFilterStyles", 1, 0 }, { "iconPickerStyles", 1, 3 },  { "knobStyles", 4, 2 },
        { "dialogStyles", 1, 0 },      { "listStyles", 5, 0 },           { "listScrollableStyles", 4, 0 },
        { "listFilterStyles", 1, 0 },  { "searchableSelectStyles", 1, 3 }, { "iconGridScrollableStyles", 2, 0 },
    };

    // A single-level map gives keys such as [0] to [8] for panelStyles; buttonStyles gives 29 * 5
    // = 145 keys, from [0][0] to [28][4]. A states count of 0 would skip the inner loop, so jmax
    // raises it to one pass, which adds the key without a state part.
    std::map<juce::String, std::set<juce::String>> expected;
    for (const auto& shape : shapes)
        for (int variant = 0; variant < shape.variants; ++variant)
            for (int state = 0; state < juce::jmax (1, shape.states); ++state)
                expected[shape.map].insert ("[" + juce::String (variant) + "]"
                                            + (shape.states > 0 ? "[" + juce::String (state) + "]" : juce::String()));

    EXPECT_EQ (styleMapKeys (Theme()), expected);
}

TEST (DefaultStyleTables, PanelVariantsAreVariantZeroWithTheirChanges)
{
    const Theme theme;
    const auto& rounded = theme.panelStyles.at (0);

    // In the default theme variant 0 is the record's defaults: its gradient runs from 0xfff3f2f1 to
    // 0xffe5e4e3, its border gradient from white to 0x22000000.
    EXPECT_EQ (rounded, PanelStyle {});
    // The four colours already are PanelStyle's defaults, so what really changes is the two flags.
    // Spelling the colours out also pins what the gradients of variant 2 draw with.
    expectPatched (theme.panelStyles.at (2), PanelStyle {}, "gradientFill=true gradientBorder=true fillTopColor=0xfff3f2f1 "
                   "fillBottomColor=0xffe5e4e3 borderTopColor=0xffffffff borderBottomColor=0x22000000");

    // Patches on variant 0, indexed by variant number. Variant 8, for example, is variant 6 with
    // square corners.
    const char* variants[] = {
        /* 0 */ "",
        /* 1 */ "cornerRadius=0",
        /* 2 */ "gradientFill=true gradientBorder=true",
        /* 3 */ "fillColor=0xffdddddd borderColor=0xffbbbbbb",
        /* 4 */ "borderWidth=0",
        /* 5 */ "fillColor=0x00000000 borderWidth=0", // draws nothing
        /* 6 */ "fillColor=0xffe4e4e4 borderColor=0xffbbbbbb",
        /* 7 */ "fillColor=0xaaffffff borderColor=0xffaaaaaa",
        /* 8 */ "fillColor=0xffe4e4e4 borderColor=0xffbbbbbb cornerRadius=0",
    };
    // The base is the theme's own variant 0 rather than a fresh PanelStyle, so each row states
    // just what sets that variant apart.
    expectEntries (theme.panelStyles, 9, [&] (int variant) { return std::pair (rounded, juce::String (variants[variant])); });
}

// Shows which panel fields are computed from the theme and which are fixed. The theme values have
// to be set before initPanelStyles runs, since the constructor has already filled the table from
// the old ones.
TEST (DefaultStyleTables, PanelsFollowTheThemeValuesTheyAreBuiltFrom)
{
    Theme theme;
    theme.colors[5] = juce::Colour (0x80313234);
    theme.greys[11] = juce::Colour (0xff123456);
    theme.cornerRadius = 3.0f;
    theme.borderWidth = 2.0f;
    theme.initPanelStyles();

    // Brighter by 0.2 and darker by 0.05 of slot 5, keeping its alpha.
    const auto& rounded = theme.panelStyles.at (0);
    // For the red channel 0x31 = 49, brighter gives 255 - (255 - 49) / 1.2 = 83.3, truncated to
    // 0x53, and darker gives 49 / 1.05 = 46.7, truncated to 0x2e. The plain borderColor is absent
    // from the patch: in variant 0 it stays 0xffbbbbbb although grey 11, which had that value, has
    // changed.
    expectPatched (rounded, PanelStyle {}, "fillTopColor=0x80535455 fillBottomColor=0x802e2f31 cornerRadius=3 borderWidth=2");
    expectPatched (theme.panelStyles.at (2), rounded, "gradientFill=true gradientBorder=true");
    // Here the border does follow grey 11, while the fill keeps its default value.
    expectPatched (theme.panelStyles.at (6), rounded, "fillColor=0xffe4e4e4 borderColor=0xff123456");
    // The zero radius belongs to the variant, so the theme's new cornerRadius of 3 must not reach
    // it.
    expectPatched (theme.panelStyles.at (8), rounded, "fillColor=0xffe4e4e4 borderColor=0xff123456 cornerRadius=0");
}

TEST (DefaultStyleTables, RecordsWhoseDefaultsAreTheTable)
{
    Theme theme;
    EXPECT_EQ (theme.tooltipStyle, TooltipStyle {});
    // The lookups use at(), which throws for a missing key. With operator[] a missing entry would
    // be inserted as a default record and would then pass the comparison.
    EXPECT_EQ (theme.spinnerStyles.at (0), SpinnerStyle {});
    EXPECT_EQ (theme.dialogStyles.at (0), DialogStyle {});
    EXPECT_EQ (theme.colorGridStyles.at (0), ColorGridStyle {});
    EXPECT_EQ (theme.listFilterStyles.at (0), ListFilterStyle {});
    EXPECT_EQ (theme.iconGridFilterStyles.at (0), IconGridFilterStyle {});

    // The spinner's texts use the theme's regular font as the builder finds it.
    theme.regularFont = themeFont (ThemeFont::latoBold);
    // Changing the theme's font does not touch the existing record; the builder has to run again,
    // and it must replace both fonts.
    theme.initSpinnerStyles();
    EXPECT_EQ (theme.spinnerStyles.at (0).textFont, themeFont (ThemeFont::latoBold));
    EXPECT_EQ (theme.spinnerStyles.at (0).subTextFont, themeFont (ThemeFont::latoBold));
}

TEST (DefaultStyleTables, ScrollbarsListsAndGrids)
{
    const Theme theme;

    // The variant sets size and track, the state (normal, hover, dragging) the thumb colour.
    const char* scrollbarVariants[] = { "", "width=10.2 showTrack=false", "width=8.5 showTrack=false thumbCornerRadius=2.55" };
    const char* scrollbarStates[] = { "thumbColor=0xffcccccc", "thumbColor=0xffbbbbbb", "thumbColor=0xff2289ba" };
    expectEntries (theme.scrollbarStyles, 3, 3, [&] (int variant, int state)
    {
        // Size and colour are independent, so the nine patches are joined from two short lists.
        // Variant 1 while hovered, for instance, becomes "width=10.2 showTrack=false
        // thumbColor=0xffbbbbbb".
        return std::pair (ScrollbarStyle {}, juce::String (scrollbarVariants[variant]) + " " + scrollbarStates[state]);
    });

    // Lists 3 and 4 have rows of Button variant 8 without icons.
    const char* lists[] = {
        "rowButtonVariant=6 showIcons=true showPanel=true padding=3.4",
        "rowButtonVariant=6 showIcons=true showPanel=false padding=3.4",
        "rowButtonVariant=6 showIcons=true showPanel=false padding=1.7",
        "rowButtonVariant=8 showIcons=false showPanel=false padding=1.7",
        "rowButtonVariant=8 showIcons=false showPanel=true padding=3.4",
    };
    // Row 0 repeats ListStyle's own defaults. The rows name the same four fields throughout, so a
    // change to a record default shows up here too if a builder relies on it.
    expectEntries (theme.listStyles, 5, [&] (int variant) { return std::pair (ListStyle {}, juce::String (lists[variant])); });

    // Row 0 again equals the record's defaults. Row 2 keeps showPanel on but picks panel variant
    // 5, the one with a transparent fill and no border.
    const char* scrollableLists[] = {
        "listVariant=2 panelVariant=0 showPanel=true padding=1.7 scrollbarGap=1.7",
        "listVariant=3 panelVariant=0 showPanel=true padding=1.7 scrollbarGap=0",
        "listVariant=3 panelVariant=5 showPanel=true padding=0 scrollbarGap=0",
        "listVariant=1 panelVariant=0 showPanel=false padding=0 scrollbarGap=0",
    };
    expectEntries (theme.listScrollableStyles, 4,
                   [&] (int variant) { return std::pair (ListScrollableStyle {}, juce::String (scrollableLists[variant])); });

    expectPatched (theme.iconGridStyles.at (0), IconGridStyle {}, "showPanel=true");
    expectPatched (theme.iconGridStyles.at (1), IconGridStyle {}, "showPanel=false");
    expectPatched (theme.iconGridScrollableStyles.at (0), IconGridScrollableStyle {}, "spareFloat1=3.4 spareFlag=true");
    expectPatched (theme.iconGridScrollableStyles.at (1), IconGridScrollableStyle {}, "spareFloat1=0 spareFlag=false");
}

// Each patch list is indexed by state. The lists are shared between the drop-down maps, so a
// colour changed here changes the expectation for each map that uses the list.
TEST (DefaultStyleTables, SelectsAndPickersByState)
{
    const Theme theme;

    // Normal, hover, disabled. A disabled select draws flat; the pickers keep their gradients with
    // equal top and bottom colours, and a hovered colour picker frames its swatch in blue.
    const StatePatches selects = {
        "gradientFill=true gradientBorder=true textColor=0xff494848 fillColor=0xffffffff fillTopColor=0xffffffff "
        "fillBottomColor=0xffffffff borderColor=0xff888888 borderTopColor=0xff9b9b9b borderBottomColor=0xff717171",
        "gradientFill=true gradientBorder=true textColor=0xff303030 fillColor=0xffffffff fillTopColor=0xffffffff "
        "fillBottomColor=0xffffffff borderColor=0xff888888 borderTopColor=0xffafafaf borderBottomColor=0xffafafaf",
        "gradientFill=false gradientBorder=false textColor=0xff999999 fillColor=0xffeeeeee fillTopColor=0xffffffff "
        "fillBottomColor=0xffffffff borderColor=0xffbbbbbb borderTopColor=0xff9b9b9b borderBottomColor=0xff717171",
    };
    // The hover row differs from that of the selects in borderColor alone, 0xffafafaf instead of
    // 0xff888888. The disabled row sets all three fills to 0xff555555.
    const StatePatches pickers = {
        "gradientFill=true gradientBorder=true textColor=0xff494848 fillColor=0xffffffff fillTopColor=0xffffffff "
        "fillBottomColor=0xffffffff borderColor=0xff888888 borderTopColor=0xff9b9b9b borderBottomColor=0xff717171",
        "gradientFill=true gradientBorder=true textColor=0xff303030 fillColor=0xffffffff fillTopColor=0xffffffff "
        "fillBottomColor=0xffffffff borderColor=0xffafafaf borderTopColor=0xffafafaf borderBottomColor=0xffafafaf",
        "gradientFill=true gradientBorder=true textColor=0xff999999 fillColor=0xff555555 fillTopColor=0xff555555 "
        "fillBottomColor=0xff555555 borderColor=0xff717171 borderTopColor=0xff717171 borderBottomColor=0xff717171",
    };
    // The hover patch already contains borderColor=0xff888888, so this relies on patches being
    // applied from left to right, with the later value winning.
    const StatePatches searchableSelects = { selects[0], selects[1] + " borderColor=0xffafafaf", selects[2] };
    // Kept out of the picker patches because IconPickerStyle has no swatchBorderColor field.
    const StatePatches swatchBorders = { "swatchBorderColor=0xff888888", "swatchBorderColor=0xff2289ba", "swatchBorderColor=0xff717171" };

    expectDropDownTables (theme, selects, searchableSelects, pickers, swatchBorders);
}

TEST (DefaultStyleTables, TextFieldsByVariantAndState)
{
    const Theme theme;

    const char* variants[] = {
        "height=21.25 fontSize=15.3 paddingX=0.85 showBox=true cornerRadius=5.1",
        "height=21.25 fontSize=15.3 paddingX=0 showBox=false cornerRadius=0",
        "height=16.49 fontSize=11.9 paddingX=0 showBox=false cornerRadius=0",
        "height=25.5 fontSize=18.7 paddingX=0 showBox=false cornerRadius=0",
    };
    // The colours depend on the state alone. The fill is set even for variants whose showBox is
    // false, which is why the grey 15 test below expects it to change in all four.
    const char* states[] = {
        "textColor=0xff494848 fillColor=0xffffffff borderColor=0xff888888",
        "textColor=0xff999999 fillColor=0xffeeeeee borderColor=0xffbbbbbb",
    };

    expectEntries (theme.textFieldStyles, 4, 2, [&] (int variant, int state)
    {
        // The large field's text is the SemiBold mono face; the others keep the record's regular one.
        auto expected = TextFieldStyle {};
        // The font is set on the base record rather than in the patch. Fields in neither place,
        // such as horizontalScale, must keep the record's default in all eight entries.
        if (variant == 3)
            expected.font = themeFont (ThemeFont::robotoMonoSemiBold);
        return std::pair (expected, juce::String (variants[variant]) + " " + states[state]);
    });
}

TEST (DefaultStyleTables, KnobsByVariantAndState)
{
    const Theme theme;

    // Sizes belong to the variant and hold in both states. Variants 0 and 1 share them and differ
    // in their colours and gradients.
    const char* geometry[] = {
        "showText=true showArc=true showTicks=true diameter=25.5 sideMargin=68 topMargin=10.2 ringWidth=4.25 markerWidth=8.5 valueTextOffset=8.5",
        "showText=true showArc=true showTicks=true diameter=25.5 sideMargin=68 topMargin=10.2 ringWidth=4.25 markerWidth=8.5 valueTextOffset=8.5",
        "showText=false showArc=false showTicks=false diameter=20.4 sideMargin=0 topMargin=0 ringWidth=0 markerWidth=17 valueTextOffset=0",
        "showText=false showArc=true showTicks=false diameter=17 sideMargin=17 topMargin=0 ringWidth=0 markerWidth=8.5 valueTextOffset=0",
    };
    const char* atRest[] = {
        "showShadow=true gradientFace=true gradientRing=true faceColor=0xffffffff ringColor=0xff888888 markerColor=0xff2289ba "
        "arcValueColor=0xff2289ba textColor=0xff777777 indicatorColor=0xff2289ba",
        "showShadow=true gradientFace=false gradientRing=false faceColor=0xff777777 ringColor=0xff717171 markerColor=0xffcccccc "
        "arcValueColor=0xff888888 textColor=0xff777777 indicatorColor=0xff777777",
        "showShadow=false gradientFace=false gradientRing=false faceColor=0xffbbbbbb ringColor=0xff717171 markerColor=0xff666666 "
        "arcValueColor=0xff2289ba textColor=0xff777777 indicatorColor=0xff777777",
        "showShadow=false gradientFace=false gradientRing=false faceColor=0xff777777 ringColor=0xff717171 markerColor=0xffcccccc "
        "arcValueColor=0xff888888 textColor=0xff777777 indicatorColor=0xff777777",
    };

    // A disabled knob of any variant loses its shadow and gradients and turns grey.
    const char* disabled = "showShadow=false gradientFace=false gradientRing=false faceColor=0xffbbbbbb ringColor=0xffeeeeee "
                           "markerColor=0xff666666 arcValueColor=0xff999999 textColor=0xff999999 indicatorColor=0xff999999";

    expectEntries (theme.knobStyles, 4, 2, [&] (int variant, int state)
    {
        // A disabled knob still takes its variant's geometry, so a disabled variant 2 keeps
        // markerWidth=17 and only the second half of the patch is common to all.
        return std::pair (KnobStyle {}, juce::String (geometry[variant]) + " " + (state == 0 ? atRest[variant] : disabled));
    });
}

// Many default fields are plain white, and equal values cannot show where each came from. Moving
// grey 15 to mid grey and rebuilding separates the fields computed from it from those that merely
// happen to be 0xffffffff. It also exposes the hover formula, which turns white into white again.
TEST (DefaultStyleTables, WhiteFillsFollowGreyFifteenAndNothingElseDoes)
{
    RebuildableTheme theme;
    theme.greys[15] = juce::Colour (0xff808080);
    theme.initStyleTables (0.85f);

    // Grey 15 brighter by 0.5 is the hover fill: 255 - (255 - 128) / 1.5, truncated, is 0xaa.
    juce::StringArray expected { "greys[15]: 0xffffffff -> 0xff808080" };
    // The result is compared as an ordered list, so fields must be named in the record's own
    // order: fillColor, fillTopColor, fillBottomColor.
    const auto add = [&] (const juce::String& entry, std::initializer_list<const char*> fields, const char* colour)
    {
        for (const auto* field : fields)
            expected.add (entry + "." + field + ": 0xffffffff -> " + colour);
    };
    // The disabled fillColor is not listed for any drop-down because it is not white. The disabled
    // gradient colours are white in the selects but 0xff555555 in the pickers, hence the flag.
    const auto dropDown = [&] (const juce::String& map, bool disabledGradientIsGrey)
    {
        add (map + "[0][0]", { "fillColor", "fillTopColor", "fillBottomColor" }, "0xff808080");
        add (map + "[0][1]", { "fillColor", "fillTopColor", "fillBottomColor" }, "0xffaaaaaa");
        if (disabledGradientIsGrey)
            add (map + "[0][2]", { "fillTopColor", "fillBottomColor" }, "0xff808080");
    };

    // In the dump's map order: selects, text fields, colour pickers, icon pickers, knobs, searchable selects.
    dropDown ("selectStyles", true);
    for (int variant = 0; variant < 4; ++variant)
        add ("textFieldStyles[" + juce::String (variant) + "][0]", { "fillColor" }, "0xff808080");
    dropDown ("colorPickerStyles", false);
    dropDown ("iconPickerStyles", false);
    add ("knobStyles[0][0]", { "faceColor" }, "0xff808080");
    dropDown ("searchableSelectStyles", true);

    // The cast gives both arguments the type Theme. No line for colors is expected: rebuilding the
    // tables leaves the theme's white colour slots as they were.
    EXPECT_EQ (differences (Theme(), static_cast<const Theme&> (theme)), expected);
}

TEST (DefaultStyleTables, BuildersWriteWholeRecordsInPlace)
{
    RebuildableTheme theme;
    // Taken before anything is rebuilt, to prove at the end that the entries were overwritten and
    // not replaced.
    const auto* knob = &theme.knobStyles[2][1];
    const auto* panel = &theme.panelStyles[5];

    Theme::visitMembers ([&] (const char*, auto member) { scribble (theme.*member); });
    // These three fields are not named in the patches of their variants, so a builder that
    // assigned just the listed fields would leave the wrong values behind.
    theme.textFieldStyles[1][0].kerning = 0.5f;
    theme.knobStyles[2][1].markerShape = "Dot";
    theme.panelStyles[5].borderTopColor = juce::Colour (0xff010203);
    // Guards the test itself: if the marking had no effect, the comparison after the rebuild would
    // pass without proving anything.
    ASSERT_FALSE (static_cast<const Theme&> (theme) == Theme());

    // The tooltip is a single record outside the maps and has a builder of its own; the two calls
    // together must undo every mark.
    theme.initTooltipStyle();
    theme.initStyleTables (0.85f);

    EXPECT_TRUE (differences (Theme(), static_cast<const Theme&> (theme)).isEmpty())
        << differences (Theme(), static_cast<const Theme&> (theme)).joinIntoString ("\n");
    // A builder that cleared and refilled a map would destroy these nodes and leave pointers held
    // elsewhere dangling.
    EXPECT_EQ (&theme.knobStyles[2][1], knob);
    EXPECT_EQ (&theme.panelStyles[5], panel);
}
