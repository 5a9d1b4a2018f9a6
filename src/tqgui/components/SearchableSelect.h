#pragma once

#include "tqgui/components/DropDown.h"
#include "tqgui/components/List.h"
#include "tqgui/components/TextField.h"

namespace tq
{
// A search field with a magnifier and a clear button over a scrollable list of the items whose text
// contains the search text (case-insensitive, anywhere). The drop-down of tq::SearchableSelect.
class ListFilter : public juce::Component, public TqGraphics
{
public:
    ListFilter();

    struct Item
    {
        juce::String text;
        int id;
    };

    std::function<void (int id, const juce::String& text)> onChange;
    int filterVariant = 0;
    TextField searchField { Theme::textFieldPlain };
    ListScrollable list { Theme::listScrollableFilter };
    Button clearButton { 10 };
    std::vector<Item> items;
    int selectedId = -1;
    juce::String selectedText;

    void addItem (const juce::String& text, int id);
    void setSelectedId (int id);
    void applyFilter (const juce::String& search);
    // Empties the search field without notifying and lists every item again.
    void clearSearch();
    static bool matches (const juce::String& itemText, const juce::String& search);
    const ListFilterStyle& getStyle() const noexcept { return filterStyle; }
    float getSearchFieldHeight() const noexcept { return searchField.getStyle().height; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void refreshStyle();

    int themeId = -1;
    Themes& themes;
    ListFilterStyle filterStyle;
    Icons& icons;
    juce::Path searchIcon;
    Panel panel { Panel::Default };
};

// A select whose drop-down can be narrowed by typing: it opens a ListFilter, always unfiltered.
class SearchableSelect : public ButtonBase, public TqGraphics
{
public:
    explicit SearchableSelect (Theme::SearchableSelectVariant variant);

    float listWidth = 250.0f;
    float maxListHeight = 200.0f;
    std::function<void (int id, const juce::String& text)> onChange;
    bool hasValue = false;
    int selectVariant = 0;
    int selectState = 0;
    const SearchableSelectStyle* selectStyle = nullptr;
    juce::Component::SafePointer<WidgetOverlay> overlay; // not owned; found when opening
    ListFilter filter;
    int selectedId = -1;

    void addItem (const juce::String& itemText, int id) { filter.addItem (itemText, id); }
    // Never notifies; an id that no item has shows an empty text.
    void setSelectedId (int id);
    bool open();
    bool isOpen() const { return overlay != nullptr && overlay->getShownComponent() == &filter; }

    float getContentWidth() override;
    void updateIconPaths() override;
    void updateLayout() override;
    void paint (juce::Graphics&) override;
    void resized() override { updateIconPaths(); }
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    void picked (int id, const juce::String& pickedText);
    void refreshSelectStyle();

    int selectThemeId = -1;
};
} // namespace tq
