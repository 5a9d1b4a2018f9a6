/*
 * Checks ThemeDark's button table in two ways. The first test builds an expected record for each
 * variant and state in layers and compares it as dumped fields: the default theme's entry comes
 * first, the state's patch from base replaces its eight colours, and a patch from darkChanges goes
 * on last where one exists. The second test needs none of these tables: it diffs the two themes'
 * button tables, drops the colour lines and expects just three changed flags to be left. So the
 * colours are pinned by value, while geometry stays tied to the default theme.
 */
#include "ThemeTestSupport.h"

#include "tqgui/themes/ThemeDark.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace tq;

// The Dark button table as the design gives it: variant 0's eight colours by state, then the
// colours each other variant changes, over the default table's entry (its geometry and flags).
namespace
{
// The index is the state number, so the order here must follow the state numbering. The five
// patches name the same eight fields, which means no colour of the default entry shows through in
// the expected record. If numButtonStates grew to six, this would still compile with an empty last
// string, and the new state would then be expected in the default theme's colours.
const juce::String base[numButtonStates] = {
    /* normal   */ "textColor=0xffe0e0e0 fillColor=0xff666666 fillTopColor=0xff7f7f7f fillBottomColor=0xff666666 "
                   "borderColor=0xff888888 borderTopColor=0xffc3c3c3 borderBottomColor=0xff444444 shadowColor=0x99000000",
    /* hover    */ "textColor=0xffffffff fillColor=0xff666666 fillTopColor=0xff7f7f7f fillBottomColor=0xff666666 "
                   "borderColor=0xff888888 borderTopColor=0xffc3c3c3 borderBottomColor=0xff444444 shadowColor=0x99000000",
    /* pressed  */ "textColor=0xffffffff fillColor=0xff666666 fillTopColor=0xff737373 fillBottomColor=0xff666666 "
                   "borderColor=0xff888888 borderTopColor=0xffc3c3c3 borderBottomColor=0xff444444 shadowColor=0x99000000",
    /* disabled */ "textColor=0xff999999 fillColor=0xff555555 fillTopColor=0xff7f7f7f fillBottomColor=0xff666666 "
                   "borderColor=0xff555555 borderTopColor=0xff646464 borderBottomColor=0xff4d4d4d shadowColor=0x99000000",
    /* active   */ "textColor=0xff81cdf4 fillColor=0xff81cdf4 fillTopColor=0xff797979 fillBottomColor=0xff585858 "
                   "borderColor=0xff6baacb borderTopColor=0xffcde2ed borderBottomColor=0xff355565 shadowColor=0x99000000",
};

// The leading space keeps this apart from the patch it is appended to; without it
// "fillBottomColor=0xff70b2d4" and "borderColor" would run together. The three colours are those
// base already gives the active state.
const juce::String accentBorder = " borderColor=0xff6baacb borderTopColor=0xffcde2ed borderBottomColor=0xff355565";
// Used by variant 1 in five states and by variant 19 in all but disabled, so an edit here moves
// both. The disabled patch names two fields, so text and fill stay at base's 0xff999999 and
// 0xff555555. The active patch omits accentBorder because base[4] already holds those border
// colours.
const juce::String primary[numButtonStates] = {
    "textColor=0xff2b4451 fillColor=0xff81cdf4 fillTopColor=0xff91d3f5 fillBottomColor=0xff70b2d4" + accentBorder,
    "textColor=0xff000000 fillColor=0xff9ad7f6 fillTopColor=0xff9ad7f6 fillBottomColor=0xff7ac3e8" + accentBorder,
    "textColor=0xff000000 fillColor=0xff616161 fillTopColor=0xff787878 fillBottomColor=0xff404040" + accentBorder,
    "fillTopColor=0xff91d3f5 fillBottomColor=0xff70b2d4",
    "textColor=0xff2b4451 fillColor=0xff6baacb fillTopColor=0xff7eb5d1 fillBottomColor=0xff5d93b0",
};
// Appended to the five patches of variant 11. It lowers the shadow's alpha from base's 0x99 to
// 0x55 and darkens the bottom border, while borderColor and borderTopColor still follow the state:
// active keeps 0xff6baacb and 0xffcde2ed.
const juce::String tile = " borderBottomColor=0xff222222 shadowColor=0x55000000";
// Shared by the five states of variant 18. For disabled it is the whole patch, so a patch has to
// be valid when it starts with a space. It leaves borderColor alone, which therefore still changes
// by state, from 0xff888888 at normal to 0xff6baacb when active.
const juce::String squareBorder = " borderTopColor=0xffa4a4a4 borderBottomColor=0xff777777";

// Variant, state -> the colours (and the one flag) that differ from variant 0 in that state.
const std::map<std::pair<int, int>, juce::String> darkChanges = {
    { { 1, 0 }, primary[0] }, { { 1, 1 }, primary[1] }, { { 1, 2 }, primary[2] }, { { 1, 3 }, primary[3] }, { { 1, 4 }, primary[4] },
    { { 2, 0 }, "textColor=0xff81cdf4" }, { { 2, 1 }, "textColor=0xffe0e0e0" }, { { 2, 3 }, "textColor=0xff81cdf4" },
    { { 3, 1 }, "textColor=0xffe0e0e0" }, { { 3, 2 }, "textColor=0xff000000" }, { { 3, 4 }, "textColor=0xffe0e0e0" },
    { { 4, 1 }, "textColor=0xffe0e0e0" }, { { 4, 2 }, "textColor=0xff000000" }, { { 4, 4 }, "textColor=0xffe0e0e0" },
    { { 5, 0 }, "fillColor=0xffe3e3e3" }, { { 5, 1 }, "fillColor=0xff4a4b4d" }, { { 5, 2 }, "fillColor=0xff4a4b4d" },
    { { 5, 3 }, "textColor=0xff888888 fillColor=0xffe3e3e3" }, { { 5, 4 }, "fillColor=0xff4a4b4d" },
    { { 6, 2 }, "textColor=0xff81cdf4" }, { { 6, 3 }, "textColor=0xffe0e0e0" },
    { { 7, 3 }, "textColor=0xffe0e0e0" },
    { { 8, 1 }, "fillColor=0xff777777" }, { { 8, 2 }, "fillColor=0xffeeeeee" }, { { 8, 3 }, "textColor=0xffe0e0e0" },
    { { 8, 4 }, "fillColor=0xffe1f3fc" },
    { { 9, 1 }, "textColor=0xffe0e0e0" }, { { 9, 3 }, "textColor=0xff7f7f7f" }, { { 9, 4 }, "textColor=0xffe0e0e0" },
    { { 10, 0 }, "textColor=0xff707070" }, { { 10, 1 }, "textColor=0xffe0e0e0" }, { { 10, 3 }, "textColor=0xff707070" },
    { { 10, 4 }, "textColor=0xffe0e0e0" },
    { { 11, 0 }, "textColor=0xffeeeeee" + tile }, { { 11, 1 }, "textColor=0xffeeeeee" + tile },
    { { 11, 2 }, "textColor=0xffeeeeee" + tile }, { { 11, 3 }, "textColor=0xffaaaaaa" + tile },
    { { 11, 4 }, "textColor=0xffeeeeee" + tile },
    { { 12, 0 }, "fillColor=0xff404144 borderColor=0xffcccccc" }, { { 12, 1 }, "fillColor=0xff404144 borderColor=0xffcccccc" },
    { { 12, 2 }, "fillColor=0xff333333 borderColor=0xffcccccc" }, { { 12, 3 }, "fillColor=0xff404144 borderColor=0xffcccccc" },
    { { 12, 4 }, "fillColor=0xff404144 borderColor=0xffcccccc" },
    { { 14, 1 }, "textColor=0xffe0e0e0" }, { { 14, 2 }, "textColor=0xffe0e0e0" }, { { 14, 3 }, "textColor=0xffe0e0e0" },
    { { 14, 4 }, "textColor=0xffe0e0e0" },
    { { 15, 0 }, "textColor=0xff666666" }, { { 15, 1 }, "textColor=0xff81cdf4" }, { { 15, 2 }, "textColor=0xff81cdf4" },
    { { 15, 3 }, "textColor=0xff666666" }, { { 15, 4 }, "textColor=0xffffffff" },
    { { 17, 1 }, "textColor=0xffe0e0e0" }, { { 17, 2 }, "textColor=0xff81cdf4" },
    { { 18, 0 }, "gradientFill=false fillColor=0xff555555" + squareBorder },
    { { 18, 1 }, "gradientFill=false fillColor=0xff555555" + squareBorder },
    { { 18, 2 }, "fillColor=0xff444444" + squareBorder },
    { { 18, 3 }, squareBorder },
    { { 18, 4 }, "gradientFill=false fillColor=0xff555555" + squareBorder },
    { { 19, 0 }, primary[0] }, { { 19, 1 }, primary[1] }, { { 19, 2 }, primary[2] },
    { { 19, 3 }, "textColor=0xffbbbbbb fillColor=0xffeeeeee fillTopColor=0xff91d3f5 fillBottomColor=0xff70b2d4 "
                 "borderColor=0xffcccccc borderTopColor=0xffa2a2a2 borderBottomColor=0xff8b8b8b" },
    { { 19, 4 }, primary[4] },
    { { 20, 0 }, "textColor=0xff000000 fillColor=0xffffa500" }, { { 20, 1 }, "textColor=0xff000000 fillColor=0xffd48900" },
    { { 20, 2 }, "textColor=0xff000000 fillColor=0xffffa500" }, { { 20, 3 }, "textColor=0xff000000 fillColor=0xffffa500" },
    { { 20, 4 }, "textColor=0xff000000 fillColor=0xffffa500" },
    { { 21, 0 }, "textColor=0xffffffff fillColor=0xffff0000" }, { { 21, 1 }, "fillColor=0xffd40000" },
    { { 21, 2 }, "fillColor=0xffff0000" }, { { 21, 3 }, "textColor=0xffffffff fillColor=0xffff0000" },
    { { 21, 4 }, "textColor=0xffffffff fillColor=0xffff0000" },
    { { 22, 1 }, "textColor=0xffe0e0e0" },
    { { 23, 0 }, "textColor=0xffe0e0e0" }, { { 23, 1 }, "textColor=0xff38c071" }, { { 23, 2 }, "textColor=0xff38c071" },
    { { 23, 3 }, "textColor=0xff666666" }, { { 23, 4 }, "textColor=0xff000000 fillColor=0xff38c071" },
    { { 24, 0 }, "textColor=0xffe0e0e0" }, { { 24, 1 }, "textColor=0xffe34646" }, { { 24, 2 }, "textColor=0xffe34646" },
    { { 24, 3 }, "textColor=0xff666666" }, { { 24, 4 }, "textColor=0xff000000 fillColor=0xffe34646" },
    { { 25, 1 }, "textColor=0xffe0e0e0" }, { { 25, 2 }, "textColor=0xffe0e0e0" }, { { 25, 4 }, "textColor=0xffe0e0e0" },
    { { 26, 0 }, "textColor=0xff81cdf4" }, { { 26, 1 }, "textColor=0xff81cdf4" }, { { 26, 2 }, "textColor=0xff81cdf4" },
    { { 26, 3 }, "textColor=0xff81cdf4" },
    { { 27, 0 }, "textColor=0xbfe0e0e0" }, { { 27, 1 }, "textColor=0xffe0e0e0" }, { { 27, 2 }, "textColor=0xff81cdf4" },
    { { 27, 3 }, "textColor=0xbfe0e0e0" },
    { { 28, 0 }, "textColor=0xb2e0e0e0" }, { { 28, 1 }, "textColor=0xffe0e0e0" }, { { 28, 2 }, "textColor=0xff81cdf4" },
    { { 28, 3 }, "textColor=0xb2e0e0e0" },
};
} // namespace

