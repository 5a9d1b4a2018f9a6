/*
 * Compares ThemeDark's component tables with expectations written as text patches over
 * default-constructed records. For tables indexed by variant and state, a callback returns the
 * starting record and a patch joined from shared, per-variant and per-state pieces, and
 * expectEntries checks the result over the given ranges. Single records go through expectPatched,
 * and the drop-down widgets share one helper that takes a patch set for each kind. A field no
 * patch names is thus expected at its record's default, so changing such a default in the record
 * changes the expectation too. Direct checks on typefaces, a grid variant and two equal knob
 * records follow where a fixed answer matters.
 */
#include "ThemeTestSupport.h"

#include "tqgui/themes/ThemeDark.h"

#include <gtest/gtest.h>

using namespace tq;

// The Dark tables of the scrollbar, the drop-down widgets, the text field, the icon grid and its
// filter, the dialog and the knob, each as patches over its record's defaults.

TEST (DarkComponentTables, Scrollbars)
{
    const ThemeDark dark;

    // An empty patch leaves variant 0 at the record's own size, with its track setting untouched.
    // The other two narrow the bar and hide the track, yet the callback still expects track
    // colours in them.
    const char* variants[] = { "", "width=10.2 showTrack=false", "width=8.5 showTrack=false thumbCornerRadius=2.55" };
    const char* states[] = {
        "thumbColor=0xff666666 thumbBorderColor=0xff777777",
        "thumbColor=0xff7f7f7f thumbBorderColor=0xff8d8d8d",
        "thumbColor=0xff81cdf4 thumbBorderColor=0xff777777",
    };
    expectEntries (dark.scrollbarStyles, 3, 3, [&] (int variant, int state)
    {
        // The explicit juce::String makes each + a string append; two plain literals could not be
        // added. Variant 1, state 2 gives the track colours, then "width=10.2 showTrack=false",
        // then "thumbColor=0xff81cdf4 thumbBorderColor=0xff777777". For variant 0 the empty piece
        // leaves two spaces in a row, which the patch format has to accept.
        return std::pair (ScrollbarStyle {}, juce::String ("trackColor=0xff313234 trackBorderColor=0xff313234 ")
                                                 + variants[variant] + " " + states[state]);
    });
}

TEST (DarkComponentTables, SelectsAndPickersByState)
{
    const ThemeDark dark;

    // Normal, hover, disabled. The selects draw flat when disabled, the pickers keep their gradients.
    const StatePatches selects = {
        "textColor=0xffe0e0e0 fillColor=0xff646465 fillTopColor=0xff646465 fillBottomColor=0xff646465 "
        "borderColor=0xff888888 borderTopColor=0xff9b9b9b borderBottomColor=0xff717171",
        "textColor=0xffeaeaea fillColor=0xff6b6b6c fillTopColor=0xff6b6b6c fillBottomColor=0xff6b6b6c "
        "borderColor=0xff888888 borderTopColor=0xffafafaf borderBottomColor=0xffafafaf",
        "gradientFill=false gradientBorder=false textColor=0xff7f7f7f fillColor=0xff434344 fillTopColor=0xff434344 "
        "fillBottomColor=0xff434344 borderColor=0xff555555 borderTopColor=0xff555555 borderBottomColor=0xff555555",
    };
    // Differs from the plain selects in hover alone; normal and disabled are taken from there, so
    // an edit to those entries changes both expectations.
    const StatePatches searchableSelects = {
        selects[0],
        "textColor=0xff959595 fillColor=0xff979798 fillTopColor=0xff979798 fillBottomColor=0xff979798 "
        "borderColor=0xffafafaf borderTopColor=0xffafafaf borderBottomColor=0xffafafaf",
        selects[2],
    };
    // Hover has the selects' text and fill colours and differs only in its borders. The disabled
    // patch names no gradient flags, so they stay at the default; its top and bottom colours are
    // equal, so the flags make no difference to the colours listed here.
    const StatePatches pickers = {
        selects[0],
        "textColor=0xffeaeaea fillColor=0xff6b6b6c fillTopColor=0xff6b6b6c fillBottomColor=0xff6b6b6c "
        "borderColor=0xff9b9b9b borderTopColor=0xff9b9b9b borderBottomColor=0xff717171",
        "textColor=0xff999999 fillColor=0xff555555 fillTopColor=0xff555555 fillBottomColor=0xff555555 "
        "borderColor=0xff717171 borderTopColor=0xff717171 borderBottomColor=0xff717171",
    };
    // Indexed by the same three states as the sets above. Normal and disabled repeat the pickers'
    // borderColor, 0xff888888 and 0xff717171, while hover takes 0xff81cdf4.
    const StatePatches swatchBorders = { "swatchBorderColor=0xff888888", "swatchBorderColor=0xff81cdf4", "swatchBorderColor=0xff717171" };

    // The four sets have one type, so swapping two of them would still compile and fail only as
    // wrong colours.
    expectDropDownTables (dark, selects, searchableSelects, pickers, swatchBorders);
}

