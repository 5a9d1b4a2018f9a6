#pragma once

#include "tqgui/themes/ButtonStyle.h"
#include "tqgui/themes/ComponentStyles.h"
#include "tqgui/themes/StyleTableEntries.h"

#include <array>
#include <map>

namespace tq
{
// A colour written as 0xAARRGGBB, as the theme tables give them.
inline juce::Colour argb (juce::uint32 value) noexcept { return juce::Colour (value); }

// Style maps: by variant, or by variant and then state. operator[] finds or inserts (a missing
// variant gets an empty state map, a missing state or single-level variant a default record), so a
// component built with an unlisted variant draws with the record's defaults. Entries are never
// erased while the theme lives and std::map nodes never move, so pointers that widgets keep into a
// map stay valid however much it grows.
using PanelStyleMap = std::map<int, PanelStyle>;
using SpinnerStyleMap = std::map<int, SpinnerStyle>;
using ButtonStateMap = std::map<int, ButtonStyle>;
using ButtonStyleMap = std::map<int, ButtonStateMap>;
using ScrollbarStateMap = std::map<int, ScrollbarStyle>;
using ScrollbarStyleMap = std::map<int, ScrollbarStateMap>;
using SelectStateMap = std::map<int, SelectStyle>;
using SelectStyleMap = std::map<int, SelectStateMap>;
using TextFieldStateMap = std::map<int, TextFieldStyle>;
using TextFieldStyleMap = std::map<int, TextFieldStateMap>;
using ColorGridStyleMap = std::map<int, ColorGridStyle>;
using ColorPickerStateMap = std::map<int, ColorPickerStyle>;
using ColorPickerStyleMap = std::map<int, ColorPickerStateMap>;
using IconGridStyleMap = std::map<int, IconGridStyle>;
using IconGridFilterStyleMap = std::map<int, IconGridFilterStyle>;
using IconPickerStateMap = std::map<int, IconPickerStyle>;
using IconPickerStyleMap = std::map<int, IconPickerStateMap>;
using KnobStateMap = std::map<int, KnobStyle>;
using KnobStyleMap = std::map<int, KnobStateMap>;
using DialogStyleMap = std::map<int, DialogStyle>;
using ListStyleMap = std::map<int, ListStyle>;
using ListScrollableStyleMap = std::map<int, ListScrollableStyle>;
using ListFilterStyleMap = std::map<int, ListFilterStyle>;
using SearchableSelectStateMap = std::map<int, SearchableSelectStyle>;
using SearchableSelectStyleMap = std::map<int, SearchableSelectStateMap>;
using IconGridScrollableStyleMap = std::map<int, IconGridScrollableStyle>;

// Find-only lookups, for the widgets that must not add entries (selects and pickers): nullptr
// when the variant, or the state within it, is missing; the map is left as it was.
template <typename Map>
const typename Map::mapped_type* findStyle (const Map& map, int variant)
{
    const auto found = map.find (variant);
    return found != map.end() ? &found->second : nullptr;
}

template <typename Map>
const typename Map::mapped_type::mapped_type* findStyle (const Map& map, int variant, int state)
{
    const auto* states = findStyle (map, variant);
    return states != nullptr ? findStyle (*states, state) : nullptr;
}

// The record every tq widget and several editors draw from: fonts, sizes, colours and one style map
// per component. A theme is a plain value without virtual operations. This constructor builds the
// default theme; the Light and Dark themes run it first, then write their own identity, theme-wide
// values and builders over it. The registry builds its themes once, on whichever thread first asks
// for it; afterwards they are read and extended (find-or-insert) on the message thread only.
class Theme
{
public:
    Theme();

    static constexpr int numGreys = 16;
    static constexpr int numColors = 68;
    static constexpr int textColorSlot = 13;
    static constexpr int accentColorSlot = 17;
    static constexpr int backgroundColorSlot = 27;

    // Widgets take these as their variant; the values are the map keys.
    enum SelectVariant { selectDefault = 0 };
    enum TextFieldVariant { textFieldFramed = 0, textFieldPlain = 1, textFieldSmall = 2, textFieldLarge = 3 };
    enum ColorPickerVariant { colorPickerDefault = 0 };
    enum IconGridFilterVariant { iconGridFilterDefault = 0 };
    enum IconPickerVariant { iconPickerDefault = 0 };
    enum DialogVariant { dialogDefault = 0 };
    enum ListScrollableVariant { listScrollablePanel = 0, listScrollableSelect = 1, listScrollableFilter = 2, listScrollableBare = 3 };
    enum ListFilterVariant { listFilterDefault = 0 };
    enum SearchableSelectVariant { searchableSelectDefault = 0 };

