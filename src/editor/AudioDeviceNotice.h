#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The line along the foot of the editor that says the standalone program's audio device stopped and
// will be joined again: an opaque dark box (nothing beneath shows through) with the title in bold and
// the message after it, in the busy indicator's colours, which read on both themes. It sits below
// the grid and lets every click through (the musician keeps the grid while the device is away), but
// for its restart button, shown when the device cannot come back before the program starts again.
class AudioDeviceNotice : public juce::Component
{
public:
    static constexpr int height = 34; // over the whole logo, clear of the grid
    static constexpr int margin = 4;

    AudioDeviceNotice();

    void show (const juce::String& title, const juce::String& message, bool offerRestart = false);
    void hide() { setVisible (false); }

    // Its place in a parent of the given size: the full width less the margins, at the foot.
    static juce::Rectangle<int> placeIn (juce::Rectangle<int> parent);

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }

    static constexpr const char* restartText = "Restart Velbrook";
    std::function<void()> onRestart;
    juce::TextButton& getRestartButton() noexcept { return restartButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::String title, message;
    juce::TextButton restartButton { restartText };
};
