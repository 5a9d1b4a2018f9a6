/*
 * Compares the values held by a default-built MyTheme with literal design values, and checks how
 * the set copies its own parts. Colour tables are kept as text: tableColours splits the expected
 * cell into words, a flatten overload turns the style's colours into the same sequence of words,
 * and the two string arrays are compared. The table tests read one shared const theme through
 * theme(), walking arrays of cases under a trace that names the member. The last test builds its
 * own sets because it changes them to show that copies are independent.
 */
#include "tqgui/Fonts.h"
#include "tqgui/MaterialIcons.h"
#include "tqgui/themes/ThemeTestSupport.h"
#include "widgets/MyTheme.h"

#include <gtest/gtest.h>
#include <functional>

// Every value of the My style set is checked against the design's tables, with each colour group
// written exactly as the tables write it: "text / fill / border · text / fill / border · ..." in the
// state order normal, hover, down, disabled.
namespace
{
// Turns one table cell into a flat list of words. The dot between states and the slash between the
// parts of a state become the same separator, so "a / b / c · d / e / f" gives a, b, c, d, e, f.
// Grouping is lost, and position alone says which state and part a word belongs to.
juce::StringArray tableColours (const char* cell)
{
    // The dot is two bytes in UTF-8, so both the cell and the search text must be decoded with
    // fromUTF8; the plain char constructor of juce::String expects ASCII and would not give a
    // single matching character.
    const auto text = juce::String::fromUTF8 (cell).replace (juce::String::fromUTF8 ("\xc2\xb7"), "/");
    // The last argument names quote characters; being empty, it keeps quotes from having any
    // effect on the split.
    auto words = juce::StringArray::fromTokens (text, "/", "");
    // Trimming comes before the removal of empty words, so that a piece made only of spaces is
    // dropped too. The spaces around the separators would otherwise stay in the words and break
    // the comparison.
    words.trim();
    words.removeEmptyStrings();
    return words;
}

// Colours are compared as text, so a table entry has to match this formatter's output character
// for character, including the 0x prefix, the leading alpha digits and the letter case.
juce::String hex (juce::Colour colour) { return tq::dump::format (colour); }

// Emits text, fill, border for one state after another, the order in which the tables are written.
// Four states give 12 words, so a missing or extra table entry fails through the array length, and
// a swapped pair fails through its position.
juce::StringArray flatten (const StateBoxColours& colours)
{
    juce::StringArray texts;
    for (const auto& state : colours)
        texts.addArray ({ hex (state.text), hex (state.fill), hex (state.border) });
    return texts;
}

// A list row adds its check flag as a fourth word, spelled "true" or "false" as in the tables, so
// four states give 16 words. The flag stands among the colours, so a wrong one is reported in the
// same array as the row's colours.
juce::StringArray flatten (const StateListRowColours& rows)
{
    juce::StringArray texts;
    for (const auto& state : rows)
        texts.addArray ({ hex (state.text), hex (state.fill), hex (state.border), state.showCheck ? "true" : "false" });
    return texts;
}

// Four words per state, thumb before track and fill before border. The scrollbar tables must keep
// this order, since nothing in the words themselves tells a thumb colour from a track colour.
juce::StringArray flatten (const StateScrollbarColours& colours)
{
    juce::StringArray texts;
    for (const auto& state : colours)
        texts.addArray ({ hex (state.thumbFill), hex (state.thumbBorder), hex (state.trackFill), hex (state.trackBorder) });
    return texts;
}

// For ranges whose elements are single colours rather than records of several. It accepts a
// style's own container as well as a std::array put together at the call, and keeps the range's
// order.
template <typename Colours>
juce::StringArray flattenEach (const Colours& colours)
{
    juce::StringArray texts;
    for (const auto& colour : colours)
        texts.add (hex (colour));
    return texts;
}

// Fonts are shared handles on the embedded faces, never faces looked up again.
void expectFont (const juce::Font& actual, const juce::Font& face)
{
    // Compares the typeface pointers, so an equal face loaded a second time would fail. Size is
    // not part of this check, which is why the tests compare fontSize separately. The streamed
    // name and style show which face was found instead.
    EXPECT_EQ (actual.getTypefacePtr(), face.getTypefacePtr()) << actual.getTypefaceName() << " " << actual.getTypefaceStyle();
}

// The set is built at the first call, not at program start, and lives until the program ends.
// Cases may therefore hold references and pointers into it. It is const because the tests that use
// it share the one object; a test that needs to change values has to build its own.
const MyTheme& theme()
{
    static const MyTheme shared;
    return shared;
}
} // namespace

