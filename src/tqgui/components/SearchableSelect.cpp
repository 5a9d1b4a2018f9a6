/*
 * Narrows a list of items by typed text and offers it as a select's drop-down. ListFilter keeps
 * the full set in items and rebuilds the visible rows from it whenever the search text changes, so
 * filtering loses nothing. A pick travels from the list through ListFilter's onChange to
 * SearchableSelect, which passes it to picked. The selected id is held beside the rows, so it
 * outlasts a search that hides its row.
 */
#include "tqgui/components/SearchableSelect.h"

namespace tq
{
namespace
{
constexpr int searchIconNumber = 31; // "Search"
constexpr int clearIconNumber = 30;  // "Close"
} // namespace

ListFilter::ListFilter() : themes (Themes::getInstance()), icons (Icons::getShared())
{
    refreshStyle();
    searchField.setPlaceholder ("Search...");
    clearButton.iconNo = clearIconNumber;
    clearButton.hasIcon = true;
    addAndMakeVisible (searchField);
    addAndMakeVisible (list);
    // Added hidden: applyFilter shows the button only while there is search text.
    addChildComponent (clearButton);

    searchField.onTextChange = [this] (const juce::String& text) { applyFilter (text); };
    // Escape in the search field closes the pop-up, as it does anywhere else in it.
    searchField.onEscapeKey = [this] { closeWidgetOverlayShowing (*this); };
    clearButton.onClick = [this] { clearSearch(); };
    list.onChange = [this] (int id, const juce::String& text)
    {
        selectedId = id;
        selectedText = text;
        if (onChange)
            onChange (id, text);
    };
}

void ListFilter::refreshStyle()
{
    themeId = themes.theme->id;
    filterStyle = themes.theme->listFilterStyles[filterVariant];
    panel.setVariant (filterStyle.panelVariant);
}

bool ListFilter::matches (const juce::String& itemText, const juce::String& search)
{
    return search.isEmpty() || itemText.toLowerCase().contains (search.toLowerCase());
}

void ListFilter::addItem (const juce::String& text, int id)
{
    items.push_back ({ text, id });
    // The item is always stored, but it gets a row at once only if it passes the search now in the
    // field.
    if (matches (text, searchField.getText()))
        list.addItem (text, id);
}

void ListFilter::setSelectedId (int id)
{
    selectedId = id;
    // The text is looked up in the full set, so it is found even when the search hides the item.
    // The first item with the id wins, and an unknown id leaves the text empty.
    selectedText = {};
    for (const auto& item : items)
        if (item.id == id)
        {
            selectedText = item.text;
            break;
        }
    auto& rows = list.getList();
    rows.setSelectedId (id, false);
    list.scrollOffset = rows.scrollToSelected();
    list.resized();
    repaint();
}

void ListFilter::applyFilter (const juce::String& search)
{
    const auto lowered = search.toLowerCase();
    // The rows are rebuilt from scratch, in the order the items were added, with one layout after
    // the last of them.
    list.clear();
    for (const auto& item : items)
        if (matches (item.text, lowered))
            list.getList().addItem (item.text, item.id);
    list.layout();
    // The rebuilt rows need the selection set again. Notification is off, because typing in the
    // search field is not a pick.
    if (selectedId != -1)
    {
        auto& rows = list.getList();
        rows.setSelectedId (selectedId, false);
        list.scrollOffset = rows.scrollToSelected();
        list.resized();
    }
    list.repaint();
    clearButton.setVisible (search.isNotEmpty());
}

void ListFilter::clearSearch()
{
    // Passing false keeps the editor from reporting the change, so the filter is applied by hand
    // on the next line.
    searchField.editor.setText ({}, false);
    applyFilter ({});
}

void ListFilter::resized()
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    if (width <= 0.0f || height <= 0.0f)
        return;
    const auto p = (float) juce::roundToInt (filterStyle.padding);
    const auto gap = (float) juce::roundToInt (filterStyle.fieldGap);
    const auto inset = (float) juce::roundToInt (filterStyle.iconInset);
    const auto h = (float) juce::roundToInt (getSearchFieldHeight());
    // The field leaves a square of side h at each end of its row, for the magnifier and the clear
    // button. With a width of 200, padding 4 and h 24, it starts at 28 and is 144 wide, and the
    // button starts at 172.
    searchField.setBounds (juce::roundToInt (p + h), (int) p, juce::roundToInt (width - 2.0f * p - 2.0f * h), (int) h);
    clearButton.setBounds (juce::roundToInt (width - p - h), (int) p, (int) h, (int) h);
    searchIcon = icons.getScaledIcon (searchIconNumber, inset + p, inset + p, h - 2.0f * inset, h - 2.0f * inset);
    list.setBounds ((int) p, juce::roundToInt (p + h + gap), juce::roundToInt (width - 2.0f * p), juce::roundToInt (height - (p + h + gap) - p));
    panel.setBounds (getLocalBounds());
}

void ListFilter::paint (juce::Graphics& g)
{
    if (themes.theme->id != themeId)
    {
        refreshStyle();
        repaint();
    }
    panel.paintBox (g, getLocalBounds().toFloat());
    const auto p = (float) juce::roundToInt (filterStyle.padding);
    g.setColour (filterStyle.fieldColor);
    // The strip runs behind the whole search row, so magnifier, field and clear button look like
    // one box.
    g.fillRoundedRectangle (p, p, (float) getWidth() - 2.0f * p, (float) juce::roundToInt (getSearchFieldHeight()), 4.0f);
    g.setColour (filterStyle.iconColor);
    g.fillPath (searchIcon);
}

//==============================================================================
SearchableSelect::SearchableSelect (Theme::SearchableSelectVariant v)
    : TextSelect (filter, v, &Theme::searchableSelectStyles, 200.0f)
{
    filter.onChange = [this] (int id, const juce::String& pickedText)
    {
        hasValue = true;
        picked (id, pickedText);
    };
}

void SearchableSelect::setSelectedId (int id)
{
    filter.setSelectedId (id);
    selectedId = id;
    text = filter.selectedText;
    hasValue = true;
    repaint();
}

// The drop-down always opens unfiltered.
juce::Point<float> SearchableSelect::readyPopup()
{
    if (filter.searchField.getText().isNotEmpty())
    {
        filter.searchField.editor.setText ({}, false);
        filter.applyFilter ({});
    }

    const auto& list = filter.list;
    const auto& rows = filter.list.getList();
    const auto& fs = filter.getStyle();
    const auto listPadding = list.getStyle().padding;
    // The width the longest row needs: its text, the list's padding on both sides, the scrollbar
    // with its gap, and the filter's own padding on both sides.
    const auto needed = list.scrollbarWidth + list.getStyle().scrollbarGap + 2.0f * listPadding + rows.contentWidth + 2.0f * fs.padding;
    // The search row and paddings count towards maxListHeight, so a long list gets less than that
    // for its rows and scrolls.
    const auto height = juce::jmin (maxListHeight, fs.padding + filter.getSearchFieldHeight() + fs.fieldGap
                                                       + 2.0f * listPadding + rows.contentHeight + fs.padding);
    return { popupWidth (needed), height };
}
} // namespace tq
