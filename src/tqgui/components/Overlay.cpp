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

std::unique_ptr<juce::ComponentTraverser> Overlay::createKeyboardFocusTraverser()
{
    if (keyboard == nullptr)
        return juce::Component::createKeyboardFocusTraverser();
    // Tab still walks the fields in order; only the fallback for presses finds nothing.
    struct NoDefaultFocus : juce::KeyboardFocusTraverser
    {
        juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
    };
    return std::make_unique<NoDefaultFocus>();
}

void Overlay::coverParent()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void Overlay::show (juce::Component* component, float x, float y, float w, float h, bool closeWhenClickedOutside)
{
    if (around != nullptr)
        close(); // the drop-down that caught presses closes first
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

void Overlay::showAround (juce::Component& dropDown)
{
    if (shown != nullptr || around != nullptr)
        close();
    shownRect = {};
    closeOnOutsideClick = true;
    around = &dropDown;
    setVisible (true);
    toFront (false);
    coverParent();
}

bool Overlay::hitTest (int x, int y)
{
    // Presses on the drop-down reach it; a drop-down hidden with its panel while open leaves nothing
    // to catch presses for.
    if (auto* dropDown = around.getComponent())
        return dropDown->isShowing() && ! getLocalArea (dropDown, dropDown->getLocalBounds()).contains (x, y);
    return true;
}

void Overlay::close()
{
    if (keyboard != nullptr)
        keyboard->hidden();
    setVisible (false);
    if (auto* component = shown.getComponent())
        removeChildComponent (component);
    shown = nullptr;
    around = nullptr;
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
    holdKeyboard();
    // A press outside the pop-up only closes it: it does not hand the focus to some field of the
    // editor either (the framework's fallback for a press on what takes no focus).
    setMouseClickGrabsKeyboardFocus (false);
}

bool WidgetOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey) && isVisible())
    {
        close();
        return true;
    }
    return Overlay::keyPressed (key);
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

bool closeWidgetOverlayShowing (juce::Component& inside)
{
    for (auto* c = &inside; c != nullptr; c = c->getParentComponent())
        if (auto* overlay = dynamic_cast<WidgetOverlay*> (c->getParentComponent()); overlay != nullptr && overlay->getShownComponent() == c)
        {
            overlay->close();
            return true;
        }
    return false;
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