TEST (MyTheme, ButtonMembersHoldTheirTableValues)
{
    using namespace tq::Fonts;
    struct Case
    {
        const char* member;
        // Holds the accessor itself, so the face is fetched when its row is checked and not while
        // the table is being built.
        std::function<const juce::Font&()> font;
        // The numbers in a row follow this order: 15.4f, 3, 0, 26, 6 for extendedButton1 means
        // font size 15.4, corner radius 3, border width 0, height 26 and extra 6. Reordering these
        // fields would silently shift the meaning of the rows.
        float fontSize, cornerRadius, borderWidth;
        int height;
        float extra; // the extended buttons' float; -1 for plain buttons
        const char* colours;
        // Finds the member in a given theme. Exactly one pointer of the pair is set, and which one
        // tells the loop whether the row describes a plain or an extended button.
        std::function<std::pair<const ButtonTheme*, const ExtendedButtonTheme*> (const MyTheme&)> pick;
    };
    // Makes a picker from a pointer to member. The inner lambda captures that pointer by value
    // because it outlives this call. The typed null lets make_pair produce the very pair type that
    // pick returns.
    const auto plain = [] (ButtonTheme MyTheme::*member) {
        return [member] (const MyTheme& t) { return std::make_pair (&(t.*member), (const ExtendedButtonTheme*) nullptr); };
    };
    // The mirror image of plain: the first pointer is null and the second is set, which sends the
    // row to the branch that also checks extra.
    const auto extended = [] (ExtendedButtonTheme MyTheme::*member) {
        return [member] (const MyTheme& t) { return std::make_pair ((const ButtonTheme*) nullptr, &(t.*member)); };
    };

    // Border colours are listed and checked even where the border width is 0. The normal state of
    // extendedButton4, for example, has width 0 and border 0x55ffffff.
    const Case cases[] = {
        { "button", robotoRegular, 15.4f, 3, 0, 26, -1, "0xffcbced0 / 0xff3f4a50 / 0x00000000 · 0xffffffff / 0xff3f4a50 / 0xff808689 · 0xffcbced0 / 0xff222121 / 0x00000000 · 0x33cbced0 / 0xff3f4a50 / 0xff000000", plain (&MyTheme::button) },
        { "extendedButton1", robotoRegular, 15.4f, 3, 0, 26, 6, "0xffcbced0 / 0xff3f4a50 / 0x00000000 · 0xffffffff / 0xff3f4a50 / 0xff808689 · 0xffcbced0 / 0xff222121 / 0x00000000 · 0x33cbced0 / 0xff3f4a50 / 0xff000000", extended (&MyTheme::extendedButton1) },
        { "darkButton", robotoMedium, 15.4f, 3, 1, 24, -1, "0xc0ffffff / 0xff1f2a2f / 0xff576e7a · 0xffffffff / 0xff1f2a2f / 0xff6f8895 · 0xffffa500 / 0xff474027 / 0xffffa500 · 0xffffffff / 0xff444444 / 0xff000000", plain (&MyTheme::darkButton) },
        { "tallButton", robotoMedium, 16, 0, 1, 40, -1, "0xc0ffffff / 0xff1f2a2f / 0xff576e7a · 0xffffffff / 0xff1f2a2f / 0xff6f8895 · 0xffffa500 / 0xff1f2a2f / 0xffffa500 · 0xffffffff / 0xff444444 / 0xff000000", plain (&MyTheme::tallButton) },
        { "monoButton", robotoMonoRegular, 14, 3, 0, 20, -1, "0xc0ffffff / 0xff3d4951 / 0x00000000 · 0xffffffff / 0xff4f5c64 / 0x00000000 · 0xffffffff / 0xff3d4951 / 0x00000000 · 0x66ffffff / 0x993d4951 / 0x00000000", plain (&MyTheme::monoButton) },
        { "smallButton", robotoRegular, 12.5f, 3, 1, 20, -1, "0xc0ffffff / 0x22888888 / 0x66ffffff · 0xffffffff / 0x44888888 / 0x88ffffff · 0xffffffff / 0x66888888 / 0x99ffffff · 0xffffffff / 0xff444444 / 0xff000000", plain (&MyTheme::smallButton) },
        { "ghostButton", robotoRegular, 13, 3, 0, 20, -1, "0x90ffffff / 0x001f2a2f / 0x00576e7a · 0xffffffff / 0x001f2a2f / 0x006f8895 · 0xffffffff / 0x22888888 / 0x006f8895 · 0xffffffff / 0x00444444 / 0x00000000", plain (&MyTheme::ghostButton) },
        { "greenButton", robotoMedium, 15.4f, 5, 2, 24, -1, "0xffffbbee / 0xff026c3d / 0xff576e7a · 0xffaaaaaa / 0xff222121 / 0xff6f8895 · 0xff222121 / 0xff808689 / 0xff6f8895 · 0xffffffff / 0xff444444 / 0xff000000", plain (&MyTheme::greenButton) },
        { "modalButton", robotoRegular, 15.4f, 3, 1, 24, -1, "0xffbfcdd3 / 0xff323e44 / 0xff0b0f11 · 0xffffa500 / 0xff262f34 / 0xff0b0f11 · 0xffffa500 / 0xff191f22 / 0xff343020 · 0x33ffffff / 0xff3f4c53 / 0xff3f4c53", plain (&MyTheme::modalButton) },
        { "extendedButton2", robotoMedium, 15.4f, 3, 1, 24, 4, "0xc0ffffff / 0xff1f2a2f / 0xff576e7a · 0xffffffff / 0xff1f2a2f / 0xff6f8895 · 0xffffa500 / 0xff474027 / 0xffffa500 · 0x66ffffff / 0x661f2a2f / 0x66576e7a", extended (&MyTheme::extendedButton2) },
        { "extendedButton3", robotoMedium, 15.4f, 3, 0, 24, 4, "0xc0ffffff / 0x00323e44 / 0x00576e7a · 0xffffffff / 0xff1f2a2f / 0xff6f8895 · 0xffffa500 / 0xff1f2a2f / 0xffffa500 · 0x44ffffff / 0x00444444 / 0x00000000", extended (&MyTheme::extendedButton3) },
        { "extendedButton4", robotoMedium, 15.4f, 0, 0, 30, 8, "0xc0ffffff / 0xff353a3d / 0x55ffffff · 0xffffffff / 0xff353a3d / 0xff6f8895 · 0xffffa500 / 0xff353a3d / 0xffffa500 · 0x44ffffff / 0x00444444 / 0x00000000", extended (&MyTheme::extendedButton4) },
        { "extendedButton5", robotoMedium, 15.4f, 0, 0, 24, 4, "0xc0ffffff / 0xff323e44 / 0x55ffffff · 0xffffffff / 0xff323e44 / 0xff6f8895 · 0xffffa500 / 0xff323e44 / 0xffffa500 · 0x44ffffff / 0x00444444 / 0x00000000", extended (&MyTheme::extendedButton5) },
        { "extendedButton6", robotoMedium, 15.4f, 3, 0, 24, 4, "0x90ffffff / 0x00323e44 / 0xff576e7a · 0xffffffff / 0xff1f2a2f / 0xff6f8895 · 0xffffa500 / 0xff1f2a2f / 0xffffa500 · 0xffffffff / 0xff444444 / 0xff000000", extended (&MyTheme::extendedButton6) },
    };

    for (const auto& c : cases)
    {
        // Adds the member's name to failures raised in this pass, including those inside
        // expectFont, whose own source line is the same for all rows.
        SCOPED_TRACE (c.member);
        const auto [plainButton, extendedButton] = c.pick (theme());
        // A generic lambda, because the two button types are separate; it compiles for both as
        // long as they name these fields alike. The button comes in as an argument since C++17
        // does not let a lambda capture a structured binding.
        const auto check = [&] (const auto& b) {
            expectFont (b.font, c.font());
            // Floats are compared exactly, so a theme value that reached 15.4 by arithmetic and
            // was off by one rounding step would fail.
            EXPECT_EQ (b.fontSize, c.fontSize);
            EXPECT_EQ (b.cornerRadius, c.cornerRadius);
            EXPECT_EQ (b.borderWidth, c.borderWidth);
            EXPECT_EQ (b.height, c.height);
            EXPECT_EQ (flatten (b.colours), tableColours (c.colours));
        };
        // The -1 in the extra column of plain rows is a filler that is not compared with anything,
        // since extra is read only in the other branch.
        if (plainButton != nullptr)
            check (*plainButton);
        else
        {
            check (*extendedButton);
            EXPECT_EQ (extendedButton->extra, c.extra);
        }
    }
}

