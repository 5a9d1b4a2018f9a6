#include "tqgui/components/Overlay.h"
#include "tqgui/components/AlertOverlay.h"
#include "tqgui/components/DialogOverlay.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tq
{
Overlay::Overlay() : themes (Themes::getInstance())
{
    setVisible (false);
}

Overlay::~Overlay()
{
    // Whatever had the focus before may be gone already: it is not handed back from here.
    keyboard.reset();
    close();
    onClose = nullptr;
}

void Overlay::holdKeyboard()
{
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    keyboard = std::make_unique<ModalFocus> (*this);
    keyboard->target = [this]() -> juce::Component*
    {
        auto* component = shown.getComponent();
        return component != nullptr && component->getWantsKeyboardFocus() ? component : nullptr;
    };
}

bool Overlay::keyPressed (const juce::KeyPress& key)
{
    if (keyboard == nullptr)
        return false;
    const bool focusMove = key.getKeyCode() == juce::KeyPress::tabKey && ! key.getModifiers().isCommandDown();
    return ! focusMove;
}

void Overlay::coverParent()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void Overlay::show (juce::Component* component, float x, float y, float w, float h, bool closeWhenClickedOutside)
{
    shownRect = { x, y, w, h };
    if (component != nullptr)
    {
        component->setVisible (true);
        addAndMakeVisible (component);
        component->toFront (false);
        component->setBounds (shownRect.toNearestInt());
    }
    setVisible (true);
    toFront (false);
    closeOnOutsideClick = closeWhenClickedOutside;
    shown = component;
    coverParent();
    repaint();
    if (keyboard != nullptr)
        keyboard->shown();
}

void Overlay::close()
{
    if (keyboard != nullptr)
        keyboard->hidden();
    setVisible (false);
    if (auto* component = shown.getComponent())
        removeChildComponent (component);
    shown = nullptr;
    if (onClose)
    {
        // Cleared before the call: the callback may open the overlay again with a new one.
        auto callback = std::move (onClose);
        onClose = nullptr;
        callback();
    }
}

void Overlay::mouseDown (const juce::MouseEvent&)
{
    if (closeOnOutsideClick)
        close();
}

void Overlay::paint (juce::Graphics& g)
{
    if (shown == nullptr)
        return;
    juce::Path frame;
    frame.addRoundedRectangle (shownRect, 4.0f);
    juce::DropShadow (juce::Colour (0x66000000), 8, { 2, 2 }).drawForPath (g, frame);
}

void Overlay::resized()
{
    coverParent();
}

WidgetOverlay::WidgetOverlay()
{
    setName (componentId);
    setComponentID (componentId);
}

Overlay* findOverlay (juce::Component& from, const juce::String& componentId)
{
    auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (&from);
    if (editor == nullptr)
        editor = from.findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (editor == nullptr)
        return nullptr;
    for (auto* child : editor->getChildren())
        if (child->getComponentID() == componentId)
            if (auto* overlay = dynamic_cast<Overlay*> (child))
                return overlay;
    return nullptr;
}

WidgetOverlay* findWidgetOverlay (juce::Component& from)
{
    return dynamic_cast<WidgetOverlay*> (findOverlay (from, WidgetOverlay::componentId));
}

DialogOverlay* findDialogOverlay (juce::Component& from)
{
    return dynamic_cast<DialogOverlay*> (findOverlay (from, DialogOverlay::componentId));
}

AlertOverlay* findAlertOverlay (juce::Component& from)
{
    return dynamic_cast<AlertOverlay*> (findOverlay (from, AlertOverlay::componentId));
}
} // namespace tq
