#pragma once

#include "tqgui/themes/StyleRecord.h"
#include <array>

// The fixed style set of the application's own widgets (the My widgets). Unlike the tq widgets it
// does not follow the light or dark theme: its values are constants, set once by MyTheme's
// constructor and never written afterwards.
//
// A My widget keeps a reference to one member of its owner's MyTheme and reads it at every paint,
// so an owner declares its MyTheme before its widgets (members are destroyed in reverse order, the
// set outlives them). Members that embed another member (the pop-ups of the combos and pickers) hold
// copies taken while the constructor runs; fonts and glyph strings inside them are shared handles.
//
// Colour groups come per state, indexed by MyState: the down state is pressed or toggled on for
// buttons, ticked for the checkbox, selected for list and grid items, open for combos and pickers.

enum MyState
{
    myNormal = 0,
    myHover = 1,
    myDown = 2,
    myDisabled = 3
};

// Text (or glyph, arrow, icon), fill and border of one state.
#define MY_BOX_COLOURS(F) F (juce::Colour, text, ) F (juce::Colour, fill, ) F (juce::Colour, border, )
struct BoxColours { TQ_STYLE_RECORD (BoxColours, MY_BOX_COLOURS) };
using StateBoxColours = std::array<BoxColours, 4>;
using StateColours = std::array<juce::Colour, 4>;

// One state of a list row: text, fill, border, and whether the row draws the check glyph.
#define MY_LIST_ROW_COLOURS(F) MY_BOX_COLOURS (F) F (bool, showCheck, false)
struct ListRowColours { TQ_STYLE_RECORD (ListRowColours, MY_LIST_ROW_COLOURS) };
using StateListRowColours = std::array<ListRowColours, 4>;

// One state of a scrollbar (normal, hover, dragged, disabled).
#define MY_SCROLLBAR_COLOURS(F) \
    F (juce::Colour, thumbFill, ) F (juce::Colour, thumbBorder, ) F (juce::Colour, trackFill, ) F (juce::Colour, trackBorder, )
struct ScrollbarColours { TQ_STYLE_RECORD (ScrollbarColours, MY_SCROLLBAR_COLOURS) };
using StateScrollbarColours = std::array<ScrollbarColours, 4>;

using MonoTextColours = std::array<juce::Colour, 7>;

// The glyph box is height by height at the left; label and glyph share the state's colour.
#define MY_CHECKBOX_THEME(F)                                                                       \
    F (juce::Font, font, ) F (float, fontSize, 0) F (int, height, 0) F (juce::String, checkedGlyph, ) \
    F (juce::String, uncheckedGlyph, ) F (float, glyphSize, 0) F (StateColours, text, )
struct CheckboxTheme { TQ_STYLE_RECORD (CheckboxTheme, MY_CHECKBOX_THEME) };

// Read by no widget; kept so the set stays whole.
#define MY_MONO_TEXT_THEME(F) \
    F (juce::Font, font, ) F (float, fontSize, 0) F (int, height, 0) F (int, padding, 0) F (MonoTextColours, colours, )
struct MonoTextTheme { TQ_STYLE_RECORD (MonoTextTheme, MY_MONO_TEXT_THEME) };

#define MY_BUTTON_HEAD(F) \
    F (juce::Font, font, ) F (float, fontSize, 0) F (float, cornerRadius, 0) F (float, borderWidth, 0) F (int, height, 0)

#define MY_BUTTON_THEME(F) MY_BUTTON_HEAD (F) F (StateBoxColours, colours, )
struct ButtonTheme { TQ_STYLE_RECORD (ButtonTheme, MY_BUTTON_THEME) };

// A button style with one more value that no widget reads.
#define MY_EXTENDED_BUTTON_THEME(F) MY_BUTTON_HEAD (F) F (float, extra, 0) F (StateBoxColours, colours, )
struct ExtendedButtonTheme { TQ_STYLE_RECORD (ExtendedButtonTheme, MY_EXTENDED_BUTTON_THEME) };

// Read by no widget; the five values after borderWidth keep their design numbers.
#define MY_SQUARE_BUTTON_THEME(F)                                                                          \
    F (juce::Font, font, ) F (float, fontSize, 0) F (float, cornerRadius, 0) F (float, borderWidth, 0)     \
    F (int, width, 0) F (int, height, 0) F (float, iconScale, 0) F (int, iconGap, 0) F (float, iconSize, 0) \
    F (StateBoxColours, colours, )
struct SquareButtonTheme { TQ_STYLE_RECORD (SquareButtonTheme, MY_SQUARE_BUTTON_THEME) };

// The text area runs from iconSize to the width less iconX; the glyph sits at iconX.
#define MY_ICON_BUTTON_THEME(F) MY_BUTTON_HEAD (F) F (int, iconX, 0) F (float, iconSize, 0) F (StateBoxColours, colours, )
struct IconButtonTheme { TQ_STYLE_RECORD (IconButtonTheme, MY_ICON_BUTTON_THEME) };