TEST (MyTheme, IconButtonsCheckboxMonoTextAndSquareButtonHoldTheirValues)
{
    // These members share one type, so a plain reference replaces the picker of the button test.
    // It stays valid because it points into the static theme.
    struct Case { const char* member; const IconButtonTheme& style; float cornerRadius, borderWidth; int height, iconX; const char* colours; };
    const auto& t = theme();
    const Case cases[] = {
        { "iconButton", t.iconButton, 3, 1, 24, 4, "0xc0ffffff / 0xff1f2a2f / 0xff576e7a · 0xffffffff / 0xff1f2a2f / 0xff6f8895 · 0xffffa500 / 0xff474027 / 0xffffa500 · 0x66ffffff / 0x661f2a2f / 0x66576e7a" },
        { "flatIconButton", t.flatIconButton, 3, 0, 24, 4, "0xc0ffffff / 0xff323e44 / 0xff576e7a · 0xffffffff / 0xff1f2a2f / 0xff6f8895 · 0xffffa500 / 0xff1f2a2f / 0xffffa500 · 0x66ffffff / 0x00000000 / 0x00000000" },
        { "tallIconButton", t.tallIconButton, 0, 0, 30, 8, "0xc0ffffff / 0xff353a3d / 0x60ffffff · 0xffffffff / 0xff353a3d / 0xff6f8895 · 0xffffa500 / 0xff353a3d / 0xffffa500 · 0x66ffffff / 0x00000000 / 0x00000000" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.member);
        // Font, font size and icon size are the same for the three members, so they are written
        // here and not as columns of the table.
        expectFont (c.style.font, tq::Fonts::robotoMedium());
        EXPECT_EQ (c.style.fontSize, 15.4f);
        EXPECT_EQ (c.style.cornerRadius, c.cornerRadius);
        EXPECT_EQ (c.style.borderWidth, c.borderWidth);
        EXPECT_EQ (c.style.height, c.height);
        EXPECT_EQ (c.style.iconX, c.iconX);
        EXPECT_EQ (c.style.iconSize, 16.0f);
        EXPECT_EQ (flatten (c.style.colours), tableColours (c.colours));
    }

    expectFont (t.checkbox.font, tq::Fonts::robotoRegular());
    EXPECT_EQ (t.checkbox.fontSize, 15.0f);
    EXPECT_EQ (t.checkbox.height, 24);
    EXPECT_EQ (t.checkbox.checkedGlyph, tq::MaterialIcons::check_box);
    EXPECT_EQ (t.checkbox.uncheckedGlyph, tq::MaterialIcons::check_box_outline_blank);
    EXPECT_EQ (t.checkbox.glyphSize, 18.0f);
    // One colour per state here, so the slash separates states and not the parts of one. The last
    // word, 0x55ffffff, is the disabled text: alpha 0x55 is 85 of 255, one third.
    EXPECT_EQ (flattenEach (t.checkbox.text), tableColours ("0xc0ffffff / 0xc0ffffff / 0xc0ffffff / 0x55ffffff"));

    expectFont (t.monoText.font, tq::Fonts::robotoMonoRegular());
    EXPECT_EQ (t.monoText.fontSize, 13.0f);
    EXPECT_EQ (t.monoText.height, 20);
    EXPECT_EQ (t.monoText.padding, 10);
    // Seven single colours, not a four-state set, compared in the order in which the style's
    // container yields them. Adding a colour there makes the arrays differ in length and fails the
    // check.
    EXPECT_EQ (flattenEach (t.monoText.colours),
               tableColours ("0xff939292 / 0xffffffff / 0x99bdbdbd / 0xffcbced0 / 0xffffffff / 0xffcbced0 / 0x55ffffff"));

    const auto& s = t.squareButton;
    expectFont (s.font, tq::Fonts::robotoMedium());
    // Joins the eight numbers so that a failure shows them together. The expected text reads: font
    // size 13, corner radius 0, border width 1, width 60, height 60, icon scale 0.75, icon gap 4,
    // icon size 24.
    EXPECT_EQ (juce::String (s.fontSize) + " " + juce::String (s.cornerRadius) + " " + juce::String (s.borderWidth) + " "
                   + juce::String (s.width) + " " + juce::String (s.height) + " " + juce::String (s.iconScale) + " "
                   + juce::String (s.iconGap) + " " + juce::String (s.iconSize),
               "13 0 1 60 60 0.75 4 24");
    EXPECT_EQ (flatten (s.colours), tableColours ("0xffc6c9ca / 0xff344147 / 0xff101619 · 0xffffffff / 0xff344147 / 0xff4a5960 · 0xffffa500 / 0xff344147 / 0xff354349 · 0xff6b7274 / 0x66344147 / 0x66576e7a"));
}

