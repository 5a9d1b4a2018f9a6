#include "DropDownRig.h"
#include "tqgui/components/ColorPicker.h"
#include "model/Palette.h"

#include <gtest/gtest.h>

namespace
{
struct PickerRig
{
    PickerRig()
    {
        picker.setBounds (60, 40, 150, 22);
        rig.editor.content.addAndMakeVisible (picker);
        picker.onChange = [this] (int code, juce::Colour, const juce::String& name) { picks.emplace_back (code, name); };
    }

    vbtest::OverlayEditorRig rig;
    tq::ColorPicker picker { tq::Theme::colorPickerDefault };
    std::vector<std::pair<int, juce::String>> picks;
};
} // namespace

TEST (TqColorGrid, SizeFollowsTheStyleAndTheNumberOfSwatches)
{
    // A variant of the shape the box editors' designs use: 8 columns of 20 x 20 swatches.
    auto& style = tq::Themes::getInstance().theme->colorGridStyles[90];
    style.columns = 8;
    style.swatchWidth = style.swatchHeight = 20;
    style.gap = 4;
    style.padding = 6;

    tq::ColorGrid grid;
    grid.setVariant (90);
    for (int i = 0; i < boxPaletteSize; ++i)
        grid.addItem (i, juce::Colour (boxPalette[(size_t) i].colour), boxPalette[(size_t) i].name);
    EXPECT_EQ (grid.rows, 7);
    EXPECT_FLOAT_EQ (grid.gridWidth, 200);
    EXPECT_FLOAT_EQ (grid.gridHeight, 176);
    EXPECT_EQ (grid.swatchBounds (9), juce::Rectangle<float> (30, 30, 20, 20));
    EXPECT_EQ (grid.swatchBounds (52), juce::Rectangle<float> (102, 150, 20, 20));

    // The default style: 4 columns.
    tq::ColorGrid standard;
    const auto& s = standard.getStyle();
    for (int i = 0; i < 16; ++i)
        standard.addItem (i, juce::Colours::red, "Red");
    EXPECT_FLOAT_EQ (standard.gridWidth, 3 * s.gap + 4 * s.swatchWidth + 2 * s.padding);
    EXPECT_FLOAT_EQ (standard.gridHeight, 4 * s.swatchHeight + 3 * s.gap + 2 * s.padding);

    tq::Themes::getInstance().theme->colorGridStyles.erase (90); // the theme as it was; no widget holds it now
}

TEST (TqColorPicker, OpensInTheOverlayAndPicksTheSwatchLastHovered)
{
    PickerRig r;

    // Never filled: the grid opens 20 wide and 0 high.
    r.rig.mouse.clickOn (r.picker);
    EXPECT_TRUE (droptest::shownAt (r.rig.editor, r.picker.grid, { 60, 62, 20, 0 }))
        << r.rig.editor.widgetOverlay.getShownRectangle().toString() << " " << r.picker.isOpen();
    r.rig.editor.widgetOverlay.close();

    r.picker.addPaletteColours (boxPickerColours);
    r.picker.addPaletteColour (53); // outside the palette: left out
    r.picker.addPaletteColour (-1);
    ASSERT_EQ (r.picker.grid.items.size(), boxPickerColours.size());
    auto& grid = r.picker.grid;
    r.rig.mouse.clickOn (r.picker);
    EXPECT_TRUE (droptest::shownAt (r.rig.editor, grid, { 60, 62, juce::jmin (250.0f, grid.gridWidth), juce::jmin (150.0f, grid.gridHeight) }));

    // A press before any pointer move over the new grid picks nothing.
    const auto swatch = [&] (int index) { return grid.swatchBounds (index).getCentre() + juce::Point<float> (60, 62); };
    droptest::pressWithoutMove (grid, grid.swatchBounds (2).getCentre());
    EXPECT_TRUE (r.picks.empty());

    // Hover, then press: the palette index comes back with its name, and the overlay closes.
    r.rig.mouse.moveTo (swatch (5));
    r.rig.mouse.click (swatch (5));
    ASSERT_EQ (r.picks.size(), 1u);
    EXPECT_EQ (r.picks[0].first, boxPickerColours[5]);
    EXPECT_EQ (r.picks[0].second, juce::String (boxPalette[(size_t) boxPickerColours[5]].name));
    EXPECT_FALSE (r.rig.editor.widgetOverlay.isVisible());
    EXPECT_TRUE (r.picker.hasValue);
    EXPECT_EQ (r.picker.selectedCode, boxPickerColours[5]);
    EXPECT_EQ (r.picker.text, r.picks[0].second);
    EXPECT_EQ (grid.getSelectedName(), r.picks[0].second);

    // Reopened without a move, a press picks the swatch last hovered.
    r.picker.open();
    droptest::pressWithoutMove (grid, grid.swatchBounds (0).getCentre());
    EXPECT_EQ (r.picks.size(), 2u);
    EXPECT_EQ (r.picks[1].first, boxPickerColours[5]);

    // An outside press closes without a pick.
    r.picker.open();
    r.rig.mouse.click ({ 580, 400 });
    EXPECT_FALSE (r.picker.isOpen());
    EXPECT_EQ (r.picks.size(), 2u);
}