    juce::String name;
    int id = 0; // 0 default, 1 Light, 2 Dark: widgets restyle when the current theme's id changes

    float fontSize1 = 0.0f; // alert message
    float fontSize2 = 0.0f; // alert title
    float fontSize3 = 0.0f;
    float fontSize4 = 0.0f;
    float fontSize5 = 0.0f;
    float fontSize6 = 0.0f;
    float fontSize7 = 0.0f;
    float cornerRadius = 0.0f;
    float borderWidth = 0.0f;
    float scaleFactor = 0.0f; // the factor every design length is multiplied by

    juce::Font regularFont;
    juce::Font lightFont;
    juce::Font lightItalicFont;
    juce::Font boldFont;
    juce::Font italicFont;
    juce::Font boldItalicFont;
    juce::Font monoFont;
    juce::Font monoBoldFont;
    juce::Font monoLightFont;

    std::array<juce::Colour, numGreys> greys; // black (0) to white (15)
    std::array<juce::Colour, numColors> colors; // colors[N] is the theme's colour slot N
    juce::Array<juce::Colour> paletteColors; // the box palette as this theme shows it, by position
    juce::Array<juce::Colour> backgroundColors; // whole-area fills chosen by index; see backgroundFill

    PanelStyleMap panelStyles;
    SpinnerStyleMap spinnerStyles;
    ButtonStyleMap buttonStyles;
    ScrollbarStyleMap scrollbarStyles;
    SelectStyleMap selectStyles;
    TextFieldStyleMap textFieldStyles;
    ColorGridStyleMap colorGridStyles;
    ColorPickerStyleMap colorPickerStyles;
    IconGridStyleMap iconGridStyles;
    IconGridFilterStyleMap iconGridFilterStyles;
    IconPickerStyleMap iconPickerStyles;
    KnobStyleMap knobStyles;
    DialogStyleMap dialogStyles;
    TooltipStyle tooltipStyle;
    ListStyleMap listStyles;
    ListScrollableStyleMap listScrollableStyles;
    ListFilterStyleMap listFilterStyles;
    SearchableSelectStyleMap searchableSelectStyles;
    IconGridScrollableStyleMap iconGridScrollableStyles;

    // The colour slots that have names of their own.
    juce::Colour& textColor() noexcept { return colors[textColorSlot]; } // label and alert text
    juce::Colour& accentColor() noexcept { return colors[accentColorSlot]; } // selected and active elements
    juce::Colour& backgroundColor() noexcept { return colors[backgroundColorSlot]; } // window and dialog background
    const juce::Colour& textColor() const noexcept { return colors[textColorSlot]; }
    const juce::Colour& accentColor() const noexcept { return colors[accentColorSlot]; }
    const juce::Colour& backgroundColor() const noexcept { return colors[backgroundColorSlot]; }

    // What a widget with its background-fill option fills its bounds with: the entry at index,
    // entry 0 for an index outside the array, transparent black when the array is empty.
    juce::Colour backgroundFill (int index) const;

    // Rebuilds backgroundColors from the colour slots 3, 5, 6, 7, 27, 0, 1 and 2 as they stand now;
    // a theme that changes those slots runs it again.
    void rebuildBackgroundColors();

    // Builders: each writes one component's default table through find-or-insert, assigning whole
    // records before it sets fields, so the entries hold exactly the table whatever they held.
    // Panel reads color5, greys[11], cornerRadius and borderWidth; Spinner reads regularFont; Button
    // reads accentColor; Select, SearchableSelect, the pickers, TextField and Knob read greys[15].
    // The others write constants, so a theme that runs them again gets the default table unchanged.
    void initTooltipStyle();
    void initPanelStyles();
    void initSpinnerStyles();
    void initButtonStyles();
    void initScrollbarStyles();
    void initSelectStyles();
    void initTextFieldStyles (float horizontalScale = 0.85f); // the text font's width factor
    void initColorGridStyles();
    void initColorPickerStyles();
    void initIconGridStyles();
    void initIconGridFilterStyles();
    void initIconPickerStyles();
    void initKnobStyles();
    void initDialogStyles();
    void initListStyles();
    void initListScrollableStyles();
    void initListFilterStyles();
    void initSearchableSelectStyles();
    void initIconGridScrollableStyles();