TEST (MyTheme, ListsGridsAndScrollbarsHoldTheirTableValues)
{
    const auto& t = theme();
    struct ListCase { const char* member; const ListTheme& style; float cornerRadius; int rowHeight; const char* frameBorder; float frameBorderWidth; const char* rows; };
    // In the three tables the third state, down, is the one whose row shows the check mark; the
    // other states say false.
    const ListCase lists[] = {
        { "list", t.list, 3, 28, "0xff576e7a", 1, "0x99ffffff / 0xff323e44 / 0x00000000 / false · 0xffffffff / 0xff323e44 / 0x00ffffff / false · 0xffffffff / 0xff1f2a2f / 0x00000000 / true · 0x33ffffff / 0xff444444 / 0x00000000 / false" },
        { "flatList", t.flatList, 0, 28, "0x00000000", 0, "0x99ffffff / 0xff323e44 / 0xff576e7a / false · 0xffffffff / 0xff323e44 / 0xff6f8895 / false · 0xffffffff / 0xff1f2a2f / 0xff6f8895 / true · 0x33ffffff / 0xff444444 / 0x00000000 / false" },
        { "roundList", t.roundList, 5, 32, "0xff576e7a", 1, "0x99ffffff / 0xff323e44 / 0xff576e7a / false · 0xffffffff / 0xff323e44 / 0xff6f8895 / false · 0xffffffff / 0xff1f2a2f / 0xff6f8895 / true · 0x33ffffff / 0xff444444 / 0x00000000 / false" },
    };
    for (const auto& c : lists)
    {
        SCOPED_TRACE (c.member);
        expectFont (c.style.font, tq::Fonts::robotoMedium());
        EXPECT_EQ (c.style.fontSize, 15.4f);
        EXPECT_EQ (c.style.cornerRadius, c.cornerRadius);
        // No border is drawn at width 0, yet the rows still carry border colours, and those are
        // compared below with the rest.
        EXPECT_EQ (c.style.rowBorderWidth, 0.0f);
        EXPECT_EQ (c.style.rowHeight, c.rowHeight);
        EXPECT_EQ (c.style.textLeft, 26);
        EXPECT_EQ (c.style.textRight, 8);
        // The left side is a juce::String, so this compares characters and not the addresses of
        // two literals.
        EXPECT_EQ (hex (c.style.frameBorder), c.frameBorder);
        EXPECT_EQ (c.style.frameBorderWidth, c.frameBorderWidth);
        EXPECT_EQ (c.style.checkX, 5);
        EXPECT_EQ (c.style.glyphSize, 16.0f);
        EXPECT_EQ (c.style.checkGlyph, tq::MaterialIcons::check);
        EXPECT_EQ (flatten (c.style.rows), tableColours (c.rows));
    }

    struct GridCase { const char* member; const GridListTheme& style; const char* frameFill; const char* frameBorder; const char* colours; };
    // The cells of the two grids differ only in the hover state, where gridListAlt has 0xff000000
    // text on 0xffffdead. The frame fill and frame border differ as well, so a mix-up of the two
    // members shows in both places.
    const GridCase grids[] = {
        { "gridList", t.gridList, "0xff273339", "0xff576e7a", "0x99ffffff / 0xff323e44 / 0xff576e7a · 0xffffffff / 0xff323e44 / 0xff6f8895 · 0xffffffff / 0xff1f2a2f / 0xff6f8895 · 0x33ffffff / 0xff444444 / 0x00000000" },
        { "gridListAlt", t.gridListAlt, "0xfff919f0", "0xff00bfff", "0x99ffffff / 0xff323e44 / 0xff576e7a · 0xff000000 / 0xffffdead / 0xff6f8895 · 0xffffffff / 0xff1f2a2f / 0xff6f8895 · 0x33ffffff / 0xff444444 / 0x00000000" },
    };
    for (const auto& c : grids)
    {
        SCOPED_TRACE (c.member);
        expectFont (c.style.font, tq::Fonts::robotoMedium());
        EXPECT_EQ (c.style.fontSize, 15.4f);
        EXPECT_EQ (c.style.cornerRadius, 3.0f);
        EXPECT_EQ (c.style.cellBorderWidth, 0.0f);
        EXPECT_EQ (c.style.cellHeight, 28);
        EXPECT_EQ (hex (c.style.frameFill), c.frameFill);
        EXPECT_EQ (hex (c.style.frameBorder), c.frameBorder);
        EXPECT_EQ (c.style.frameBorderWidth, 1.0f);
        EXPECT_EQ (flatten (c.style.colours), tableColours (c.colours));
    }

    struct IconGridCase { const char* member; const IconGridTheme& style; const char* frameFill; float frameBorderWidth; };
    // The variants differ in frame fill and frame border width, 1 against 0. Their cell colours
    // are the same, so one literal inside the loop serves both.
    const IconGridCase iconGrids[] = { { "iconGrid", t.iconGrid, "0xff273339", 1 }, { "flatIconGrid", t.flatIconGrid, "0xff323e44", 0 } };
    for (const auto& c : iconGrids)
    {
        SCOPED_TRACE (c.member);
        EXPECT_EQ (c.style.cornerRadius, 3.0f);
        EXPECT_EQ (c.style.cellBorderWidth, 0.0f);
        EXPECT_EQ (c.style.iconPadding, 2);
        EXPECT_EQ (hex (c.style.frameFill), c.frameFill);
        EXPECT_EQ (hex (c.style.frameBorder), "0xff576e7a");
        EXPECT_EQ (c.style.frameBorderWidth, c.frameBorderWidth);
        EXPECT_EQ (flatten (c.style.colours), tableColours ("0x99ffffff / 0xff323e44 / 0xff576e7a · 0xffffffff / 0xff323e44 / 0xff6f8895 · 0xff442400 / 0xffff8800 / 0xff6f8895 · 0x33ffffff / 0xff444444 / 0x00000000"));
    }

    struct ScrollbarCase { const char* member; const ScrollbarTheme& style; const char* colours; };
    // Thumb colours agree in all four states, and the disabled state agrees completely. In the
    // first three states the track is where the two differ: scrollbar has equal transparent fill
    // and border, so a swap of those would go unseen there, while scrollbarAlt has a different
    // value for each.
    const ScrollbarCase scrollbars[] = {
        { "scrollbar", t.scrollbar, "0xff576e7a / 0xff323e44 / 0x00000000 / 0x00000000 · 0xff6f8895 / 0xbb323e44 / 0x00000000 / 0x00000000 · 0xff6f8895 / 0xff323e44 / 0x00000000 / 0x00000000 · 0xffffffff / 0xff444444 / 0xff444444 / 0xff000000" },
        { "scrollbarAlt", t.scrollbarAlt, "0xff576e7a / 0xff323e44 / 0xff000000 / 0xffff0000 · 0xff6f8895 / 0xbb323e44 / 0xffffff00 / 0xfff0f00f · 0xff6f8895 / 0xff323e44 / 0xff0ff00f / 0xff0f00ff · 0xffffffff / 0xff444444 / 0xff444444 / 0xff000000" },
    };
    for (const auto& c : scrollbars)
    {
        SCOPED_TRACE (c.member);
        const auto& s = c.style;
        // The expected text reads: reserved 3, width 12, shortest thumb 30, thumb corner radius 5,
        // thumb border 1, track border 0, track corner radius 2. The track gives its border before
        // its radius, the reverse of the thumb, so the 0 and the 2 must not be exchanged.
        EXPECT_EQ (juce::String (s.reserved) + " " + juce::String (s.width) + " " + juce::String (s.thumbMinLength) + " "
                       + juce::String (s.thumbCornerRadius) + " " + juce::String (s.thumbBorderWidth) + " "
                       + juce::String (s.trackBorderWidth) + " " + juce::String (s.trackCornerRadius),
                   "3 12 30 5 1 0 2");
        EXPECT_EQ (flatten (s.colours), tableColours (c.colours));
    }

    // Iterates over pointers because an initializer list cannot hold references. The two records
    // are of different types, but this field has the same type in both.
    for (const auto* frame : { &t.scrollableList.frameFill, &t.scrollableIconGrid.frameFill })
        EXPECT_EQ (hex (*frame), "0xff323e44");
    // Copies the common fields of two record types into tuples so that one loop can check both.
    // The braces need tuples of identical type, so changing a field's type in one record alone
    // stops this from compiling. make_tuple also turns the names, literals of different lengths,
    // into plain char pointers, which the same rule requires.
    for (const auto& [name, cornerRadius, border, borderColour, padding, separator, separatorColour] :
         { std::make_tuple ("scrollableList", t.scrollableList.cornerRadius, t.scrollableList.frameBorderWidth,
                            t.scrollableList.frameBorder, t.scrollableList.framePadding, t.scrollableList.separatorWidth,
                            t.scrollableList.separatorColour),
           std::make_tuple ("scrollableIconGrid", t.scrollableIconGrid.cornerRadius, t.scrollableIconGrid.frameBorderWidth,
                            t.scrollableIconGrid.frameBorder, t.scrollableIconGrid.framePadding,
                            t.scrollableIconGrid.separatorWidth, t.scrollableIconGrid.separatorColour) })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (cornerRadius, 4.0f);
        EXPECT_EQ (border, 1);
        EXPECT_EQ (hex (borderColour), "0xff576e7a");
        EXPECT_EQ (padding, 1);
        EXPECT_EQ (separator, 1);
        EXPECT_EQ (hex (separatorColour), "0xff576e7a");
    }
}

