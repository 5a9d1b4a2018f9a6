#include "tqgui/themes/ThemeDark.h"

namespace tq
{
ThemeDark::ThemeDark()
{
    name = "Dark";
    id = 2;

    // Metrics, fonts and greys are the default ones, written again so the Dark builders read values
    // this constructor has set; the colours, the palette and the backgrounds are the Dark ones.
    setStandardMetricsAndFonts();
    setDarkColors();

    // In this order: a builder that reads a theme value finds the Dark one, and the default list
    // builders write constants, so running them again gives the default lists.
    initPanelStyles();
    initSpinnerStyles();
    initButtonStyles();
    initScrollbarStyles();
    initSelectStyles();
    initTextFieldStyles();
    initColorGridStyles();
    initColorPickerStyles();
    initIconGridStyles();
    initIconGridFilterStyles();
    initIconPickerStyles();
    initKnobStyles();
    initDialogStyles();
    Theme::initListStyles();
    Theme::initListScrollableStyles();
    initListFilterStyles();
    initSearchableSelectStyles();
    Theme::initIconGridScrollableStyles();
}

void ThemeDark::setDarkColors()
{
    // Slots 21 to 26, 28 to 31, 51 and 56 keep the default values. The derived slots are computed
    // from constants, not read from other slots.
    const auto panel = argb (0xff313234);
    const auto chart = argb (0xff333333);

    colors = { {
        argb (0xff00ff00), argb (0xff66ff66), argb (0xff008000), argb (0xff404144), //  0 -  3 (3 panel background)
        argb (0xff646465), panel, panel.brighter (0.2f), argb (0xff28292b),         //  4 -  7 (6 0xff535455)
        panel.brighter (0.1f), argb (0xff28292b), argb (0xff888888), argb (0x22ffffff), //  8 - 11 (8 0xff434446)
        argb (0xbb000000), argb (0xffe0e0e0), argb (0xff494848), argb (0xffffffff), // 12 - 15 (13 text)
        argb (0xff2b4451), argb (0xff81cdf4), argb (0xff96d5f5), argb (0xff6baacb), // 16 - 19 (17 accent, 18 light, 19 dark)
        argb (0xffcd9060), argb (0xffffa000), argb (0xffffd149), argb (0xffc67100), // 20 - 23
        argb (0xff888888), argb (0xffaaaaaa), argb (0xff707070), argb (0xff404144), // 24 - 27 (27 background)
        argb (0xffff0000), argb (0xffffa500), argb (0xff00c853), argb (0xff2196f3), // 28 - 31
        argb (0xff222222), argb (0xff777777), argb (0xff5293b1), greys[7],          // 32 - 35
        argb (0xffbc3d3d), argb (0xff999999), argb (0xff999999), argb (0xff333333), // 36 - 39
        argb (0xff444444), argb (0xff81cdf4), argb (0x3381cdf4), argb (0xff666666), // 40 - 43
        chart.brighter (0.05f), argb (0xff5293b1), argb (0x33ffffff), argb (0xff568cbe), // 44 - 47 (44 0xff3c3c3c)
        chart.brighter (0.05f), argb (0xff555555), chart.brighter (0.05f), argb (0xff888888), // 48 - 51 (48, 50 0xff3c3c3c)
        argb (0xbb000000), argb (0x66111111), argb (0xff888888), argb (0xff999999), // 52 - 55
        argb (0xffdddddd), argb (0xff888888), argb (0xff333333), argb (0xffbbbbbb), // 56 - 59
        argb (0xff555555), argb (0xffaaaaaa), argb (0xff222222), argb (0xff222222), // 60 - 63
        argb (0x66ffffff), argb (0xff444444), argb (0xff2e5163), argb (0xff000000), // 64 - 67
    } };

    // The default palette but for position 0 ("off"), which shows darker on the dark grid.
    paletteColors.set (0, argb (0xff666666));

    rebuildBackgroundColors();
}
} // namespace tq
