/*
 * Draws one line of text or an icon glyph at a given height within an area.
 */
#include "widgets/MyText.h"

#include "tqgui/Fonts.h"

namespace mytext
{
void draw (juce::Graphics& g, const juce::String& text, const juce::Font& font, float height,
           juce::Rectangle<int> area, juce::Justification justification)
{
    if (area.getWidth() <= 0 || text.isEmpty())
        return;
    g.setFont (font.withHeight (height));
    // The last argument lets text too wide for the area end in an ellipsis.
    g.drawText (text, area, justification, true);
}

void drawGlyph (juce::Graphics& g, const juce::String& glyph, float height, juce::Rectangle<int> area,
                juce::Justification justification)
{
    draw (g, glyph, tq::Fonts::materialIcons(), height, area, justification);
}
} // namespace mytext
