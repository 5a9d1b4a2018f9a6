#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tq
{
// Keeps the keyboard focus inside a layer that covers the editor (a dialog, an alert, the beat
// editor's older dialogs) while the layer is shown, so that no key reaches the panels beneath it.
// Showing the layer moves the focus into it; focus that lands on a component beneath the layer (the
// window getting the focus back, a press that reached the window before it had the focus) is moved
// back into it; hiding the layer gives the focus back to the component that had it before. What a
// layer above this one takes (an alert over a dialog, a drop-down's list) is left alone.
//
// "Beneath" is decided among the children of the layer's parent: a component inside a sibling that
// comes before the layer. Message thread only.
class ModalFocus : private juce::FocusChangeListener
{
public:
    explicit ModalFocus (juce::Component& layer);
    ~ModalFocus() override;

    // Where the focus goes inside the layer; the layer itself while this is empty or gives nullptr.
    std::function<juce::Component*()> target;

    // The layer is shown (again, or with another content): the focus moves into it.
    void shown();
    // The layer hides: the focus goes back where it was, when it was in the layer or nowhere.
    void hidden();

    bool isHolding() const noexcept { return holding; }

private:
    void globalFocusChanged (juce::Component* focused) override;
    void focusTarget();
    bool isBeneathLayer (juce::Component* component) const;

    juce::Component& layer;
    juce::Component::SafePointer<juce::Component> before;
    bool holding = false;
};
} // namespace tq
