/*
 * Pins the style records themselves, independent of any theme. The first test compares a
 * default-constructed record with a written table, so a field added, renamed, moved or given
 * another default has to be changed here too. The typed test then runs once per record type and
 * walks the fields through visitMembers, changing one at a time. Together they tie the field list,
 * the comparison operators and the dump to each other, which the theme tests depend on when they
 * compare by dump.
 */
#include "ThemeTestSupport.h"

#include <gtest/gtest.h>

using namespace tq;

// Every style record's default constructor gives the record's table: field names, order and values.
TEST (StyleRecords, DefaultsAreTheirTables)
{
    // In these tables strings are quoted, colours are eight hex digits with alpha first, and whole
    // floats print without decimals, so an int and a float can look alike. The shadowColor
    // 0x33000000, for example, is black at 51 / 255 = 20% opacity.
    expectDump (dumpFields (tq::ButtonStyle {}), R"(
            name = "Button"
            bold = false
            boldWhenActive = false
            height = 21.25
            paddingLeft = 10.2
            paddingRight = 10.2
            stackOffsetY = 0
            iconGap = 6.8
            fontSize = 13.6
            iconSize = 13.6
            iconAbove = false
            showFill = true
            spareFlag = false
            showBorder = true
            gradientFill = true
            gradientBorder = true
            underline = false
            borderWidth = 0.42
            cornerRadius = 5.1
            justification = 36
            textColor = 0xff494848
            fillColor = 0xffffffff
            fillTopColor = 0xffffffff
            fillBottomColor = 0xfff2f2f2
            borderColor = 0xff888888
            borderTopColor = 0xffc3c3c3
            borderBottomColor = 0xff444444
            showShadow = true
            shadowColor = 0x33000000
            shadowRadius = 1.27
            shadowOffsetX = 0.85
            shadowOffsetY = 0.85
            marginX = 0.85
            marginY = 2.55
            textOffsetY = -0.21
        )");

    // Both gradients are off, yet their colours are filled in, so a variant can switch to
    // gradients by setting the two flags alone, as panel variant 2 does.
    expectDump (dumpFields (tq::PanelStyle {}), R"(
            name = "Panel"
            gradientFill = false
            fillColor = 0xffffffff
            fillTopColor = 0xfff3f2f1
            fillBottomColor = 0xffe5e4e3
            gradientBorder = false
            borderColor = 0xffbbbbbb
            borderTopColor = 0xffffffff
            borderBottomColor = 0x22000000
            cornerRadius = 5.1
            borderWidth = 0.85
        )");

    // Three of the colours are translucent: alpha 0x7f is about 50%, 0xaa is 67% and 0xcc is 80%.
    // The default theme's only spinner entry equals this record.
    expectDump (dumpFields (tq::SpinnerStyle {}), R"(
            name = "Spinner"
            textFont = font(Roboto, Regular, 14)
            subTextFont = font(Roboto, Regular, 14)
            overlayColor = 0x7f000000
            boxColor = 0xaa000000
            textColor = 0xccffffff
            subTextColor = 0xffffffff
        )");

    // The thumbColor here is also the one for the normal state, so scrollbar variant 0 at rest is
    // exactly this record.
    expectDump (dumpFields (tq::ScrollbarStyle {}), R"(
            name = "Scrollbar"
            width = 7.65
            showTrack = true
            trackBorderWidth = 0
            trackCornerRadius = 4.25
            trackColor = 0xffffffff
            trackBorderColor = 0xffbdbdbd
            thumbColor = 0xffcccccc
            thumbBorderColor = 0xffaaaaaa
            thumbBorderWidth = 0
            thumbCornerRadius = 4.25
            padding = 0
        )");

    // These are also the values of a select in its normal state. The gradient fill is on but runs
    // from white to white, so just the border shows a gradient. SearchableSelectStyle has no table
    // of its own; a later test ties it to this one.
    expectDump (dumpFields (tq::SelectStyle {}), R"(
            name = "Select"
            boldWhenSelected = false
            height = 21.25
            paddingLeft = 10.2
            paddingRight = 3.4
            iconGap = 6.8
            fontSize = 13.17
            iconSize = 13.6
            showFill = true
            showBorder = true
            gradientFill = true
            gradientBorder = true
            underline = false
            borderWidth = 0.42
            cornerRadius = 5.1
            justification = 1
            textColor = 0xff494848
            fillColor = 0xffffffff
            fillTopColor = 0xffffffff
            fillBottomColor = 0xffffffff
            borderColor = 0xff888888
            borderTopColor = 0xff9b9b9b
            borderBottomColor = 0xff717171
        )");

    // The font carries the framework's default height of 14, while the intended size is kept apart
    // in fontSize. The horizontalScale of 0.85 is the one value the light theme replaces, with 1.
    expectDump (dumpFields (tq::TextFieldStyle {}), R"(
            name = "TextField"
            font = font(Roboto Mono, Regular, 14)
            horizontalScale = 0.85
            kerning = 0
            height = 21.25
            paddingX = 0.85
            offsetTop = -3.4
            offsetBottom = 0
            fontSize = 15.3
            showBox = true
            spareFlag = true
            borderWidth = 0.42
            cornerRadius = 5.1
            spareInt = 1
            textColor = 0xff494848
            fillColor = 0xffffffff
            highlightedTextColor = 0xff000000
            highlightColor = 0xff8dc2db
            borderColor = 0xff888888
            caretColor = 0xff2289ba
            placeholderColor = 0xff999999
        )");

    // The selectionColor has the same value as the default theme's accent colour.
    expectDump (dumpFields (tq::ColorGridStyle {}), R"(
            name = "ColorGrid"
            panelVariant = 0
            columns = 4
            swatchWidth = 25.5
            swatchHeight = 17
            gap = 2.55
            padding = 3.4
            selectionColor = 0xff2289ba
        )");

    // Apart from its name and the swatch fields, this has SelectStyle's fields and values, with
    // two exceptions: paddingLeft is 6.8 instead of 10.2, and textColor comes after the border
    // colours. The order counts, because the tables are compared with the fields in sequence.
    expectDump (dumpFields (tq::ColorPickerStyle {}), R"(
            name = "ColorPicker"
            boldWhenSelected = false
            height = 21.25
            paddingLeft = 6.8
            paddingRight = 3.4
            iconGap = 6.8
            fontSize = 13.17
            iconSize = 13.6
            showFill = true
            showBorder = true
            gradientFill = true
            gradientBorder = true
            underline = false
            borderWidth = 0.42
            cornerRadius = 5.1
            swatchWidth = 25.5
            swatchHeight = 13.6
            swatchGap = 6.8
            swatchCornerRadius = 2.55
            swatchBorderWidth = 0
            justification = 1
            fillColor = 0xffffffff
            fillTopColor = 0xffffffff
            fillBottomColor = 0xffffffff
            borderColor = 0xff888888
            borderTopColor = 0xff9b9b9b
            borderBottomColor = 0xff717171
            textColor = 0xff494848
            swatchBorderColor = 0xff888888
        )");

    // With showPanel on, this equals icon grid variant 0; variant 1 differs in that flag alone.
    expectDump (dumpFields (tq::IconGridStyle {}), R"(
            name = "IconGrid"
            panelVariant = 0
            columns = 6
            cellSize = 27.2
            gap = 5.1
            padding = 6.8
            highlightInset = 1.7
            showPanel = true
            spareFlag = false
            iconColor = 0xff494848
            selectedIconColor = 0xfff1f0ef
            highlightColor = 0xff2289ba
        )");

    // The gridVariant is 1, and icon grid 1 is the entry whose showPanel is false.
    expectDump (dumpFields (tq::IconGridFilterStyle {}), R"(
            name = "IconGridFilter"
            gridVariant = 1
            panelVariant = 0
            padding = 3.4
            scrollbarGap = 1.7
            spareFlag = true
            fieldGap = 1.7
            spareFloat = 3.4
            fieldColor = 0xffeeeeee
            iconColor = 0xffa4a3a3
        )");

    // Close to ColorPickerStyle, with the icon box fields in place of the swatch and a popupHeight
    // added. The box has a border colour but a border width of 0.
    expectDump (dumpFields (tq::IconPickerStyle {}), R"(
            name = "IconPicker"
            boldWhenSelected = false
            height = 21.25
            popupHeight = 187
            paddingLeft = 6.8
            paddingRight = 3.4
            iconGap = 6.8
            fontSize = 13.17
            iconSize = 13.6
            showFill = true
            showBorder = true
            gradientFill = true
            gradientBorder = true
            underline = false
            borderWidth = 0.42
            cornerRadius = 5.1
            iconBoxSize = 18.7
            iconBoxGap = 6.8
            iconBoxCornerRadius = 2.55
            iconBoxBorderWidth = 0
            iconBoxBorderColor = 0xff000000
            justification = 1
            textColor = 0xff494848
            fillColor = 0xffffffff
            fillTopColor = 0xffffffff
            fillBottomColor = 0xffffffff
            borderColor = 0xff888888
            borderTopColor = 0xff9b9b9b
            borderBottomColor = 0xff717171
        )");

    // Equal to knob variant 0 at rest, so the first rows of the knob test restate values from this
    // table. Fields that test does not name, such as markerDistance or the face gradient colours,
    // are pinned here for all variants.
    expectDump (dumpFields (tq::KnobStyle {}), R"(
            name = "Knob"
            markerShape = "RoundedDash"
            showShadow = true
            showText = true
            showArc = true
            showTicks = true
            diameter = 25.5
            sideMargin = 68
            topMargin = 10.2
            gradientFace = true
            gradientRing = true
            ringWidth = 4.25
            markerDistance = 51
            markerWidth = 8.5
            markerLength = 29.75
            valueTextSize = 10.2
            valueTextOffset = 8.5
            labelTextSize = 11.9
            labelPadding = 8.5
            faceColor = 0xffffffff
            faceTopColor = 0xffffffff
            faceBottomColor = 0xfff2f2f2
            ringColor = 0xff888888
            ringTopColor = 0xffdddddd
            ringBottomColor = 0xff666666
            markerColor = 0xff2289ba
            arcTrackColor = 0xffbbbbbb
            arcValueColor = 0xff2289ba
            tickColor = 0xff999999
            textColor = 0xff777777
            indicatorColor = 0xff2289ba
        )");

    // As in the text field, the title's size is a field of its own, 15.3, beside a font of height
    // 14. The footer has a height although showFooter is off, so turning the flag on needs no
    // further value.
    expectDump (dumpFields (tq::DialogStyle {}), R"(
            name = "Dialog"
            borderWidth = 1.06
            cornerRadius = 5.1
            titleFont = font(Lato, Bold, 14)
            titleFontSize = 15.3
            showTitleBar = true
            showFooter = false
            titleBarHeight = 25.5
            footerHeight = 34
            defaultWidth = 170
            defaultHeight = 85
            alertWidth = 297.5
            alertHeight = 153
            alertButtonWidth = 76.5
            alertPadding = 8.5
            spareFloat = 10.2
            gradientTitleBar = true
            fillColor = 0xffececec
            borderColor = 0xffbab9ba
            titleBarColor = 0xffe1dfe1
            titleBarTopColor = 0xfff0eff0
            titleBarBottomColor = 0xffd5d3d5
            spareColor = 0xffd4d4d4
            titleColor = 0xff494848
            separatorColor = 0xff999999
            overlayColor = 0x40000000
        )");

    // The shadow has the radius and offsets of ButtonStyle's but a stronger colour: alpha 0x88 is
    // about 53%, against 20% there.
    expectDump (dumpFields (tq::TooltipStyle {}), R"(
            name = "Tooltip"
            fillColor = 0xff000000
            textColor = 0xffffffff
            font = font(Roboto, Regular, 14)
            fontSize = 11.9
            spareFloat1 = 6.8
            spareFloat2 = 255
            cornerRadius = 5.1
            insetX = 0.85
            insetY = 2.55
            paddingX = 2.55
            paddingY = 2.55
            shadowColor = 0x88000000
            shadowRadius = 1.27
            shadowOffsetX = 0.85
            shadowOffsetY = 0.85
            showShadow = true
        )");

    // Equal to list variant 0; the other variants change the row button, the icons, the panel or
    // the padding.
    expectDump (dumpFields (tq::ListStyle {}), R"(
            name = "List"
            spareWidth = 212.5
            rowButtonVariant = 6
            showIcons = true
            spareFlag1 = false
            spareFlag2 = false
            showPanel = true
            spareFloat1 = 0
            spareFloat2 = 0
            padding = 3.4
        )");

    // Equal to scrollable list variant 0.
    expectDump (dumpFields (tq::ListScrollableStyle {}), R"(
            name = "ListScrollable"
            listVariant = 2
            panelVariant = 0
            showPanel = true
            padding = 1.7
            scrollbarGap = 1.7
        )");

    // Shares its two colours with IconGridFilterStyle but has a padding of 2.55 instead of 3.4.
    expectDump (dumpFields (tq::ListFilterStyle {}), R"(
            name = "ListFilter"
            spareInt = 3
            panelVariant = 0
            padding = 2.55
            fieldGap = 1.7
            iconInset = 3.4
            fieldColor = 0xffeeeeee
            iconColor = 0xffa4a3a3
        )");

    // Equal to variant 0 of its map; variant 1 sets spareFloat1 to 0 and turns spareFlag off.
    expectDump (dumpFields (tq::IconGridScrollableStyle {}), R"(
            name = "IconGridScrollable"
            spareInt1 = 1
            spareInt2 = 0
            spareFloat1 = 3.4
            spareFloat2 = 3.4
            spareFlag = true
        )");
}

