#pragma once

#include "tqgui/components/Panel.h"
#include "tqgui/components/PickerPopup.h"
#include <string>
#include <vector>

namespace tq
{
// A grid of colour swatches, each with a code (a box palette position where the owner fills it from
// the palette), a colour and a name. A press picks the swatch under the last reported pointer move.
class ColorGrid : public juce::Component, public TqGraphics
{
public:
    ColorGrid();

    struct Item
    {
        int code;
        juce::Colour colour;
        std::string name;
    };

    std::function<void (int code, juce::Colour colour, const juce::String& name)> onChange;
    int variant = 0;
    std::vector<Item> items;
    int pickedColourIndex = 2;
    bool fillWithPickedColour = false;
    int rows = 0, columns = 0;
    float gridWidth = 0.0f, gridHeight = 0.0f; // the natural size, 0 until a swatch is added
    int selectedIndex = -1;
    int hoverIndex = -1; // kept between openings

    void addItem (int code, juce::Colour colour, const std::string& name);
    // Takes the style of another variant and recomputes the size.
    void setVariant (int newVariant);
    void updateSize();
    // The swatch rectangle of item i.
    juce::Rectangle<float> swatchBounds (int index) const;
    // The index of the first swatch with the code, -1 when none.
    int indexOfCode (int code) const;
    juce::String getSelectedName() const;
    const ColorGridStyle& getStyle() const noexcept { return style; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void refreshStyle();

    int themeId = -1;
    Themes& themes;
    ColorGridStyle style;
    Panel panel { Panel::Default };
};

// A drop-down for a box colour: a box with the chosen colour's swatch and name and a down arrow,
// opening its ColorGrid below itself in the editor's widget overlay. Codes are box palette positions
// (0-52): a box's "color" goes in through setSelectedId and comes back through onChange.
class ColorPicker : public PickerPopup
{
public:
    explicit ColorPicker (Theme::ColorPickerVariant variant);

    float maxGridWidth = 250.0f;
    float maxGridHeight = 150.0f;
    bool hasValue = false;
    std::function<void (int code, juce::Colour colour, const juce::String& name)> onChange;
    int pickerVariant = 0;
    const ColorPickerStyle* pickerStyle = nullptr;
    juce::Colour selectedColour;
    ColorGrid grid;
    int selectedCode = -1;

    void addColour (int code, juce::Colour colour, const std::string& name);
    // Adds the palette entries at these positions, in order, with their colours and names; positions
    // outside the palette are left out.
    template <typename Positions>
    void addPaletteColours (const Positions& positions)
    {
        for (auto position : positions)
            addPaletteColour ((int) position);
    }
    void addPaletteColour (int position);

    // Shows the swatch with the code, without notifying. A code that no swatch has changes nothing,
    // except one outside the palette (a damaged project's colour), which shows no colour at all.
    void setSelectedId (int code);
    // Shows a box's colour, whether or not a swatch offers it: the swatch with the position when
    // there is one (as setSelectedId does), else that palette entry's colour and name with no swatch
    // selected. Position 0 (a box without a colour) and positions outside the palette show none.
    // Never notifies: a box shown is not a box changed.
    void showPaletteColour (int position);
    void clearSelection();

    float getContentWidth() override { return grid.gridWidth; }

private:
    void paintPicker (juce::Graphics&, float width, float height) override;
    void widenLimits() override;
    juce::Point<float> readyPopup() override;
    void picked (int code, juce::Colour colour, const juce::String& name);
};
} // namespace tq
