#pragma once

#include "tqgui/components/List.h"
#include "tqgui/components/TextSelect.h"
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
class SearchableSelect : public TextSelect<SearchableSelectStyle>
{
public:
    explicit SearchableSelect (Theme::SearchableSelectVariant variant);

    ListFilter filter;

    void addItem (const juce::String& itemText, int id) { filter.addItem (itemText, id); }
    // Never notifies; an id that no item has shows an empty text.
    void setSelectedId (int id);

private:
    juce::Point<float> readyPopup() override;
};
} // namespace tq
