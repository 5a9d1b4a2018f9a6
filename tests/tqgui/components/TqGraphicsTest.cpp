/*
 * Checks the drawing helpers pixel by pixel and the look-and-feel that carries the theme over to
 * the framework's own widgets. The box tests paint on a small opaque canvas and compare single
 * pixels near the edges, where a shift of half a pixel shows. The look-and-feel tests select a
 * theme, then read back colours, tooltip positions or painted parts. A switch of theme reaches an
 * existing look-and-feel in these tests through applyThemeColours, so that call follows each
 * select.
 */
#include "common/GuiHarness.h"
#include "tqgui/Fonts.h"
#include "tqgui/components/TQLookAndFeel.h"
#include "tqgui/themes/Themes.h"
#include "widgets/Shapes.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour paper (0xff000000);
const juce::Colour inner (0xff20c020);
const juce::Colour outer (0xffe02020);

// Opaque black, 60 by 40. The boxes drawn at (10, 10) with size 40 by 20 cover columns 10 to 49
// and rows 10 to 29, which leaves paper on every side.
juce::Image canvas()
{
    juce::Image image (juce::Image::ARGB, 60, 40, true);
    juce::Graphics (image).fillAll (paper);
    return image;
}

// Writes a colour in the form that vbtest::colourAt returns, so both can be compared as text. The
// padding keeps leading zeros: 0x0a000000 would otherwise come out one digit short.
juce::String hex (juce::Colour c) { return "0x" + juce::String::toHexString ((juce::int64) c.getARGB()).paddedLeft ('0', 8); }
} // namespace

TEST (TqGraphics, BoxesMatchShapesExceptTheRoundedOutlineIsHalfAPixelSmaller)
{
    // Square boxes are the same drawing.
    auto a = canvas(), b = canvas();
    { juce::Graphics g (a); TqGraphics::drawBox (g, 10, 10, 40, 20, 2.0f, 0.0f, inner, outer); }
    { juce::Graphics g (b); Shapes::drawBox (g, 10, 10, 40, 20, 2.0f, 0.0f, inner, outer); }
    // The first corner, a pixel within the 2 pixel border, the first pixel inside it and the last
    // corner.
    for (auto [x, y] : { std::pair { 10, 10 }, { 11, 20 }, { 12, 12 }, { 49, 29 } })
        EXPECT_EQ (vbtest::colourAt (a, x, y), vbtest::colourAt (b, x, y)) << x << "," << y;

    // Rounded and bordered: the outline ends 0.5 px short at the right and bottom, so the outermost
    // right-hand column is only partly covered, while the left one is full.
    auto tq = canvas(), shapes = canvas();
    { juce::Graphics g (tq); TqGraphics::drawRoundedBox (g, 10, 10, 40, 20, 4.0f, 2.0f, inner, outer); }
    { juce::Graphics g (shapes); Shapes::drawRoundedBox (g, 10, 10, 40, 20, 4.0f, 2.0f, inner, outer); }
    // Row 20 is at half height, away from the rounded corners, so only the straight sides count
    // here.
    EXPECT_EQ (vbtest::colourAt (tq, 10, 20), hex (outer));
    EXPECT_EQ (vbtest::colourAt (shapes, 49, 20), hex (outer));
    EXPECT_NE (vbtest::colourAt (tq, 49, 20), hex (outer));
    // The outline ends at 49.5 instead of 50. It covers half of column 49, which mixes with the
    // paper, and all of column 48.
    EXPECT_EQ (vbtest::colourAt (tq, 48, 20), hex (outer));
}

TEST (TqGraphics, GradientBoxLayersOuterAndInsetInnerBoxes)
{
    // With a border: outer box everywhere, inner box inset 1.5 borders at the sides, 1 at top and bottom.
    auto image = canvas();
    { juce::Graphics g (image); TqGraphics::drawGradientBox (g, 10, 10, 40, 20, inner, inner, 2.0f, 0.0f, outer, outer); }
    // Outer and inner boxes use one colour for both gradient ends, so exact comparisons hold in
    // any row. Columns 10 to 12 belong to the border and column 13 is the first inner one.
    EXPECT_EQ (vbtest::colourAt (image, 10, 20), hex (outer));
    EXPECT_EQ (vbtest::colourAt (image, 12, 20), hex (outer)) << "1.5 borders = 3 px at the sides";
    EXPECT_EQ (vbtest::colourAt (image, 13, 20), hex (inner));
    EXPECT_EQ (vbtest::colourAt (image, 30, 11), hex (outer));
    EXPECT_EQ (vbtest::colourAt (image, 30, 12), hex (inner)) << "1 border = 2 px at the top";
    // The same 2 pixels at the bottom: the box ends after row 29, so rows 28 and 29 are border and
    // row 27 is still inside.
    EXPECT_EQ (vbtest::colourAt (image, 30, 27), hex (inner));
    EXPECT_EQ (vbtest::colourAt (image, 30, 28), hex (outer));

    // Without a border: only the inner layer, over the whole box; a gradient runs top to bottom.
    auto flat = canvas();
    { juce::Graphics g (flat); TqGraphics::drawGradientBox (g, 10, 10, 40, 20, juce::Colours::white, juce::Colours::black, 0.0f, 0.0f, outer, outer); }
    // Rows 10 and 29 are the first and last of the box, so the colours there are almost, but not
    // exactly, the white and black ends.
    EXPECT_GT (flat.getPixelAt (30, 10).getBrightness(), 0.9f);
    EXPECT_LT (flat.getPixelAt (30, 29).getBrightness(), 0.1f);
    EXPECT_EQ (vbtest::colourAt (flat, 10, 20).substring (0, 4), "0xff");
    // The column just left of the box keeps the paper colour, so nothing spills over the edge.
    EXPECT_EQ (vbtest::colourAt (flat, 9, 20), hex (paper));
}

