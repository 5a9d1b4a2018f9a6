/*
 * Compares each entry of the default button table with an expected record that is put together
 * from text. Every expected record starts as the dump of a default ButtonStyle and is patched in a
 * fixed order: the variant's resting changes, the rule for the state, an exception if there is
 * one, and the text colour. Later patches win, so an exception can undo what the rule has set. The
 * last test builds the table again with another accent colour and checks that exactly the derived
 * cells change.
 */
#include "ThemeTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace tq;

// The default button table is checked against the design's own description, written here as text
// patches of "field=value" words over the default record's dump: each variant's changes at rest, the
// rule for states 1 to 4, the exceptions to that rule, and the text colour of every entry.
namespace
{
// These shared patches must stay above the arrays that use them. Objects in one source file are
// initialised in the order they are written, and atRest copies their text when it is built.
const juce::String text = "paddingLeft=0 paddingRight=0 showFill=false justification=1 showShadow=false marginX=0 marginY=0";
const juce::String small = "height=17 paddingLeft=6.8 paddingRight=6.8 iconGap=3.4 fontSize=11.05 iconSize=11.9 cornerRadius=3.4 "
                           "textOffsetY=0.85";
// Sets boldWhenActive already at rest, so variants 6 to 8 carry it in the first four states;
// plainWhenActive or an equal patch takes it away in the active one.
const juce::String row = "boldWhenActive=true iconGap=5.1 iconSize=10.2 showFill=false showBorder=false gradientFill=false "
                         "gradientBorder=false borderWidth=0 cornerRadius=3.4 justification=1 showShadow=false marginX=0 marginY=0";
const juce::String tag = "bold=true height=11.9 paddingLeft=0 paddingRight=0 iconGap=0 fontSize=10.2 iconSize=0 showFill=false "
                         "showBorder=false gradientFill=false gradientBorder=false borderWidth=0 cornerRadius=1.7 showShadow=false "
                         "marginX=0 marginY=0 textOffsetY=0";
const juce::String icon = "paddingLeft=0 paddingRight=0 iconGap=0 fontSize=0 showFill=false borderWidth=0 cornerRadius=0 "
                          "showShadow=false marginX=0 marginY=0";
// The six colours of an accent-filled box. They are the resting look of variants 1 and 19 and also
// part of the active rule, so every variant gets them in state 4 unless an exception replaces
// them.
const juce::String accentBox = "fillColor=0xff2289ba fillTopColor=0xff3e98c3 fillBottomColor=0xff1d77a1 borderColor=0xff1c729b "
                               "borderTopColor=0xffb3d0dd borderBottomColor=0xff0e394d";

// Indexed by variant, and each string holds only what differs from the default record. Where a
// word comes twice in one string, the later one counts: variant 18 takes cornerRadius=3.4 from
// small and then sets it to 0. A variant added to the enum without a line here would get an empty
// patch and be expected to look like the default.
const juce::String atRest[numButtonVariants] = {
    /*  0 */ "",
    /*  1 */ accentBox,
    /*  2 */ text,
    /*  3 */ text + " underline=true",
    /*  4 */ text,
    /*  5 */ "paddingLeft=5.1 paddingRight=5.1 iconGap=0 showFill=false gradientFill=false gradientBorder=false borderWidth=0 "
             "cornerRadius=2.55 justification=1 fillColor=0xffe3e3e3 showShadow=false marginX=0 marginY=0",
    /*  6 */ row + " paddingLeft=1.7 paddingRight=13.6",
    /*  7 */ row + " paddingLeft=6.8 paddingRight=6.8",
    /*  8 */ row + " paddingLeft=5.1 paddingRight=5.1",
    /*  9 */ text,
    /* 10 */ text + " iconSize=11.9",
    /* 11 */ "height=59.5 paddingLeft=1.7 paddingRight=1.7 stackOffsetY=3.4 iconGap=4.25 iconSize=22.1 iconAbove=true "
             "shadowColor=0x28000000 shadowRadius=1.7 shadowOffsetX=1.27 shadowOffsetY=1.27 marginX=1.7 marginY=4.25",
    /* 12 */ "height=17 paddingLeft=1.7 paddingRight=0 fontSize=11.9 gradientFill=false gradientBorder=false cornerRadius=0 "
             "fillColor=0xffececec borderColor=0xff222222 showShadow=false",
    /* 13 */ small,
    /* 14 */ text + " fontSize=11.9 iconSize=11.9",
    /* 15 */ tag,
    /* 16 */ "paddingLeft=5.1 paddingRight=5.1 iconGap=0",
    /* 17 */ icon + " height=11.9 iconSize=11.9",
    /* 18 */ small + " cornerRadius=0 borderTopColor=0xffbbbbbb borderBottomColor=0xff999999 showShadow=false",
    /* 19 */ small + " " + accentBox,
    /* 20 */ small + " bold=true showBorder=false gradientFill=false fillColor=0xffffa500",
    /* 21 */ small + " bold=true showBorder=false gradientFill=false fillColor=0xffff0000",
    /* 22 */ text + " fontSize=15.3 iconSize=17",
    /* 23 */ tag,
    /* 24 */ tag,
    /* 25 */ text + " justification=36",
    /* 26 */ icon + " height=11.9 iconSize=11.9",
    /* 27 */ icon + " height=16.15 iconSize=16.15",
    /* 28 */ icon + " height=10.2 iconSize=8.5 paddingLeft=1.7 paddingRight=1.7",
};

// Applied to all variants, including those with showFill=false: their records still hold the
// state's fill colours, although nothing paints them. Hover is empty because, by the rule, it
// changes only the text colour, and that comes from textColors.
const juce::String stateRule[numButtonStates] = {
    /* normal   */ "",
    /* hover    */ "",
    /* pressed  */ "fillColor=0xfff7f7f7 showShadow=false",
    /* disabled */ "gradientFill=false fillColor=0xffeeeeee borderColor=0xffcccccc borderTopColor=0xffa2a2a2 "
                   "borderBottomColor=0xff8b8b8b showShadow=false",
    /* active   */ "boldWhenActive=true " + accentBox,
};

const juce::String primaryHover = "fillColor=0xff4ea0c7 fillTopColor=0xff4ea0c7 fillBottomColor=0xff2082b1";
const juce::String primaryActive = "fillColor=0xff1c729b fillTopColor=0xff3984a8 fillBottomColor=0xff186386";
// Takes back the boldWhenActive=true of the active rule.
const juce::String plainWhenActive = "boldWhenActive=false";

// Keyed by variant and state, and applied after the state rule. Many entries just restore a
// resting value that the rule has overwritten: { 12, 3 } brings back the fill 0xffececec and the
// border 0xff222222 after the disabled rule made them 0xffeeeeee and 0xffcccccc. Others set a look
// of their own, such as { 23, 4 } with its green fill. Variants not listed here, such as 11,
// follow the rule in all states.
const std::map<std::pair<int, int>, juce::String> exceptions = {
    { { 1, 1 }, primaryHover }, { { 1, 2 }, "fillColor=0xff2289ba" }, { { 1, 4 }, primaryActive },
    { { 2, 4 }, plainWhenActive },
    { { 3, 4 }, plainWhenActive },
    { { 4, 1 }, "underline=true" }, { { 4, 2 }, "underline=true" }, { { 4, 4 }, plainWhenActive },
    { { 5, 1 }, "showFill=true" }, { { 5, 2 }, "showFill=true fillColor=0xffe3e3e3" }, { { 5, 3 }, "fillColor=0xffe3e3e3" },
    { { 5, 4 }, "boldWhenActive=false showFill=true spareFlag=true fillColor=0xfff7f7f7" },
    { { 6, 4 }, plainWhenActive },
    { { 7, 4 }, plainWhenActive },
    { { 8, 1 }, "fillColor=0xffeeeeee" }, { { 8, 2 }, "fillColor=0xffeeeeee" }, { { 8, 4 }, "boldWhenActive=false fillColor=0xffcae2ee" },
    { { 9, 4 }, plainWhenActive },
    { { 10, 4 }, plainWhenActive },
    { { 12, 1 }, "fillColor=0xffffffff" }, { { 12, 2 }, "fillColor=0xffececec" },
    { { 12, 3 }, "fillColor=0xffececec borderColor=0xff222222" }, { { 12, 4 }, "fillColor=0xffececec borderColor=0xff222222" },
    { { 14, 4 }, plainWhenActive },
    { { 15, 4 }, "showFill=true" },
    { { 18, 2 }, "gradientFill=false fillColor=0xffffffff" },
    { { 18, 3 }, "borderTopColor=0xffbbbbbb borderBottomColor=0xff999999" },
    { { 18, 4 }, "borderTopColor=0xffbbbbbb borderBottomColor=0xff999999" },
    { { 19, 1 }, primaryHover }, { { 19, 2 }, "fillColor=0xff2289ba" }, { { 19, 4 }, primaryActive },
    { { 20, 1 }, "fillColor=0xffffb42a" }, { { 20, 2 }, "fillColor=0xffffa500" }, { { 20, 3 }, "fillColor=0xffffa500" },
    { { 20, 4 }, "fillColor=0xffffa500" },
    { { 21, 1 }, "fillColor=0xffff2a2a" }, { { 21, 2 }, "fillColor=0xffff0000" }, { { 21, 3 }, "fillColor=0xffff0000" },
    { { 21, 4 }, "fillColor=0xffff0000" },
    { { 22, 4 }, plainWhenActive },
    { { 23, 4 }, "showFill=true fillColor=0xff38c071" },
    { { 24, 4 }, "showFill=true fillColor=0xffe34646" },
    { { 25, 4 }, plainWhenActive },
};

// Each of the 145 entries is written out, since the text colours follow no common rule. The
// columns are normal, hover, pressed, disabled and active. A row left out would be filled with
// zeros and expect fully transparent text, so a new variant needs its row here.
const juce::uint32 textColors[numButtonVariants][numButtonStates] = {
    /*  0 */ { 0xff494848, 0xff2289ba, 0xff2289ba, 0xffbbbbbb, 0xffe0e0e0 },
    /*  1 */ { 0xffeeeeee, 0xffffffff, 0xffffffff, 0xffbbbbbb, 0xffeeeeee },
    /*  2 */ { 0xff494848, 0xff494848, 0xff000000, 0xffbbbbbb, 0xff2289ba },
    /*  3 */ { 0xff494848, 0xff494848, 0xff000000, 0xffbbbbbb, 0xff494848 },
    /*  4 */ { 0xff494848, 0xff494848, 0xff000000, 0xffbbbbbb, 0xff494848 },
    /*  5 */ { 0xff494848, 0xff494848, 0xff2289ba, 0xff999999, 0xff2289ba },
    /*  6 */ { 0xff494848, 0xff494848, 0xff000000, 0xffbbbbbb, 0xff2289ba },
    /*  7 */ { 0xff494848, 0xff494848, 0xff000000, 0xffbbbbbb, 0xff2289ba },
    /*  8 */ { 0xff494848, 0xff494848, 0xff000000, 0xffbbbbbb, 0xff2289ba },
    /*  9 */ { 0xff494848, 0xff494848, 0xff000000, 0xffbbbbbb, 0xff494848 },
    /* 10 */ { 0xffa4a3a3, 0xff494848, 0xff000000, 0xffa4a3a3, 0xff494848 },
    /* 11 */ { 0xff666666, 0xff666666, 0xff666666, 0xffaaaaaa, 0xff666666 },
    /* 12 */ { 0xff494848, 0xff494848, 0xff000000, 0xffbbbbbb, 0xffe0e0e0 },
    /* 13 */ { 0xff494848, 0xff2289ba, 0xff2289ba, 0xffbbbbbb, 0xffe0e0e0 },
    /* 14 */ { 0xff666666, 0xff494848, 0xff666666, 0xff666666, 0xff666666 },
    /* 15 */ { 0xffbbbbbb, 0xff2289ba, 0xff2289ba, 0xffbbbbbb, 0xffffffff },
    /* 16 */ { 0xff494848, 0xff2289ba, 0xff2289ba, 0xffbbbbbb, 0xffe0e0e0 },
    /* 17 */ { 0xff494848, 0xff494848, 0xff2289ba, 0xffbbbbbb, 0xff2289ba },
    /* 18 */ { 0xff494848, 0xff2289ba, 0xff2289ba, 0xffbbbbbb, 0xffe0e0e0 },
    /* 19 */ { 0xffeeeeee, 0xffffffff, 0xffffffff, 0xffbbbbbb, 0xffeeeeee },
    /* 20 */ { 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff },
    /* 21 */ { 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff },
    /* 22 */ { 0xff494848, 0xff494848, 0xff000000, 0xffbbbbbb, 0xff2289ba },
    /* 23 */ { 0xff494848, 0xff38c071, 0xff38c071, 0xffbbbbbb, 0xffffffff },
    /* 24 */ { 0xff494848, 0xffe34646, 0xffe34646, 0xffbbbbbb, 0xffffffff },
    /* 25 */ { 0xff494848, 0xff494848, 0xff000000, 0xffbbbbbb, 0xff494848 },
    /* 26 */ { 0xff2289ba, 0xff2289ba, 0xff2289ba, 0xff2289ba, 0xff2289ba },
    /* 27 */ { 0xbf494848, 0xff494848, 0xff2289ba, 0xbf494848, 0xff2289ba },
    /* 28 */ { 0xb2494848, 0xff494848, 0xff2289ba, 0xb2494848, 0xff2289ba },
};

// Builds the expected dump of one entry. For { 12, 4 } the resting patch sets the fill to
// 0xffececec, the active rule turns it into 0xff2289ba, and the exception turns it back. The
// gradient colours and boldWhenActive=true from the rule remain, since the exception does not name
// them.
juce::StringArray expectedEntry (int variant, int state)
{
    auto dump = patched (dumpFields (ButtonStyle {}), atRest[variant]);
    dump = patched (dump, stateRule[state]);
    if (const auto found = exceptions.find ({ variant, state }); found != exceptions.end())
        dump = patched (dump, found->second);
    // The text colour goes last, so no earlier patch can replace it, and it is formatted by the
    // dump's own function so that both sides are spelled alike. The local variable does not get in
    // the way of dump::format: before a :: only namespaces and types are looked up.
    return patched (dump, "textColor=" + dump::format (juce::Colour (textColors[variant][state])));
}
} // namespace

