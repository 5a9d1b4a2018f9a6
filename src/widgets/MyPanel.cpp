/*
 * Paints a rounded box and, when a title shows, fills a gap in its top edge and writes the title
 * there.
 */
#include "widgets/MyPanel.h"

#include "widgets/MyText.h"

void MyPanel::paint (juce::Graphics& g)
{
    // A 13 high title lowers the edge to 6.5, through the middle of the text; h shrinks equally,
    // so the bottom stays put.
    const float top = showTitle ? titleFontHeight / 2.0f : 0.0f;
    const float w = (float) getWidth(), h = (float) getHeight() - top;

    if (borderWidth > 0.0f)
        drawRoundedBox (g, 0.0f, top, w, h, cornerRadius, borderWidth, fillColour, borderColour);
    else
    {
        g.setColour (fillColour);
        g.fillRoundedRectangle (0.0f, top, w, h, cornerRadius);
    }

    if (! showTitle)
        return;

    const auto font = juce::Font().withHeight (titleFontHeight);
    const float titleWidth = title.isEmpty() ? 0.0f : font.getStringWidthFloat (title);
    const juce::Rectangle<float> gap ((float) titleX, 0.0f, titleWidth, titleFontHeight);
    g.setColour (fillColour);
    g.fillRect (gap);
    g.setColour (titleColour);
    g.setFont (font);
    g.drawText (title, gap, juce::Justification::centred, false);
}