TEST (TqGraphics, TextWidthIsTheLaidOutWidthRoundedUp)
{
    const auto font = tq::Fonts::robotoRegular().withHeight (13.6f);
    EXPECT_EQ (TqGraphics::getTextWidth ({}, font), 0.0f);
    // A single blank keeps its width; only the empty string measures 0.
    EXPECT_EQ (TqGraphics::getTextWidth (" ", font), std::ceil (font.getStringWidthFloat (" ")));
    const auto width = TqGraphics::getTextWidth ("Audio Device Error", font);
    EXPECT_EQ (width, std::floor (width));
    // Rounding up adds less than 1; the rest of the tolerance allows for a laid-out line that
    // differs slightly from the font's own sum.
    EXPECT_NEAR (width, font.getStringWidthFloat ("Audio Device Error"), 2.0f);
}

TEST (TQLookAndFeel, FrameworkColoursFollowTheTheme)
{
    vbtest::ThemeScope scope ("Light");
    tq::TQLookAndFeel lnf;
    for (const auto& name : vbtest::themeNames())
    {
        scope.select (name);
        lnf.applyThemeColours();
        auto& theme = *tq::Themes::getInstance().theme;
        SCOPED_TRACE (name.toStdString());
        // The id is the look-and-feel's record of which theme its colours were taken from.
        EXPECT_EQ (lnf.getCachedThemeId(), theme.id);
        EXPECT_EQ (lnf.findColour (juce::ResizableWindow::backgroundColourId), theme.colors[27]);
        EXPECT_EQ (lnf.findColour (juce::Label::textColourId), theme.colors[13]);
        const auto& button = theme.buttonStyles[0][0];
        EXPECT_EQ (lnf.findColour (juce::TextButton::buttonColourId), button.fillColor);
        // An alpha of 64 out of 255, about a quarter. The cast picks the overload that takes 0 to
        // 255; the float one expects 0 to 1.
        EXPECT_EQ (lnf.findColour (juce::TextButton::buttonOnColourId), button.fillColor.withAlpha ((juce::uint8) 64));
        EXPECT_EQ (lnf.findColour (juce::TextButton::textColourOffId), button.textColor);
        // Popup menus borrow the button table: variant 8 at rest for plain items and its hover
        // state for the highlighted one.
        const auto& item = theme.buttonStyles[8][0];
        const auto& hovered = theme.buttonStyles[8][1];
        EXPECT_EQ (lnf.findColour (juce::PopupMenu::backgroundColourId), item.fillColor);
        EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedBackgroundColourId), hovered.fillColor);
        EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedTextColourId), hovered.textColor);
        EXPECT_EQ (lnf.findColour (juce::ToggleButton::tickColourId), theme.colors[17]);
        const auto* select = tq::findStyle (theme.selectStyles, 0, 0);
        // findStyle returns a pointer, so a missing entry must stop the test here before it is
        // used.
        ASSERT_NE (select, nullptr);
        EXPECT_EQ (lnf.findColour (juce::ComboBox::backgroundColourId), select->fillColor);
        // A style without a border must give a transparent outline, because the combo box has a
        // colour for it but no switch to turn it off.
        EXPECT_EQ (lnf.findColour (juce::ComboBox::outlineColourId), select->showBorder ? select->borderColor : juce::Colours::transparentBlack);
        const auto* field = tq::findStyle (theme.textFieldStyles, 0, 0);
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (lnf.findColour (juce::TextEditor::textColourId), field->textColor);
        EXPECT_EQ (lnf.findColour (juce::CaretComponent::caretColourId), field->caretColor);
    }
    EXPECT_EQ (lnf.getTypefaceForFont (juce::Font (14.0f))->getName(), tq::Fonts::robotoRegularTypeface()->getName());
    EXPECT_EQ (lnf.getPopupMenuFont().getHeight(), 14.0f);
}

