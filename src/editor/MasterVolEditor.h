#pragma once

#include "editor/ToolBarPace.h"
#include "editor/ToolBarPanel.h"
#include "tqgui/components/Knob.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class KrAudioProcessor;

// The master volume panel: a knob for the project's overall sample level (the settings' percent value
// sampleOverallVol) and a two-channel meter with latching clip lights, fed by the output peaks the
// audio thread leaves in the Context. The knob follows later changes of the setting (a loaded
// project) without writing them back; the 33 ms meter timer repaints only the bars and lights that
// changed, never the knob. Once the meters have fallen dark and nothing plays, the timer idles (see
// ToolBarPace).
class MasterVolEditor : public juce::Component,
                        public juce::Timer,
                        private juce::ValueTree::Listener
{
public:
    explicit MasterVolEditor (KrAudioProcessor& processor);
    ~MasterVolEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;

    void drawMeter (juce::Graphics&, int x, int top, int width, int height, float level);
    void drawClipLight (juce::Graphics&, int x, int top, int width, bool clipped);

    // Where the meter reads the output peaks: the Context's by default; tests and benchmarks feed
    // their own.
    std::function<std::pair<float, float>()> readPeaks;

    float getLevelLeft() const noexcept { return levelLeft; }
    float getLevelRight() const noexcept { return levelRight; }
    bool isClipLeft() const noexcept { return clipLeft; }
    bool isClipRight() const noexcept { return clipRight; }
    juce::Rectangle<int> meterArea (bool right) const;    // a bar with its clip light
    juce::Rectangle<int> clipLightsArea() const;          // where a click clears the lights
    // What the last timer tick asked to repaint.
    const juce::RectangleList<int>& getLastTickRepaint() const noexcept { return lastTickRepaint; }
    const ToolBarPace& getPace() const noexcept { return pace; }

    tq::Knob volKnob { 2 };
    // The knob's value replaces the "MST VOL" label while the knob is under the pointer or turned.
    bool isValueShown() const;
    juce::Rectangle<int> labelArea() const;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    // The number of lit rows a level gives, the unit in which the bars change on screen.
    int litRows (float level) const noexcept;
    bool valueWasShown = false;
    juce::String shownValueText;

    KrAudioProcessor& processor;
    juce::ValueTree settings;
    float levelLeft = 0.0f, levelRight = 0.0f;
    bool clipLeft = false, clipRight = false;
    int meterLeftX = 0, meterRightX = 0;
    int meterTop = 0;
    int meterHeight = 20;
    int meterWidth = 8;
    int clipTop = 0;
    juce::RectangleList<int> lastTickRepaint;
    ToolBarPace pace;
    ToolBarPanelBackground panelBackground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterVolEditor)
};
