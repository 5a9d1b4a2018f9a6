#pragma once

#include "tqgui/components/Button.h"
#include "tqgui/components/Panel.h"
#include "tqgui/components/Scrollbar.h"
#include <memory>
#include <vector>

namespace tq
{
// A column of selectable rows, each a tq::Button identified by an int id. A row click selects it and
// reports (id, text) through onChange. Content sizes only grow while rows are added.
class List : public juce::Component
{
public:
    List();
    ~List() override;

    std::function<void (int id, const juce::String& text)> onChange;
    float rowHeight = 0.0f;     // the tallest row so far
    float contentWidth = 0.0f;  // the widest row plus padding
    float contentHeight = 0.0f; // every row plus padding
    bool fillWithPickedColour = false;
    int pickedColourIndex = 2;
    float scrollOffset = 0.0f;
    juce::String selectedText;

    void addItem (const juce::String& text, int id);
    // Deletes every row; the background panel stays. Width and row height keep their last values.
    void clear();

    // Every row inactive, then the row of `id` active (when there is one), reported with notify.
    void setSelectedId (int id, bool notify);
    int getSelectedId() const noexcept { return selectedId; }
    void setScrollOffset (float offset);
    // Scrolls the selected row's bottom edge to the middle of the view; -1 without a selected row.
    float scrollToSelected();

    void setVariant (int newVariant);
    int getVariant() const noexcept { return variant; }
    const ListStyle& getStyle() const noexcept { return *style; }
    float getPadding() const noexcept { return style->padding; }
    int getNumRows() const noexcept { return (int) rows.size(); }
    Button& getRow (int index) const { return *rows[(size_t) index]; }
    int getRowId (int index) const { return ids[(size_t) index]; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void refreshStyle();
    float clampOffset (float offset) const;

    Themes& themes;
    int themeId = 0;
    int variant = 3;
    const ListStyle* style = nullptr;
    Panel panel { Panel::Default };
    std::vector<std::unique_ptr<Button>> rows;
    std::vector<int> ids;
    int selectedId = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (List)
};

// A background panel, a List and a Scrollbar kept in step: the drop-down of the selects and the item
// list of several editors. The wheel scrolls 40 pixels per unit of delta.
class ListScrollable : public juce::Component, public TqGraphics
{
public:
    explicit ListScrollable (Theme::ListScrollableVariant variant);

    std::function<void (int id, const juce::String& text)> onChange;
    float scrollbarWidth = 10.0f;
    float viewHeight = 0.0f;
    bool fillWithPickedColour = false;
    bool scrollbarShown = false;
    float scrollOffset = 0.0f; // -1 after scrolling to a selection that is not there
    int pickedColourIndex = 2;

    void addItem (const juce::String& text, int id);
    void clear();
    void layout();

    List& getList() noexcept { return list; }
    const List& getList() const noexcept { return list; }
    Scrollbar& getScrollbar() noexcept { return scrollbar; }
    Panel& getPanel() noexcept { return panel; }
    const ListScrollableStyle& getStyle() const noexcept { return *style; }

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void followWithScrollbar();

    int themeId = -1;
    Themes& themes;
    int variant = 0;
    const ListScrollableStyle* style = nullptr;
    Panel panel { Panel::Default };
    List list;
    Scrollbar scrollbar { 2 };
    float laidOutContent = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListScrollable)
};
} // namespace tq
