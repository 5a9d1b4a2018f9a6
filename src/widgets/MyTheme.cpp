/*
 * Builds the constant style records of MyTheme from literal fonts, sizes and ARGB numbers. Helpers
 * in the unnamed namespace turn flat colour arrays into records indexed by MyState and fill in the
 * numbers that a family of styles has in common. The constructor assigns the plain records first,
 * then copies some of them into the combos, scrollable boxes and pickers and fills in the rest of
 * those by template. That order matters, because a copy taken before its source is assigned would
 * keep default values.
 */
#include "widgets/MyTheme.h"

#include "tqgui/Fonts.h"
#include "tqgui/MaterialIcons.h"

namespace
{
// Twelve colours, written per state as text, fill, border.
StateBoxColours boxColours (const std::array<juce::uint32, 12>& argb)
{
    // State s takes entries 3s to 3s + 2, so the down state (2) reads 6, 7 and 8; in plainColours
    // below these are text 0xffcbced0, fill 0xff222121 and a transparent border. A literal with
    // fewer than twelve values still compiles, and the rest become 0, which is transparent black.
    StateBoxColours colours;
    for (size_t state = 0; state < 4; ++state)
        colours[state] = { juce::Colour (argb[state * 3]), juce::Colour (argb[state * 3 + 1]),
                           juce::Colour (argb[state * 3 + 2]) };
    return colours;
}

// The parameters stand in MyState order, since the position in the returned array is the state
// index.
StateColours stateColours (juce::uint32 normal, juce::uint32 hover, juce::uint32 down, juce::uint32 disabled)
{
    return { juce::Colour (normal), juce::Colour (hover), juce::Colour (down), juce::Colour (disabled) };
}

// Font size, corner radius and border width are neighbouring floats, here and in the record, so
// swapping two of them compiles without a warning. Keep the order in step with MY_BUTTON_HEAD.
ButtonTheme buttonTheme (const juce::Font& font, float fontSize, float cornerRadius, float borderWidth, int height,
                         const std::array<juce::uint32, 12>& colours)
{
    return { font, fontSize, cornerRadius, borderWidth, height, boxColours (colours) };
}

// Differs from buttonTheme only in the extra value, which has to sit between height and colours as
// the record declares it.
ExtendedButtonTheme extendedButtonTheme (const juce::Font& font, float fontSize, float cornerRadius, float borderWidth,
                                         int height, float extra, const std::array<juce::uint32, 12>& colours)
{
    return { font, fontSize, cornerRadius, borderWidth, height, extra, boxColours (colours) };
}

// Font, font size and the 16 icon size are fixed here; iconX is the part of the icon layout that
// varies between styles.
IconButtonTheme iconButtonTheme (float cornerRadius, float borderWidth, int height, int iconX,
                                 const std::array<juce::uint32, 12>& colours)
{
    return { tq::Fonts::robotoMedium(), 15.4f, cornerRadius, borderWidth, height, iconX, 16.0f, boxColours (colours) };
}

// Every list of the set shares its font, text insets, check position and glyph; rows carry the check
// only in the down (selected) state.
ListTheme listTheme (float cornerRadius, int rowHeight, juce::uint32 frameBorder, float frameBorderWidth,
                     const std::array<juce::uint32, 12>& colours)
{
    // The numbers follow MY_LIST_THEME by position: 0 is the row border width, 26 and 8 the left
    // and right text insets, 5 the check's x and 16 its size. A check as wide as it is high ends
    // at 21, which leaves 5 before the text at 26. The rows start empty and are filled by the loop
    // below.
    ListTheme list { tq::Fonts::robotoMedium(), 15.4f, cornerRadius, 0.0f, rowHeight, 26, 8,
                     juce::Colour (frameBorder), frameBorderWidth, 5, 16.0f, tq::MaterialIcons::check, {} };
    // Goes through boxColours so that lists take the same twelve-value layout as buttons; the loop
    // then adds showCheck, which BoxColours has no field for.
    const auto box = boxColours (colours);
    for (size_t state = 0; state < 4; ++state)
        list.rows[state] = { box[state].text, box[state].fill, box[state].border, state == myDown };
    return list;
}

// Cells are 28 high with no cell border, inside a frame border 1 wide. These records have no check
// glyph, so a selected cell differs from the others by its colours alone.
GridListTheme gridListTheme (juce::uint32 frameFill, juce::uint32 frameBorder, const std::array<juce::uint32, 12>& colours)
{
    return { tq::Fonts::robotoMedium(), 15.4f, 3.0f, 0.0f, 28, juce::Colour (frameFill), juce::Colour (frameBorder), 1.0f,
             boxColours (colours) };
}

// The icon grids have their cell colours, padding and frame border colour in common, and differ in
// frame fill and frame border width. A width of 0 gives a grid without a frame of its own, for use
// inside a scroll frame.
IconGridTheme iconGridTheme (juce::uint32 frameFill, float frameBorderWidth)
{
    return { 3.0f, 0.0f, 2, juce::Colour (frameFill), juce::Colour (0xff576e7a), frameBorderWidth,
             boxColours ({ 0x99ffffff, 0xff323e44, 0xff576e7a, 0xffffffff, 0xff323e44, 0xff6f8895,
                           0xff442400, 0xffff8800, 0xff6f8895, 0x33ffffff, 0xff444444, 0x00000000 }) };
}

// Takes four values per state instead of three: thumb fill, thumb border, track fill, track
// border. The dragged state (2) therefore starts at entry 8 and the disabled state at 12.
ScrollbarTheme scrollbarTheme (const std::array<juce::uint32, 16>& argb)
{
    // In record order: reserved 3, width 12, shortest thumb 30, thumb corner radius 5, thumb
    // border 1, track border 0, track corner radius 2. As the track border is also the thumb's
    // inset, 0 lets the thumb use the full width of 12.
    ScrollbarTheme scrollbar { 3, 12, 30, 5.0f, 1.0f, 0.0f, 2.0f, {} };
    for (size_t state = 0; state < 4; ++state)
        scrollbar.colours[state] = { juce::Colour (argb[state * 4]), juce::Colour (argb[state * 4 + 1]),
                                     juce::Colour (argb[state * 4 + 2]), juce::Colour (argb[state * 4 + 3]) };
    return scrollbar;
}

// The closed box shared by every combo: 24 high, text from 8, arrow 5 from the right.
template <typename Combo>
void setComboBox (Combo& combo, const juce::Font& font, float cornerRadius, float borderWidth,
                  const std::array<juce::uint32, 12>& colours)
{
    // Works on any record that contains MY_COMBO_BOX. It leaves the embedded list or grid alone,
    // so the caller assigns that separately, before or after this call.
    combo.font = font;
    combo.fontSize = 15.4f;
    combo.cornerRadius = cornerRadius;
    combo.borderWidth = borderWidth;
    combo.height = 24;
    combo.textLeft = 8;
    // An arrow 20 wide that ends 5 from the right edge begins 25 from it, so a right text inset of
    // 26 keeps the text just clear. Change this together with arrowRight and glyphSize.
    combo.textRight = 26;
    combo.arrowRight = 5;
    combo.glyphSize = 20.0f;
    combo.arrowGlyph = tq::MaterialIcons::arrow_drop_down;
    combo.colours = boxColours (colours);
}

// Picker counterpart of setComboBox: the same height and arrow numbers, but with a fixed width and
// no font, as MY_PICKER_BOX has none. The embedded grid is again left to the caller.
template <typename Picker>
void setPickerBox (Picker& picker, const std::array<juce::uint32, 12>& colours)
{
    picker.cornerRadius = 0.0f;
    picker.borderWidth = 0.0f;
    picker.width = 49;
    picker.height = 24;
    picker.textLeft = 8;
    picker.textRight = 26;
    picker.arrowRight = 5;
    picker.glyphSize = 20.0f;
    picker.arrowGlyph = tq::MaterialIcons::arrow_drop_down;
    picker.colours = boxColours (colours);
}

// Border and padding of 1 each inset the content by 2 on every side. The frame fill equals the
// normal row fill of flatList and the frame fill of flatIconGrid, so the content blends into the
// frame; change the three together.
template <typename Scrollable>
void setScrollFrame (Scrollable& scrollable)
{
    scrollable.frameFill = juce::Colour (0xff323e44);
    scrollable.cornerRadius = 4.0f;
    scrollable.frameBorderWidth = 1;
    scrollable.frameBorder = juce::Colour (0xff576e7a);
    scrollable.framePadding = 1;
    scrollable.separatorWidth = 1;
    scrollable.separatorColour = juce::Colour (0xff576e7a);
}

// The closed-combo colours of the rounded combos: dim text, brighter on hover and while open.
constexpr std::array<juce::uint32, 12> roundComboColours { 0x9affffff, 0xff1f2a2f, 0xff576e7a, 0xffffffff, 0xff1f2a2f, 0xff6f8895,
                                                           0xffffffff, 0xff1f2a2f, 0xff6f8895, 0x28ffffff, 0xff1f2a2f, 0x00000000 };
// The flat mono combos look the same in every state.
constexpr std::array<juce::uint32, 12> flatComboColours { 0xffcbced0, 0xff323e44, 0x00000000, 0xffcbced0, 0xff323e44, 0x00000000,
                                                          0xffcbced0, 0xff323e44, 0x00000000, 0xffcbced0, 0xff323e44, 0x00000000 };
} // namespace