TEST (ButtonTable, EveryEntryFollowsTheVariantTheStateRuleAndTheExceptions)
{
    const Theme theme;

    // The sizes are asserted first because the loops index up to the enum's counts; a shorter
    // table would make at throw instead of giving a readable failure.
    ASSERT_EQ (theme.buttonStyles.size(), static_cast<size_t> (numButtonVariants));
    for (int variant = 0; variant < numButtonVariants; ++variant)
    {
        const auto& states = theme.buttonStyles.at (variant);
        ASSERT_EQ (states.size(), static_cast<size_t> (numButtonStates)) << variant;

        for (int state = 0; state < numButtonStates; ++state)
        {
            // Names the entry in the failure message, as all 145 share the one comparison below.
            SCOPED_TRACE ("variant " + std::to_string (variant) + ", state " + std::to_string (state));
            const auto actual = dumpFields (states.at (state));
            const auto expected = expectedEntry (variant, state);
            // On failure, only the fields that differ are printed, not two complete records.
            EXPECT_EQ (actual, expected) << dumpDifferences (actual, expected).joinIntoString ("\n");
        }
    }
}

TEST (ButtonTable, RestingDefaultAndHoverOfVariantZero)
{
    const Theme theme;
    const auto& variant0 = theme.buttonStyles.at (0);

    // The resting entry of variant 0 has to equal a default-made ButtonStyle, the same record that
    // expectedEntry starts from.
    EXPECT_EQ (variant0.at (buttonNormal), ButtonStyle {});
    EXPECT_EQ (differences (variant0.at (buttonNormal), variant0.at (buttonHover)),
               juce::StringArray ("textColor: 0xff494848 -> 0xff2289ba"));
}

