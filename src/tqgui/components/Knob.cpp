/*
 * Keeps an integer value and a pointer angle in step and draws both as a rotary control.
 * updateLayout turns the style's percentages into stored rectangles and paths, which paint then
 * draws. setValue goes from value to angle through placePointer, while mouseDrag goes from pixels
 * to angle to value. mouseMove has to come before a press or drag, because it sets the hover and
 * overSwitch flags that mouseDrag and mouseDown test.
 */
#include "tqgui/components/Knob.h"

namespace tq
{
namespace
{
constexpr float unitsPerRadian = 110.0f;
constexpr float sweep = 255.0f / unitsPerRadian; // about 2.318 radians either side of 12 o'clock
constexpr float halfTurn = 3.1415f;              // the pointer's rotation offset, as designed

// Shapes turned by this are built around the origin, pointing down the positive y axis, so taking
// off the half turn makes angle 0 point up. The move to the centre must follow the rotation, or
// the shape would swing round the component's corner.
juce::AffineTransform pointerRotation (float angleUnits, juce::Point<float> centre)
{
    return juce::AffineTransform::rotation (angleUnits / unitsPerRadian - halfTurn).translated (centre);
}
} // namespace

Knob::Knob (int v) : variant (v), themes (Themes::getInstance())
{
    updateStyle (false);
}

void Knob::updateStyle (bool force)
{
    auto& theme = *themes.theme;
    // The theme id says nothing about switchedOff, so code that flips it must pass force, or the
    // style of the former state would stay.
    if (theme.id == themeId && ! force && style != nullptr)
        return;
    themeId = theme.id;
    style = &theme.knobStyles[variant][switchedOff ? 1 : 0];
    updateLayout();
}

// Owners must call this again after changing hasSwitch or tickCount: the label area and the tick
// path are built here and only reused by paint.
void Knob::updateLayout()
{
    const auto& s = *style;
    const auto d = s.diameter;
    diameter = d;
    radius = d / 2.0f;
    padX = (int) std::ceil (d * s.sideMargin / 100.0f);
    padY = (int) std::ceil (d * s.topMargin / 100.0f);
    body = { (float) padX, (float) (padX + padY), d, d };
    centre = body.getCentre();
    ringThickness = d * s.ringWidth / 200.0f;
    const auto ringX = ringThickness / 2.0f + (float) padX;
    // A stroke is centred on its outline, so the ring is inset by half its thickness to end at the
    // body's edge. A diameter of 40 with ringWidth 10 gives a ring 2 pixels thick, inset by 1.
    ring = { ringX, ringX + (float) padY, d - ringThickness, d - ringThickness };
    valueFontSize = d * s.valueTextSize / 32.0f;
    labelFontSize = d * s.labelTextSize / 32.0f;
    valueGap = d * s.valueTextOffset / 100.0f;
    switchSize = d * s.labelPadding / 100.0f;
    const auto sw = switchSize;
    const auto fullWidth = std::ceil (2.0f * (float) padX + d);
    labelArea = hasSwitch ? juce::Rectangle<float> (3.0f * sw + valueFontSize, sw, fullWidth - 2.7f * sw - valueFontSize, labelFontSize)
                          : juce::Rectangle<float> (0.0f, sw, fullWidth, labelFontSize);
    switchCircle = { 1.4f * sw, labelFontSize * 0.05f + sw, labelFontSize * 0.85f, labelFontSize * 0.85f };
    arcRadius = d / 1.65f;
    arcStroke = d / 10.0f;

    // The pointer, drawn at 6 o'clock and turned by the angle.
    const auto w = d * s.markerWidth / 200.0f;
    const auto length = d * s.markerLength / 200.0f;
    const auto distance = d * s.markerDistance / 200.0f;
    const juce::Rectangle<float> rect (-w / 2.0f, distance, w, length);
    marker.clear();
    if (s.markerShape == "RoundedDash")
        marker.addRoundedRectangle (rect, w / 2.0f);
    else if (s.markerShape == "Dot")
        marker.addEllipse (rect);
    else if (s.markerShape == "Triangle")
        marker.addTriangle (0.0f, rect.getBottom(), rect.getX(), rect.getY(), rect.getRight(), rect.getY());
    else
        marker.addRectangle (rect);

    shadowShape.clear();
    shadowShape.addEllipse ((float) padX, (float) (padX + padY), 0.97f * d, 0.97f * d);
    shadow = juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x66), juce::jmax (1, juce::roundToInt (d / 20.0f)),
                               { juce::roundToInt (d / 30.0f), juce::roundToInt (d / 20.0f) });

    ticks.clear();
    if (tickCount > 1)
    {
        for (int i = 0; i < tickCount; ++i)
        {
            // Every fourth tick is twice as wide and long. With 25 ticks the spacing is 21.25
            // units, and ticks 0, 12 and 24 are long ones at -255, 0 and 255.
            const auto scale = i % 4 == 0 ? 2.0f : 1.0f;
            const auto tw = 0.015f * d * scale, tl = 0.1f * d * scale;
            const auto at = (float) minAngle + (float) i * (float) (maxAngle - minAngle) / (float) (tickCount - 1);
            juce::Path tick;
            tick.addRectangle (-tw / 2.0f, 0.65f * d, tw, tl);
            ticks.addPath (tick, pointerRotation (at, centre));
        }
    }
    repaint();
}

