/*
 * Paints a one-line notice that stays hidden until show() supplies its title and message and
 * decides whether the restart button appears. resized() sizes that button from its label, and
 * paint() ends the text where the visible button begins, so the layout must be current before
 * painting.
 */
#include "editor/AudioDeviceNotice.h"
#include "tqgui/themes/Themes.h"

AudioDeviceNotice::AudioDeviceNotice()
{
    setVisible (false);
    setInterceptsMouseClicks (false, true);
    setComponentID ("AudioDeviceNotice");
    restartButton.setComponentID ("RestartProgram");
    restartButton.onClick = [this]
    {
        if (onRestart)
            onRestart();
    };
    addChildComponent (restartButton);
}

void AudioDeviceNotice::show (const juce::String& newTitle, const juce::String& newMessage, bool offerRestart)
{
    title = newTitle;
    message = newMessage;
    restartButton.setVisible (offerRestart);
    setVisible (true);
    // Called directly, because new texts leave the bounds unchanged and so trigger no layout of
    // their own.
    resized();
    repaint();
}

void AudioDeviceNotice::resized()
{
    const auto font = tq::Themes::getInstance().theme->spinnerStyles[0].textFont.withHeight (14.0f);
    const auto width = juce::roundToInt (font.getStringWidthFloat (restartText)) + 24;
    restartButton.setBounds (getLocalBounds().reduced (6, 5).removeFromRight (width));
}

juce::Rectangle<int> AudioDeviceNotice::placeIn (juce::Rectangle<int> parent)
{
    // Only the parent's size counts, so the result is in its own coordinates: a 600 by 400 parent
    // gives x 4, y 362, width 592, height 34.
    return { margin, parent.getHeight() - height - margin, juce::jmax (0, parent.getWidth() - 2 * margin), height };
}

void AudioDeviceNotice::paint (juce::Graphics& g)
{
    const auto& style = tq::Themes::getInstance().theme->spinnerStyles[0];
    // Opaque: what lies beneath (the product's logo) must not show through the text.
    g.setColour (style.boxColor.withAlpha (1.0f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    auto area = getLocalBounds().reduced (8, 0);
    if (restartButton.isVisible())
        area.setRight (restartButton.getX() - 8);
    const auto titleFont = style.textFont.withHeight (14.0f).boldened();
    g.setFont (titleFont);
    g.setColour (style.textColor.withAlpha (1.0f));
    // The title takes its measured width plus a gap of 10, at most the whole area; the message
    // gets the rest.
    const int titleWidth = juce::jmin (area.getWidth(), juce::roundToInt (titleFont.getStringWidthFloat (title)) + 10);
    g.drawText (title, area.removeFromLeft (titleWidth), juce::Justification::centredLeft, true);

    g.setFont (style.subTextFont.withHeight (13.0f));
    g.setColour (style.subTextColor);
    g.drawFittedText (message, area, juce::Justification::centredLeft, 1, 0.9f);
}
