#pragma once

#include "tqgui/themes/Theme.h"

// The colour table of the drop-down widgets (Select, SearchableSelect, ColorPicker, IconPicker),
// which every theme writes the same way: variant 0 in the states normal, hover and disabled.

namespace tq
{
// The colours of a drop-down's box and text in one state: normal, hover, disabled.
struct DropDownColors
{
    juce::Colour text, fill, fillTop, fillBottom, border, borderTop, borderBottom;
};

using DropDownStates = std::array<DropDownColors, 3>;

// Sizes, flags and justification keep the records' defaults. Selects draw flat when disabled;
// pickers keep their gradients, with equal top and bottom colours.
template <typename StyleMap>
void writeDropDownTable (StyleMap& styles, const DropDownStates& states, bool gradientWhenDisabled)
{
    for (int state = 0; state < (int) states.size(); ++state)
    {
        auto& style = freshEntry (styles[0][state]);
        const auto& colors = states[(size_t) state];
        style.textColor = colors.text;
        style.fillColor = colors.fill;
        style.fillTopColor = colors.fillTop;
        style.fillBottomColor = colors.fillBottom;
        style.borderColor = colors.border;
        style.borderTopColor = colors.borderTop;
        style.borderBottomColor = colors.borderBottom;
        style.gradientFill = style.gradientBorder = (state != 2 || gradientWhenDisabled);
    }
}
} // namespace tq