TEST (StyleRecords, SelectAndSearchableSelectDifferOnlyInName)
{
    // The two are distinct types and cannot be compared with ==, so their dumps are compared
    // instead. A field added to just one of them would appear as a further line and fail.
    EXPECT_EQ (dumpDifferences (dumpFields (SelectStyle {}), dumpFields (SearchableSelectStyle {})),
               juce::StringArray ("name: \"Select\" -> \"SearchableSelect\""));
}

// Records are plain values: a copy equals its source, and changing any one field makes the records
// unequal and shows as exactly that field in the dump's differences.
template <typename Record>
class StyleRecordValue : public ::testing::Test {};

using AllStyleRecords = ::testing::Types<ButtonStyle, PanelStyle, SpinnerStyle, ScrollbarStyle, SelectStyle,
                                         SearchableSelectStyle, TextFieldStyle, ColorGridStyle, ColorPickerStyle,
                                         IconGridStyle, IconGridFilterStyle, IconPickerStyle, KnobStyle, DialogStyle,
                                         TooltipStyle, ListStyle, ListScrollableStyle, ListFilterStyle,
                                         IconGridScrollableStyle>;
// A new record type gets the equality and dump checks once it is added to the list above.
TYPED_TEST_SUITE (StyleRecordValue, AllStyleRecords);

