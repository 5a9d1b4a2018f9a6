/*
 * Draws a busy indicator in two parts, each animated by its own timer. SpinnerWheel turns an arc
 * and can also be used alone through showOver and hide. Spinner covers its parent with a dimming
 * layer and a text box, and drives the wheel's alpha from its own fade. The centre point that
 * setText and resized store places both wheel and box, so it has to be current before placeWheel
 * runs.
 */
#include "tqgui/components/Spinner.h"

namespace tq
{
void SpinnerWheel::resized()
{
    // Half the stroke lies outside the radius, so the thickness is taken off first: a width of 48
    // gives (48 - 5) / 2 = 21.5.
    radius = ((float) getWidth() - thickness) / 2.0f;
    centre = { (int) ((float) getWidth() / 2.0f), (int) ((float) getHeight() / 2.0f) };
}

void SpinnerWheel::showOver (juce::Rectangle<int> area, int side)
{
    setBounds (area.withSizeKeepingCentre (side, side));
    toFront (false);
    start();
    setVisible (true);
}

void SpinnerWheel::hide()
{
    stop();
    setVisible (false);
}

void SpinnerWheel::timerCallback()
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    rotation += 0.2f;
    // While growing, arcEnd stays 0 and arcStart moves away from it. At a full circle the two swap
    // roles, which draws the same ring, and arcEnd then runs back to 0. Each phase takes about 63
    // ticks, or 2.5 seconds.
    if (growing)
    {
        arcStart += 0.1f;
        if (arcStart > twoPi)
        {
            arcStart = 0.0f;
            arcEnd = twoPi;
            growing = false;
        }
    }
    else
    {
        arcEnd -= 0.1f;
        if (arcEnd < 0.0f)
        {
            arcStart = arcEnd = 0.0f;
            growing = true;
        }
    }
    repaint();
}

void SpinnerWheel::paint (juce::Graphics& g)
{
    juce::Path arc;
    arc.addCentredArc ((float) centre.x, (float) centre.y, radius, radius, rotation, arcStart, arcEnd, true);
    const auto a = alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f);
    g.setColour (juce::Colour (0xffff0000).withAlpha ((juce::uint8) a));
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

Spinner::Spinner() : themes (Themes::getInstance())
{
    setVisible (false);
    addAndMakeVisible (wheel);
}

void Spinner::refreshStyle()
{
    auto& theme = *themes.theme;
    themeId = theme.id;
    style = &theme.spinnerStyles[variant]; // created with the default values when missing
}

juce::Font Spinner::titleFont() const
{
    if (style == nullptr)
        return juce::Font (16.0f, juce::Font::bold);
    return style->textFont.withHeight (16.0f);
}

juce::Font Spinner::messageFont() const
{
    if (style == nullptr)
        return juce::Font (14.0f);
    return style->subTextFont.withHeight (14.0f);
}

void Spinner::setText (const juce::String& newTitle, const juce::String& newMessage)
{
    title = newTitle;
    message = newMessage;
    centreX = getWidth() / 2;
    centreY = getHeight() / 2;
    hasMessage = message.isNotEmpty();
    const auto widest = juce::jmax (TqGraphics::getTextWidth (title, titleFont()), TqGraphics::getTextWidth (message, messageFont()));
    // The margin of 20 is split over both sides: a widest line of 130.4 gives a box of 150. A
    // width of 0 makes paint leave the box out.
    textBoxWidth = widest < 1.0f ? 0 : (int) widest + 20;
    halfTextBoxWidth = textBoxWidth / 2;
    repaint();
}

void Spinner::coverParent()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void Spinner::placeWheel()
{
    // The wheel's bottom edge lies 6 pixels above the centre, and the text box starts 3 pixels
    // below it.
    wheel.setBounds (centreX - 24, centreY - 54, 48, 48);
}

void Spinner::resized()
{
    coverParent();
    if (style == nullptr)
        refreshStyle();
    centreX = getWidth() / 2;
    centreY = getHeight() / 2;
    placeWheel();
    setText (title, message);
    laidOut = true;
}

void Spinner::show (const juce::String& newTitle, const juce::String& newMessage)
{
    if (isVisible())
    {
        setText (newTitle, newMessage);
        return;
    }
    // The size comes first, then setText takes the centre from it, then placeWheel uses that
    // centre. If the parent's size has not changed, resized is not called, so these steps are
    // needed here.
    coverParent();
    setText (newTitle, newMessage);
    setVisible (true);
    toFront (false);
    placeWheel();
    wheel.alpha = 0.0f;
    wheel.start();
    startTimer (tickMs);
}

void Spinner::show (const juce::var& payload)
{
    show (payload.getProperty ("title", {}).toString(), payload.getProperty ("message", {}).toString());
}

void Spinner::hide()
{
    stopTimer();
    setVisible (false);
    tickCount = 0;
    fade = 0.0f;
    wheel.stop();
    wheel.alpha = 0.5f;
}

void Spinner::timerCallback()
{
    if (fade >= 1.0f)
    {
        stopTimer(); // faded in: nothing left to animate here
        return;
    }
    // The first two ticks give 0, then the fade rises by 0.2 a tick: 0.2 on the third, 1.0 on the
    // seventh. The eighth stops the timer.
    fade = juce::jlimit (0.0f, 1.0f, (float) (tickCount - 1) / 5.0f);
    ++tickCount;
    wheel.alpha = fade;
    repaint();
}

void Spinner::paint (juce::Graphics& g)
{
    if (style == nullptr || themes.theme->id != themeId)
    {
        refreshStyle();
        // A new style can bring other fonts, so the text box is measured again.
        setText (title, message);
    }
    if (style == nullptr)
        return;
    const auto& s = *style;
    const auto alpha = (juce::uint8) juce::roundToInt (fade * 255.0f);

    // The overlay's own transparency is scaled by the fade, while the box and texts below take the
    // fade as their alpha and end fully opaque.
    g.fillAll (s.overlayColor.withMultipliedAlpha (fade));

    if (textBoxWidth < 1)
        return;

    const int left = centreX - halfTextBoxWidth;
    g.setColour (s.boxColor.withAlpha (alpha));
    g.fillRect (left, centreY + 3, textBoxWidth, hasMessage ? 50 : 30);

    g.setColour (s.textColor.withAlpha (alpha));
    g.setFont (titleFont());
    g.drawText (title, left, centreY + 10, textBoxWidth, 20, juce::Justification::centredTop, true);

    if (hasMessage)
    {
        g.setColour (s.subTextColor.withAlpha (alpha));
        g.setFont (messageFont());
        g.drawText (message, left, centreY + 30, textBoxWidth, 20, juce::Justification::centredTop, true);
    }
}
} // namespace tq
