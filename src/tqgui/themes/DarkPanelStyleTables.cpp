#include "tqgui/themes/ThemeDark.h"

// The Dark tables of the panels and the dialog.

namespace tq
{
void ThemeDark::initPanelStyles()
{
    // Variant 0: a solid grey panel. Its unused gradient follows colour slot 5, its corner and border
    // the theme's metrics, as they stand when the builder runs.
    auto& rounded = freshEntry (panelStyles[0]);
    rounded.gradientFill = false;
    rounded.fillColor = argb (0xff444444);
    rounded.fillTopColor = colors[5].brighter (0.1f); // 0xff434446
    rounded.fillBottomColor = colors[5].darker (0.2f); // 0xff28292b
    rounded.gradientBorder = false;
    rounded.borderColor = argb (0xff666666);
    rounded.borderTopColor = argb (0x22ffffff);
    rounded.borderBottomColor = argb (0xbb000000);
    rounded.cornerRadius = cornerRadius;
    rounded.borderWidth = borderWidth;

    // Every other variant is variant 0 with its changes.
    const auto variant = [this] (int key) -> PanelStyle& { return copiedEntry (panelStyles[key], panelStyles[0]); };

    variant (1).cornerRadius = 0.0f; // square edges
    { auto& p = variant (2); p.gradientFill = true; p.gradientBorder = true; }
    { auto& p = variant (3); p.fillColor = argb (0xff333333); p.borderColor = argb (0xff444444); }
    { auto& p = variant (6); p.fillColor = greys[3].brighter (0.05f); p.borderColor = greys[5]; } // 0xff3c3c3c, 0xff555555
    { auto& p = variant (7); p.fillColor = argb (0xff3c3c3c); p.borderColor = argb (0xff555555); }
    variant (4).borderWidth = 0.0f;
    { auto& p = variant (5); p.fillColor = argb (0x00000000); p.borderWidth = 0.0f; } // draws nothing
    { auto& p = variant (8); p.fillColor = argb (0xff3c3c3c); p.borderColor = argb (0xff555555); p.cornerRadius = 0.0f; }
}

void ThemeDark::initDialogStyles()
{
    // The record's sizes, title font and overlay with a dark frame. The fill is a copy of the panel
    // background slot as it stands now; it does not follow later changes of the slot.
    auto& dialog = freshEntry (dialogStyles[0]);
    dialog.fillColor = colors[3];
    dialog.borderColor = argb (0xff777777);
    dialog.titleBarColor = argb (0xff3e3e3e);
    dialog.titleBarTopColor = argb (0xff434343);
    dialog.titleBarBottomColor = argb (0xff373737);
    dialog.spareColor = colors[3];
    dialog.titleColor = argb (0xffe0e0e0);
    dialog.separatorColor = argb (0xff000000);
}
} // namespace tq