namespace
{
// One overload per field type. They take non-const references, which rules out implicit
// conversions, so a field of a new type fails to compile until it gets an overload. Each must
// produce a value that differs both in == and in its printed form.
void change (bool& value) { value = ! value; }
void change (int& value) { value += 1; }
// A quarter is large enough to survive printing: 0.42 becomes 0.67, and 255 becomes 255.25.
void change (float& value) { value += 0.25f; }
void change (juce::String& value) { value << "x"; }
// Flips the lowest bit of each channel, alpha included, so the result differs from any starting
// colour and cannot overflow: 0xffffffff becomes 0xfefefefe and 0xff000000 becomes 0xfe010101.
void change (juce::Colour& value) { value = juce::Colour (value.getARGB() ^ 0x01010101); }
// withHeight returns a new font and leaves the old one as it is, so the result has to be assigned;
// a height of 14 becomes 15.
void change (juce::Font& value) { value = value.withHeight (value.getHeight() + 1.0f); }
} // namespace

TYPED_TEST (StyleRecordValue, EveryFieldTakesPartInEqualityAndDump)
{
    const TypeParam original;
    TypeParam copy = original;
    EXPECT_TRUE (copy == original);

    // The visitor gets each field's name and a pointer to member, whose type selects the matching
    // change overload.
    TypeParam::visitMembers ([&] (const char* member, auto pointer)
    {
        // Starts from a fresh copy for each field, so that exactly one field differs at a time.
        TypeParam changed = original;
        change (changed.*pointer);

        // A field left out of the comparison fails here; one left out of the dump would give no
        // line and fail at the size check below.
        EXPECT_TRUE (changed != original) << member;
        const auto lines = differences (original, changed);
        // Stops before lines[0] is read from an empty list. ASSERT returns from the lambda alone,
        // so the remaining fields are still visited.
        ASSERT_EQ (lines.size(), 1) << member;
        // The colon makes the name match in full: without it, a line for paddingX would also pass
        // for a field called padding.
        EXPECT_TRUE (lines[0].startsWith (juce::String (member) + ": ")) << lines[0];
    });
}