// Rows are inset by frameBorderWidth; the list box is filled with the normal row fill.
#define MY_LIST_THEME(F)                                                                                   \
    F (juce::Font, font, ) F (float, fontSize, 0) F (float, cornerRadius, 0) F (float, rowBorderWidth, 0)  \
    F (int, rowHeight, 0) F (int, textLeft, 0) F (int, textRight, 0) F (juce::Colour, frameBorder, )       \
    F (float, frameBorderWidth, 0) F (int, checkX, 0) F (float, glyphSize, 0) F (juce::String, checkGlyph, ) \
    F (StateListRowColours, rows, )
struct ListTheme { TQ_STYLE_RECORD (ListTheme, MY_LIST_THEME) };

#define MY_GRID_LIST_THEME(F)                                                                               \
    F (juce::Font, font, ) F (float, fontSize, 0) F (float, cornerRadius, 0) F (float, cellBorderWidth, 0)  \
    F (int, cellHeight, 0) F (juce::Colour, frameFill, ) F (juce::Colour, frameBorder, )                    \
    F (float, frameBorderWidth, 0) F (StateBoxColours, colours, )
struct GridListTheme { TQ_STYLE_RECORD (GridListTheme, MY_GRID_LIST_THEME) };

// colours: icon, cell fill, cell border.
#define MY_ICON_GRID_THEME(F)                                                                           \
    F (float, cornerRadius, 0) F (float, cellBorderWidth, 0) F (int, iconPadding, 0)                    \
    F (juce::Colour, frameFill, ) F (juce::Colour, frameBorder, ) F (float, frameBorderWidth, 0)        \
    F (StateBoxColours, colours, )
struct IconGridTheme { TQ_STYLE_RECORD (IconGridTheme, MY_ICON_GRID_THEME) };

// outline: drawn round a swatch per state (normal, hover, selected, disabled).
#define MY_COLOUR_GRID_THEME(F)                                                                         \
    F (float, cornerRadius, 0) F (float, outlineWidth, 0) F (int, cellHeight, 0)                        \
    F (juce::Colour, frameFill, ) F (juce::Colour, frameBorder, ) F (float, frameBorderWidth, 0)        \
    F (StateColours, outline, )
struct ColourGridTheme { TQ_STYLE_RECORD (ColourGridTheme, MY_COLOUR_GRID_THEME) };

// The track border width is also the thumb's inset from the track's sides and ends. The first value
// (3) is read by no widget.
#define MY_SCROLLBAR_THEME(F)                                                                                  \
    F (int, reserved, 0) F (int, width, 0) F (int, thumbMinLength, 0) F (float, thumbCornerRadius, 0)          \
    F (float, thumbBorderWidth, 0) F (float, trackBorderWidth, 0) F (float, trackCornerRadius, 0)              \
    F (StateScrollbarColours, colours, )
struct ScrollbarTheme { TQ_STYLE_RECORD (ScrollbarTheme, MY_SCROLLBAR_THEME) };

// The outer box of the scrollable list and icon grid: content is inset by the border and the padding;
// the separator between content and scrollbar shows only while the scrollbar does.
#define MY_SCROLL_FRAME(F)                                                                                    \
    F (juce::Colour, frameFill, ) F (float, cornerRadius, 0) F (int, frameBorderWidth, 0)                     \
    F (juce::Colour, frameBorder, ) F (int, framePadding, 0) F (int, separatorWidth, 0) F (juce::Colour, separatorColour, )

// The closed box of a combo; textRight leaves room for the arrow, drawn right-justified at arrowRight.
#define MY_COMBO_BOX(F)                                                                                     \
    F (juce::Font, font, ) F (float, fontSize, 0) F (float, cornerRadius, 0) F (float, borderWidth, 0)      \
    F (int, height, 0) F (int, textLeft, 0) F (int, textRight, 0) F (int, arrowRight, 0)                    \
    F (float, glyphSize, 0) F (juce::String, arrowGlyph, ) F (StateBoxColours, colours, )

// The closed box of a picker (width by height); colours: arrow, fill, border. textLeft and textRight
// are read by no widget.
#define MY_PICKER_BOX(F)                                                                                    \
    F (float, cornerRadius, 0) F (float, borderWidth, 0) F (int, width, 0) F (int, height, 0)               \
    F (int, textLeft, 0) F (int, textRight, 0) F (int, arrowRight, 0) F (float, glyphSize, 0)               \
    F (juce::String, arrowGlyph, ) F (StateBoxColours, colours, )

#define MY_SCROLLABLE_LIST(F) F (ListTheme, list, ) F (ScrollbarTheme, scrollbar, ) MY_SCROLL_FRAME (F)
struct ScrollableList { TQ_STYLE_RECORD (ScrollableList, MY_SCROLLABLE_LIST) };

