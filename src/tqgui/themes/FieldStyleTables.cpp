#include "tqgui/themes/DropDownStyleTable.h"

// The default tables of the drop-down widgets (Select, SearchableSelect, ColorPicker, IconPicker)
// and of the text field. Their white fills are the theme's grey step 15, read when the builder runs.

namespace tq
{
namespace
{
// Selects and searchable selects differ only in the hovered border colour.
DropDownStates selectColors (juce::Colour white, juce::Colour hoverBorder)
{
    const auto hoverWhite = white.brighter (0.5f);
    return { {
        { argb (0xff494848), white, white, white, argb (0xff888888), argb (0xff9b9b9b), argb (0xff717171) },
        { argb (0xff303030), hoverWhite, hoverWhite, hoverWhite, hoverBorder, argb (0xffafafaf), argb (0xffafafaf) },
        { argb (0xff999999), argb (0xffeeeeee), white, white, argb (0xffbbbbbb), argb (0xff9b9b9b), argb (0xff717171) },
    } };
}

DropDownStates pickerColors (juce::Colour white)
{
    const auto hoverWhite = white.brighter (0.5f);
    const auto hoverBorder = argb (0xffafafaf);
    const auto disabledFill = argb (0xff555555);
    const auto disabledBorder = argb (0xff717171);
    return { {
        { argb (0xff494848), white, white, white, argb (0xff888888), argb (0xff9b9b9b), argb (0xff717171) },
        { argb (0xff303030), hoverWhite, hoverWhite, hoverWhite, hoverBorder, hoverBorder, hoverBorder },
        { argb (0xff999999), disabledFill, disabledFill, disabledFill, disabledBorder, disabledBorder, disabledBorder },
    } };
}

} // namespace

void Theme::initSelectStyles() { writeDropDownTable (selectStyles, selectColors (greys[15], argb (0xff888888)), false); }
void Theme::initSearchableSelectStyles() { writeDropDownTable (searchableSelectStyles, selectColors (greys[15], argb (0xffafafaf)), false); }
void Theme::initIconPickerStyles() { writeDropDownTable (iconPickerStyles, pickerColors (greys[15]), true); }

void Theme::initColorPickerStyles()
{
    writeDropDownTable (colorPickerStyles, pickerColors (greys[15]), true);

    // The swatch's frame turns accent blue on hover.
    const juce::Colour swatchBorders[] = { argb (0xff888888), argb (0xff2289ba), argb (0xff717171) };
    for (int state = 0; state < (int) std::size (swatchBorders); ++state)
        colorPickerStyles[0][state].swatchBorderColor = swatchBorders[state];
}

void Theme::initTextFieldStyles (float horizontalScale)
{
    // State 1 (disabled) changes colours only; the highlight, caret and placeholder keep the
    // record's defaults.
    struct State { juce::Colour text, fill, border; };
    const State states[] = {
        /* normal   */ { argb (0xff494848), greys[15], argb (0xff888888) },
        /* disabled */ { argb (0xff999999), argb (0xffeeeeee), argb (0xffbbbbbb) },
    };

    writeTextFieldTable (horizontalScale, [&] (int, int state, TextFieldStyle& field)
    {
        field.textColor = states[state].text;
        field.fillColor = states[state].fill;
        field.borderColor = states[state].border;
    });
}

void Theme::writeTextFieldTable (float horizontalScale, const StyleFinish<TextFieldStyle>& colour)
{
    // Variant 0 is the framed field; the others draw no box, so their fill and border only colour
    // the inner editor. Both states (normal, disabled) share the variant's geometry.
    struct Variant { ThemeFont font; float height; float fontSize; float paddingX; bool showBox; float cornerRadius; };
    const Variant variants[] = {
        /* framed */ { ThemeFont::robotoMonoRegular, 21.25f, 15.3f, 0.85f, true, 5.1f },
        /* plain  */ { ThemeFont::robotoMonoRegular, 21.25f, 15.3f, 0.0f, false, 0.0f },
        /* small  */ { ThemeFont::robotoMonoRegular, 16.49f, 11.9f, 0.0f, false, 0.0f },
        /* large  */ { ThemeFont::robotoMonoSemiBold, 25.5f, 18.7f, 0.0f, false, 0.0f },
    };

    for (int variant = 0; variant < (int) std::size (variants); ++variant)
    {
        for (int state = 0; state < 2; ++state)
        {
            const auto& v = variants[variant];
            auto& field = freshEntry (textFieldStyles[variant][state]);
            field.font = themeFont (v.font);
            field.horizontalScale = horizontalScale;
            field.height = v.height;
            field.paddingX = v.paddingX;
            field.fontSize = v.fontSize;
            field.showBox = v.showBox;
            field.cornerRadius = v.cornerRadius;
            colour (variant, state, field);
        }
    }
}
} // namespace tq
