#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tq
{
// A text editor's caret that blinks only while its editor has the keyboard focus. The framework's
// caret keeps its blink timer running from the first layout on, focused or not, so every text field
// of a quiet window woke the message thread 2.6 times a second for a caret nobody sees. This one
// looks and blinks the same (shown at every move, toggled every 380 ms, hidden without the focus or
// behind a modal component); the editor moves it on every focus change, which starts or stops it.
class FocusedCaret : public juce::CaretComponent
{
public:
    static constexpr int blinkIntervalMs = 380;

    explicit FocusedCaret (juce::Component* keyFocusOwner);

    void setCaretPosition (const juce::Rectangle<int>& characterArea) override;
    bool isBlinking() const noexcept { return blink.isTimerRunning(); }

private:
    bool ownerFocused() const;
    bool shouldBeShown() const;
    void blinkStep();

    struct Blink : juce::Timer
    {
        explicit Blink (FocusedCaret& c) : caret (c) {}
        void timerCallback() override { caret.blinkStep(); }
        FocusedCaret& caret;
    };

    juce::Component* owner;
    Blink blink { *this };
};
} // namespace tq
