/*
 * Shows a column of buttons with one selected row, and wraps such a column with a panel and a
 * scrollbar. Scrolling moves the row components themselves: the list's resized places them by its
 * scrollOffset. A click goes from the row through setSelectedId to the list's onChange and on to
 * the wrapper's. The wrapper has a scroll offset of its own, which it passes to the list and the
 * scrollbar; -1 there means that no selected row was found.
 */
#include "tqgui/components/List.h"

namespace tq
{
namespace
{
constexpr int selectedRowIcon = 24; // "Check Small"
constexpr float wheelStep = 40.0f;
} // namespace

//==============================================================================
List::List() : themes (Themes::getInstance())
{
    refreshStyle();
    addChildComponent (panel);
    panel.setVisible (style->showPanel);
}

List::~List() = default;

void List::refreshStyle()
{
    themeId = themes.theme->id;
    style = &themes.theme->listStyles[variant];
}

// Rows already in the list keep the button variant they were built with; rows added later take the
// new one.
void List::setVariant (int newVariant)
{
    variant = newVariant;
    refreshStyle();
    panel.setVisible (style->showPanel);
    repaint();
}

void List::addItem (const juce::String& text, int id)
{
    auto row = std::make_unique<Button> (style->rowButtonVariant);
    row->setText (text);
    row->setActive (false);
    if (style->showIcons)
    {
        row->activeIconNo = selectedRowIcon; // drawn on the selected row only
        row->hasIcon = true;
    }
    row->onClick = [this, id] { setSelectedId (id, true); };
    addAndMakeVisible (*row);

    const auto& rowStyle = row->getStyle();
    const auto height = rowStyle.height + 2.0f * rowStyle.marginY;
    contentWidth = juce::jmax (contentWidth, 2.0f * style->padding + row->getContentWidth());
    rowHeight = juce::jmax (rowHeight, height);
    // ids[i] belongs to rows[i], so the two vectors must grow and shrink together.
    rows.push_back (std::move (row));
    ids.push_back (id);
    contentHeight = (float) rows.size() * height + 2.0f * style->padding;
    resized();
}

void List::clear()
{
    rows.clear(); // deleting a row takes it off the list
    ids.clear();
    // A list without rows has no content but its padding; keeping the old height would make an
    // emptied list (a search that matches nothing) still scroll over rows that are gone.
    contentHeight = 2.0f * style->padding;
}

// An unknown id leaves no row active, keeps the former selectedId and selectedText, and notifies
// nobody. With duplicate ids the first row wins. The selection is stored before onChange runs, so
// a handler can read it.
void List::setSelectedId (int id, bool notify)
{
    for (auto& row : rows)
        row->setActive (false);
    const auto found = std::find (ids.begin(), ids.end(), id);
    if (found == ids.end())
        return;
    auto& row = *rows[(size_t) (found - ids.begin())];
    row.setActive (true);
    selectedText = row.text;
    selectedId = id;
    if (notify && onChange)
        onChange (id, selectedText);
}

// Ten rows of 20 with padding 4 make 208 pixels, so at a height of 100 the offset stops at 108.
// Content shorter than the list gives 0.
float List::clampOffset (float offset) const
{
    if (offset < 0.0f)
        return 0.0f;
    return juce::jmin (offset, juce::jmax (0.0f, (float) rows.size() * rowHeight + 2.0f * style->padding - (float) getHeight()));
}

void List::setScrollOffset (float offset)
{
    if (getHeight() <= 0)
        return;
    scrollOffset = clampOffset (offset);
    resized();
}

// Brings the selected row's bottom edge to the middle of the list, as far as the ends allow. With
// rows of 20, padding 4 and height 100, index 9 of a long list gives 204 - 50 = 154, while index 0
// gives -26, clamped to 0. Without a height there is no middle yet, so the offset stays as it is.
float List::scrollToSelected()
{
    const auto found = std::find (ids.begin(), ids.end(), selectedId);
    if (found == ids.end())
        return -1.0f;
    if (getHeight() <= 0)
        return scrollOffset;
    const auto index = (float) (found - ids.begin());
    const auto bottom = (index + 1.0f) * rowHeight + style->padding;
    scrollOffset = clampOffset (bottom - (float) getHeight() / 2.0f);
    resized();
    return scrollOffset;
}

void List::resized()
{
    panel.setBounds (getLocalBounds());
    if (rows.empty())
        return;
    const auto padding = style->padding;
    const auto w = (float) juce::roundToInt ((float) getWidth() - 2.0f * padding);
    const auto x = juce::roundToInt (padding);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto& row = *rows[i];
        const auto& rowStyle = row.getStyle();
        // With rowHeight 20, padding 4 and offset 30, row 2 lands at y = 14 and row 0 at -26,
        // above the visible part.
        const auto y = (int) ((float) i * rowHeight + padding - scrollOffset);
        const auto width = w < 1.0f ? juce::roundToInt (row.getContentWidth()) : (int) w;
        row.setBounds (x, y, width, (int) (rowStyle.height + 2.0f * rowStyle.marginY));
        row.updateIconPaths();
    }
}

