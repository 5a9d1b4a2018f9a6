#include "tqgui/themes/DropDownStyleTable.h"
#include "tqgui/themes/ThemeDark.h"

// The Dark tables of the drop-down widgets and of the text field: the default geometry with grey
// boxes and light text. Every value is a constant of its builder.

namespace tq
{
namespace
{
// A disabled select or text field fades into the grey sections it sits on (0xff3c3c3c, framed in
// 0xff555555): a fill just lighter, the sections' own border and dim text, where an enabled one is a
// lighter box in a light frame.
const juce::Colour fadedText = ThemeDark::disabledText(), fadedFill = argb (0xff434344), fadedBorder = argb (0xff555555);

// By state: text, fill, fill top, fill bottom, border, border top, border bottom.
const DropDownStates darkSelect { {
    { argb (0xffe0e0e0), argb (0xff646465), argb (0xff646465), argb (0xff646465), argb (0xff888888), argb (0xff9b9b9b), argb (0xff717171) },
    { argb (0xffeaeaea), argb (0xff6b6b6c), argb (0xff6b6b6c), argb (0xff6b6b6c), argb (0xff888888), argb (0xffafafaf), argb (0xffafafaf) },
    { fadedText, fadedFill, fadedFill, fadedFill, fadedBorder, fadedBorder, fadedBorder },
} };

// Its hover is lighter than the plain select's.
const DropDownStates darkSearchableSelect { {
    { argb (0xffe0e0e0), argb (0xff646465), argb (0xff646465), argb (0xff646465), argb (0xff888888), argb (0xff9b9b9b), argb (0xff717171) },
    { argb (0xff959595), argb (0xff979798), argb (0xff979798), argb (0xff979798), argb (0xffafafaf), argb (0xffafafaf), argb (0xffafafaf) },
    darkSelect[2],
} };

const DropDownStates darkPicker { {
    { argb (0xffe0e0e0), argb (0xff646465), argb (0xff646465), argb (0xff646465), argb (0xff888888), argb (0xff9b9b9b), argb (0xff717171) },
    { argb (0xffeaeaea), argb (0xff6b6b6c), argb (0xff6b6b6c), argb (0xff6b6b6c), argb (0xff9b9b9b), argb (0xff9b9b9b), argb (0xff717171) },
    { argb (0xff999999), argb (0xff555555), argb (0xff555555), argb (0xff555555), argb (0xff717171), argb (0xff717171), argb (0xff717171) },
} };
} // namespace

void ThemeDark::initSelectStyles() { writeDropDownTable (selectStyles, darkSelect, false); }
void ThemeDark::initSearchableSelectStyles() { writeDropDownTable (searchableSelectStyles, darkSearchableSelect, false); }
void ThemeDark::initIconPickerStyles() { writeDropDownTable (iconPickerStyles, darkPicker, true); }

void ThemeDark::initColorPickerStyles()
{
    writeDropDownTable (colorPickerStyles, darkPicker, true);

    // The swatch's frame turns accent blue on hover.
    const juce::Colour swatchBorders[] = { argb (0xff888888), argb (0xff81cdf4), argb (0xff717171) };
    for (int state = 0; state < (int) std::size (swatchBorders); ++state)
        colorPickerStyles[0][state].swatchBorderColor = swatchBorders[state];
}

void ThemeDark::initTextFieldStyles()
{
    // By variant (framed, plain, small, large) and state (normal, disabled). The framed field, the
    // one that draws its box, fades like a disabled select; of the others the plain field's disabled
    // border stays the normal one and the rest lighten it.
    struct State { juce::Colour text, fill, border; };
    const State normal { argb (0xffe0e0e0), argb (0xff646465), argb (0xff888888) };
    const State framedDisabled { fadedText, fadedFill, fadedBorder };
    const State disabled { argb (0xff999999), argb (0xff555555), argb (0xffbbbbbb) };
    const State plainDisabled { argb (0xff999999), argb (0xff555555), argb (0xff888888) };
    const State states[][2] = {
        /* framed */ { normal, framedDisabled },
        /* plain  */ { normal, plainDisabled },
        /* small  */ { normal, disabled },
        /* large  */ { normal, disabled },
    };

    // The Dark fields draw their font at full width.
    writeTextFieldTable (1.0f, [&] (int variant, int state, TextFieldStyle& field)
    {
        field.textColor = states[variant][state].text;
        field.fillColor = states[variant][state].fill;
        field.highlightedTextColor = argb (0xffffffff);
        field.highlightColor = argb (0xff568cbe);
        field.borderColor = states[variant][state].border;
        field.caretColor = argb (0xff81cdf4);
        field.placeholderColor = argb (0xffcccccc);
    });
}
} // namespace tq