// Assignments run from plain records to the ones that embed them. Embedding copies, so a later
// change to list, for example, would not reach combo.list.
MyTheme::MyTheme()
{
    using namespace tq::Fonts;

    // The normal, hover and down colours are equal, so a tick shows only through the glyph; the
    // disabled state lowers the alpha from 0xc0 to 0x55.
    checkbox = { robotoRegular(), 15.0f, 24, tq::MaterialIcons::check_box, tq::MaterialIcons::check_box_outline_blank, 18.0f,
                 stateColours (0xc0ffffff, 0xc0ffffff, 0xc0ffffff, 0x55ffffff) };

    // These seven colours are a plain list and are not indexed by MyState.
    monoText = { robotoMonoRegular(), 13.0f, 20, 10,
                 { juce::Colour (0xff939292), juce::Colour (0xffffffff), juce::Colour (0x99bdbdbd), juce::Colour (0xffcbced0),
                   juce::Colour (0xffffffff), juce::Colour (0xffcbced0), juce::Colour (0x55ffffff) } };

    // Used by both button and extendedButton1, so an edit here changes the two together.
    constexpr std::array<juce::uint32, 12> plainColours { 0xffcbced0, 0xff3f4a50, 0x00000000, 0xffffffff, 0xff3f4a50, 0xff808689,
                                                          0xffcbced0, 0xff222121, 0x00000000, 0x33cbced0, 0xff3f4a50, 0xff000000 };
    button = buttonTheme (robotoRegular(), 15.4f, 3.0f, 0.0f, 26, plainColours);
    extendedButton1 = extendedButtonTheme (robotoRegular(), 15.4f, 3.0f, 0.0f, 26, 6.0f, plainColours);

    // The down state is marked by orange text and border on a tinted fill. tallButton below keeps
    // its normal fill when down and relies on the orange alone.
    darkButton = buttonTheme (robotoMedium(), 15.4f, 3.0f, 1.0f, 24,
                              { 0xc0ffffff, 0xff1f2a2f, 0xff576e7a, 0xffffffff, 0xff1f2a2f, 0xff6f8895,
                                0xffffa500, 0xff474027, 0xffffa500, 0xffffffff, 0xff444444, 0xff000000 });
    tallButton = buttonTheme (robotoMedium(), 16.0f, 0.0f, 1.0f, 40,
                              { 0xc0ffffff, 0xff1f2a2f, 0xff576e7a, 0xffffffff, 0xff1f2a2f, 0xff6f8895,
                                0xffffa500, 0xff1f2a2f, 0xffffa500, 0xffffffff, 0xff444444, 0xff000000 });
    // The disabled fill is the normal fill with alpha 0x99, or 60 percent, so it fades towards
    // whatever lies behind.
    monoButton = buttonTheme (robotoMonoRegular(), 14.0f, 3.0f, 0.0f, 20,
                              { 0xc0ffffff, 0xff3d4951, 0x00000000, 0xffffffff, 0xff4f5c64, 0x00000000,
                                0xffffffff, 0xff3d4951, 0x00000000, 0x66ffffff, 0x993d4951, 0x00000000 });
    // The fills are one grey at rising alpha, 0x22, 0x44 and 0x66 (about 13, 27 and 40 percent),
    // so these buttons take on the colour of their background. The disabled fill is opaque.
    smallButton = buttonTheme (robotoRegular(), 12.5f, 3.0f, 1.0f, 20,
                               { 0xc0ffffff, 0x22888888, 0x66ffffff, 0xffffffff, 0x44888888, 0x88ffffff,
                                 0xffffffff, 0x66888888, 0x99ffffff, 0xffffffff, 0xff444444, 0xff000000 });
    // Fill alpha is 0 except in the down state; hovering shows only as brighter text.
    ghostButton = buttonTheme (robotoRegular(), 13.0f, 3.0f, 0.0f, 20,
                               { 0x90ffffff, 0x001f2a2f, 0x00576e7a, 0xffffffff, 0x001f2a2f, 0x006f8895,
                                 0xffffffff, 0x22888888, 0x006f8895, 0xffffffff, 0x00444444, 0x00000000 });
    // The green fill belongs to the normal state alone, and hovering dims the text where the other
    // buttons brighten or recolour it.
    greenButton = buttonTheme (robotoMedium(), 15.4f, 5.0f, 2.0f, 24,
                               { 0xffffbbee, 0xff026c3d, 0xff576e7a, 0xffaaaaaa, 0xff222121, 0xff6f8895,
                                 0xff222121, 0xff808689, 0xff6f8895, 0xffffffff, 0xff444444, 0xff000000 });
    // The fill darkens from normal to hover to down, and the text turns orange on hover already.
    // Disabled fill and border are equal, so the outline merges into the box.
    modalButton = buttonTheme (robotoRegular(), 15.4f, 3.0f, 1.0f, 24,
                               { 0xffbfcdd3, 0xff323e44, 0xff0b0f11, 0xffffa500, 0xff262f34, 0xff0b0f11,
                                 0xffffa500, 0xff191f22, 0xff343020, 0x33ffffff, 0xff3f4c53, 0xff3f4c53 });
    // Matches darkButton up to the disabled state, which here is the normal set with lower alpha.
    // iconButton below uses the same twelve colours, so keep the two in step.
    extendedButton2 = extendedButtonTheme (robotoMedium(), 15.4f, 3.0f, 1.0f, 24, 4.0f,
                                           { 0xc0ffffff, 0xff1f2a2f, 0xff576e7a, 0xffffffff, 0xff1f2a2f, 0xff6f8895,
                                             0xffffa500, 0xff474027, 0xffffa500, 0x66ffffff, 0x661f2a2f, 0x66576e7a });

    // Has its own field order: the two 60s are width and height, followed by icon scale, icon gap
    // and icon size.
    squareButton = { robotoMedium(), 13.0f, 0.0f, 1.0f, 60, 60, 0.75f, 4, 24.0f,
                     boxColours ({ 0xffc6c9ca, 0xff344147, 0xff101619, 0xffffffff, 0xff344147, 0xff4a5960,
                                   0xffffa500, 0xff344147, 0xff354349, 0xff6b7274, 0x66344147, 0x66576e7a }) };

    // The normal fill has alpha 0, so the background shows through until the button is hovered or
    // down.
    extendedButton3 = extendedButtonTheme (robotoMedium(), 15.4f, 3.0f, 0.0f, 24, 4.0f,
                                           { 0xc0ffffff, 0x00323e44, 0x00576e7a, 0xffffffff, 0xff1f2a2f, 0xff6f8895,
                                             0xffffa500, 0xff1f2a2f, 0xffffa500, 0x44ffffff, 0x00444444, 0x00000000 });
    // Normal, hover and down have one fill, so only the text colour tells them apart.
    // extendedButton5 follows the same scheme with another fill and a smaller height.
    extendedButton4 = extendedButtonTheme (robotoMedium(), 15.4f, 0.0f, 0.0f, 30, 8.0f,
                                           { 0xc0ffffff, 0xff353a3d, 0x55ffffff, 0xffffffff, 0xff353a3d, 0xff6f8895,
                                             0xffffa500, 0xff353a3d, 0xffffa500, 0x44ffffff, 0x00444444, 0x00000000 });
    extendedButton5 = extendedButtonTheme (robotoMedium(), 15.4f, 0.0f, 0.0f, 24, 4.0f,
                                           { 0xc0ffffff, 0xff323e44, 0x55ffffff, 0xffffffff, 0xff323e44, 0xff6f8895,
                                             0xffffa500, 0xff323e44, 0xffffa500, 0x44ffffff, 0x00444444, 0x00000000 });
    // Close to extendedButton3, but with dimmer normal text and an opaque disabled fill.
    extendedButton6 = extendedButtonTheme (robotoMedium(), 15.4f, 3.0f, 0.0f, 24, 4.0f,
                                           { 0x90ffffff, 0x00323e44, 0xff576e7a, 0xffffffff, 0xff1f2a2f, 0xff6f8895,
                                             0xffffa500, 0xff1f2a2f, 0xffffa500, 0xffffffff, 0xff444444, 0xff000000 });

    iconButton = iconButtonTheme (3.0f, 1.0f, 24, 4,
                                  { 0xc0ffffff, 0xff1f2a2f, 0xff576e7a, 0xffffffff, 0xff1f2a2f, 0xff6f8895,
                                    0xffffa500, 0xff474027, 0xffffa500, 0x66ffffff, 0x661f2a2f, 0x66576e7a });
    // The normal fill is the grey also used for list rows and scroll frames, and the button
    // darkens on hover and when down. Disabled, it has no fill.
    flatIconButton = iconButtonTheme (3.0f, 0.0f, 24, 4,
                                      { 0xc0ffffff, 0xff323e44, 0xff576e7a, 0xffffffff, 0xff1f2a2f, 0xff6f8895,
                                        0xffffa500, 0xff1f2a2f, 0xffffa500, 0x66ffffff, 0x00000000, 0x00000000 });
    tallIconButton = iconButtonTheme (0.0f, 0.0f, 30, 8,
                                      { 0xc0ffffff, 0xff353a3d, 0x60ffffff, 0xffffffff, 0xff353a3d, 0xff6f8895,
                                        0xffffa500, 0xff353a3d, 0xffffa500, 0x66ffffff, 0x00000000, 0x00000000 });

    // Hovering brightens the text and leaves the fill as it is; selection changes the fill and
    // adds the check.
    list = listTheme (3.0f, 28, 0xff576e7a, 1.0f,
                      { 0x99ffffff, 0xff323e44, 0x00000000, 0xffffffff, 0xff323e44, 0x00ffffff,
                        0xffffffff, 0xff1f2a2f, 0x00000000, 0x33ffffff, 0xff444444, 0x00000000 });
    // Has no frame, because scrollableList below draws its own around it; with a frame border
    // width of 0 the rows are not inset either.
    flatList = listTheme (0.0f, 28, 0x00000000, 0.0f,
                          { 0x99ffffff, 0xff323e44, 0xff576e7a, 0xffffffff, 0xff323e44, 0xff6f8895,
                            0xffffffff, 0xff1f2a2f, 0xff6f8895, 0x33ffffff, 0xff444444, 0x00000000 });
    roundList = listTheme (5.0f, 32, 0xff576e7a, 1.0f,
                           { 0x99ffffff, 0xff323e44, 0xff576e7a, 0xffffffff, 0xff323e44, 0xff6f8895,
                             0xffffffff, 0xff1f2a2f, 0xff6f8895, 0x33ffffff, 0xff444444, 0x00000000 });

    gridList = gridListTheme (0xff273339, 0xff576e7a,
                              { 0x99ffffff, 0xff323e44, 0xff576e7a, 0xffffffff, 0xff323e44, 0xff6f8895,
                                0xffffffff, 0xff1f2a2f, 0xff6f8895, 0x33ffffff, 0xff444444, 0x00000000 });
    // Differs from gridList in the frame colours and in the hover text and fill; the other states
    // are equal.
    gridListAlt = gridListTheme (0xfff919f0, 0xff00bfff,
                                 { 0x99ffffff, 0xff323e44, 0xff576e7a, 0xff000000, 0xffffdead, 0xff6f8895,
                                   0xffffffff, 0xff1f2a2f, 0xff6f8895, 0x33ffffff, 0xff444444, 0x00000000 });

    iconGrid = iconGridTheme (0xff273339, 1.0f);
    flatIconGrid = iconGridTheme (0xff323e44, 0.0f);

    // Each combo gets its pop-up by copy and its closed box from setComboBox, so the pop-up's font
    // and corner radius are independent of the box's.
    combo.list = list;
    setComboBox (combo, robotoMonoSemiBold(), 0.0f, 0.0f, flatComboColours);
    roundCombo.list = roundList;
    setComboBox (roundCombo, robotoMedium(), 3.0f, 1.0f, roundComboColours);
    comboGridAlt.grid = gridListAlt;
    setComboBox (comboGridAlt, robotoMedium(), 3.0f, 1.0f, roundComboColours);
    comboGrid.grid = gridList;
    setComboBox (comboGrid, robotoMedium(), 3.0f, 1.0f, roundComboColours);

    scrollbar = scrollbarTheme ({ 0xff576e7a, 0xff323e44, 0x00000000, 0x00000000, 0xff6f8895, 0xbb323e44, 0x00000000, 0x00000000,
                                  0xff6f8895, 0xff323e44, 0x00000000, 0x00000000, 0xffffffff, 0xff444444, 0xff444444, 0xff000000 });
    // The thumb colours equal those of scrollbar; the track colours differ in the normal, hover
    // and dragged states, where scrollbar leaves the track transparent.
    scrollbarAlt = scrollbarTheme ({ 0xff576e7a, 0xff323e44, 0xff000000, 0xffff0000, 0xff6f8895, 0xbb323e44, 0xffffff00, 0xfff0f00f,
                                     0xff6f8895, 0xff323e44, 0xff0ff00f, 0xff0f00ff, 0xffffffff, 0xff444444, 0xff444444, 0xff000000 });

    // The flat list and flat icon grid are chosen here so that there is one frame, the one set by
    // setScrollFrame, and not a second inside it.
    scrollableList.list = flatList;
    scrollableList.scrollbar = scrollbar;
    setScrollFrame (scrollableList);
    scrollableIconGrid.grid = flatIconGrid;
    scrollableIconGrid.scrollbar = scrollbar;
    setScrollFrame (scrollableIconGrid);

    // Has to come after setScrollFrame has run on scrollableList, or the copy would lack its frame
    // values. The nesting is two deep: flatList inside scrollableList inside scrollableCombo.
    scrollableCombo.list = scrollableList;
    setComboBox (scrollableCombo, robotoMonoSemiBold(), 0.0f, 0.0f, flatComboColours);

    // Unfocused, it has the font, size and colours of the flat mono combos, so the two match side
    // by side. Focus only turns the text white.
    textEditor = { robotoMonoSemiBold(), 15.4f, 0.0f, 0.0f,
                   juce::Colour (0xffcbced0), juce::Colour (0xff323e44), juce::Colour (0x00000000),
                   juce::Colour (0xffffffff), juce::Colour (0xff323e44), juce::Colour (0x00000000) };

    // The outline marks a swatch's state: none when normal or disabled, black at alpha 0x77 (about
    // 47 percent) on hover, solid black when selected.
    colourGrid = { 2.0f, 2.0f, 22, juce::Colour (0xff273339), juce::Colour (0xff000000), 0.0f,
                   stateColours (0x00000000, 0x77000000, 0xff000000, 0x00000000) };
    colourCombo.grid = colourGrid;
    setComboBox (colourCombo, robotoMedium(), 3.0f, 1.0f, roundComboColours);

    colourPicker.grid = colourGrid;
    setPickerBox (colourPicker, { 0xffcbced0, 0xff323e44, 0x00000000, 0xffffffff, 0xff323e44, 0x00000000,
                                  0xffffffff, 0xff323e44, 0x00000000, 0x28ffffff, 0xff323e44, 0x00000000 });
    // Copies the complete scrollable grid, with its scrollbar and frame, so it depends on the
    // scrollableIconGrid steps above being finished.
    iconPicker.grid = scrollableIconGrid;
    setPickerBox (iconPicker, flatComboColours);
}