int Knob::getKnobSize() const
{
    return (int) std::ceil (2.0f * (float) padX + style->diameter);
}

// Also makes the new angle the start of the next drag. On a linear scale of -100 to 100, -60 gives
// t = 0.2 and angle -255 + 102 = -153. On a logarithmic scale of 20 to 20000, 200 gives t = 1/3
// and angle -85. A linear range of zero width leaves the pointer at -255 instead of dividing by
// zero.
void Knob::placePointer()
{
    float t;
    if (logarithmic)
        t = std::log10 ((float) value / (float) minValue) / std::log10 ((float) maxValue / (float) minValue);
    else
        t = maxValue != minValue ? (float) (value - minValue) / (float) (maxValue - minValue) : 0.0f;
    angle = dragStartAngle = minAngle + juce::roundToInt ((float) (maxAngle - minAngle) * t);
}

void Knob::setValue (int newValue, bool notify)
{
    // A value from outside (a damaged project) beyond the range would turn the pointer and the arc
    // through millions of turns, or overflow the angle: the knob shows and reports its range's end.
    value = juce::jlimit (juce::jmin (minValue, maxValue), juce::jmax (minValue, maxValue), newValue);
    valueShown = true;
    placePointer();
    // The callback gets the clamped value, which can differ from newValue, and runs when the angle
    // is already up to date.
    if (notify && onValueChange)
        onValueChange (value);
    repaint();
}

void Knob::setSwitchedOff (bool off, bool notify)
{
    switchedOff = off;
    updateStyle (true);
    if (notify && onSwitchChange)
        onSwitchChange();
    repaint();
}

// valueToText replaces the whole text: neither the plus sign nor the suffix is added to its
// result.
juce::String Knob::getValueText() const
{
    if (valueToText)
        return valueToText (value);
    juce::String number;
    if (kiloFormat && value > 999)
    {
        const auto thousands = (double) value / 1000.0;
        // The larger the number, the fewer decimals: 1500 reads 1.50k and 12345 reads 12.3k.
        // Values up to 999, negative ones included, never get here.
        const int decimals = thousands < 10.0 ? 2 : (thousands < 100.0 ? 1 : 0);
        number = juce::String (thousands, decimals) + "k";
    }
    else
    {
        number = juce::String (value);
    }
    if (showPlus && value > 0)
        number = "+" + number;
    return number + suffix;
}