TEST (MyTheme, CombosPickersTextEditorAndColourGridHoldTheirTableValues)
{
    const auto& t = theme();
    // The four states are alike, so these boxes do not react to hover, press or disabling. Shared
    // by combo, scrollableCombo and iconPicker.
    const char* const flat = "0xffcbced0 / 0xff323e44 / 0x00000000 · 0xffcbced0 / 0xff323e44 / 0x00000000 · 0xffcbced0 / 0xff323e44 / 0x00000000 · 0xffcbced0 / 0xff323e44 / 0x00000000";
    // Hover and down are alike; the disabled state keeps the fill, drops the text alpha to 0x28
    // and has a transparent border. Shared by the four combos with corner radius 3 and border
    // width 1.
    const char* const round = "0x9affffff / 0xff1f2a2f / 0xff576e7a · 0xffffffff / 0xff1f2a2f / 0xff6f8895 · 0xffffffff / 0xff1f2a2f / 0xff6f8895 · 0x28ffffff / 0xff1f2a2f / 0x00000000";

    // The combos have different types because their pop-ups differ, so each is reduced to the same
    // list of strings before it goes into the table. The glyph is turned into a name, and a
    // different glyph becomes "?", which cannot match the expected text.
    const auto comboDump = [] (const auto& combo) {
        return juce::StringArray { juce::String (combo.fontSize), juce::String (combo.cornerRadius), juce::String (combo.borderWidth),
                                   juce::String (combo.height), juce::String (combo.textLeft), juce::String (combo.textRight),
                                   juce::String (combo.arrowRight), juce::String (combo.glyphSize),
                                   combo.arrowGlyph == tq::MaterialIcons::arrow_drop_down ? "arrow_drop_down" : "?" };
    };
    // Fonts and colours are held by value here. A copied juce::Font keeps pointing at the same
    // typeface, so the pointer comparison in expectFont still holds.
    struct Box { const char* member; juce::StringArray values; juce::Font font; StateBoxColours colours; float cornerRadius, borderWidth; const char* expected; const juce::Font& face; };
    const Box boxes[] = {
        { "combo", comboDump (t.combo), t.combo.font, t.combo.colours, 0, 0, flat, tq::Fonts::robotoMonoSemiBold() },
        { "roundCombo", comboDump (t.roundCombo), t.roundCombo.font, t.roundCombo.colours, 3, 1, round, tq::Fonts::robotoMedium() },
        { "comboGridAlt", comboDump (t.comboGridAlt), t.comboGridAlt.font, t.comboGridAlt.colours, 3, 1, round, tq::Fonts::robotoMedium() },
        { "comboGrid", comboDump (t.comboGrid), t.comboGrid.font, t.comboGrid.colours, 3, 1, round, tq::Fonts::robotoMedium() },
        { "scrollableCombo", comboDump (t.scrollableCombo), t.scrollableCombo.font, t.scrollableCombo.colours, 0, 0, flat, tq::Fonts::robotoMonoSemiBold() },
        { "colourCombo", comboDump (t.colourCombo), t.colourCombo.font, t.colourCombo.colours, 3, 1, round, tq::Fonts::robotoMedium() },
    };
    for (const auto& b : boxes)
    {
        SCOPED_TRACE (b.member);
        expectFont (b.font, b.face);
        // Only corner radius and border width vary, and they pass through the same juce::String
        // conversion as the theme's values, so both sides are formatted alike. roundCombo, for
        // example, expects 15.4, 3, 1, 24, 8, 26, 5, 20, arrow_drop_down.
        EXPECT_EQ (b.values, (juce::StringArray { "15.4", juce::String (b.cornerRadius), juce::String (b.borderWidth), "24", "8", "26", "5", "20", "arrow_drop_down" }));
        EXPECT_EQ (flatten (b.colours), tableColours (b.expected));
    }

    struct PickerCase { const char* member; juce::StringArray values; StateBoxColours colours; const char* expected; };
    // Unlike comboDump it has no font size and includes the width, so the two lists are not
    // interchangeable although both hold nine entries.
    const auto pickerDump = [] (const auto& picker) {
        return juce::StringArray { juce::String (picker.cornerRadius), juce::String (picker.borderWidth), juce::String (picker.width),
                                   juce::String (picker.height), juce::String (picker.textLeft), juce::String (picker.textRight),
                                   juce::String (picker.arrowRight), juce::String (picker.glyphSize),
                                   picker.arrowGlyph == tq::MaterialIcons::arrow_drop_down ? "arrow_drop_down" : "?" };
    };
    const PickerCase pickers[] = {
        { "colourPicker", pickerDump (t.colourPicker), t.colourPicker.colours, "0xffcbced0 / 0xff323e44 / 0x00000000 · 0xffffffff / 0xff323e44 / 0x00000000 · 0xffffffff / 0xff323e44 / 0x00000000 · 0x28ffffff / 0xff323e44 / 0x00000000" },
        { "iconPicker", pickerDump (t.iconPicker), t.iconPicker.colours, flat },
    };
    for (const auto& p : pickers)
    {
        SCOPED_TRACE (p.member);
        // In pickerDump's order: corner radius 0, border width 0, width 49, height 24, text left
        // 8, text right 26, arrow right 5, glyph size 20, then the glyph's name.
        EXPECT_EQ (p.values, (juce::StringArray { "0", "0", "49", "24", "8", "26", "5", "20", "arrow_drop_down" }));
        EXPECT_EQ (flatten (p.colours), tableColours (p.expected));
    }

    const auto& e = t.textEditor;
    expectFont (e.font, tq::Fonts::robotoMonoSemiBold());
    EXPECT_EQ (e.fontSize, 15.4f);
    EXPECT_EQ (e.cornerRadius, 0.0f);
    EXPECT_EQ (e.outlineWidth, 0.0f);
    // Separate fields are gathered into an array whose element type is deduced, so all six must be
    // of one type. The unfocused three come first. Focus changes only the text, from 0xffcbced0 to
    // 0xffffffff; background and outline stay the same.
    EXPECT_EQ (flattenEach (std::array { e.text, e.background, e.outline, e.focusedText, e.focusedBackground, e.focusedOutline }),
               tableColours ("0xffcbced0 / 0xff323e44 / 0x00000000 / 0xffffffff / 0xff323e44 / 0x00000000"));

    const auto& g = t.colourGrid;
    EXPECT_EQ (g.cornerRadius, 2.0f);
    EXPECT_EQ (g.outlineWidth, 2.0f);
    EXPECT_EQ (g.cellHeight, 22);
    EXPECT_EQ (hex (g.frameFill), "0xff273339");
    EXPECT_EQ (hex (g.frameBorder), "0xff000000");
    EXPECT_EQ (g.frameBorderWidth, 0.0f);
    // The outline is transparent when normal or disabled, 0x77000000 on hover and opaque when
    // down, so a cell shows its state through the outline alone. The frame border is a separate
    // setting with width 0.
    EXPECT_EQ (flattenEach (g.outline), tableColours ("0x00000000 / 0x77000000 / 0xff000000 / 0x00000000"));
}

