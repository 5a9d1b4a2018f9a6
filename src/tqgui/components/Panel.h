#pragma once

#include "tqgui/components/TqGraphics.h"
#include "tqgui/themes/Themes.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace tq
{
// The themed background box that editors and widgets put behind groups of controls. It restyles on
// the first paint after a theme switch.
class Panel : public juce::Component, public TqGraphics
{
public:
    // The theme's panel variants (keys of its panel style map).
    enum Variant
    {
        Default = 0,     // rounded corners
        SquareEdge = 1,  // square corners
        Gradient = 2,    // gradient fill and border
        Grey = 3,
        Borderless = 4,
        Invisible = 5,   // transparent, no border: draws nothing
        Frame = 6,
        Translucent = 7,
        SquareFrame = 8
    };

    explicit Panel (Variant variant = Default);

    // Nothing when unchanged; otherwise the new variant's style and a repaint.
    void setVariant (int newVariant);
    int getVariant() const noexcept { return variant; }
    const PanelStyle& getStyle() const noexcept { return *style; }

    void paint (juce::Graphics&) override;

    // The panel's box drawn into any context: widgets that paint a panel as their own background
    // (without a child component) use this.
    void paintBox (juce::Graphics&, juce::Rectangle<float> area);

private:
    void refreshStyle();

    int themeId = 0;
    Themes& themes;
    int variant = Default;
    const PanelStyle* style = nullptr;
};
} // namespace tq
