#pragma once

#include "tqgui/themes/Theme.h"

namespace tq
{
// The Dark theme, "Dark" with id 2: the default theme's record with the Dark colours, palette and
// tables written over it. It adds no members; its builders hide the default ones of the same name
// and, like them, each writes one style map of this theme and reads only what the constructor has
// already set.
class ThemeDark : public Theme
{
public:
    ThemeDark();

    // The text of a disabled control (a check box, a select, a framed field): dim on the grey
    // sections the controls sit on.
    static juce::Colour disabledText() noexcept { return argb (0xff7f7f7f); }

private:
    void setDarkColors();

    void initPanelStyles();
    void initButtonStyles();
    void initScrollbarStyles();
    void initSelectStyles();
    void initTextFieldStyles();
    void initColorGridStyles();
    void initColorPickerStyles();
    void initIconGridStyles();
    void initIconGridFilterStyles();
    void initIconPickerStyles();
    void initKnobStyles();
    void initDialogStyles();
    void initListFilterStyles();
    void initSearchableSelectStyles();
};
} // namespace tq
