#pragma once

#include "widgets/MyScrollbar.h"

#include <functional>
#include <vector>

// One entry of a My list or grid list: its text and the id reported when it is chosen. Ids need not
// be unique; lookups take the first match.
struct MyListItem
{
    juce::String text;
    int id = 0;
};

// A single-column list of equal-height rows in a framed box; the first and last rows carry the box's
// rounded corners. It has no scrolling of its own: an owner shifts every row by rowOffset.
class MyList : public juce::Component, public Shapes
{
public:
    explicit MyList (ListTheme& style);

    // Appends; unless fixedHeight, the list grows to count rows plus its frame.
    void addItem (const juce::String& text, int id);
    // Selects the first item with the id (the first item when none has it) and returns its index,
    // -1 for an empty list. No repaint, no callback.
    int setSelectedId (int id);
    // The selected item's id, -1 when nothing is selected.
    int getSelectedId() const;
    void clear();

    int getNumItems() const noexcept { return (int) items.size(); }
    const MyListItem& getItem (int index) const { return items[(size_t) index]; }
    int getSelectedIndex() const noexcept { return selected; }
    int getHoverIndex() const noexcept { return hover; }
    // The row under a point, by (y - rowOffset) div rowHeight without the frame inset; -1 when empty.
    int rowAt (int y) const noexcept;
    ListTheme& getStyle() const noexcept { return style; }

    // Called with the clicked row's id, also when that row was already selected.
    std::function<void (int)> onChange;

    int rowOffset = 0;
    bool fixedHeight = false;
    // The height of the framed box; an owner that scrolls the list may make the component shorter.
    int boxHeight = 0;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    std::vector<MyListItem> items;
    ListTheme& style;
    int hover = -1, pressed = -1, selected = -1;
    int mouseX = 0, mouseY = 0;
};

// A MyList and a MyScrollbar in a framed box that sizes itself to its content up to a requested
// height. Wheel, scrollbar and setSelectedId move one common offset (0 or negative).
class MyScrollableList : public juce::Component, public Shapes
{
public:
    explicit MyScrollableList (ScrollableList& style);

    void addItem (const juce::String& text, int id);
    // -1 keeps x, y or width. The height becomes fixed; the offset snaps to whole rows.
    void setListBounds (int x, int y, int width, int height);
    void setOnChange (std::function<void (int)> callback) { list.onChange = std::move (callback); }
    // Selects like MyList and scrolls the selected row's top to the middle. No callback.
    int setSelectedId (int id);
    int getSelectedId() const { return list.getSelectedId(); }
    // Removes every item; the owner adds items and selects next.
    void clear();

    MyList& getList() noexcept { return list; }
    MyScrollbar& getScrollbar() noexcept { return scrollbar; }
    const MyScrollbar& getScrollbar() const noexcept { return scrollbar; }
    float getOffset() const noexcept { return offset; }
    bool isScrollable() const noexcept { return scrollable; }
    int getTrackHeight() const noexcept { return trackHeight; }
    int getContentHeight() const noexcept { return contentHeight; }
    // The offsets the list may take: {lowest, highest}; {0, 0} when everything fits.
    juce::Range<int> getScrollRange() const noexcept;

    void paint (juce::Graphics&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void updateLayout();
    void scrollTo (float newOffset);

    ScrollableList& style;
    int x = 0, y = 0;
    float offset = 0.0f;
    int width = 0, height = 0, requestedHeight = 0, contentHeight = 0, trackHeight = 0;
    bool scrollable = false;
    bool fixedHeight = false;
    MyList list;
    MyScrollbar scrollbar;
};