#define MY_SCROLLABLE_ICON_GRID(F) F (IconGridTheme, grid, ) F (ScrollbarTheme, scrollbar, ) MY_SCROLL_FRAME (F)
struct ScrollableIconGrid { TQ_STYLE_RECORD (ScrollableIconGrid, MY_SCROLLABLE_ICON_GRID) };

#define MY_COMBO_THEME(F) F (ListTheme, list, ) MY_COMBO_BOX (F)
struct ComboTheme { TQ_STYLE_RECORD (ComboTheme, MY_COMBO_THEME) };

#define MY_COMBO_GRID_THEME(F) F (GridListTheme, grid, ) MY_COMBO_BOX (F)
struct ComboGridTheme { TQ_STYLE_RECORD (ComboGridTheme, MY_COMBO_GRID_THEME) };

#define MY_SCROLLABLE_COMBO_THEME(F) F (ScrollableList, list, ) MY_COMBO_BOX (F)
struct ScrollableComboTheme { TQ_STYLE_RECORD (ScrollableComboTheme, MY_SCROLLABLE_COMBO_THEME) };

#define MY_COLOUR_COMBO_THEME(F) F (ColourGridTheme, grid, ) MY_COMBO_BOX (F)
struct ColourComboTheme { TQ_STYLE_RECORD (ColourComboTheme, MY_COLOUR_COMBO_THEME) };

#define MY_COLOUR_PICKER_THEME(F) F (ColourGridTheme, grid, ) MY_PICKER_BOX (F)
struct ColourPickerTheme { TQ_STYLE_RECORD (ColourPickerTheme, MY_COLOUR_PICKER_THEME) };

#define MY_ICON_PICKER_THEME(F) F (ScrollableIconGrid, grid, ) MY_PICKER_BOX (F)
struct IconPickerTheme { TQ_STYLE_RECORD (IconPickerTheme, MY_ICON_PICKER_THEME) };

#define MY_TEXT_EDITOR_THEME(F)                                                                             \
    F (juce::Font, font, ) F (float, fontSize, 0) F (float, cornerRadius, 0) F (float, outlineWidth, 0)     \
    F (juce::Colour, text, ) F (juce::Colour, background, ) F (juce::Colour, outline, )                     \
    F (juce::Colour, focusedText, ) F (juce::Colour, focusedBackground, ) F (juce::Colour, focusedOutline, )
struct TextEditorTheme { TQ_STYLE_RECORD (TextEditorTheme, MY_TEXT_EDITOR_THEME) };

// Members in the order the constructor fills them: a member that embeds another is built after it.
#define MY_THEME_MEMBERS(F)                                                                                     \
    F (CheckboxTheme, checkbox, ) F (MonoTextTheme, monoText, ) F (ButtonTheme, button, )                       \
    F (ExtendedButtonTheme, extendedButton1, ) F (ButtonTheme, darkButton, ) F (ButtonTheme, tallButton, )      \
    F (ButtonTheme, monoButton, ) F (ButtonTheme, smallButton, ) F (ButtonTheme, ghostButton, )                 \
    F (ButtonTheme, greenButton, ) F (ButtonTheme, modalButton, ) F (ExtendedButtonTheme, extendedButton2, )    \
    F (SquareButtonTheme, squareButton, ) F (ExtendedButtonTheme, extendedButton3, )                            \
    F (ExtendedButtonTheme, extendedButton4, ) F (ExtendedButtonTheme, extendedButton5, )                       \
    F (ExtendedButtonTheme, extendedButton6, ) F (IconButtonTheme, iconButton, )                                \
    F (IconButtonTheme, flatIconButton, ) F (IconButtonTheme, tallIconButton, ) F (ListTheme, list, )           \
    F (ListTheme, flatList, ) F (ListTheme, roundList, ) F (GridListTheme, gridList, )                          \
    F (GridListTheme, gridListAlt, ) F (IconGridTheme, iconGrid, ) F (IconGridTheme, flatIconGrid, )            \
    F (ComboTheme, combo, ) F (ComboTheme, roundCombo, ) F (ComboGridTheme, comboGridAlt, )                     \
    F (ComboGridTheme, comboGrid, ) F (ScrollbarTheme, scrollbar, ) F (ScrollbarTheme, scrollbarAlt, )          \
    F (ScrollableList, scrollableList, ) F (ScrollableIconGrid, scrollableIconGrid, )                           \
    F (ScrollableComboTheme, scrollableCombo, ) F (TextEditorTheme, textEditor, )                               \
    F (ColourGridTheme, colourGrid, ) F (ColourComboTheme, colourCombo, ) F (ColourPickerTheme, colourPicker, ) \
    F (IconPickerTheme, iconPicker, )

struct MyTheme
{
    MyTheme();
    TQ_STYLE_RECORD (MyTheme, MY_THEME_MEMBERS)
};
