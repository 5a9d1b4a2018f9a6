#pragma once

#include "tqgui/components/TqGraphics.h"
#include "tqgui/themes/Themes.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace tq
{
// The rotating arc of the busy indicator: it grows to a full circle and shrinks again while it turns,
// one step every 40 ms while it runs.
class SpinnerWheel : public juce::Component, public juce::Timer
{
public:
    static constexpr int tickMs = 40;
    static constexpr float thickness = 5.0f;

    void resized() override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    void start() { startTimer (tickMs); }
    void stop() { stopTimer(); }
    // Shows the wheel turning in front of its siblings, a square of side `side` centred on area (in
    // its parent's coordinates), or stops and hides it: a busy sign that leaves the rest usable.
    void showOver (juce::Rectangle<int> area, int side);
    void hide();

    float alpha = 0.5f;
    bool growing = false;
    float radius = 24.0f;
    float rotation = 0.0f;
    float arcStart = 0.0f;
    float arcEnd = juce::MathConstants<float>::twoPi;
    juce::Point<int> centre;
};

// The editor's busy indicator: it covers the whole editor, dims it, turns the wheel and shows a box
// with a title line and an optional message line below it. It fades in over the first ticks of its
// 50 ms timer. Its texts come as plain strings or as the modal bus's payload object {"title",
// "message"}: texts are never joined into JSON, so a file name with quotes shows as written.
class Spinner : public juce::Component, public juce::Timer
{
public:
    static constexpr int tickMs = 50;

    Spinner();

    // Shows the spinner with these texts, or (already shown) only replaces the texts.
    void show (const juce::String& title, const juce::String& message);
    void show (const juce::var& payload);
    // Stops both timers, hides, and resets the fade for the next show.
    void hide();

    // Stores the texts and sizes the text box to the wider of the two (plus 20; 0 when both are empty).
    void setText (const juce::String& title, const juce::String& message);

    void resized() override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;
    void parentSizeChanged() override { coverParent(); }

    int getTickCount() const noexcept { return tickCount; }
    float getFade() const noexcept { return fade; }
    int getTextBoxWidth() const noexcept { return textBoxWidth; }
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }
    SpinnerWheel& getWheel() noexcept { return wheel; }

    // The fonts of the two lines: the style's typefaces at 16 and 14 (the default sans-serif, bold for
    // the title, without a style).
    juce::Font titleFont() const;
    juce::Font messageFont() const;

private:
    void coverParent();
    void refreshStyle();
    void placeWheel();

    int themeId = 0;
    Themes& themes;
    int variant = 0;
    const SpinnerStyle* style = nullptr;
    int tickCount = 0;
    float fade = 0.0f;
    SpinnerWheel wheel;
    int textBoxWidth = 150, halfTextBoxWidth = 75;
    int centreX = 0, centreY = 0;
    juce::String title, message;
    bool hasMessage = false;
    bool laidOut = false;
};
} // namespace tq
