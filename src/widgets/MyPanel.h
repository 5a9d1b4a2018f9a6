#pragma once

#include "widgets/Shapes.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A filled, optionally outlined rounded box, with an optional title cut into its top edge. The owner
// writes the fields directly after building it.
class MyPanel : public juce::Component, public Shapes
{
public:
    juce::Colour titleColour { 0xffffffff };
    float titleFontHeight = 13.0f; // the top edge is lowered by half of it while the title shows
    int titleX = 0;
    juce::Colour borderColour { 0xffffffff };
    float borderWidth = 0.0f; // 0 draws no outline
    float cornerRadius = 0.0f;
    juce::Colour fillColour { 0xff222121 };
    juce::String title;
    bool showTitle = false;

    void paint (juce::Graphics&) override;
};
