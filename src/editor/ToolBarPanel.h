#pragma once

#include "tqgui/themes/Theme.h"
#include <juce_gui_basics/juce_gui_basics.h>

// The background every tool bar panel starts from: the window background, then the rounded tool-bar
// panel over the whole component.
inline void paintToolBarPanel (juce::Graphics& g, const juce::Component& bar, const tq::Theme& theme)
{
    g.fillAll (theme.backgroundColor());
    g.setColour (theme.colors[58]);
    g.fillRoundedRectangle (bar.getLocalBounds().toFloat(), 15.0f);
}
