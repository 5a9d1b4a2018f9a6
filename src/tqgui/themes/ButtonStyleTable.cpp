/*
 * Builds the style record of every button variant in each of its states and stores it in the
 * theme's buttonStyles. The lambdas and tables inside writeButtonTable are rebuilt on every call
 * because some of them capture colours read from the theme. Each entry starts from a fresh default
 * record and passes through the layers in turn, and a later layer overwrites an earlier one. That
 * order shapes the data: a state's rule replaces colours the variant chose at rest, so many
 * exceptions exist only to put them back. A finish callback, when one is given, sees each
 * completed entry last and has the final word.
 */
#include "tqgui/themes/Theme.h"

#include <functional>

// The button table, 29 variants x 5 states. Every entry is built as: a default record, the variant's
// changes at rest (state 0), the state's rule, the variant's exceptions for that state, the entry's
// text colour, and last what a theme that keeps this geometry gives it (its own colours).

namespace tq
{
namespace
{
using Change = std::function<void (ButtonStyle&)>;

// These live at namespace scope so that the lambdas with an empty capture list can use them; a
// local variable of writeButtonTable could not be used there so freely.
constexpr int justifyLeft = juce::Justification::left;
constexpr int justifyCentred = juce::Justification::centred;

// Groups of changes that several variants share.
void text (ButtonStyle& b)
{
    // Only padding, fill, justification, shadow and margins are set; font, icon size and border
    // stay at the record's defaults. Variants that need more set it after calling this, as 10, 14
    // and 22 do with their sizes.
    b.paddingLeft = 0.0f;
    b.paddingRight = 0.0f;
    b.showFill = false;
    // Variant 25 replaces this with justifyCentred after the call; calling text last would bring
    // the left alignment back.
    b.justification = justifyLeft;
    b.showShadow = false;
    b.marginX = 0.0f;
    b.marginY = 0.0f;
}

void small (ButtonStyle& b)
{
    // The lengths here are whole design units times 0.85: 20 gives 17.0, 8 gives 6.8, 13 gives
    // 11.05 and 14 gives 11.9. A new length should be scaled the same way to match its neighbours.
    b.height = 17.0f;
    b.paddingLeft = 6.8f;
    b.paddingRight = 6.8f;
    b.iconGap = 3.4f;
    b.fontSize = 11.05f;
    b.iconSize = 11.9f;
    // Variant 18 overwrites this with 0 for square corners, so small has to run before the
    // variant's own changes.
    b.cornerRadius = 3.4f;
    b.textOffsetY = 0.85f;
}

// Leaves the horizontal padding alone: variants 6, 7 and 8 share everything here and differ at
// rest only in the paddings they set after the call.
void row (ButtonStyle& b)
{
    b.boldWhenActive = true;
    b.iconGap = 5.1f;
    b.iconSize = 10.2f;
    b.showFill = false;
    b.showBorder = false;
    b.gradientFill = false;
    b.gradientBorder = false;
    b.borderWidth = 0.0f;
    b.cornerRadius = 3.4f;
    b.justification = justifyLeft;
    b.showShadow = false;
    b.marginX = 0.0f;
    b.marginY = 0.0f;
}

void tag (ButtonStyle& b)
{
    b.bold = true;
    b.height = 11.9f;
    b.paddingLeft = 0.0f;
    b.paddingRight = 0.0f;
    b.iconGap = 0.0f;
    b.fontSize = 10.2f;
    b.iconSize = 0.0f;
    // None of the state rules touches showFill, so a tag stays unfilled in every state unless an
    // exception turns the fill on, as 15, 23 and 24 do for active.
    b.showFill = false;
    b.showBorder = false;
    b.gradientFill = false;
    b.gradientBorder = false;
    b.borderWidth = 0.0f;
    // Has a use although the fill is off at rest, because the active entries of the tags switch it
    // on.
    b.cornerRadius = 1.7f;
    b.showShadow = false;
    b.marginX = 0.0f;
    b.marginY = 0.0f;
    b.textOffsetY = 0.0f;
}

// Height and icon size are left to the caller. Variant 28 also sets its side paddings again, which
// works only because it does so after this call.
void icon (ButtonStyle& b)
{
    b.paddingLeft = 0.0f;
    b.paddingRight = 0.0f;
    b.iconGap = 0.0f;
    b.fontSize = 0.0f;
    // The icon variants have no exceptions and no rule sets showFill, so the accent fill that the
    // active rule writes stays switched off; their states differ visibly through the text and icon
    // colour.
    b.showFill = false;
    b.borderWidth = 0.0f;
    b.cornerRadius = 0.0f;
    b.showShadow = false;
    b.marginX = 0.0f;
    b.marginY = 0.0f;
}

// Needed as an exception for the active state: the active rule sets the flag for every variant, so
// clearing it in the variant's rest changes would be overwritten.
void notBoldWhenActive (ButtonStyle& b) { b.boldWhenActive = false; }
} // namespace

// The empty finish tests false in the loop, so the table is stored exactly as the layers below
// produce it.
void Theme::initButtonStyles() { writeButtonTable ({}); }

// The accent and text colours are read once at the top, so they must be in place before the call,
// and a later change shows only after another run. A finish is called once for each entry, 29 x 5
// = 145 times, variant by variant.
void Theme::writeButtonTable (const StyleFinish<ButtonStyle>& finish)
{
    const auto white = argb (0xffffffff);
    const auto blue = argb (0xff2289ba);
    const auto grey = argb (0xff999999);
    const auto ink = argb (0xff494848);
    // brighter (a) divides each channel's distance from 255 by 1 + a, darker (a) divides the
    // channel itself, and fractions are dropped. Here red 0x49 = 73 becomes 255 - 182 / 2 = 164 =
    // 0xa4.
    const auto inkLight = ink.brighter (1.0f); // 0xffa4a3a3
    const auto ink75 = ink.withAlpha (0.75f); // 0xbf494848
    const auto ink70 = ink.withAlpha (0.7f); // 0xb2494848: 0.7 x 255 in single precision rounds to 178

    // Only these follow the theme's accent and text colours as they stand when the builder runs;
    // every other colour is fixed, also where it equals the default accent or is derived from that
    // constant.
    const auto accentDark = accentColor().darker (0.2f); // 0xff1c729b
    // The solo and mute tags (23, 24) are 12 pixels wide: at rest they letter in the theme's text
    // colour, which reads on the arrangement's background where a pale grey did not.
    const auto themeText = textColor(); // 0xff494848
    // The two steps divide the distance from 255 by 1.2 and then by 3.5. With the default accent,
    // red goes 34, 70, 202 = 0xca.
    const auto accentActiveFill = accentColor().brighter (0.2f).brighter (2.5f); // 0xffcae2ee

    // Writes colours only, both the flat ones and the gradient ends, so it suits either kind of
    // fill or border and never makes a hidden fill appear. The fill comes from the constant blue
    // but the border from the theme's accent, so with another accent only the border moves.
    const Change accentBox = [=] (ButtonStyle& b)
    {
        b.fillColor = blue;
        b.fillTopColor = blue.brighter (0.15f); // 0xff3e98c3
        b.fillBottomColor = blue.darker (0.15f); // 0xff1d77a1
        b.borderColor = accentDark;
        b.borderTopColor = accentDark.brighter (2.0f); // 0xffb3d0dd
        b.borderBottomColor = accentDark.darker (1.0f); // 0xff0e394d
    };

    // The hover rule is empty, so the border colours from accentBox remain and only the fill
    // changes.
    const Change primaryHover = [=] (ButtonStyle& b)
    {
        b.fillColor = blue.brighter (0.25f); // 0xff4ea0c7
        b.fillTopColor = blue.brighter (0.25f);
        // Darkened by 0.05 where the rest state uses 0.15, so the lower end also lightens on
        // hover: green is 0x82 here against 0x77 at rest.
        b.fillBottomColor = blue.darker (0.05f); // 0xff2082b1
    };
    // Restores the blue that the pressed rule has just replaced with near-white. The gradient ends
    // need no repair, since that rule leaves them alone.
    const Change primaryPressed = [=] (ButtonStyle& b) { b.fillColor = blue; };
    // Runs after the active rule has applied accentBox, which would make active look like rest;
    // this moves the fill to the darker accent and keeps the border.
    const Change primaryActive = [=] (ButtonStyle& b)
    {
        b.fillColor = accentDark;
        b.fillTopColor = accentDark.brighter (0.15f); // 0xff3984a8
        b.fillBottomColor = accentDark.darker (0.15f); // 0xff186386
    };

    // State 0 of each variant: the default record with these changes (text colours apart).
    const Change atRest[numButtonVariants] = {
        /*  0 */ [] (ButtonStyle&) {},
        /*  1 */ accentBox,
        /*  2 */ text,
        /*  3 */ [] (ButtonStyle& b) { text (b); b.underline = true; },
        /*  4 */ text,
        /*  5 */ [] (ButtonStyle& b)
        {
            b.paddingLeft = 5.1f;
            b.paddingRight = 5.1f;
            b.iconGap = 0.0f;
            b.showFill = false;
            b.gradientFill = false;
            b.gradientBorder = false;
            b.borderWidth = 0.0f;
            b.cornerRadius = 2.55f;
            b.justification = justifyLeft;
            // Set although the fill is hidden at rest: the hover exception only turns showFill on
            // and relies on this colour being there already.
            b.fillColor = argb (0xffe3e3e3);
            b.showShadow = false;
            b.marginX = 0.0f;
            b.marginY = 0.0f;
        },
        /*  6 */ [] (ButtonStyle& b) { row (b); b.paddingLeft = 1.7f; b.paddingRight = 13.6f; },
        /*  7 */ [] (ButtonStyle& b) { row (b); b.paddingLeft = 6.8f; b.paddingRight = 6.8f; },
        /*  8 */ [] (ButtonStyle& b) { row (b); b.paddingLeft = 5.1f; b.paddingRight = 5.1f; },
        /*  9 */ text,
        /* 10 */ [] (ButtonStyle& b) { text (b); b.iconSize = 11.9f; },
        /* 11 */ [] (ButtonStyle& b)
        {
            b.height = 59.5f;
            b.paddingLeft = 1.7f;
            b.paddingRight = 1.7f;
            b.stackOffsetY = 3.4f;
            b.iconGap = 4.25f;
            b.iconSize = 22.1f;
            b.iconAbove = true;
            b.shadowColor = argb (0x28000000);
            b.shadowRadius = 1.7f;
            // 1.5 design units: 1.5 x 0.85 = 1.275, cut to two decimals.
            b.shadowOffsetX = 1.27f;
            b.shadowOffsetY = 1.27f;
            b.marginX = 1.7f;
            b.marginY = 4.25f;
        },
        /* 12 */ [] (ButtonStyle& b)
        {
            b.height = 17.0f;
            b.paddingLeft = 1.7f;
            b.paddingRight = 0.0f;
            b.fontSize = 11.9f;
            // With both gradients off, the flat fillColor and borderColor are what count, which is
            // why the exceptions of variant 12 write only those two.
            b.gradientFill = false;
            b.gradientBorder = false;
            b.cornerRadius = 0.0f;
            b.fillColor = argb (0xffececec);
            // The disabled and active rules overwrite borderColor, so their exceptions set this
            // value again; the pressed rule leaves it alone, so that exception restores only the
            // fill.
            b.borderColor = argb (0xff222222);
            b.showShadow = false;
        },
        /* 13 */ small,
        /* 14 */ [] (ButtonStyle& b) { text (b); b.fontSize = 11.9f; b.iconSize = 11.9f; },
        /* 15 */ tag,
        /* 16 */ [] (ButtonStyle& b) { b.paddingLeft = 5.1f; b.paddingRight = 5.1f; b.iconGap = 0.0f; },
        /* 17 */ [] (ButtonStyle& b) { icon (b); b.height = 11.9f; b.iconSize = 11.9f; },
        /* 18 */ [] (ButtonStyle& b)
        {
            small (b);
            b.cornerRadius = 0.0f;
            // Both border ends are repeated in the disabled and active exceptions, because those
            // two rules write their own. Changing them here alone would make the border differ
            // between states.
            b.borderTopColor = argb (0xffbbbbbb);
            b.borderBottomColor = argb (0xff999999);
            b.showShadow = false;
        },
        /* 19 */ [=] (ButtonStyle& b) { small (b); accentBox (b); },
        /* 20 */ [] (ButtonStyle& b) { small (b); b.bold = true; b.showBorder = false; b.gradientFill = false; b.fillColor = argb (0xffffa500); },
        /* 21 */ [] (ButtonStyle& b) { small (b); b.bold = true; b.showBorder = false; b.gradientFill = false; b.fillColor = argb (0xffff0000); },
        /* 22 */ [] (ButtonStyle& b) { text (b); b.fontSize = 15.3f; b.iconSize = 17.0f; },
        /* 23 */ tag,
        /* 24 */ tag,
        /* 25 */ [] (ButtonStyle& b) { text (b); b.justification = justifyCentred; },
        /* 26 */ [] (ButtonStyle& b) { icon (b); b.height = 11.9f; b.iconSize = 11.9f; },
        /* 27 */ [] (ButtonStyle& b) { icon (b); b.height = 16.15f; b.iconSize = 16.15f; },
        /* 28 */ [] (ButtonStyle& b) { icon (b); b.height = 10.2f; b.iconSize = 8.5f; b.paddingLeft = 1.7f; b.paddingRight = 1.7f; },
    };

    // States 1 to 4 are the variant's state 0 with the state's rule, then the exceptions below.
    const Change stateRule[numButtonStates] = {
        /* normal   */ [] (ButtonStyle&) {},
        /* hover    */ [] (ButtonStyle&) {},
        /* pressed  */ [=] (ButtonStyle& b)
        {
            // 255 / 1.03 = 247.6, cut to 247 = 0xf7. Only the flat colour changes, so an entry
            // with gradientFill on keeps its gradient ends; variant 18 turns the gradient off for
            // this state.
            b.fillColor = white.darker (0.03f); // 0xfff7f7f7
            b.showShadow = false;
        },
        /* disabled */ [=] (ButtonStyle& b)
        {
            // The fill becomes flat, so its gradient ends can be left as they are. gradientBorder
            // is not changed, so the flat border colour and both border ends are all set to greys.
            b.gradientFill = false;
            b.fillColor = argb (0xffeeeeee);
            b.borderColor = argb (0xffcccccc);
            b.borderTopColor = grey.brighter (0.1f); // 0xffa2a2a2
            b.borderBottomColor = grey.darker (0.1f); // 0xff8b8b8b
            b.showShadow = false;
        },
        /* active   */ [=] (ButtonStyle& b)
        {
            b.boldWhenActive = true;
            // Replaces fill and border colours for every variant, including those with a colour of
            // their own; 12, 20, 21, 23 and 24 therefore set their fill again in the exceptions.
            accentBox (b);
        },
    };

    // Variants not listed follow the rule exactly: 0, 11, 13, 16, 17, 26, 27 and 28.
    const ButtonEntryChange exceptions[] = {
        { 1, buttonHover, primaryHover },
        { 1, buttonPressed, primaryPressed },
        { 1, buttonActive, primaryActive },
        { 2, buttonActive, notBoldWhenActive },
        { 3, buttonActive, notBoldWhenActive },
        { 4, buttonHover, [] (ButtonStyle& b) { b.underline = true; } },
        { 4, buttonPressed, [] (ButtonStyle& b) { b.underline = true; } },
        { 4, buttonActive, notBoldWhenActive },
        { 5, buttonHover, [] (ButtonStyle& b) { b.showFill = true; } },
        { 5, buttonPressed, [] (ButtonStyle& b) { b.showFill = true; b.fillColor = argb (0xffe3e3e3); } },
        { 5, buttonDisabled, [] (ButtonStyle& b) { b.fillColor = argb (0xffe3e3e3); } },
        { 5, buttonActive, [=] (ButtonStyle& b)
          {
              b.boldWhenActive = false;
              b.showFill = true;
              b.spareFlag = true;
              // Replaces the blue that the active rule has just written; without it the fill
              // turned on above would be the accent colour.
              b.fillColor = white.darker (0.03f);
          } },
        { 6, buttonActive, notBoldWhenActive },
        { 7, buttonActive, notBoldWhenActive },
        { 8, buttonHover, [] (ButtonStyle& b) { b.fillColor = argb (0xffeeeeee); } },
        { 8, buttonPressed, [] (ButtonStyle& b) { b.fillColor = argb (0xffeeeeee); } },
        { 8, buttonActive, [=] (ButtonStyle& b) { b.boldWhenActive = false; b.fillColor = accentActiveFill; } },
        { 9, buttonActive, notBoldWhenActive },
        { 10, buttonActive, notBoldWhenActive },
        { 12, buttonHover, [] (ButtonStyle& b) { b.fillColor = argb (0xffffffff); } },
        { 12, buttonPressed, [] (ButtonStyle& b) { b.fillColor = argb (0xffececec); } },
        { 12, buttonDisabled, [] (ButtonStyle& b) { b.fillColor = argb (0xffececec); b.borderColor = argb (0xff222222); } },
        { 12, buttonActive, [] (ButtonStyle& b) { b.fillColor = argb (0xffececec); b.borderColor = argb (0xff222222); } },
        { 14, buttonActive, notBoldWhenActive },
        { 15, buttonActive, [] (ButtonStyle& b) { b.showFill = true; } },
        { 18, buttonPressed, [] (ButtonStyle& b) { b.gradientFill = false; b.fillColor = argb (0xffffffff); } },
        { 18, buttonDisabled, [] (ButtonStyle& b) { b.borderTopColor = argb (0xffbbbbbb); b.borderBottomColor = argb (0xff999999); } },
        { 18, buttonActive, [] (ButtonStyle& b) { b.borderTopColor = argb (0xffbbbbbb); b.borderBottomColor = argb (0xff999999); } },
        { 19, buttonHover, primaryHover },
        { 19, buttonPressed, primaryPressed },
        { 19, buttonActive, primaryActive },
        { 20, buttonHover, [] (ButtonStyle& b) { b.fillColor = argb (0xffffa500).brighter (0.2f); } }, // 0xffffb42a
        { 20, buttonPressed, [] (ButtonStyle& b) { b.fillColor = argb (0xffffa500); } },
        { 20, buttonDisabled, [] (ButtonStyle& b) { b.fillColor = argb (0xffffa500); } },
        { 20, buttonActive, [] (ButtonStyle& b) { b.fillColor = argb (0xffffa500); } },
        { 21, buttonHover, [] (ButtonStyle& b) { b.fillColor = argb (0xffff0000).brighter (0.2f); } }, // 0xffff2a2a
        { 21, buttonPressed, [] (ButtonStyle& b) { b.fillColor = argb (0xffff0000); } },
        { 21, buttonDisabled, [] (ButtonStyle& b) { b.fillColor = argb (0xffff0000); } },
        { 21, buttonActive, [] (ButtonStyle& b) { b.fillColor = argb (0xffff0000); } },
        { 22, buttonActive, notBoldWhenActive },
        { 23, buttonActive, [] (ButtonStyle& b) { b.showFill = true; b.fillColor = argb (0xff38c071); } },
        { 24, buttonActive, [] (ButtonStyle& b) { b.showFill = true; b.fillColor = argb (0xffe34646); } },
        { 25, buttonActive, notBoldWhenActive },
    };

    // Text (and icon) colour of every entry: normal, hover, pressed, disabled, active.
    const juce::Colour textColors[numButtonVariants][numButtonStates] = {
        /*  0 */ { argb (0xff494848), argb (0xff2289ba), argb (0xff2289ba), argb (0xffbbbbbb), argb (0xffe0e0e0) },
        /*  1 */ { argb (0xffeeeeee), argb (0xffffffff), argb (0xffffffff), argb (0xffbbbbbb), argb (0xffeeeeee) },
        /*  2 */ { argb (0xff494848), argb (0xff494848), argb (0xff000000), argb (0xffbbbbbb), argb (0xff2289ba) },
        /*  3 */ { argb (0xff494848), argb (0xff494848), argb (0xff000000), argb (0xffbbbbbb), argb (0xff494848) },
        /*  4 */ { argb (0xff494848), argb (0xff494848), argb (0xff000000), argb (0xffbbbbbb), argb (0xff494848) },
        /*  5 */ { argb (0xff494848), argb (0xff494848), argb (0xff2289ba), argb (0xff999999), argb (0xff2289ba) },
        /*  6 */ { argb (0xff494848), argb (0xff494848), argb (0xff000000), argb (0xffbbbbbb), argb (0xff2289ba) },
        /*  7 */ { argb (0xff494848), argb (0xff494848), argb (0xff000000), argb (0xffbbbbbb), argb (0xff2289ba) },
        /*  8 */ { argb (0xff494848), argb (0xff494848), argb (0xff000000), argb (0xffbbbbbb), argb (0xff2289ba) },
        /*  9 */ { argb (0xff494848), argb (0xff494848), argb (0xff000000), argb (0xffbbbbbb), argb (0xff494848) },
        /* 10 */ { inkLight,          argb (0xff494848), argb (0xff000000), inkLight,          argb (0xff494848) },
        /* 11 */ { argb (0xff666666), argb (0xff666666), argb (0xff666666), argb (0xffaaaaaa), argb (0xff666666) },
        /* 12 */ { argb (0xff494848), argb (0xff494848), argb (0xff000000), argb (0xffbbbbbb), argb (0xffe0e0e0) },
        /* 13 */ { argb (0xff494848), argb (0xff2289ba), argb (0xff2289ba), argb (0xffbbbbbb), argb (0xffe0e0e0) },
        /* 14 */ { argb (0xff666666), argb (0xff494848), argb (0xff666666), argb (0xff666666), argb (0xff666666) },
        /* 15 */ { argb (0xffbbbbbb), argb (0xff2289ba), argb (0xff2289ba), argb (0xffbbbbbb), argb (0xffffffff) },
        /* 16 */ { argb (0xff494848), argb (0xff2289ba), argb (0xff2289ba), argb (0xffbbbbbb), argb (0xffe0e0e0) },
        /* 17 */ { argb (0xff494848), argb (0xff494848), argb (0xff2289ba), argb (0xffbbbbbb), argb (0xff2289ba) },
        /* 18 */ { argb (0xff494848), argb (0xff2289ba), argb (0xff2289ba), argb (0xffbbbbbb), argb (0xffe0e0e0) },
        /* 19 */ { argb (0xffeeeeee), argb (0xffffffff), argb (0xffffffff), argb (0xffbbbbbb), argb (0xffeeeeee) },
        /* 20 */ { argb (0xffffffff), argb (0xffffffff), argb (0xffffffff), argb (0xffffffff), argb (0xffffffff) },
        /* 21 */ { argb (0xffffffff), argb (0xffffffff), argb (0xffffffff), argb (0xffffffff), argb (0xffffffff) },
        /* 22 */ { argb (0xff494848), argb (0xff494848), argb (0xff000000), argb (0xffbbbbbb), argb (0xff2289ba) },
        /* 23 */ { themeText,         argb (0xff38c071), argb (0xff38c071), argb (0xffbbbbbb), argb (0xffffffff) },
        /* 24 */ { themeText,         argb (0xffe34646), argb (0xffe34646), argb (0xffbbbbbb), argb (0xffffffff) },
        /* 25 */ { argb (0xff494848), argb (0xff494848), argb (0xff000000), argb (0xffbbbbbb), argb (0xff494848) },
        /* 26 */ { argb (0xff2289ba), argb (0xff2289ba), argb (0xff2289ba), argb (0xff2289ba), argb (0xff2289ba) },
        /* 27 */ { ink75,             argb (0xff494848), argb (0xff2289ba), ink75,             argb (0xff2289ba) },
        /* 28 */ { ink70,             argb (0xff494848), argb (0xff2289ba), ink70,             argb (0xff2289ba) },
    };

    // Entries are assigned in place: a map node keeps its identity, so pointers that widgets hold
    // stay valid when a derived theme runs this again.
    for (int variant = 0; variant < numButtonVariants; ++variant)
    {
        for (int state = 0; state < numButtonStates; ++state)
        {
            // A new record for each state, so nothing carries over from the state before. The rest
            // changes are replayed each time instead of being read back from the stored state 0,
            // which a finish may already have altered.
            ButtonStyle style;
            // The position in atRest is the variant number. A new variant needs a row there and in
            // textColors: a missing change would be an empty function, which throws when called,
            // and a missing colour row would be transparent black.
            atRest[variant] (style);
            stateRule[state] (style);

            // Has to follow the rule. For variant 20 pressed, the fill goes from orange at rest to
            // 0xfff7f7f7 by the rule and back to orange here; in the other order it would end
            // near-white.
            applyEntryChanges (exceptions, variant, state, style);
            // Assigned after the exceptions, so a text colour set in one of them would be lost; it
            // belongs in textColors or in the finish.
            style.textColor = textColors[variant][state];

            if (finish)
                finish (variant, state, style);

            // Overwrites the whole record, so any direct edit made to a stored entry since the
            // last run is lost.
            buttonStyles[variant][state] = style;
        }
    }
}
} // namespace tq