    template <typename Visitor>
    static void visitMembers (Visitor&& visit)
    {
        visit ("name", &Theme::name);
        visit ("id", &Theme::id);
        visit ("fontSize1", &Theme::fontSize1);
        visit ("fontSize2", &Theme::fontSize2);
        visit ("fontSize3", &Theme::fontSize3);
        visit ("fontSize4", &Theme::fontSize4);
        visit ("fontSize5", &Theme::fontSize5);
        visit ("fontSize6", &Theme::fontSize6);
        visit ("fontSize7", &Theme::fontSize7);
        visit ("cornerRadius", &Theme::cornerRadius);
        visit ("borderWidth", &Theme::borderWidth);
        visit ("scaleFactor", &Theme::scaleFactor);
        visit ("regularFont", &Theme::regularFont);
        visit ("lightFont", &Theme::lightFont);
        visit ("lightItalicFont", &Theme::lightItalicFont);
        visit ("boldFont", &Theme::boldFont);
        visit ("italicFont", &Theme::italicFont);
        visit ("boldItalicFont", &Theme::boldItalicFont);
        visit ("monoFont", &Theme::monoFont);
        visit ("monoBoldFont", &Theme::monoBoldFont);
        visit ("monoLightFont", &Theme::monoLightFont);
        visit ("greys", &Theme::greys);
        visit ("colors", &Theme::colors);
        visit ("paletteColors", &Theme::paletteColors);
        visit ("backgroundColors", &Theme::backgroundColors);
        visit ("panelStyles", &Theme::panelStyles);
        visit ("spinnerStyles", &Theme::spinnerStyles);
        visit ("buttonStyles", &Theme::buttonStyles);
        visit ("scrollbarStyles", &Theme::scrollbarStyles);
        visit ("selectStyles", &Theme::selectStyles);
        visit ("textFieldStyles", &Theme::textFieldStyles);
        visit ("colorGridStyles", &Theme::colorGridStyles);
        visit ("colorPickerStyles", &Theme::colorPickerStyles);
        visit ("iconGridStyles", &Theme::iconGridStyles);
        visit ("iconGridFilterStyles", &Theme::iconGridFilterStyles);
        visit ("iconPickerStyles", &Theme::iconPickerStyles);
        visit ("knobStyles", &Theme::knobStyles);
        visit ("dialogStyles", &Theme::dialogStyles);
        visit ("tooltipStyle", &Theme::tooltipStyle);
        visit ("listStyles", &Theme::listStyles);
        visit ("listScrollableStyles", &Theme::listScrollableStyles);
        visit ("listFilterStyles", &Theme::listFilterStyles);
        visit ("searchableSelectStyles", &Theme::searchableSelectStyles);
        visit ("iconGridScrollableStyles", &Theme::iconGridScrollableStyles);
    }

    bool operator== (const Theme& other) const { return sameMembers (*this, other); }
    bool operator!= (const Theme& other) const { return ! (*this == other); }

protected:
    // Font sizes, lengths, the nine fonts and the grey ramp: the same in every theme.
    void setStandardMetricsAndFonts();

    // The default theme's colour slots and palette, then the background colours read from them.
    void setDefaultColors();

    // Every style table but the tooltip's, by the default builders in the order both the default
    // and the Light theme run them; the two differ only in the text fields' horizontal scale.
    void initStyleTables (float textFieldHorizontalScale);

    // The tables whose geometry and flags every theme shares: each writer builds every entry whole,
    // as the default table has it, then hands it to the theme's finish (its colours) and stores it
    // in place. The button writer's entries already hold the default colours, so an empty finish
    // leaves the default table; the text field and knob writers leave the colours to the finish.
    void writeButtonTable (const StyleFinish<ButtonStyle>& finish);
    void writeTextFieldTable (float horizontalScale, const StyleFinish<TextFieldStyle>& colour);
    void writeKnobTable (const StyleFinish<KnobStyle>& colour);
};
} // namespace tq
