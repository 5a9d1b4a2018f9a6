#pragma once

#include "tqgui/components/Button.h"
#include "tqgui/components/Panel.h"
#include "tqgui/components/PickerPopup.h"
#include "tqgui/components/Scrollbar.h"
#include "tqgui/components/TextField.h"
#include <vector>

namespace tq
{
// Icons of the shared icon set in a grid of cells, scrolled by scrollOffset pixels; a press picks the
// icon under the last reported pointer move. Only the rows in view are painted. Icon numbers outside
// the set are never added.
class IconGrid : public juce::Component
{
public:
    explicit IconGrid (int variant);

    struct Item
    {
        int iconNumber;
        juce::Path path; // scaled and placed in its cell
        juce::String name;
    };

    std::function<void (int iconNumber, juce::Path path, juce::String name)> onChange;
    int variant = 0;
    std::vector<Item> items;
    int columns = 0, rows = 0;
    float contentWidth = 0.0f, contentHeight = 0.0f;
    float scrollOffset = 0.0f;
    int selectedIndex = -1, hoverIndex = -1;
    bool fillBackground = false;
    int backgroundColourIndex = 2;

    void addItem (int iconNumber);
    void clearItems();
    void selectById (int iconNumber);
    void updateStyle();
    // Recomputes columns, rows and the content size, and takes the content size as the grid's size.
    void updateLayout();
    void setScrollOffset (float offset);
    // Scrolls the selected row's centre to the middle of the view; -1 without a selection.
    float scrollToSelected();
    void setVariant (int newVariant);
    const IconGridStyle& getStyle() const noexcept { return style; }
    juce::Rectangle<float> cellBounds (int index) const;
    // The number of rows painted by the last paint, for the benchmark and tests.
    int getRowsPainted() const noexcept { return rowsPainted; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    float maxOffset() const;

    int themeId = -1;
    Themes& themes;
    Icons& icons;
    IconGridStyle style;
    Panel panel { Panel::Default };
    int rowsPainted = 0;
};

// An icon grid under a search field (with a magnifier and a clear button) and beside a scrollbar.
// The search keeps the icons whose name or, failing that, keywords contain the text, ignoring case.
class IconGridFilter : public juce::Component
{
public:
    explicit IconGridFilter (int variant);

    std::function<void (int, juce::Path, juce::String)> onChange;
    int variant = 0;
    TextField searchField { Theme::textFieldPlain };
    IconGrid grid;
    Scrollbar scrollbar { 2 };
    Button clearButton { 10 };
    std::vector<int> allowedIcons; // empty: every icon of the set
    std::vector<int> shownIcons;
    float scrollbarWidth = 0.0f;
    float scrollOffset = 0.0f;
    bool scrollable = false;
    bool fillBackground = false;
    int backgroundColourIndex = 2;

    void filter (const juce::String& text);
    void rebuildGrid();
    void updateLayout();
    void syncScrollbar();
    const IconGridFilterStyle& getStyle() const noexcept { return style; }

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void refreshStyle();
    void scrollTo (float offset);

    int themeId = -1;
    Themes& themes;
    Icons& icons;
    IconGridFilterStyle style;
    Panel panel { Panel::Default };
    juce::Path searchIcon;
};

// A drop-down for a box icon: shows the chosen icon in a small box with its name and opens an
// IconGridFilter in the editor's widget overlay, placed by popupPlacement around the picker.
// Style states: 0 normal, 1 hover, 2 disabled. ButtonBase::hasIcon is the drop-down arrow; whether
// an icon is chosen is hasIconSelected.
class IconPicker : public PickerPopup
{
public:
    explicit IconPicker (Theme::IconPickerVariant variant);

    std::function<void (int, juce::Path, juce::String)> onChange;
    IconGridFilter filter { Theme::iconGridFilterDefault };
    int selectedId = -1;
    bool hasIconSelected = false;
    juce::Path selectedPath;
    float popupWidth = 250.0f;
    int pickerVariant = 0;
    const IconPickerStyle* pickerStyle = nullptr;

    void addIcon (int iconNumber);
    // -1, or a number outside the icon set (a damaged project's icon), shows no icon and no name.
    void setSelectedId (int iconNumber);
    // Shows a box's icon, whether or not the pop-up offers it: as setSelectedId, except that an icon
    // of the set that the grid does not hold shows its own drawing and name (no cell selected).
    // Never notifies.
    void showIcon (int iconNumber);
    void clearSearch();
    float getPopupHeight() const noexcept { return pickerStyle != nullptr ? pickerStyle->popupHeight : 200.0f; }

    float getContentWidth() override;

private:
    void paintPicker (juce::Graphics&, float width, float height) override;
    void widenLimits() override;
    juce::Point<float> readyPopup() override;
    void picked (int iconNumber, juce::Path path, juce::String name);

    bool iconsAdded = false;
};
} // namespace tq
