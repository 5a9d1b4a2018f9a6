#include "tqgui/themes/ThemeDark.h"

// The Dark tables of the scrollbar, the list filter and the grid family (ColorGrid, IconGrid,
// IconGridFilter). Every value is a constant of its builder except the list filter's icon colour.

namespace tq
{
void ThemeDark::initScrollbarStyles()
{
    // Variant 0 by state (normal, hover, dragging): the track is the panel's dark grey and only the
    // thumb changes. The dragged thumb is the accent's value, fixed here.
    struct Thumb { juce::Colour fill, border; };
    const Thumb thumbs[] = {
        { argb (0xff666666), argb (0xff777777) },
        { argb (0xff7f7f7f), argb (0xff8d8d8d) },
        { argb (0xff81cdf4), argb (0xff777777) },
    };

    for (int state = 0; state < (int) std::size (thumbs); ++state)
    {
        auto& bar = freshEntry (scrollbarStyles[0][state]);
        bar.trackColor = argb (0xff313234);
        bar.trackBorderColor = argb (0xff313234);
        bar.thumbColor = thumbs[state].fill;
        bar.thumbBorderColor = thumbs[state].border;

        // Variants 1 and 2 are variant 0 without its track, in their own widths.
        auto& wide = copiedEntry (scrollbarStyles[1][state], bar);
        wide.showTrack = false;
        wide.width = 10.2f;

        auto& narrow = copiedEntry (scrollbarStyles[2][state], bar);
        narrow.showTrack = false;
        narrow.width = 8.5f;
        narrow.thumbCornerRadius = 2.55f;
    }
}

void ThemeDark::initColorGridStyles()
{
    freshEntry (colorGridStyles[0]).selectionColor = argb (0xffffffff);
}

void ThemeDark::initIconGridStyles()
{
    auto& framed = freshEntry (iconGridStyles[0]);
    framed.iconColor = argb (0xffe0e0e0);
    framed.selectedIconColor = argb (0xff313234);
    framed.highlightColor = argb (0xff81cdf4);

    copiedEntry (iconGridStyles[1], framed).showPanel = false; // the icon filter's grid: its panel is the filter's
}

void ThemeDark::initIconGridFilterStyles()
{
    auto& filter = freshEntry (iconGridFilterStyles[0]);
    filter.fieldColor = argb (0xff555555);
    filter.iconColor = argb (0xff959595);
}

void ThemeDark::initListFilterStyles()
{
    // The search field stays light (the record's 0xffeeeeee); its icon is the text colour
    // brightened, as in the default theme: 0xffefefef.
    freshEntry (listFilterStyles[0]).iconColor = textColor().brighter (1.0f);
}
} // namespace tq
