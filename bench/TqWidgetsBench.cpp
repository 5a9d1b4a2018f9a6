// What the tq widgets cost on screen: a 24-button tool bar and an alert painted at scale 1 and 2
// (microseconds per paint), and a theme switch restyling 200 buttons (each looks its style up again
// and lays itself out on its next paint) beside painting the same 200 buttons without a switch.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "tqgui/components/AlertOverlay.h"
#include "tqgui/components/Button.h"
#include "tqgui/themes/Themes.h"

namespace
{
struct ToolBar : juce::Component
{
    ToolBar()
    {
        for (int i = 0; i < 24; ++i)
        {
            auto* b = buttons.add (new tq::Button (i % 4 == 0 ? 1 : 0));
            b->setText (i % 3 == 0 ? juce::String() : "Tool " + juce::String (i));
            b->hasIcon = i % 3 != 1;
            b->iconNo = 1 + i;
            b->setBounds (i * 44, 4, 42, 26);
            b->updateIconPaths();
            addAndMakeVisible (b);
        }
        setSize (24 * 44, 34);
    }
    juce::OwnedArray<tq::Button> buttons;
};

void paintInto (juce::Component& c, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
}

void BM_PaintToolBar (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ToolBar bar;
    const auto scale = (float) state.range (0);
    paintInto (bar, scale); // first paint styles every button
    for (auto _ : state)
        paintInto (bar, scale);
}
BENCHMARK (BM_PaintToolBar)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

void BM_PaintAlert (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    tq::Alert alert;
    alert.setSize (juce::roundToInt (alert.getAlertWidth()), juce::roundToInt (alert.getAlertHeight()));
    alert.showConfirm ("Audio Device Error", "The audio device could not be opened. Open the audio settings?",
                       [] (bool) {}, "Settings");
    const auto scale = (float) state.range (0);
    paintInto (alert, scale);
    for (auto _ : state)
        paintInto (alert, scale);
}
BENCHMARK (BM_PaintAlert)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

struct ButtonWall : juce::Component
{
    ButtonWall()
    {
        for (int i = 0; i < 200; ++i)
        {
            auto* b = buttons.add (new tq::Button (i % tq::numButtonVariants));
            b->setText ("Button " + juce::String (i));
            b->setBounds ((i % 10) * 80, (i / 10) * 26, 78, 24);
            addAndMakeVisible (b);
        }
        setSize (800, 520);
    }
    juce::OwnedArray<tq::Button> buttons;
};

// Arg 1: each iteration switches the theme, then paints (every button restyles); arg 0: paints only.
void BM_ThemeSwitchRestyle200Buttons (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto& themes = tq::Themes::getInstance();
    const auto startName = themes.theme->name;
    ButtonWall wall;
    juce::Image image (juce::Image::ARGB, wall.getWidth(), wall.getHeight(), true);
    juce::Graphics g (image);
    wall.paintEntireComponent (g, false);
    const bool switching = state.range (0) != 0;
    bool dark = themes.theme->id == themes.dark.id;
    for (auto _ : state)
    {
        if (switching)
        {
            dark = ! dark;
            themes.setTheme (dark ? tq::Themes::darkSlot : tq::Themes::lightSlot);
        }
        wall.paintEntireComponent (g, false);
    }
    themes.setThemeByName (startName);
}
BENCHMARK (BM_ThemeSwitchRestyle200Buttons)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
