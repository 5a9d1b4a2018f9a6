#include "launchpad/SidePanelLook.h"
#include "tqgui/components/Panel.h"
#include "tqgui/themes/Themes.h"
#include "widgets/Shapes.h"

namespace SidePanelLook
{
namespace
{
const tq::Theme& theme()
{
    return *tq::Themes::getInstance().theme;
}
} // namespace

juce::Colour background()
{
    return theme().colors[3];
}

juce::Colour text()
{
    return theme().textColor();
}

void paintFrame (juce::Graphics& g, juce::Rectangle<float> frame)
{
    g.fillAll (background());
    // The default panel variant is always in the map: the theme builds it with its panel table.
    const auto* style = tq::findStyle (theme().panelStyles, (int) tq::Panel::Default);
    const auto fill = style != nullptr ? style->fillColor : juce::Colours::white;
    const auto border = style != nullptr ? style->borderColor : juce::Colours::grey;
    Shapes::drawRoundedBox (g, frame.getX(), frame.getY(), frame.getWidth(), frame.getHeight(), 6.0f, 1.0f,
                            fill, border);
}
} // namespace SidePanelLook
