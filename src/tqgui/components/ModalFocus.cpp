#include "tqgui/components/ModalFocus.h"

namespace tq
{
ModalFocus::ModalFocus (juce::Component& l) : layer (l) {}

ModalFocus::~ModalFocus()
{
    if (holding)
        juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void ModalFocus::shown()
{
    if (! holding)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        before = (focused == &layer || layer.isParentOf (focused)) ? nullptr : focused;
        holding = true;
        juce::Desktop::getInstance().addFocusChangeListener (this);
    }
    focusTarget();
}

void ModalFocus::hidden()
{
    if (! holding)
        return;
    holding = false;
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Hiding a layer that holds the focus hands it to the layer's parents first.
    const bool wasInLayer = focused == nullptr || focused == &layer || layer.isParentOf (focused) || focused->isParentOf (&layer);
    auto* previous = before.getComponent();
    before = nullptr;
    if (wasInLayer && previous != nullptr && previous->isShowing())
        previous->grabKeyboardFocus();
}

void ModalFocus::focusTarget()
{
    if (! layer.isShowing())
        return;
    auto* inside = target ? target() : nullptr;
    auto* wanted = inside != nullptr && inside->isShowing() ? inside : &layer;
    if (! wanted->hasKeyboardFocus (true))
        wanted->grabKeyboardFocus();
}

bool ModalFocus::isBeneathLayer (juce::Component* component) const
{
    auto* parent = layer.getParentComponent();
    if (component == nullptr || parent == nullptr)
        return false;
    auto* child = component;
    while (child != nullptr && child->getParentComponent() != parent)
        child = child->getParentComponent();
    if (child == nullptr || child == &layer)
        return false;
    return parent->getIndexOfChildComponent (child) < parent->getIndexOfChildComponent (&layer);
}

void ModalFocus::globalFocusChanged (juce::Component* focused)
{
    // Told a moment after the change: the focus may have moved on since.
    if (! holding || ! layer.isShowing() || ! isBeneathLayer (focused)
        || focused != juce::Component::getCurrentlyFocusedComponent())
        return;
    // A layer shown before anything had the focus (before its window showed) hands it, when it
    // hides, to where the focus first went.
    if (before == nullptr)
        before = focused;
    focusTarget();
}
} // namespace tq
