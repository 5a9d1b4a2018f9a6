/*
 * Builds the default theme in dependency order: plain values first, then the style tables that
 * copy colours, fonts and lengths out of them. Those copies do not follow later changes, so a
 * theme that alters a source value has to run the builders reading it again. The background list
 * is likewise copied from the colour slots, and lookups by index go through a bounds-checked
 * accessor.
 */
#include "tqgui/themes/Theme.h"

#include "model/Palette.h"

namespace tq
{
Theme::Theme()
{
    // Metrics, fonts and greys come before any builder: panels read the corner radius and border
    // width, the spinner reads the regular font, and selects read grey 15. Run later, those tables
    // would hold zero lengths and default fonts and colours.
    setStandardMetricsAndFonts();
    setDefaultColors();
    initTooltipStyle();
    initStyleTables (0.85f);
}

void Theme::initStyleTables (float textFieldHorizontalScale)
{
    // Needs colour slot 5 already set, because the panel gradient is computed from it here and
    // stored.
    initPanelStyles();
    initSpinnerStyles();
    initButtonStyles();
    initScrollbarStyles();
    initSelectStyles();
    initTextFieldStyles (textFieldHorizontalScale);
    initColorGridStyles();
    initColorPickerStyles();
    initIconGridStyles();
    initIconGridFilterStyles();
    initIconPickerStyles();
    initKnobStyles();
    initDialogStyles();
    initListStyles();
    initListScrollableStyles();
    initListFilterStyles();
    initSearchableSelectStyles();
    initIconGridScrollableStyles();
}

void Theme::setStandardMetricsAndFonts()
{
    // These lengths are already scaled: 12.75 is 15 times 0.85 and the corner radius 5.1 is 6
    // times 0.85. Changing scaleFactor alone resizes none of them.
    fontSize1 = 12.75f;
    fontSize2 = 22.1f;
    fontSize3 = 18.7f;
    fontSize4 = 15.3f;
    fontSize5 = 13.6f;
    fontSize6 = 11.9f;
    fontSize7 = 11.05f;
    cornerRadius = 5.1f;
    borderWidth = 0.85f;
    scaleFactor = 0.85f;

    regularFont = themeFont (ThemeFont::robotoRegular);
    lightFont = themeFont (ThemeFont::robotoLight);
    lightItalicFont = themeFont (ThemeFont::robotoLightItalic);
    boldFont = themeFont (ThemeFont::robotoBold);
    italicFont = themeFont (ThemeFont::robotoItalic);
    boldItalicFont = themeFont (ThemeFont::robotoBoldItalic);
    monoFont = themeFont (ThemeFont::robotoMonoRegular);
    monoBoldFont = themeFont (ThemeFont::robotoMonoBold);
    monoLightFont = themeFont (ThemeFont::robotoMonoLight);

    // Each step adds 0x11 to red, green and blue alike, so step 11 gives 0xffbbbbbb. Step 15
    // reaches exactly 0xff per channel, so nothing carries into the next channel or alpha.
    for (size_t step = 0; step < greys.size(); ++step)
        greys[step] = argb (0xff000000 + static_cast<juce::uint32> (step) * 0x111111);
}

void Theme::setDefaultColors()
{
    // Slots 8, 18 and 44 are brightened constants, not reads of other slots: a theme that changes
    // slot 5 or the accent sets them itself.
    colors = { {
        argb (0xff0000ff), argb (0xff66aa66), argb (0xffaa80aa), argb (0xffd9d9da), //  0 -  3
        argb (0xffffffff), argb (0xfff1f0ef), argb (0xffedeceb), argb (0xffe5e4e3), //  4 -  7
        argb (0xfff1f0ef).brighter (0.2f), argb (0xffe5e4e3), argb (0xffbdbdbd), argb (0xffffffff), //  8 - 11 (8 0xfff3f2f1)
        argb (0x22000000), argb (0xff494848), argb (0xffe0e0e0), argb (0xffedeceb), // 12 - 15 (13 text)
        argb (0xffe5e4e3), argb (0xff2289ba), argb (0xff2289ba).brighter (0.2f), argb (0xff1c729b), // 16 - 19 (17 accent, 18 0xff469cc5)
        argb (0xfffbae20), argb (0xffffa000), argb (0xffffd149), argb (0xffc67100), // 20 - 23
        argb (0xff888888), argb (0xffaaaaaa), argb (0xff707070), argb (0xffececec), // 24 - 27 (27 background)
        argb (0xffff0000), argb (0xffffa500), argb (0xff00c853), argb (0xff2196f3), // 28 - 31
        argb (0xff3f6d83), argb (0xff8f979b), argb (0xff84b3c9), argb (0xff8f979b), // 32 - 35
        argb (0xfff14848), argb (0xffaaaaaa), argb (0xffb0b0b0), argb (0xffffffff), // 36 - 39
        argb (0xffcccccc), argb (0xff2289ba), argb (0x332289ba), argb (0xffbbbbbb), // 40 - 43
        argb (0xffdddddd).brighter (0.5f), argb (0xff3f6d83), argb (0x99000000), argb (0xff5b879c), // 44 - 47 (44 0xffe8e8e8)
        argb (0xffe4e4e4), argb (0xffbbbbbb), argb (0xfff2f2f2), argb (0xff888888), // 48 - 51
        argb (0xff333333), argb (0x66eeeeee), argb (0xff666666), argb (0xffaaaaaa), // 52 - 55
        argb (0xffdddddd), argb (0xff555555), argb (0xffeeeeee), argb (0xff666666), // 56 - 59
        argb (0xffcccccc), argb (0xff666666), argb (0xfff3f3f3), argb (0xffffffff), // 60 - 63
        argb (0x66000000), argb (0xffdddddd), argb (0xffb6d5e3), argb (0xffffffff), // 64 - 67
    } };

    // The box palette's screen colours by position, except position 0 ("off"), which the theme
    // shows lighter than the palette's own colour.
    paletteColors.clearQuick();
    for (int position = 0; position < boxPaletteSize; ++position)
        paletteColors.add (juce::Colour (boxPaletteColour (position)));
    // Has to follow the loop: on an empty array set would append, shifting every palette colour by
    // one position.
    paletteColors.set (0, argb (0xffbbbbbb));

    rebuildBackgroundColors();
}

void Theme::rebuildBackgroundColors()
{
    // List indices are not slot numbers: index 0 is slot 3, index 4 is slot 27 and index 5 is slot
    // 0.
    backgroundColors = { colors[3], colors[5], colors[6], colors[7], backgroundColor(), colors[0], colors[1], colors[2] };
}

juce::Colour Theme::backgroundFill (int index) const
{
    // Checked first because the fallback below reads entry 0 unchecked, which an empty array does
    // not have.
    if (backgroundColors.isEmpty())
        return juce::Colours::transparentBlack;

    // With the eight entries built above, both -1 and 8 fall back to entry 0, the colour of slot
    // 3.
    return juce::isPositiveAndBelow (index, backgroundColors.size()) ? backgroundColors.getUnchecked (index)
                                                                      : backgroundColors.getUnchecked (0);
}
} // namespace tq