void List::paint (juce::Graphics& g)
{
    if (themes.theme->id != themeId)
    {
        refreshStyle();
        panel.setVisible (style->showPanel);
        repaint();
    }
    if (fillWithPickedColour)
    {
        g.setColour (themes.theme->backgroundFill (pickedColourIndex));
        g.fillAll();
    }
}

//==============================================================================
ListScrollable::ListScrollable (Theme::ListScrollableVariant v) : themes (Themes::getInstance()), variant (v)
{
    style = &themes.theme->listScrollableStyles[variant];
    panel.setVariant (style->panelVariant);
    if (style->showPanel)
        addAndMakeVisible (panel);
    list.setVariant (style->listVariant);
    addAndMakeVisible (list);
    addChildComponent (scrollbar);
    scrollbarWidth = scrollbar.getStyle().width;

    list.onChange = [this] (int id, const juce::String& text)
    {
        if (onChange)
            onChange (id, text);
    };
    scrollbar.onScroll = [this] (float position)
    {
        scrollOffset = position;
        list.setScrollOffset (position);
    };
}

void ListScrollable::layout()
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    if (width <= 0.0f || height <= 0.0f)
        return;
    const auto p = style->padding;
    viewHeight = height - 2.0f * p;
    const auto content = list.contentHeight;
    laidOutContent = content;
    // One pixel of overflow is tolerated: in a view of 100, content of 101 shows no scrollbar and
    // content of 102 does.
    scrollbarShown = viewHeight > 0.0f && content > viewHeight + 1.0f;
    const auto scrollbarSpace = scrollbarShown ? style->scrollbarGap + scrollbarWidth : 0.0f;
    list.setBounds ((int) p, (int) p, (int) (width - 2.0f * p - scrollbarSpace), (int) (height - 2.0f * p));
    if (scrollbarShown)
    {
        scrollbar.setBounds ((int) (width - scrollbarWidth - p), (int) p, (int) scrollbarWidth, (int) (height - 2.0f * p));
        scrollbar.contentSize = content;
        scrollbar.viewSize = viewHeight;
        // -1 is scrollToSelected's answer for no selection, not a position to show.
        if (scrollOffset != -1.0f)
            scrollbar.position = scrollOffset;
        scrollbar.updateThumb();
    }
    panel.setBounds (0, 0, (int) width, (int) height);
    scrollbar.setVisible (scrollbarShown);
}

void ListScrollable::addItem (const juce::String& text, int id)
{
    list.addItem (text, id);
    layout();
    repaint();
}

void ListScrollable::clear()
{
    list.clear();
    list.scrollOffset = 0.0f;
    scrollOffset = 0.0f;
    scrollbar.setPosition (0.0f, false);
    layout();
    list.resized();
    repaint();
}

void ListScrollable::followWithScrollbar()
{
    // An offset of -1 ends up as 0 here.
    const auto target = juce::jlimit (0.0f, juce::jmax (0.0f, scrollbar.maxPosition), scrollOffset);
    scrollbar.setPosition (target, false); // repaints only when it moved
}

void ListScrollable::resized()
{
    // The list needs its new height before scrollToSelected can work out the middle. A resize
    // therefore returns to the selected row and gives up the position the user had scrolled to.
    layout();
    scrollOffset = list.scrollToSelected();
    followWithScrollbar();
}

void ListScrollable::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! scrollbarShown)
        return;
    const auto content = list.contentHeight;
    if (viewHeight <= 0.0f || content <= 0.0f)
        return;
    // With content 208, view 100 and offset 100, a deltaY of -0.5 asks for 120 and stops at 108.
    // The inner jmax makes an offset of -1 count as the top.
    scrollOffset = juce::jlimit (0.0f, juce::jmax (0.0f, content - viewHeight), juce::jmax (0.0f, scrollOffset) - wheel.deltaY * wheelStep);
    list.setScrollOffset (scrollOffset);
    followWithScrollbar();
}

void ListScrollable::paint (juce::Graphics& g)
{
    auto& theme = *themes.theme;
    if (theme.id != themeId)
    {
        themeId = theme.id;
        style = &theme.listScrollableStyles[variant];
        layout();
        if (list.getVariant() != style->listVariant)
            list.setVariant (style->listVariant);
        panel.setVariant (style->panelVariant);
        // The constructor adds the panel only if the style of that time shows it. Added this late
        // it would cover the list, so it is sent to the back.
        if (style->showPanel && panel.getParentComponent() == nullptr)
        {
            addAndMakeVisible (panel);
            panel.toBack();
        }
        panel.setVisible (style->showPanel);
        repaint();
    }
    if (fillWithPickedColour)
    {
        g.setColour (theme.backgroundFill (pickedColourIndex));
        g.fillAll();
    }
}
} // namespace tq