TEST (TqColorPicker, SelectionFromDataAndItsNeutralLook)
{
    PickerRig r;
    r.picker.addPaletteColours (boxPickerColours);
    const auto& s = *r.picker.pickerStyle;
    const juce::Point<int> swatchPoint (juce::roundToInt (s.paddingLeft + s.swatchWidth / 2) + 60, 51);

    const auto neutral = vbtest::snapshot (r.rig.editor).getPixelAt (swatchPoint.x, swatchPoint.y);
    r.picker.setSelectedId (13);
    EXPECT_TRUE (r.picker.hasValue);
    EXPECT_EQ (r.picker.text, juce::String (boxPalette[13].name));
    EXPECT_TRUE (r.picks.empty()) << "setSelectedId never reports";
    auto image = vbtest::snapshot (r.rig.editor);
    EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (swatchPoint.x, swatchPoint.y), juce::Colour (boxPalette[13].colour), 6))
        << vbtest::colourAt (image, swatchPoint.x, swatchPoint.y);

    // A palette index the picker does not offer changes nothing but the grid's selection.
    r.picker.setSelectedId (4);
    EXPECT_EQ (r.picker.selectedCode, 13);
    EXPECT_EQ (r.picker.grid.selectedIndex, -1);

    // An index outside the palette (a damaged project) shows no colour: only the box and arrow.
    for (int bad : { 53, -7, 1000 })
    {
        r.picker.setSelectedId (13);
        r.picker.setSelectedId (bad);
        EXPECT_FALSE (r.picker.hasValue) << bad;
        EXPECT_EQ (r.picker.selectedCode, -1);
        EXPECT_TRUE (r.picker.text.isEmpty());
    }
    image = vbtest::saveSnapshot (r.rig.editor, "tqgui", "colorpicker-bad-index");
    EXPECT_EQ (image.getPixelAt (swatchPoint.x, swatchPoint.y), neutral)
        << vbtest::colourAt (image, swatchPoint.x, swatchPoint.y);
}

TEST (TqColorPicker, OpensInsideAStandaloneWindowAndSnapshots)
{
    PickerRig r;
    r.picker.addPaletteColours (boxPickerColours);
    r.picker.setSelectedId (22);
    droptest::StandaloneFrame frame (r.rig.editor);
    EXPECT_TRUE (r.picker.open());
    EXPECT_EQ (r.rig.editor.widgetOverlay.getShownComponent(), &r.picker.grid);
    r.rig.editor.widgetOverlay.close();

    droptest::snapshotInBothThemes (r.rig.editor, "colorpicker-closed", [&] { r.rig.editor.widgetOverlay.close(); });
    droptest::snapshotInBothThemes (r.rig.editor, "colorpicker-open", [&] { r.picker.open(); });
    r.rig.editor.widgetOverlay.close();
}