TEST (TQLookAndFeel, TooltipNearTheBottomRightOpensAboveLeftAndStaysInside)
{
    tq::TQLookAndFeel lnf;
    const juce::Rectangle<int> parent (0, 0, 400, 300);
    const auto bottomRight = lnf.getTooltipBounds ("Metronome", { 390, 290 }, parent);
    // Near the far corner the tooltip has to lie wholly above and to the left of the pointer, or
    // it would leave the parent.
    EXPECT_LT (bottomRight.getBottom(), 290);
    EXPECT_LT (bottomRight.getRight(), 390);
    EXPECT_TRUE (parent.contains (bottomRight));

    const auto topLeft = lnf.getTooltipBounds ("Metronome", { 10, 10 }, parent);
    // The offsets from the pointer are 24 across and 6 down: 10 + 24 = 34 and 10 + 6 = 16.
    EXPECT_EQ (topLeft.getPosition(), juce::Point<int> (34, 16)) << "right of and below the pointer";

    // A tooltip wider than its parent is cut to it and starts at its left edge.
    const auto narrow = lnf.getTooltipBounds ("A rather long tooltip text", { 5, 5 }, { 0, 0, 40, 300 });
    // The usual offset would start it at 5 + 24 = 29, with only 11 of the 40 pixels left.
    EXPECT_EQ (narrow.getX(), 0);
    EXPECT_EQ (narrow.getWidth(), 40);
}

TEST (TQLookAndFeel, FrameworkPartsInBothThemes)
{
    // Popup items (plain, highlighted, ticked, disabled, separator), tree arrows and scroll bars,
    // painted as the framework would ask for them.
    vbtest::ThemeScope scope ("Light");
    for (const auto& name : vbtest::themeNames())
    {
        scope.select (name);
        tq::TQLookAndFeel lnf;
        juce::Image image (juce::Image::ARGB, 220, 220, true);
        juce::Graphics g (image);
        g.fillAll (lnf.findColour (juce::PopupMenu::backgroundColourId));
        // The five flags are separator, active, highlighted, ticked and has submenu, in this
        // order. Each row below changes the ones it is about, and the rows are stacked 24 pixels
        // apart.
        lnf.drawPopupMenuItem (g, { 0, 0, 160, 24 }, false, true, false, false, false, "Open", "Ctrl+O", nullptr, nullptr);
        lnf.drawPopupMenuItem (g, { 0, 24, 160, 24 }, false, true, true, false, true, "Recent", {}, nullptr, nullptr);
        lnf.drawPopupMenuItem (g, { 0, 48, 160, 24 }, false, true, false, true, false, "Snap to grid", {}, nullptr, nullptr);
        lnf.drawPopupMenuItem (g, { 0, 72, 160, 24 }, false, false, false, false, false, "Disabled", {}, nullptr, nullptr);
        lnf.drawPopupMenuItem (g, { 0, 96, 160, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        // The last two flags are open and mouse over: first an open arrow at rest, then a closed
        // one under the pointer.
        lnf.drawTreeviewPlusMinusBox (g, { 0, 110, 40, 40 }, {}, true, false);
        lnf.drawTreeviewPlusMinusBox (g, { 40, 110, 40, 40 }, {}, false, true);
        juce::ScrollBar bar (true);
        // The thumb starts at 40 and is 60 long; the last two flags are mouse over and mouse down,
        // so the second bar is drawn pressed.
        lnf.drawScrollbar (g, bar, 180, 0, 10, 180, true, 40, 60, false, false);
        lnf.drawScrollbar (g, bar, 200, 0, 10, 180, true, 40, 60, true, true);
        {
            // A tooltip as a tooltip window would draw it, at the size the look-and-feel asks for.
            const auto tip = lnf.getTooltipBounds ("Metronome", { 0, 0 }, { 0, 0, 400, 400 });
            // Restores the origin at the end of the block, so the shift applies to the tooltip
            // alone.
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (4, 186);
            lnf.drawTooltip (g, "Metronome", tip.getWidth(), tip.getHeight());
        }
        vbtest::saveSnapshot (image, "tqgui", "lookandfeel-" + name.toLowerCase());

        // The ticked item shows the check icon in the item's text colour.
        int inked = 0;
        // A 15 by 16 pixel area at the left of the third row, which spans y 48 to 72. It counts
        // the pixels that differ from the menu background and asks for more than 10 of the 240,
        // enough for an icon but not tied to its exact shape.
        for (int x = 5; x < 20; ++x)
            for (int y = 52; y < 68; ++y)
                inked += image.getPixelAt (x, y) != lnf.findColour (juce::PopupMenu::backgroundColourId) ? 1 : 0;
        EXPECT_GT (inked, 10) << name;
    }
}