void Knob::paint (juce::Graphics& g)
{
    updateStyle (false);
    const auto& s = *style;
    const auto& theme = *themes.theme;

    if (fillBackground)
    {
        g.setColour (theme.backgroundFill (backgroundColourIndex));
        g.fillAll();
    }

    const juce::PathStrokeType arcStrokeType (arcStroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    if (s.showArc)
    {
        juce::Path track;
        track.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, -sweep, sweep, true);
        g.setColour (s.arcTrackColor);
        g.strokePath (track, arcStrokeType);
    }

    if (s.showShadow)
        shadow.drawForPath (g, shadowShape);

    if (s.gradientFace)
        g.setGradientFill (juce::ColourGradient (s.faceTopColor, centre.x, diameter / 6.0f + (float) (padX + padY),
                                                 s.faceBottomColor, centre.x, diameter + (float) (padX + padY) - ringThickness, true));
    else
        g.setColour (s.faceColor);
    g.fillEllipse (body);

    if (s.gradientRing)
        g.setGradientFill (juce::ColourGradient (s.ringTopColor, 0.0f, (float) (padX + padY),
                                                 s.ringBottomColor, 0.0f, (float) (padX + padY) + diameter, false));
    else
        g.setColour (s.ringColor);
    if (ringThickness > 0.0f)
        g.drawEllipse (ring, ringThickness);

    if (s.showTicks && ! ticks.isEmpty())
    {
        g.setColour (s.tickColor);
        g.fillPath (ticks);
    }

    const auto pointer = (float) angle / unitsPerRadian;
    // The centred arc runs from 12 o'clock to the pointer, to either side. Both its ends are
    // shifted by a full turn, which leaves the drawn arc in the same place.
    if (s.showArc)
    {
        juce::Path arc;
        if (centred)
            arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, -juce::MathConstants<float>::twoPi,
                               pointer - juce::MathConstants<float>::twoPi, true);
        else if (inverted)
            arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, pointer, sweep, true);
        else
            arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, -sweep, pointer, true);
        g.setColour (s.arcValueColor);
        g.strokePath (arc, arcStrokeType);
    }

    g.setColour (s.markerColor);
    g.fillPath (marker, pointerRotation ((float) angle, centre));

    // Leaving here also skips the switch indicator, which is drawn with the label.
    if (! s.showText)
        return;

    g.setColour (s.textColor);
    if (valueShown)
    {
        g.setFont (juce::Font (valueFontSize));
        g.drawText (getValueText(),
                    juce::Rectangle<float> (0.0f, (float) juce::roundToInt ((float) getHeight() - valueGap - valueFontSize),
                                            (float) getWidth(), valueFontSize),
                    juce::Justification::centred, true);
    }

    if (hasSwitch)
    {
        // A ring means off and a disc means on. The ring is at least 1 pixel thick, so it still
        // shows when the style gives the knob itself no ring.
        g.setColour (s.indicatorColor);
        if (switchedOff)
            g.drawEllipse (switchCircle, juce::jmax (ringThickness, 1.0f));
        else
            g.fillEllipse (switchCircle);
        g.setColour (s.textColor);
    }
    g.setFont (juce::Font (labelFontSize));
    g.drawText (label, labelArea, hasSwitch ? juce::Justification::centredLeft : juce::Justification::centred, true);
}

// After a move at most one of hover and overSwitch is set. A switched-off knob fails the body
// test, so its hover ends with the next move and the resize cursor goes away.
void Knob::mouseMove (const juce::MouseEvent& e)
{
    const auto x = e.position.x, y = e.position.y;
    const bool overKnob = x >= (float) padX && x <= (float) (getWidth() - padX)
                       && y >= (float) (padX + padY) && y <= (float) getHeight() - (float) padX - valueGap;
    if (! switchedOff && overKnob)
    {
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        overSwitch = false;
        if (! hover)
        {
            hover = true;
            dragStartAngle = angle;
        }
        return;
    }
    // The label row from the margin rightwards acts as the switch, not just the circle.
    if (hasSwitch && x >= switchSize && y <= switchSize + labelFontSize)
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        overSwitch = true;
    }
    else
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        overSwitch = false;
    }
    if (hover)
    {
        hover = false;
        dragStartAngle = angle;
    }
}

void Knob::mouseExit (const juce::MouseEvent&)
{
    // The pointer left (or a drag ended outside): no longer over the knob.
    overSwitch = false;
    if (hover)
    {
        hover = false;
        dragStartAngle = angle;
    }
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    if (overSwitch && hasSwitch)
    {
        // onSwitchChange may delete the knob, so members are touched afterwards only if this
        // pointer still holds it.
        juce::Component::SafePointer<Knob> self (this);
        switchedOff = ! switchedOff;
        updateStyle (true);
        if (onSwitchChange)
            onSwitchChange();
        if (self == nullptr)
            return;
        repaint();
    }
    if (! switchedOff && e.getNumberOfClicks() == 2)
    {
        valueShown = true;
        setValue (defaultValue, true);
    }
}

// From angle 0, a drag of 30 right and 20 up gives angle 50, t = 305 / 510 and, on a linear scale
// of -100 to 100, the value 20. The offset counts from the press, so dragStartAngle must stay put
// during a drag; calling setValue from onValueChange would move it.
void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (switchedOff || ! hover)
        return;
    const auto offset = juce::roundToInt (e.position.x - e.mouseDownPosition.x) - juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    // The angle is not snapped to the rounded value, so the pointer moves smoothly even where
    // several angles give the same value.
    angle = juce::jlimit (minAngle, maxAngle, dragStartAngle + offset);
    const auto t = (float) (angle - minAngle) / (float) (maxAngle - minAngle);
    if (logarithmic)
        value = juce::roundToInt (std::pow (10.0f, t * std::log10 ((float) (maxValue / minValue))) * (float) minValue);
    else
        value = minValue + juce::roundToInt ((float) (maxValue - minValue) * t);
    if (onValueChange)
    {
        valueShown = true;
        onValueChange (value);
    }
    repaint();
}

void Knob::mouseUp (const juce::MouseEvent&)
{
    // mouseDown records no start angle, so the next drag relies on this to go on from where the
    // pointer stands.
    if (! switchedOff)
        dragStartAngle = angle;
}
} // namespace tq
