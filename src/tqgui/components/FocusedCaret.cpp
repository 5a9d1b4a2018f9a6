#include "tqgui/components/FocusedCaret.h"

namespace tq
{
FocusedCaret::FocusedCaret (juce::Component* keyFocusOwner) : juce::CaretComponent (keyFocusOwner), owner (keyFocusOwner)
{
}

bool FocusedCaret::ownerFocused() const
{
    return owner == nullptr || owner->hasKeyboardFocus (false);
}

bool FocusedCaret::shouldBeShown() const
{
    return ownerFocused() && (owner == nullptr || ! owner->isCurrentlyBlockedByAnotherModalComponent());
}

void FocusedCaret::setCaretPosition (const juce::Rectangle<int>& characterArea)
{
    // A move restarts the blink with the caret shown, as the framework's caret does.
    if (ownerFocused())
        blink.startTimer (blinkIntervalMs);
    else
        blink.stopTimer();
    setVisible (shouldBeShown());
    setBounds (characterArea.withWidth (2));
}

void FocusedCaret::blinkStep()
{
    if (! ownerFocused())
    {
        // The focus left without the editor saying so: hidden until the next move.
        blink.stopTimer();
        setVisible (false);
        return;
    }
    setVisible (shouldBeShown() && ! isVisible());
}
} // namespace tq