// Only the colours derived from the theme's accent colour follow it; a builder run with another
// accent changes exactly those cells, and leaves every colour that merely equals the default accent.
TEST (ButtonTable, AccentDerivedColoursFollowTheAccentAndNothingElseDoes)
{
    const Theme standard;
    Theme other;
    other.accentColor() = juce::Colour (0xff81cdf4);
    // The constructor has already filled the table with the default accent, so changing the accent
    // alone would leave the old colours in place until the builder runs again.
    other.initButtonStyles();

    // The colours that the default accent yields. The accent 0xff2289ba itself is left out on
    // purpose: cells that hold it are expected to stay as they are.
    const std::set<juce::String> accentDerived { "0xff1c729b", "0xffb3d0dd", "0xff0e394d",
                                                 "0xff3984a8", "0xff186386", "0xffcae2ee" };
    // Finds the cells by their value in the default table. The dump writes "cell = value", so the
    // part after the sign is looked up in the set and the part before it is kept, for example
    // [1][4].fillColor.
    std::set<juce::String> derivedCells;
    for (const auto& line : dumpFields (standard.buttonStyles))
        if (accentDerived.count (line.fromFirstOccurrenceOf (" = ", false, false)) > 0)
            derivedCells.insert (line.upToFirstOccurrenceOf (" = ", false, false));

    // The difference lines have the form "cell: old -> new", hence the other separator. Cutting
    // there leaves the same cell names as above.
    std::set<juce::String> changedCells;
    for (const auto& line : differences (standard.buttonStyles, other.buttonStyles))
        changedCells.insert (line.upToFirstOccurrenceOf (": ", false, false));

    // Equality works in both directions: it fails if a derived cell ignores the new accent, and
    // also if a fixed colour begins to follow it.
    EXPECT_EQ (changedCells, derivedCells);
    // These three also make sure that the sets are not both empty, which would pass the
    // comparison. The last one reaches variant 0 through the active rule.
    EXPECT_TRUE (derivedCells.count ("[1][4].fillColor") > 0);
    EXPECT_TRUE (derivedCells.count ("[8][4].fillColor") > 0);
    EXPECT_TRUE (derivedCells.count ("[0][4].borderBottomColor") > 0);

    const auto& active = other.buttonStyles[1][buttonActive];
    // Darkening by 0.2 divides each channel by 1.2. With the default accent, red 0x22 = 34 becomes
    // 28 = 0x1c, the start of the 0xff1c729b in the list above.
    const auto accentDark = juce::Colour (0xff81cdf4).darker (0.2f);
    EXPECT_EQ (active.fillColor, accentDark);
    // The other shades start from the darkened colour, not from the accent. Brightening by 0.15
    // divides the distance to 255 by 1.15: with the default accent, red 28 becomes 57 = 0x39, as
    // in 0xff3984a8.
    EXPECT_EQ (active.fillTopColor, accentDark.brighter (0.15f));
    EXPECT_EQ (active.borderTopColor, accentDark.brighter (2.0f));
    // Two steps, and the amounts do not simply add up: the distance to white is divided by 1.2 and
    // then by 3.5. The default red goes from 34 to 70 and then to 202 = 0xca, as in 0xffcae2ee.
    EXPECT_EQ (other.buttonStyles[8][buttonActive].fillColor, juce::Colour (0xff81cdf4).brighter (0.2f).brighter (2.5f));
    // Equals the default accent but is a fixed colour, so it must outlast the change.
    EXPECT_EQ (other.buttonStyles[26][buttonNormal].textColor, juce::Colour (0xff2289ba));
}