TEST (DarkComponentTables, TextFieldsByVariantAndState)
{
    const ThemeDark dark;

    const char* variants[] = {
        "",
        "paddingX=0 showBox=false cornerRadius=0",
        "paddingX=0 showBox=false cornerRadius=0 height=16.49 fontSize=11.9",
        "paddingX=0 showBox=false cornerRadius=0 height=25.5 fontSize=18.7",
    };

    // The framed field fades like a disabled select; the plain field keeps its normal border.
    const auto stateColours = [] (int variant, int state)
    {
        // Tested before the variant, so the four variants share their normal colours and differ
        // there only in geometry and font.
        if (state == 0)
            return "textColor=0xffe0e0e0 fillColor=0xff646465 borderColor=0xff888888";
        if (variant == 0)
            return "textColor=0xff7f7f7f fillColor=0xff434344 borderColor=0xff555555";
        // In state 1 the three plain variants share text and fill and part only in the border:
        // 0xff888888 for variant 1, 0xffbbbbbb for variants 2 and 3.
        return variant == 1 ? "textColor=0xff999999 fillColor=0xff555555 borderColor=0xff888888"
                            : "textColor=0xff999999 fillColor=0xff555555 borderColor=0xffbbbbbb";
    };

    // Ends with a space because the variant patch is appended directly to it.
    const juce::String shared = "horizontalScale=1 highlightedTextColor=0xffffffff highlightColor=0xff568cbe "
                                "caretColor=0xff81cdf4 placeholderColor=0xffcccccc ";
    expectEntries (dark.textFieldStyles, 4, 2, [&] (int variant, int state)
    {
        // The large field's text is the SemiBold mono face, as in the default table.
        auto base = TextFieldStyle {};
        // The font goes into the starting record, not into the patch text, so both states of
        // variant 3 expect it.
        if (variant == 3)
            base.font = themeFont (ThemeFont::robotoMonoSemiBold);
        return std::pair (base, shared + variants[variant] + " " + stateColours (variant, state));
    });
    // Compares the typeface object itself, so a font that merely has the same name or size does
    // not pass.
    EXPECT_EQ (dark.textFieldStyles.at (3).at (1).font.getTypefacePtr(), themeFont (ThemeFont::robotoMonoSemiBold).getTypefacePtr());
}

TEST (DarkComponentTables, IconGridsFilterAndDialog)
{
    const ThemeDark dark;

    // Has no trailing space, so the addition for variant 1 below has to bring its own. That
    // addition is the only difference between the two grids.
    const juce::String gridColours = "iconColor=0xffe0e0e0 selectedIconColor=0xff313234 highlightColor=0xff81cdf4";
    expectPatched (dark.iconGridStyles.at (0), IconGridStyle {}, gridColours);
    expectPatched (dark.iconGridStyles.at (1), IconGridStyle {}, gridColours + " showPanel=false");

    // The filter's grid is variant 1, which leaves the panel to the filter.
    expectPatched (dark.iconGridFilterStyles.at (0), IconGridFilterStyle {}, "fieldColor=0xff555555 iconColor=0xff959595");
    // The patch above does not name gridVariant, so there it is only held to the record's default.
    // This pins the number: if the default and the Dark table both moved to another grid, only
    // this line would notice.
    EXPECT_EQ (dark.iconGridFilterStyles.at (0).gridVariant, 1);

    expectPatched (dark.dialogStyles.at (0), DialogStyle {},
                   "fillColor=0xff404144 borderColor=0xff777777 titleBarColor=0xff3e3e3e titleBarTopColor=0xff434343 "
                   "titleBarBottomColor=0xff373737 spareColor=0xff404144 titleColor=0xffe0e0e0 separatorColor=0xff000000");
    // The title font is likewise absent from the patch, so the face is checked by name here.
    EXPECT_EQ (dark.dialogStyles.at (0).titleFont.getTypefacePtr(), themeFont (ThemeFont::latoBold).getTypefacePtr());
}

