#include "tqgui/themes/StyleTableEntries.h"
#include "tqgui/themes/Theme.h"

// The default tables of the panels, the spinner, the tooltip and the dialog.

namespace tq
{
void Theme::initTooltipStyle()
{
    // The record's defaults are the tooltip of every theme: black boxes with white text in
    // Roboto Regular and a one-pixel shadow.
    freshEntry (tooltipStyle);
}

void Theme::initPanelStyles()
{
    // Variant 0, the rounded panel; its gradient follows colour slot 5 and its corner and border the
    // theme's metrics, as they stand when the builder runs.
    auto& rounded = freshEntry (panelStyles[0]);
    rounded.gradientFill = false;
    rounded.fillColor = argb (0xffffffff);
    rounded.fillTopColor = colors[5].brighter (0.2f);
    rounded.fillBottomColor = colors[5].darker (0.05f);
    rounded.gradientBorder = false;
    rounded.borderColor = argb (0xffbbbbbb);
    rounded.borderTopColor = argb (0xffffffff);
    rounded.borderBottomColor = argb (0x22000000);
    rounded.cornerRadius = cornerRadius;
    rounded.borderWidth = borderWidth;

    // Every other variant is variant 0 with its changes.
    const auto variant = [this] (int key) -> PanelStyle& { return copiedEntry (panelStyles[key], panelStyles[0]); };

    variant (1).cornerRadius = 0.0f; // square edges
    { auto& p = variant (2); p.gradientFill = true; p.gradientBorder = true; }
    { auto& p = variant (3); p.fillColor = argb (0xffdddddd); p.borderColor = argb (0xffbbbbbb); }
    { auto& p = variant (6); p.fillColor = argb (0xffe4e4e4); p.borderColor = greys[11]; }
    { auto& p = variant (7); p.fillColor = argb (0xaaffffff); p.borderColor = argb (0xffaaaaaa); }
    variant (4).borderWidth = 0.0f;
    { auto& p = variant (5); p.fillColor = argb (0x00000000); p.borderWidth = 0.0f; } // draws nothing
    { auto& p = variant (8); p.fillColor = argb (0xffe4e4e4); p.borderColor = greys[11]; p.cornerRadius = 0.0f; }
}

void Theme::initSpinnerStyles()
{
    auto& spinner = freshEntry (spinnerStyles[0]);
    spinner.textFont = regularFont;
    spinner.subTextFont = regularFont;
    spinner.overlayColor = argb (0x7f000000);
    spinner.boxColor = argb (0xaa000000);
    spinner.textColor = argb (0xccffffff);
    spinner.subTextColor = argb (0xffffffff);
}

void Theme::initDialogStyles()
{
    // The record's defaults are the default dialog and alert: Lato Bold title on a light grey bar.
    freshEntry (dialogStyles[0]);
}
} // namespace tq
