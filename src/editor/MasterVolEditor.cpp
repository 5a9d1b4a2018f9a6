/*
 * Turns output peaks into two smoothed bar levels and latched clip lights, and keeps a volume knob
 * and a settings property in step. Each timer tick reads a pair of peaks, moves the levels, then
 * compares whole lit rows before and after to choose what to repaint; paint draws from the stored
 * results. The drawing, the click test and the repaint areas share the geometry that resized
 * stores, so they have to change together.
 */
#include "editor/MasterVolEditor.h"
#include "engine/AudioActivity.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "tqgui/Fonts.h"
#include "tqgui/themes/Theme.h"

MasterVolEditor::MasterVolEditor (KrAudioProcessor& p)
    : processor (p), settings (p.getContext().settings), pace (*this, *this, p.getAudioActivity(), settings, {})
{
    readPeaks = [&context = p.getContext()]
    {
        // Relaxed loads suffice for a display: the two values are read independently, so a pair
        // may mix peaks from different moments.
        return std::make_pair (context.peakLeft.load (std::memory_order_relaxed),
                               context.peakRight.load (std::memory_order_relaxed));
    };
    setOpaque (true);
    addAndMakeVisible (volKnob);
    volKnob.logarithmic = false;
    volKnob.minValue = 0;
    volKnob.maxValue = 200;
    volKnob.defaultValue = 100;
    volKnob.suffix = "%";
    volKnob.setTooltip ("Master Volume");
    volKnob.setValue ((int) settings.getProperty (IDs::sampleOverallVol, 100), false);
    volKnob.repaint();
    // The write calls this panel's own listener, which sets the knob silently, so the round trip
    // ends there. The null undo manager keeps volume changes out of undo.
    volKnob.onValueChange = [this] (int value) { settings.setProperty (IDs::sampleOverallVol, value, nullptr); };
    settings.addListener (this);
    startTimer (33);
}

MasterVolEditor::~MasterVolEditor()
{
    stopTimer();
    settings.removeListener (this);
}

// A tree listener also hears changes in child trees, hence the test on the tree as well as the
// key.
void MasterVolEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& key)
{
    // A project load (or any other writer) moves the knob; without notification, so the value is not
    // written back.
    if (tree == settings && key == IDs::sampleOverallVol)
        volKnob.setValue ((int) settings.getProperty (IDs::sampleOverallVol, 100), false);
}

void MasterVolEditor::resized()
{
    const int d = volKnob.getKnobSize();
    volKnob.setBounds (37, (getHeight() - d) / 2, d, d);
    // With a height of 40 the lights cover rows 5 to 7 and the bars rows 9 to 34, which is 26 rows
    // with 5 left below.
    meterLeftX = volKnob.getRight() + 6;
    meterRightX = meterLeftX + meterWidth + 2;
    meterTop = 9;
    meterHeight = getHeight() - 14;
    clipTop = 5;
}

void MasterVolEditor::paint (juce::Graphics& g)
{
    panelBackground.paint (g, *this, *processor.currentTheme);
    const auto& theme = *processor.currentTheme;

    g.setColour (theme.colors[59]);
    if (isValueShown())
    {
        // While the knob is under the pointer or turned, its value stands where the label was.
        g.setFont (tq::Fonts::robotoBold().withHeight (10.0f));
        g.drawText (volKnob.getValueText(), labelArea(), juce::Justification::centred, false);
    }
    else
    {
        g.setFont (tq::Fonts::robotoBold().withHeight (9.0f));
        g.drawText ("MST", juce::Rectangle<int> (10, 4, 22, 12), juce::Justification::centred, false);
        g.drawText ("VOL", juce::Rectangle<int> (10, 13, 22, 12), juce::Justification::centred, false);
    }

    drawMeter (g, meterLeftX, meterTop, meterWidth, meterHeight, levelLeft);
    drawMeter (g, meterRightX, meterTop, meterWidth, meterHeight, levelRight);
    drawClipLight (g, meterLeftX, clipTop, meterWidth, clipLeft);
    drawClipLight (g, meterRightX, clipTop, meterWidth, clipRight);
}

juce::Rectangle<int> MasterVolEditor::labelArea() const
{
    // Encloses both the value text and the two label lines, whose lower one ends at y 25, so one
    // repaint swaps them completely.
    return { 4, 4, 33, 21 };
}

bool MasterVolEditor::isValueShown() const
{
    return volKnob.isHovered() || volKnob.isMouseButtonDown();
}