TEST (DarkButtonTable, EveryEntryIsTheDefaultGeometryWithTheDarkColours)
{
    const ThemeDark dark;
    // Supplies the geometry and flags of the expectation, so a change to the default theme's
    // button sizes must also reach ThemeDark or the comparison below fails.
    const Theme standard;

    // The loop visits only the expected keys, so this count is what catches a surplus variant.
    // ASSERT ends the test here, as the lookups below would make little sense on a table of the
    // wrong size.
    ASSERT_EQ (dark.buttonStyles.size(), static_cast<size_t> (numButtonVariants));
    for (int variant = 0; variant < numButtonVariants; ++variant)
    {
        // The variant is streamed into the message because the trace that names it is set up only
        // inside the inner loop.
        ASSERT_EQ (dark.buttonStyles.at (variant).size(), static_cast<size_t> (numButtonStates)) << variant;
        for (int state = 0; state < numButtonStates; ++state)
        {
            SCOPED_TRACE ("variant " + std::to_string (variant) + ", state " + std::to_string (state));
            // For variant 5, disabled, base[3] first sets textColor to 0xff999999 and fillColor to
            // 0xff555555; the darkChanges patch then turns them into 0xff888888 and 0xffe3e3e3.
            // The other six colours stay as base[3] gave them, and the rest as in the default
            // theme.
            auto expected = patched (dumpFields (standard.buttonStyles.at (variant).at (state)), base[state]);
            // A missing key means "same as variant 0", not an error: variants 13 and 16 have no
            // patches at all. A key outside the loops' ranges would never be looked up, so a
            // mistyped variant number shows only through the entry it should have changed.
            if (const auto found = darkChanges.find ({ variant, state }); found != darkChanges.end())
                expected = patched (expected, found->second);

            const auto actual = dumpFields (dark.buttonStyles.at (variant).at (state));
            // EXPECT lets the loops run on, so one run reports each wrong entry, with just the
            // fields that differ.
            EXPECT_EQ (actual, expected) << dumpDifferences (actual, expected).joinIntoString ("\n");
        }
    }
}

