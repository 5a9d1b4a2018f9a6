#include "tqgui/themes/StyleTableEntries.h"
#include "tqgui/themes/Theme.h"

// The default tables of the scrollbar, the list family (List, ListScrollable, ListFilter) and the
// grid family (ColorGrid, IconGrid, IconGridFilter, IconGridScrollable). They read nothing of the
// theme, so every theme that runs them gets the same tables.

namespace tq
{
void Theme::initScrollbarStyles()
{
    // The variant sets the size and the track, the state (normal, hover, dragging) the thumb colour;
    // every other field keeps the record's default.
    struct Size { float width; bool showTrack; float thumbCornerRadius; };
    const Size sizes[] = {
        /* 0 */ { 7.65f, true, 4.25f }, // the framework's scrollbars, the timeline and the file list
        /* 1 */ { 10.2f, false, 4.25f },
        /* 2 */ { 8.5f, false, 2.55f }, // inside every scrollable list and the icon filter's grid
    };
    const juce::Colour thumbColors[] = { argb (0xffcccccc), argb (0xffbbbbbb), argb (0xff2289ba) };

    for (int variant = 0; variant < (int) std::size (sizes); ++variant)
    {
        for (int state = 0; state < (int) std::size (thumbColors); ++state)
        {
            auto& bar = freshEntry (scrollbarStyles[variant][state]);
            bar.width = sizes[variant].width;
            bar.showTrack = sizes[variant].showTrack;
            bar.thumbCornerRadius = sizes[variant].thumbCornerRadius;
            bar.thumbColor = thumbColors[state];
        }
    }
}

void Theme::initListStyles()
{
    struct Row { int rowButtonVariant; bool showIcons; bool showPanel; float padding; };
    const Row rows[] = {
        /* 0 */ { 6, true, true, 3.4f },
        /* 1 */ { 6, true, false, 3.4f },
        /* 2 */ { 6, true, false, 1.7f },
        /* 3 */ { 8, false, false, 1.7f }, // inside every scrollable list
        /* 4 */ { 8, false, true, 3.4f },
    };

    for (int variant = 0; variant < (int) std::size (rows); ++variant)
    {
        auto& list = freshEntry (listStyles[variant]);
        list.rowButtonVariant = rows[variant].rowButtonVariant;
        list.showIcons = rows[variant].showIcons;
        list.showPanel = rows[variant].showPanel;
        list.padding = rows[variant].padding;
    }
}

void Theme::initListScrollableStyles()
{
    struct Row { int listVariant; int panelVariant; bool showPanel; float padding; float scrollbarGap; };
    const Row rows[] = {
        /* 0 */ { 2, 0, true, 1.7f, 1.7f },
        /* 1 */ { 3, 0, true, 1.7f, 0.0f }, // the drop-down of a select
        /* 2 */ { 3, 5, true, 0.0f, 0.0f }, // inside the drop-down of a searchable select
        /* 3 */ { 1, 0, false, 0.0f, 0.0f },
    };

    for (int variant = 0; variant < (int) std::size (rows); ++variant)
    {
        auto& list = freshEntry (listScrollableStyles[variant]);
        list.listVariant = rows[variant].listVariant;
        list.panelVariant = rows[variant].panelVariant;
        list.showPanel = rows[variant].showPanel;
        list.padding = rows[variant].padding;
        list.scrollbarGap = rows[variant].scrollbarGap;
    }
}

// Where the record's defaults are the table, the builder writes the defaults.
void Theme::initListFilterStyles() { freshEntry (listFilterStyles[0]); }
void Theme::initColorGridStyles() { freshEntry (colorGridStyles[0]); }
void Theme::initIconGridFilterStyles() { freshEntry (iconGridFilterStyles[0]); } // its grid is variant 1

void Theme::initIconGridStyles()
{
    const auto& framed = freshEntry (iconGridStyles[0]);
    copiedEntry (iconGridStyles[1], framed).showPanel = false; // the icon filter's grid: its panel is the filter's
}

void Theme::initIconGridScrollableStyles()
{
    const auto& first = freshEntry (iconGridScrollableStyles[0]);
    auto& second = copiedEntry (iconGridScrollableStyles[1], first);
    second.spareFloat1 = 0.0f;
    second.spareFlag = false;
}
} // namespace tq
