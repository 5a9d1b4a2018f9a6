/*
 * Draws the page of an empty box and passes button clicks on to callbacks its owner sets. The
 * constructor ties each button to one callback member, resized lays the buttons out in a row, and
 * paint reads the theme and boxId afresh, so a change to either shows at the next repaint.
 */
#include "launchpad/EmptyBoxEditor.h"

#include "engine/KrAudioProcessor.h"
#include "tqgui/components/TqGraphics.h"
#include "tqgui/themes/Theme.h"

EmptyBoxEditor::EmptyBoxEditor (KrAudioProcessor& p) : processor (p)
{
    setWantsKeyboardFocus (true);
    // JUCE paints nothing behind an opaque component, so paint must fill the whole area first.
    setOpaque (true);
    initButton (noteBtn, "Note", 192, false, onAddNote);
    initButton (sampleBtn, "Sample", 228, true, onAddSample);
    initButton (loopBtn, "Loop", 18, true, onAddLoop);
    initButton (beatBtn, "Beat", 191, false, onAddBeat);
}

// Keeps a reference to callback, so it must outlive the button; a temporary would dangle.
void EmptyBoxEditor::initButton (tq::Button& button, const juce::String& text, int icon, bool shown,
                                 std::function<void()>& callback)
{
    button.setText (text);
    button.hasIcon = true;
    button.iconNo = icon;
    button.updateIconPaths();
    addChildComponent (button);
    button.setVisible (shown);
    // The callback is read at click time: the box editor fills it after construction.
    button.onClick = [&callback] {
        if (callback)
            callback();
    };
}

void EmptyBoxEditor::resized()
{
    sampleBtn.updateStyle();
    const auto& style = sampleBtn.getStyle();
    const int side = juce::roundToInt (style.height + 2.0f * style.marginY);
    const std::pair<tq::Button*, int> places[] { { &noteBtn, 99 }, { &sampleBtn, 167 }, { &loopBtn, 235 }, { &beatBtn, 303 } };
    // Steps of 68 keep the visible middle pair centred where all four would be.
    for (auto [button, x] : places)
        button->setBounds (x, 240, side, side);
}

void EmptyBoxEditor::paint (juce::Graphics& g)
{
    const auto& theme = *processor.currentTheme;
    const int width = getWidth();
    g.fillAll (theme.backgroundColor());
    // Leaves 30 pixels above the box and 13 below: 43 in all.
    TqGraphics::drawRoundedBox (g, 0.0f, 30.0f, (float) width, (float) (getHeight() - 43), 6.0f, 1.0f,
                                theme.colors[48], theme.colors[49]);

    g.setColour (theme.colors[13]);
    g.setFont (15.4f);
    g.drawText ("THE BOX IS EMPTY", 0, 180, width, 30, juce::Justification::centred, true);
    g.drawText ("What would you like to add?", 0, 200, width, 30, juce::Justification::centred, true);

    g.setFont (theme.fontSize1);
    g.drawText ("Box ID: " + juce::String (boxId), 10, 584, width, 30, juce::Justification::centredLeft, true);
}