// This guards the rule itself. A geometry change made both in ThemeDark and in darkChanges would
// satisfy the first test but is still reported here.
TEST (DarkButtonTable, DiffersFromTheDefaultOnlyInColoursAndTheSolidSquareButtons)
{
    const ThemeDark dark;

    const std::set<juce::String> colourFields { "textColor", "fillColor", "fillTopColor", "fillBottomColor", "borderColor",
                                                "borderTopColor", "borderBottomColor", "shadowColor" };
    juce::StringArray otherChanges;
    for (const auto& line : differences (Theme().buttonStyles, dark.buttonStyles))
    {
        // Turns "[18][0].gradientFill: true -> false" into "gradientFill". The cut at the colon
        // has to come first, because a value after it may hold a dot of its own, as a decimal
        // number does.
        const auto field = line.upToFirstOccurrenceOf (":", false, false).fromLastOccurrenceOf (".", false, false);
        if (colourFields.count (field) == 0)
            otherChanges.add (line);
    }

    // The comparison depends on order, so the lines must come by variant and then by state.
    // Pressed and disabled are absent since variant 18 keeps the default flag there; its
    // darkChanges patches for those two states name no gradientFill either.
    EXPECT_EQ (otherChanges, juce::StringArray ({ "[18][0].gradientFill: true -> false", "[18][1].gradientFill: true -> false",
                                                  "[18][4].gradientFill: true -> false" }));
}
