/*
 * Fills the button table with its colours, entry by entry, from two local tables: a row of eight
 * colours for each state, and a list of small functions that each repaint part of one entry. The
 * functions come from the helpers below and from the shared recipes inside the builder, and they
 * hold their colours by value. writeButtonTable hands each variant and state to a callback, which
 * writes the state's row first and then lets applyEntryChanges run the listed changes over it. The
 * order matters, because a change sets only the fields it names and relies on the row for the
 * rest.
 */
#include "tqgui/themes/ThemeDark.h"

// The Dark button table: the default table's geometry and flags with the Dark colours. Every entry
// takes variant 0's colours of its state, then the colours its variant changes; the only flag the
// Dark table changes is the solid fill of variant 18.

namespace tq
{
namespace
{
using Change = std::function<void (ButtonStyle&)>;

// The colour is captured by value because the returned function runs long after this parameter is
// gone.
Change text (juce::Colour colour)
{
    return [colour] (ButtonStyle& b) { b.textColor = colour; };
}

// Sets the solid colour alone. The gradient's top and bottom stay those of the state's row, so an
// entry whose flags select the gradient does not show this colour.
Change fill (juce::Colour colour)
{
    return [colour] (ButtonStyle& b) { b.fillColor = colour; };
}

// Like fill, this leaves the gradient colours alone. For variant 20 at rest it gives black text
// and a solid 0xffffa500, while the top and bottom stay 0xff7f7f7f and 0xff666666.
Change textAndFill (juce::Colour textColour, juce::Colour fillColour)
{
    return [=] (ButtonStyle& b) { b.textColor = textColour; b.fillColor = fillColour; };
}
} // namespace

// Everything is worked out once, when the builder runs: textColor() and disabledText() are read
// here and copied into the changes, so a later change of the text colour reaches the table only if
// the builder runs again.
void ThemeDark::initButtonStyles()
{
    const auto white = argb (0xffffffff);
    const auto black = argb (0xff000000);
    const auto light = argb (0xffe0e0e0); // the Dark text colour
    // Shared widely: it is the body of the base rows, the source of the primary buttons' pressed
    // fill and the text of several quiet states, so a new value here moves all of them together.
    const auto grey = argb (0xff666666);
    const auto edge = argb (0xff888888);
    const auto dim = argb (0xff555555);
    const auto accent = argb (0xff81cdf4);
    const auto accentDark = argb (0xff6baacb);
    const auto accentText = argb (0xff2b4451);
    const auto shadow = black.withAlpha (0.6f); // 0x99000000

    // Variant 0 by state: text, fill, fill top, fill bottom, border, border top, border bottom,
    // shadow. Whether the fill shows as the solid colour or the gradient follows the entry's flags.
    struct Colors { juce::Colour text, fill, fillTop, fillBottom, border, borderTop, borderBottom, shadow; };
    // Indexed by the state number, so the rows must keep the order of the button state constants.
    // brighter (x) divides the distance to white by 1 + x: for grey, 255 - (255 - 102) / 1.2 gives
    // 127, a top of 0xff7f7f7f. The disabled row dims its solid fill and border but builds its
    // gradient from grey, like the normal row.
    const Colors base[numButtonStates] = {
        /* normal   */ { light, grey, grey.brighter (0.2f), grey, edge, edge.brighter (1.0f), edge.darker (1.0f), shadow },
        /* hover    */ { white, grey, grey.brighter (0.2f), grey, edge, edge.brighter (1.0f), edge.darker (1.0f), shadow },
        /* pressed  */ { white, grey, grey.brighter (0.1f), grey, edge, edge.brighter (1.0f), edge.darker (1.0f), shadow },
        /* disabled */ { argb (0xff999999), dim, grey.brighter (0.2f), grey, dim, dim.brighter (0.1f), dim.darker (0.1f), shadow },
        /* active   */ { accent, accent, grey.brighter (0.15f), grey.darker (0.15f), accentDark, accentDark.brighter (2.0f), accentDark.darker (1.0f), shadow },
    };

    // The primary buttons (variants 1 and 19): accent boxes with the accent's dark border.
    const auto accentBorder = [=] (ButtonStyle& b)
    {
        b.borderColor = accentDark;
        b.borderTopColor = accentDark.brighter (2.0f); // 0xffcde2ed
        b.borderBottomColor = accentDark.darker (1.0f); // 0xff355565
    };
    // Touches only the gradient, so it can serve alone: the disabled variant 1 keeps the dim solid
    // fill, border and 0xff999999 text of its row and gains just the accent gradient.
    const auto accentFill = [=] (ButtonStyle& b)
    {
        b.fillTopColor = accent.brighter (0.15f); // 0xff91d3f5
        b.fillBottomColor = accent.darker (0.15f); // 0xff70b2d4
    };
    const Change primaryNormal = [=] (ButtonStyle& b)
    {
        b.textColor = accentText;
        b.fillColor = accent;
        accentFill (b);
        accentBorder (b);
    };
    // The solid fill equals the gradient's top, so the button lightens whichever of the two the
    // entry's flags select.
    const Change primaryHover = [=] (ButtonStyle& b)
    {
        b.textColor = black;
        b.fillColor = accent.brighter (0.25f); // 0xff9ad7f6
        b.fillTopColor = accent.brighter (0.25f);
        b.fillBottomColor = accent.darker (0.05f); // 0xff7ac3e8
        accentBorder (b);
    };
    // The box drops from accent to grey while the accent border stays. darker (x) divides each
    // channel by 1 + x, so grey's 102 becomes 102 / 1.05 = 97, or 0x61.
    const Change primaryPressed = [=] (ButtonStyle& b)
    {
        b.textColor = black;
        b.fillColor = grey.darker (0.05f); // 0xff616161
        b.fillTopColor = grey.brighter (0.2f).darker (0.05f); // 0xff787878
        b.fillBottomColor = edge.darker (1.0f).darker (0.05f); // 0xff404040
        accentBorder (b);
    };
    // Needs no accentBorder call: the active row already carries the same three border colours.
    const Change primaryActive = [=] (ButtonStyle& b)
    {
        b.textColor = accentText;
        b.fillColor = accentDark;
        b.fillTopColor = accentDark.brighter (0.15f); // 0xff7eb5d1
        b.fillBottomColor = accentDark.darker (0.15f); // 0xff5d93b0
    };
    // Makes a change for one text colour; the inner function copies the colour, since it outlives
    // this call. The shadow's alpha of 0x55 is a third of full strength, against 0x99 in the base
    // rows. Fill and the other border colours stay the row's.
    const auto tile = [] (juce::Colour textColour) -> Change
    {
        return [=] (ButtonStyle& b)
        {
            b.textColor = textColour;
            b.borderBottomColor = argb (0xff222222);
            b.shadowColor = argb (0x55000000);
        };
    };
    // Leaves borderColor at the row's value and sets only the gradient's two ends, with the top
    // the lighter: 255 - (255 - 119) / 1.5 gives 164, or 0xa4.
    const Change squareBorder = [] (ButtonStyle& b)
    {
        b.borderTopColor = argb (0xff777777).brighter (0.5f); // 0xffa4a4a4
        b.borderBottomColor = argb (0xff777777);
    };
    // Clears gradientFill so that the solid colour is the one shown; without that the row's grey
    // gradient could cover it. It also carries its own copy of squareBorder. The pressed and
    // disabled entries of variant 18 do not go through here, so their flag stays as the table
    // writer set it.
    const auto squareFill = [=] (juce::Colour colour) -> Change
    {
        return [=] (ButtonStyle& b) { b.gradientFill = false; b.fillColor = colour; squareBorder (b); };
    };
    // The text is left to the state's row, so it still brightens from light to white on hover.
    const auto panelBox = [] (juce::Colour colour) -> Change
    {
        return [=] (ButtonStyle& b) { b.fillColor = colour; b.borderColor = argb (0xffcccccc); };
    };
    // Used for the active state of variants 23 and 24, where the colour moves from the letter to
    // the box and the letter turns black to stay readable on it.
    const auto tagColour = [=] (juce::Colour colour) -> Change
    {
        return [=] (ButtonStyle& b) { b.textColor = black; b.fillColor = colour; };
    };

    const auto dimText = light.darker (1.0f); // 0xff707070
    const auto orange = argb (0xffffa500);
    const auto red = argb (0xffff0000);
    const auto green = argb (0xff38c071);
    const auto rose = argb (0xffe34646);

    // Where a variant's colours differ from variant 0's in the same state; a variant or state not
    // listed has variant 0's colours. Variants 13 and 16 have them in every state.
    const ButtonEntryChange changes[] = {
        { 1, buttonNormal, primaryNormal },
        { 1, buttonHover, primaryHover },
        { 1, buttonPressed, primaryPressed },
        { 1, buttonDisabled, accentFill },
        { 1, buttonActive, primaryActive },
        { 2, buttonNormal, text (accent) },
        { 2, buttonHover, text (light) },
        { 2, buttonDisabled, text (accent) },
        { 3, buttonHover, text (light) },
        { 3, buttonPressed, text (black) },
        { 3, buttonActive, text (light) },
        { 4, buttonHover, text (light) },
        { 4, buttonPressed, text (black) },
        { 4, buttonActive, text (light) },
        { 5, buttonNormal, fill (argb (0xffe3e3e3)) },
        { 5, buttonHover, fill (argb (0xff4a4b4d)) },
        { 5, buttonPressed, fill (argb (0xff4a4b4d)) },
        { 5, buttonDisabled, textAndFill (argb (0xff888888), argb (0xffe3e3e3)) },
        { 5, buttonActive, fill (argb (0xff4a4b4d)) },
        { 6, buttonPressed, text (accent) },
        { 6, buttonDisabled, text (light) },
        { 7, buttonDisabled, text (light) },
        { 8, buttonHover, fill (argb (0xff777777)) },
        { 8, buttonPressed, fill (argb (0xffeeeeee)) },
        { 8, buttonDisabled, text (light) },
        { 8, buttonActive, fill (argb (0xff96d5f5).brighter (2.5f)) }, // 0xffe1f3fc
        { 9, buttonHover, text (light) },
        { 9, buttonDisabled, text (disabledText()) },
        { 9, buttonActive, text (light) },
        { 10, buttonNormal, text (dimText) },
        { 10, buttonHover, text (light) },
        { 10, buttonDisabled, text (dimText) },
        { 10, buttonActive, text (light) },
        { 11, buttonNormal, tile (argb (0xffeeeeee)) },
        { 11, buttonHover, tile (argb (0xffeeeeee)) },
        { 11, buttonPressed, tile (argb (0xffeeeeee)) },
        { 11, buttonDisabled, tile (argb (0xffaaaaaa)) },
        { 11, buttonActive, tile (argb (0xffeeeeee)) },
        { 12, buttonNormal, panelBox (argb (0xff404144)) },
        { 12, buttonHover, panelBox (argb (0xff404144)) },
        { 12, buttonPressed, panelBox (argb (0xff333333)) },
        { 12, buttonDisabled, panelBox (argb (0xff404144)) },
        { 12, buttonActive, panelBox (argb (0xff404144)) },
        { 14, buttonHover, text (light) },
        { 14, buttonPressed, text (light) },
        { 14, buttonDisabled, text (light) },
        { 14, buttonActive, text (light) },
        { 15, buttonNormal, text (grey) },
        { 15, buttonHover, text (accent) },
        { 15, buttonPressed, text (accent) },
        { 15, buttonDisabled, text (grey) },
        { 15, buttonActive, text (white) },
        { 17, buttonHover, text (light) },
        { 17, buttonPressed, text (accent) },
        { 18, buttonNormal, squareFill (dim) },
        { 18, buttonHover, squareFill (dim) },
        { 18, buttonPressed, [=] (ButtonStyle& b) { b.fillColor = argb (0xff444444); squareBorder (b); } },
        { 18, buttonDisabled, squareBorder },
        { 18, buttonActive, squareFill (dim) },
        { 19, buttonNormal, primaryNormal },
        { 19, buttonHover, primaryHover },
        { 19, buttonPressed, primaryPressed },
        { 19, buttonDisabled, [=] (ButtonStyle& b)
          {
              // Replaces every colour of the disabled row except the shadow, so changes to that
              // row's dim colours do not reach this entry.
              b.textColor = argb (0xffbbbbbb);
              b.fillColor = argb (0xffeeeeee);
              accentFill (b);
              b.borderColor = argb (0xffcccccc);
              b.borderTopColor = argb (0xff999999).brighter (0.1f); // 0xffa2a2a2
              b.borderBottomColor = argb (0xff999999).darker (0.1f); // 0xff8b8b8b
          } },
        { 19, buttonActive, primaryActive },
        { 20, buttonNormal, textAndFill (black, orange) },
        { 20, buttonHover, textAndFill (black, orange.darker (0.2f)) }, // 0xffd48900
        { 20, buttonPressed, textAndFill (black, orange) },
        { 20, buttonDisabled, textAndFill (black, orange) },
        { 20, buttonActive, textAndFill (black, orange) },
        { 21, buttonNormal, textAndFill (white, red) },
        { 21, buttonHover, fill (red.darker (0.2f)) }, // 0xffd40000
        { 21, buttonPressed, fill (red) },
        { 21, buttonDisabled, textAndFill (white, red) },
        { 21, buttonActive, textAndFill (white, red) },
        { 22, buttonHover, text (light) },
        { 23, buttonNormal, text (textColor()) }, // the solo and mute tags letter in the text colour
        { 23, buttonHover, text (green) },
        { 23, buttonPressed, text (green) },
        { 23, buttonDisabled, text (grey) },
        { 23, buttonActive, tagColour (green) },
        { 24, buttonNormal, text (textColor()) },
        { 24, buttonHover, text (rose) },
        { 24, buttonPressed, text (rose) },
        { 24, buttonDisabled, text (grey) },
        { 24, buttonActive, tagColour (rose) },
        { 25, buttonHover, text (light) },
        { 25, buttonPressed, text (light) },
        { 25, buttonActive, text (light) },
        { 26, buttonNormal, text (accent) },
        { 26, buttonHover, text (accent) },
        { 26, buttonPressed, text (accent) },
        { 26, buttonDisabled, text (accent) },
        { 27, buttonNormal, text (light.withAlpha (0.75f)) }, // 0xbfe0e0e0
        { 27, buttonHover, text (light) },
        { 27, buttonPressed, text (accent) },
        { 27, buttonDisabled, text (light.withAlpha (0.75f)) },
        { 28, buttonNormal, text (light.withAlpha (0.7f)) }, // 0xb2e0e0e0
        { 28, buttonHover, text (light) },
        { 28, buttonPressed, text (accent) },
        { 28, buttonDisabled, text (light.withAlpha (0.7f)) },
    };

    // The callback refers to the local tables by reference, so it is valid only until this builder
    // returns and must not be kept.
    writeButtonTable ([&] (int variant, int state, ButtonStyle& b)
    {
        // The state is used as an index without a check and must lie below numButtonStates.
        const auto& c = base[state];
        b.textColor = c.text;
        b.fillColor = c.fill;
        b.fillTopColor = c.fillTop;
        b.fillBottomColor = c.fillBottom;
        b.borderColor = c.border;
        b.borderTopColor = c.borderTop;
        b.borderBottomColor = c.borderBottom;
        b.shadowColor = c.shadow;
        // Must follow the assignments above, which would otherwise overwrite the changes. Variant
        // 20 on hover first gets white text on 0xff666666, then ends with black on 0xffd48900.
        // Variant 13 has no listed change and keeps the row as written.
        applyEntryChanges (changes, variant, state, b);
    });
}
} // namespace tq