int MasterVolEditor::litRows (float level) const noexcept
{
    // Must round exactly as drawMeter does, or a tick could miss a visible change. At 26 rows,
    // level 0.5 lights 13 and 0.03 lights none; levels above 1 light all.
    return (int) ((float) meterHeight * juce::jlimit (0.0f, 1.0f, level));
}

void MasterVolEditor::drawMeter (juce::Graphics& g, int x, int top, int width, int height, float level)
{
    g.setColour (processor.currentTheme->colors[60]);
    g.fillRect (x, top, width, height);
    const int lit = (int) ((float) height * juce::jlimit (0.0f, 1.0f, level));
    // Colour belongs to the row, not to the level: of 26 rows the lowest 15 are green, the next 7
    // yellow and the top 4 red.
    for (int y = top + height - lit; y < top + height; ++y)
    {
        const float f = 1.0f - (float) (y - top) / (float) height;
        g.setColour (juce::Colour (f < 0.6f ? 0xff00cc44u : f < 0.85f ? 0xffcccc00u : 0xffff3333u));
        g.fillRect (x, y, width, 1);
    }
}

void MasterVolEditor::drawClipLight (juce::Graphics& g, int x, int /*top*/, int width, bool clipped)
{
    g.setColour (clipped ? juce::Colour (0xffff0000) : processor.currentTheme->colors[60]);
    g.fillRect (x, clipTop, width, 3);
}

juce::Rectangle<int> MasterVolEditor::meterArea (bool right) const
{
    const int x = right ? meterRightX : meterLeftX;
    return { x, clipTop, meterWidth, meterTop + meterHeight - clipTop };
}

juce::Rectangle<int> MasterVolEditor::clipLightsArea() const
{
    return { meterLeftX - 1, clipTop - 1, 2 * meterWidth + 4, 6 };
}

void MasterVolEditor::mouseDown (const juce::MouseEvent& e)
{
    if (clipLightsArea().contains (e.getPosition()))
    {
        // One click clears both lights; a peak still at full scale lights its own again at the
        // next tick.
        clipLeft = clipRight = false;
        repaint (meterArea (false));
        repaint (meterArea (true));
    }
}

void MasterVolEditor::timerCallback()
{
    const auto [peakLeft, peakRight] = readPeaks();
    const int rowsLeft = litRows (levelLeft), rowsRight = litRows (levelRight);
    const bool wasClipLeft = clipLeft, wasClipRight = clipRight;

    clipLeft = clipLeft || peakLeft >= 1.0f;
    clipRight = clipRight || peakRight >= 1.0f;
    auto follow = [] (float level, float peak)
    {
        // Rises cover 80% of the gap per tick, falls lose 8%: a peak of 1 from silence gives 0.8,
        // then 0.96. In silence a full 26-row bar is dark after 40 ticks, about 1.3 s. The cap of
        // 1.5 limits how long an overload holds the bar full.
        level = peak > level ? level * (1.0f - 0.8f) + peak * 0.8f : level * 0.92f;
        return juce::jlimit (0.0f, 1.5f, level);
    };
    levelLeft = follow (levelLeft, peakLeft);
    levelRight = follow (levelRight, peakRight);

    // Only a bar whose lit rows or clip light changed is drawn again; at 30 frames a second the
    // knob and the labels would otherwise be repainted for nothing.
    lastTickRepaint.clear();
    if (litRows (levelLeft) != rowsLeft || clipLeft != wasClipLeft)
        lastTickRepaint.add (meterArea (false));
    if (litRows (levelRight) != rowsRight || clipRight != wasClipRight)
        lastTickRepaint.add (meterArea (true));
    // The label area shows the knob's value while it is under the pointer or turned.
    const bool valueNow = isValueShown();
    // Empty while the label shows, so a knob moved by a project load does not repaint this area.
    const auto valueText = valueNow ? volKnob.getValueText() : juce::String();
    if (valueNow != valueWasShown || valueText != shownValueText)
        lastTickRepaint.add (labelArea());
    valueWasShown = valueNow;
    shownValueText = valueText;
    for (const auto& area : lastTickRepaint)
        repaint (area);

    // Dark meters, no peaks and the label at rest: nothing moves until a sound or the pointer comes.
    pace.tickEnded (peakLeft <= 0.0f && peakRight <= 0.0f && litRows (levelLeft) == 0 && litRows (levelRight) == 0
                    && ! valueNow);
}