// The pop-ups of the combos and pickers and the parts of the scrollable records are copies of their
// source members, taken while the set is built; a copy shares fonts and glyphs but no later change.
TEST (MyTheme, EmbeddedMembersAreCopiesOfTheirSources)
{
    // A set of its own, since the edits below would otherwise reach the other tests through the
    // shared one.
    MyTheme t;
    EXPECT_EQ (t.combo.list, t.list);
    EXPECT_EQ (t.roundCombo.list, t.roundList);
    EXPECT_EQ (t.comboGrid.grid, t.gridList);
    EXPECT_EQ (t.comboGridAlt.grid, t.gridListAlt);
    // The source is flatList and not list, which combo uses. Swapping them would change the frame
    // border and the corner radius, 0 against 3.
    EXPECT_EQ (t.scrollableList.list, t.flatList);
    EXPECT_EQ (t.scrollableList.scrollbar, t.scrollbar);
    EXPECT_EQ (t.scrollableIconGrid.grid, t.flatIconGrid);
    EXPECT_EQ (t.scrollableIconGrid.scrollbar, t.scrollbar);
    // Copies nest here: scrollableCombo holds a scrollableList that holds its own list and
    // scrollbar. The inner parts must have their final values before the outer copy is taken, or
    // this comparison fails.
    EXPECT_EQ (t.scrollableCombo.list, t.scrollableList);
    EXPECT_EQ (t.colourCombo.grid, t.colourGrid);
    EXPECT_EQ (t.colourPicker.grid, t.colourGrid);
    EXPECT_EQ (t.iconPicker.grid, t.scrollableIconGrid);
    // Checks that both fonts point at one typeface object, which goes further than having equal
    // settings.
    EXPECT_EQ (t.combo.list.font.getTypefacePtr(), t.list.font.getTypefacePtr());

    // 99 and 40 differ from the table's 28 and 12, so a member that referred to its source instead
    // of copying it would show the new number below.
    t.list.rowHeight = 99;
    t.scrollbar.width = 40;
    EXPECT_EQ (t.combo.list.rowHeight, 28);
    EXPECT_EQ (t.scrollableList.scrollbar.width, 12);

    // A copied set equals its source and is independent of it.
    MyTheme copy = t;
    // The copy was taken after the edits, so it carries row height 99 and scrollbar width 40 as
    // well; equality is with t as it stands now, not with a fresh set.
    EXPECT_EQ (copy, t);
    copy.button.height = 1;
    EXPECT_EQ (t.button.height, 26);
    // Also shows that the comparison takes the button's height into account, as that is the one
    // value changed since the copy was made.
    EXPECT_FALSE (copy == t);
    // Uses two fresh sets because t has been edited. An empty result means that building the
    // default set twice gives the same values.
    EXPECT_TRUE (tq::differences (MyTheme(), MyTheme()).isEmpty());
}