TEST (DarkComponentTables, KnobsByVariantAndState)
{
    const ThemeDark dark;

    // The geometry and shading are the default table's; the gradient colours are the same in every
    // record, though only variant 0 at rest shows them.
    const char* geometry[] = {
        "",
        "",
        "showText=false showArc=false showTicks=false diameter=20.4 sideMargin=0 topMargin=0 ringWidth=0 markerWidth=17 valueTextOffset=0",
        "showText=false showTicks=false diameter=17 sideMargin=17 topMargin=0 ringWidth=0 valueTextOffset=0",
    };
    // Indexed by variant, then state. State 1 loses the shadow and both gradients in each row. At
    // rest, variant 0 keeps all three, variant 1 keeps only the shadow, and variants 2 and 3 are
    // already as flat as in state 1.
    const char* shading[][2] = {
        { "", "showShadow=false gradientFace=false gradientRing=false" },
        { "gradientFace=false gradientRing=false", "showShadow=false gradientFace=false gradientRing=false" },
        { "showShadow=false gradientFace=false gradientRing=false", "showShadow=false gradientFace=false gradientRing=false" },
        { "showShadow=false gradientFace=false gradientRing=false", "showShadow=false gradientFace=false gradientRing=false" },
    };
    // Each cell names the same eight colours. Variants 0 and 1 agree in state 1, and variants 2
    // and 3 agree in both states, so the last two differ only through their geometry patches. An
    // edit to one of a matching pair usually belongs in the other as well.
    const char* colours[][2] = {
        { "faceColor=0xff646465 ringColor=0xff888888 markerColor=0xff81cdf4 arcTrackColor=0xff777777 arcValueColor=0xff81cdf4 "
          "tickColor=0xff999999 textColor=0xffbbbbbb indicatorColor=0xff81cdf4",
          "faceColor=0xff555555 ringColor=0xff444444 markerColor=0xff888888 arcTrackColor=0xff555555 arcValueColor=0xff777777 "
          "tickColor=0xff666666 textColor=0xff999999 indicatorColor=0xff999999" },
        { "faceColor=0xffaaaaaa ringColor=0xff717171 markerColor=0xff444444 arcTrackColor=0xff777777 arcValueColor=0xff999999 "
          "tickColor=0xff999999 textColor=0xffbbbbbb indicatorColor=0xffbbbbbb",
          "faceColor=0xff555555 ringColor=0xff444444 markerColor=0xff888888 arcTrackColor=0xff555555 arcValueColor=0xff777777 "
          "tickColor=0xff666666 textColor=0xff999999 indicatorColor=0xff999999" },
        { "faceColor=0xff777777 ringColor=0xff717171 markerColor=0xffcccccc arcTrackColor=0xffbbbbbb arcValueColor=0xff888888 "
          "tickColor=0xff999999 textColor=0xff777777 indicatorColor=0xff777777",
          "faceColor=0xffbbbbbb ringColor=0xffeeeeee markerColor=0xff666666 arcTrackColor=0xffbbbbbb arcValueColor=0xff999999 "
          "tickColor=0xff999999 textColor=0xff999999 indicatorColor=0xff999999" },
        { "faceColor=0xff777777 ringColor=0xff717171 markerColor=0xffcccccc arcTrackColor=0xffbbbbbb arcValueColor=0xff888888 "
          "tickColor=0xff999999 textColor=0xff777777 indicatorColor=0xff777777",
          "faceColor=0xffbbbbbb ringColor=0xffeeeeee markerColor=0xff666666 arcTrackColor=0xffbbbbbb arcValueColor=0xff999999 "
          "tickColor=0xff999999 textColor=0xff999999 indicatorColor=0xff999999" },
    };

    // Expected even where shading turns the gradients off, since the comparison covers the stored
    // fields and not just what is drawn.
    const juce::String gradients = "faceTopColor=0xff979798 faceBottomColor=0xff5a5a5b ringTopColor=0xffcccccc "
                                   "ringBottomColor=0xff111111 ";
    expectEntries (dark.knobStyles, 4, 2, [&] (int variant, int state)
    {
        // Variant 3 at rest, for example, gets the gradient colours, a diameter of 17 with text
        // and ticks off, the flat shading, and then faceColor=0xff777777 with the rest of its row.
        // The pieces name different fields, so their order does not affect the result.
        return std::pair (KnobStyle {}, gradients + geometry[variant] + " " + shading[variant][state] + " " + colours[variant][state]);
    });

    // Follows from the tables above: both geometry patches are empty, and shading and colours
    // match in state 1. Stated separately, it still fails if one variant is changed in the theme
    // and in its patch but the other is forgotten.
    EXPECT_EQ (dark.knobStyles.at (1).at (1), dark.knobStyles.at (0).at (1));
}
