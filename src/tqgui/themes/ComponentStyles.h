#pragma once

#include "tqgui/themes/StyleRecord.h"
#include "tqgui/themes/ThemeFonts.h"

// The style records of the tq components other than the button, one table per record. Lengths are
// design lengths times 0.85 (two decimals at most). Fields named spare... are stored, copied and
// written by the theme builders, but no component reads them. Gradients run from the top colour at
// the top edge to the bottom colour at the bottom edge; a border of width 0 is not drawn.

namespace tq
{
// The background box of tq::Panel. With a border, the border colour fills the rounded box first and
// the fill covers it inset by 1.5 x borderWidth left and right and by borderWidth top and bottom.
#define TQ_PANEL_STYLE(F)                                \
    F (juce::String, name,              "Panel")         \
    F (bool,         gradientFill,      false)           \
    F (juce::Colour, fillColor,         0xffffffff)      \
    F (juce::Colour, fillTopColor,      0xfff3f2f1)      \
    F (juce::Colour, fillBottomColor,   0xffe5e4e3)      \
    F (bool,         gradientBorder,    false)           \
    F (juce::Colour, borderColor,       0xffbbbbbb)      \
    F (juce::Colour, borderTopColor,    0xffffffff)      \
    F (juce::Colour, borderBottomColor, 0x22000000)      \
    F (float,        cornerRadius,      5.1f)            \
    F (float,        borderWidth,       0.85f)

struct PanelStyle { TQ_STYLE_RECORD (PanelStyle, TQ_PANEL_STYLE) };

// The busy indicator; overlayColor's alpha is multiplied by the fade-in level.
#define TQ_SPINNER_STYLE(F)                                                   \
    F (juce::String, name,         "Spinner")                                 \
    F (juce::Font,   textFont,     themeFont (ThemeFont::robotoRegular))      \
    F (juce::Font,   subTextFont,  themeFont (ThemeFont::robotoRegular))      \
    F (juce::Colour, overlayColor, 0x7f000000)                                \
    F (juce::Colour, boxColor,     0xaa000000)                                \
    F (juce::Colour, textColor,    0xccffffff)                                \
    F (juce::Colour, subTextColor, 0xffffffff)

struct SpinnerStyle { TQ_STYLE_RECORD (SpinnerStyle, TQ_SPINNER_STYLE) };

// tq::Scrollbar and, in variant 0, the framework scrollbars of the look-and-feel. The thumb travels
// between the track's ends inset by padding.
#define TQ_SCROLLBAR_STYLE(F)                           \
    F (juce::String, name,              "Scrollbar")    \
    F (float,        width,             7.65f)          \
    F (bool,         showTrack,         true)           \
    F (float,        trackBorderWidth,  0.0f)           \
    F (float,        trackCornerRadius, 4.25f)          \
    F (juce::Colour, trackColor,        0xffffffff)     \
    F (juce::Colour, trackBorderColor,  0xffbdbdbd)     \
    F (juce::Colour, thumbColor,        0xffcccccc)     \
    F (juce::Colour, thumbBorderColor,  0xffaaaaaa)     \
    F (float,        thumbBorderWidth,  0.0f)           \
    F (float,        thumbCornerRadius, 4.25f)          \
    F (float,        padding,           0.0f)

struct ScrollbarStyle { TQ_STYLE_RECORD (ScrollbarStyle, TQ_SCROLLBAR_STYLE) };

// The box of the drop-down widgets (selects and pickers): the same rows, in the same order and with
// the same defaults, in each of their records.
#define TQ_DROP_DOWN_BOX(F)                             \
    F (bool,         showFill,          true)           \
    F (bool,         showBorder,        true)           \
    F (bool,         gradientFill,      true)           \
    F (bool,         gradientBorder,    true)           \
    F (bool,         underline,         false)          \
    F (float,        borderWidth,       0.42f)          \
    F (float,        cornerRadius,      5.1f)

#define TQ_DROP_DOWN_BOX_COLORS(F)                      \
    F (juce::Colour, fillColor,         0xffffffff)     \
    F (juce::Colour, fillTopColor,      0xffffffff)     \
    F (juce::Colour, fillBottomColor,   0xffffffff)     \
    F (juce::Colour, borderColor,       0xff888888)     \
    F (juce::Colour, borderTopColor,    0xff9b9b9b)     \
    F (juce::Colour, borderBottomColor, 0xff717171)

// tq::Select and tq::SearchableSelect share every field after the name. The text starts at
// paddingLeft; the arrow icon stands paddingRight from the right edge, iconGap after the text area.
#define TQ_SELECT_STYLE_BODY(F)                         \
    F (bool,         boldWhenSelected,  false)          \
    F (float,        height,            21.25f)         \
    F (float,        paddingLeft,       10.2f)          \
    F (float,        paddingRight,      3.4f)           \
    F (float,        iconGap,           6.8f)           \
    F (float,        fontSize,          13.17f)         \
    F (float,        iconSize,          13.6f)          \
    TQ_DROP_DOWN_BOX (F)                                \
    F (int,          justification,     1)              \
    F (juce::Colour, textColor,         0xff494848)     \
    TQ_DROP_DOWN_BOX_COLORS (F)

#define TQ_SELECT_STYLE(F) F (juce::String, name, "Select") TQ_SELECT_STYLE_BODY (F)
#define TQ_SEARCHABLE_SELECT_STYLE(F) F (juce::String, name, "SearchableSelect") TQ_SELECT_STYLE_BODY (F)

struct SelectStyle { TQ_STYLE_RECORD (SelectStyle, TQ_SELECT_STYLE) };
struct SearchableSelectStyle { TQ_STYLE_RECORD (SearchableSelectStyle, TQ_SEARCHABLE_SELECT_STYLE) };

// tq::TextField, a framed text editor. The inner editor stands paddingX from the left, offsetTop
// from the field's top and is the field height minus (offsetTop - offsetBottom) high.
#define TQ_TEXT_FIELD_STYLE(F)                                                     \
    F (juce::String, name,                 "TextField")                            \
    F (juce::Font,   font,                 themeFont (ThemeFont::robotoMonoRegular)) \
    F (float,        horizontalScale,      0.85f)                                  \
    F (float,        kerning,              0.0f)                                   \
    F (float,        height,               21.25f)                                 \
    F (float,        paddingX,             0.85f)                                  \
    F (float,        offsetTop,            -3.4f)                                  \
    F (float,        offsetBottom,         0.0f)                                   \
    F (float,        fontSize,             15.3f)                                  \
    F (bool,         showBox,              true)                                   \
    F (bool,         spareFlag,            true)                                   \
    F (float,        borderWidth,          0.42f)                                  \
    F (float,        cornerRadius,         5.1f)                                   \
    F (int,          spareInt,             1)                                      \
    F (juce::Colour, textColor,            0xff494848)                             \
    F (juce::Colour, fillColor,            0xffffffff)                             \
    F (juce::Colour, highlightedTextColor, 0xff000000)                             \
    F (juce::Colour, highlightColor,       0xff8dc2db)                             \
    F (juce::Colour, borderColor,          0xff888888)                             \
    F (juce::Colour, caretColor,           0xff2289ba)                             \
    F (juce::Colour, placeholderColor,     0xff999999)

struct TextFieldStyle { TQ_STYLE_RECORD (TextFieldStyle, TQ_TEXT_FIELD_STYLE) };

// The swatch grid inside a colour picker's drop-down. Swatch i stands at
// padding + (i mod columns) x (swatchWidth + gap), padding + (i div columns) x (swatchHeight + gap).
#define TQ_COLOR_GRID_STYLE(F)                       \
    F (juce::String, name,           "ColorGrid")    \
    F (int,          panelVariant,   0)              \
    F (int,          columns,        4)              \
    F (float,        swatchWidth,    25.5f)          \
    F (float,        swatchHeight,   17.0f)          \
    F (float,        gap,            2.55f)          \
    F (float,        padding,        3.4f)           \
    F (juce::Colour, selectionColor, 0xff2289ba)

struct ColorGridStyle { TQ_STYLE_RECORD (ColorGridStyle, TQ_COLOR_GRID_STYLE) };

// tq::ColorPicker: a button showing the chosen colour's swatch and name.
#define TQ_COLOR_PICKER_STYLE(F)                         \
    F (juce::String, name,               "ColorPicker")  \
    F (bool,         boldWhenSelected,   false)          \
    F (float,        height,             21.25f)         \
    F (float,        paddingLeft,        6.8f)           \
    F (float,        paddingRight,       3.4f)           \
    F (float,        iconGap,            6.8f)           \
    F (float,        fontSize,           13.17f)         \
    F (float,        iconSize,           13.6f)          \
    TQ_DROP_DOWN_BOX (F)                                 \
    F (float,        swatchWidth,        25.5f)          \
    F (float,        swatchHeight,       13.6f)          \
    F (float,        swatchGap,          6.8f)           \
    F (float,        swatchCornerRadius, 2.55f)          \
    F (float,        swatchBorderWidth,  0.0f)           \
    F (int,          justification,      1)              \
    TQ_DROP_DOWN_BOX_COLORS (F)                          \
    F (juce::Colour, textColor,          0xff494848)     \
    F (juce::Colour, swatchBorderColor,  0xff888888)

struct ColorPickerStyle { TQ_STYLE_RECORD (ColorPickerStyle, TQ_COLOR_PICKER_STYLE) };

// The icon grid inside an icon picker's drop-down. The selection highlight is the cell grown by gap
// and shrunk by highlightInset on every side, with gap as its corner radius.
#define TQ_ICON_GRID_STYLE(F)                           \
    F (juce::String, name,              "IconGrid")     \
    F (int,          panelVariant,      0)              \
    F (int,          columns,           6)              \
    F (float,        cellSize,          27.2f)          \
    F (float,        gap,               5.1f)           \
    F (float,        padding,           6.8f)           \
    F (float,        highlightInset,    1.7f)           \
    F (bool,         showPanel,         true)           \
    F (bool,         spareFlag,         false)          \
    F (juce::Colour, iconColor,         0xff494848)     \
    F (juce::Colour, selectedIconColor, 0xfff1f0ef)     \
    F (juce::Colour, highlightColor,    0xff2289ba)

struct IconGridStyle { TQ_STYLE_RECORD (IconGridStyle, TQ_ICON_GRID_STYLE) };

// tq::IconGridFilter: search field, icon grid and scrollbar.
#define TQ_ICON_GRID_FILTER_STYLE(F)                    \
    F (juce::String, name,         "IconGridFilter")    \
    F (int,          gridVariant,  1)                   \
    F (int,          panelVariant, 0)                   \
    F (float,        padding,      3.4f)                \
    F (float,        scrollbarGap, 1.7f)                \
    F (bool,         spareFlag,    true)                \
    F (float,        fieldGap,     1.7f)                \
    F (float,        spareFloat,   3.4f)                \
    F (juce::Colour, fieldColor,   0xffeeeeee)          \
    F (juce::Colour, iconColor,    0xffa4a3a3)

struct IconGridFilterStyle { TQ_STYLE_RECORD (IconGridFilterStyle, TQ_ICON_GRID_FILTER_STYLE) };

// tq::IconPicker: a button showing the chosen icon in a box (the icon fills 80% of it) and its name.
#define TQ_ICON_PICKER_STYLE(F)                           \
    F (juce::String, name,                "IconPicker")   \
    F (bool,         boldWhenSelected,    false)          \
    F (float,        height,              21.25f)         \
    F (float,        popupHeight,         187.0f)         \
    F (float,        paddingLeft,         6.8f)           \
    F (float,        paddingRight,        3.4f)           \
    F (float,        iconGap,             6.8f)           \
    F (float,        fontSize,            13.17f)         \
    F (float,        iconSize,            13.6f)          \
    TQ_DROP_DOWN_BOX (F)                                  \
    F (float,        iconBoxSize,         18.7f)          \
    F (float,        iconBoxGap,          6.8f)           \
    F (float,        iconBoxCornerRadius, 2.55f)          \
    F (float,        iconBoxBorderWidth,  0.0f)           \
    F (juce::Colour, iconBoxBorderColor,  0xff000000)     \
    F (int,          justification,       1)              \
    F (juce::Colour, textColor,           0xff494848)     \
    TQ_DROP_DOWN_BOX_COLORS (F)

struct IconPickerStyle { TQ_STYLE_RECORD (IconPickerStyle, TQ_ICON_PICKER_STYLE) };

// tq::Knob. Most sizes are proportions of the diameter: the margins in percent of it (rounded up to
// whole pixels), ring, marker distance, width and length in percent of the radius, the text sizes in
// 32nds of the diameter, the text offsets in percent of it. A markerShape other than "RoundedDash",
// "Dot" or "Triangle" draws the knob's fallback triangle.
#define TQ_KNOB_STYLE(F)                                \
    F (juce::String, name,            "Knob")           \
    F (juce::String, markerShape,     "RoundedDash")    \
    F (bool,         showShadow,      true)             \
    F (bool,         showText,        true)             \
    F (bool,         showArc,         true)             \
    F (bool,         showTicks,       true)             \
    F (float,        diameter,        25.5f)            \
    F (float,        sideMargin,      68.0f)            \
    F (float,        topMargin,       10.2f)            \
    F (bool,         gradientFace,    true)             \
    F (bool,         gradientRing,    true)             \
    F (float,        ringWidth,       4.25f)            \
    F (float,        markerDistance,  51.0f)            \
    F (float,        markerWidth,     8.5f)             \
    F (float,        markerLength,    29.75f)           \
    F (float,        valueTextSize,   10.2f)            \
    F (float,        valueTextOffset, 8.5f)             \
    F (float,        labelTextSize,   11.9f)            \
    F (float,        labelPadding,    8.5f)             \
    F (juce::Colour, faceColor,       0xffffffff)       \
    F (juce::Colour, faceTopColor,    0xffffffff)       \
    F (juce::Colour, faceBottomColor, 0xfff2f2f2)       \
    F (juce::Colour, ringColor,       0xff888888)       \
    F (juce::Colour, ringTopColor,    0xffdddddd)       \
    F (juce::Colour, ringBottomColor, 0xff666666)       \
    F (juce::Colour, markerColor,     0xff2289ba)       \
    F (juce::Colour, arcTrackColor,   0xffbbbbbb)       \
    F (juce::Colour, arcValueColor,   0xff2289ba)       \
    F (juce::Colour, tickColor,       0xff999999)       \
    F (juce::Colour, textColor,       0xff777777)       \
    F (juce::Colour, indicatorColor,  0xff2289ba)

struct KnobStyle { TQ_STYLE_RECORD (KnobStyle, TQ_KNOB_STYLE) };

// tq::Dialog, tq::Alert and their overlays. The alert takes only the fill, the border, its width,
// the corner radius and the four alert sizes from here; its texts use the theme's fonts.
#define TQ_DIALOG_STYLE(F)                                                \
    F (juce::String, name,                "Dialog")                       \
    F (float,        borderWidth,         1.06f)                          \
    F (float,        cornerRadius,        5.1f)                           \
    F (juce::Font,   titleFont,           themeFont (ThemeFont::latoBold)) \
    F (float,        titleFontSize,       15.3f)                          \
    F (bool,         showTitleBar,        true)                           \
    F (bool,         showFooter,          false)                          \
    F (float,        titleBarHeight,      25.5f)                          \
    F (float,        footerHeight,        34.0f)                          \
    F (float,        defaultWidth,        170.0f)                         \
    F (float,        defaultHeight,       85.0f)                          \
    F (float,        alertWidth,          297.5f)                         \
    F (float,        alertHeight,         153.0f)                         \
    F (float,        alertButtonWidth,    76.5f)                          \
    F (float,        alertPadding,        8.5f)                           \
    F (float,        spareFloat,          10.2f)                          \
    F (bool,         gradientTitleBar,    true)                           \
    F (juce::Colour, fillColor,           0xffececec)                     \
    F (juce::Colour, borderColor,         0xffbab9ba)                     \
    F (juce::Colour, titleBarColor,       0xffe1dfe1)                     \
    F (juce::Colour, titleBarTopColor,    0xfff0eff0)                     \
    F (juce::Colour, titleBarBottomColor, 0xffd5d3d5)                     \
    F (juce::Colour, spareColor,          0xffd4d4d4)                     \
    F (juce::Colour, titleColor,          0xff494848)                     \
    F (juce::Colour, separatorColor,      0xff999999)                     \
    F (juce::Colour, overlayColor,        0x40000000)

struct DialogStyle { TQ_STYLE_RECORD (DialogStyle, TQ_DIALOG_STYLE) };

// Tooltips, held once per theme. The radius and offsets of the shadow are rounded towards zero.
#define TQ_TOOLTIP_STYLE(F)                                                  \
    F (juce::String, name,          "Tooltip")                               \
    F (juce::Colour, fillColor,     0xff000000)                              \
    F (juce::Colour, textColor,     0xffffffff)                              \
    F (juce::Font,   font,          themeFont (ThemeFont::robotoRegular))    \
    F (float,        fontSize,      11.9f)                                   \
    F (float,        spareFloat1,   6.8f)                                    \
    F (float,        spareFloat2,   255.0f)                                  \
    F (float,        cornerRadius,  5.1f)                                    \
    F (float,        insetX,        0.85f)                                   \
    F (float,        insetY,        2.55f)                                   \
    F (float,        paddingX,      2.55f)                                   \
    F (float,        paddingY,      2.55f)                                   \
    F (juce::Colour, shadowColor,   0x88000000)                              \
    F (float,        shadowRadius,  1.27f)                                   \
    F (float,        shadowOffsetX, 0.85f)                                   \
    F (float,        shadowOffsetY, 0.85f)                                   \
    F (bool,         showShadow,    true)

struct TooltipStyle { TQ_STYLE_RECORD (TooltipStyle, TQ_TOOLTIP_STYLE) };

// tq::List: rows are tq::Buttons of rowButtonVariant, the list width minus twice padding wide.
#define TQ_LIST_STYLE(F)                            \
    F (juce::String, name,             "List")      \
    F (float,        spareWidth,       212.5f)      \
    F (int,          rowButtonVariant, 6)           \
    F (bool,         showIcons,        true)        \
    F (bool,         spareFlag1,       false)       \
    F (bool,         spareFlag2,       false)       \
    F (bool,         showPanel,        true)        \
    F (float,        spareFloat1,      0.0f)        \
    F (float,        spareFloat2,      0.0f)        \
    F (float,        padding,          3.4f)

struct ListStyle { TQ_STYLE_RECORD (ListStyle, TQ_LIST_STYLE) };

// tq::ListScrollable: panel, list and a scrollbar as wide as Scrollbar variant 2.
#define TQ_LIST_SCROLLABLE_STYLE(F)                     \
    F (juce::String, name,         "ListScrollable")    \
    F (int,          listVariant,  2)                   \
    F (int,          panelVariant, 0)                   \
    F (bool,         showPanel,    true)                \
    F (float,        padding,      1.7f)                \
    F (float,        scrollbarGap, 1.7f)

struct ListScrollableStyle { TQ_STYLE_RECORD (ListScrollableStyle, TQ_LIST_SCROLLABLE_STYLE) };

// tq::ListFilter: a search field over a scrollable list.
#define TQ_LIST_FILTER_STYLE(F)                     \
    F (juce::String, name,         "ListFilter")    \
    F (int,          spareInt,     3)               \
    F (int,          panelVariant, 0)               \
    F (float,        padding,      2.55f)           \
    F (float,        fieldGap,     1.7f)            \
    F (float,        iconInset,    3.4f)            \
    F (juce::Colour, fieldColor,   0xffeeeeee)      \
    F (juce::Colour, iconColor,    0xffa4a3a3)

struct ListFilterStyle { TQ_STYLE_RECORD (ListFilterStyle, TQ_LIST_FILTER_STYLE) };

// Kept in every theme and built by its builders, but read by no component.
#define TQ_ICON_GRID_SCROLLABLE_STYLE(F)                    \
    F (juce::String, name,        "IconGridScrollable")     \
    F (int,          spareInt1,   1)                        \
    F (int,          spareInt2,   0)                        \
    F (float,        spareFloat1, 3.4f)                     \
    F (float,        spareFloat2, 3.4f)                     \
    F (bool,         spareFlag,   true)

struct IconGridScrollableStyle { TQ_STYLE_RECORD (IconGridScrollableStyle, TQ_ICON_GRID_SCROLLABLE_STYLE) };
} // namespace tq
