#pragma once

#include "tqgui/components/ModalFocus.h"
#include "tqgui/themes/Themes.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

namespace tq
{
// A transparent layer over its whole parent that shows one component at a given place with a soft
// shadow around it. A press on the layer outside that component closes it (unless closeOnOutsideClick
// is off). The overlay never owns what it shows: the owner keeps it and gets it back on close.
// An overlay that holds the keyboard (dialogs, alerts) keeps the focus inside itself while it shows
// (in the shown component when that wants the focus) and no key reaches the components beneath it.
class Overlay : public juce::Component
{
public:
    Overlay();
    ~Overlay() override;

    // Called once when the overlay next closes, then cleared: set it anew for every opening.
    std::function<void()> onClose;
    bool closeOnOutsideClick = true;

    // Shows the component at (x, y, w, h) in overlay coordinates (bounds rounded to whole pixels, the
    // shadow at the exact rectangle), on top, and makes the overlay cover its parent.
    void show (juce::Component* component, float x, float y, float w, float h, bool closeWhenClickedOutside = true);

    // For a drop-down that draws its pop-up itself (inside its own bounds): the overlay shows nothing
    // but catches every press outside `dropDown`, which closes the overlay (calling onClose) and
    // reaches nothing beneath; presses on the drop-down pass through to it. The keyboard focus stays
    // where it is.
    void showAround (juce::Component& dropDown);

    // Hides the overlay, takes the shown component off it and forgets it, then calls and clears onClose.
    virtual void close();

    juce::Component* getShownComponent() const noexcept { return shown.getComponent(); }
    juce::Component* getDropDownAround() const noexcept { return around.getComponent(); }
    juce::Rectangle<float> getShownRectangle() const noexcept { return shownRect; }

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    // Swallows every key but focus moves (Tab) while the overlay holds the keyboard.
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override { coverParent(); }

    bool holdsKeyboard() const noexcept { return keyboard != nullptr; }

    // In an overlay that holds the keyboard, a press on what takes no focus (a label, a panel, a
    // drop-down's box, a disabled field) leaves the focus where it is. The framework would hand it to
    // the first field of the layer instead, where typing would then land unseen.
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

protected:
    void coverParent();
    // For overlays that take the keyboard while they show.
    void holdKeyboard();
    std::unique_ptr<ModalFocus> keyboard;

    Themes& themes;
    juce::Component::SafePointer<juce::Component> shown;
    juce::Component::SafePointer<juce::Component> around; // the drop-down of showAround
    juce::Rectangle<float> shownRect;
};

// The overlay every drop-down and pop-up of the editor opens into, one per editor. While it shows a
// pop-up it holds the keyboard: Escape closes it without a choice and no other key reaches what lies
// beneath; closing gives the focus back where it was. A press on it (outside the pop-up) moves no
// focus.
class WidgetOverlay : public Overlay
{
public:
    static constexpr const char* componentId = "WidgetOverlay";
    WidgetOverlay();

    bool keyPressed (const juce::KeyPress&) override;
};

class DialogOverlay;
class AlertOverlay;

// The overlay with the given component id among the children of the nearest juce::AudioProcessorEditor
// at or above `from`. Walking up to the editor (not to the top-level component) finds it also when the
// editor sits inside another window, as in the standalone program. nullptr outside an editor.
Overlay* findOverlay (juce::Component& from, const juce::String& componentId);
WidgetOverlay* findWidgetOverlay (juce::Component& from);
// Closes the widget overlay that shows `inside` (or one of its parents); false when none does. For
// what a pop-up's own parts do to close it, such as Escape in its search field.
bool closeWidgetOverlayShowing (juce::Component& inside);
DialogOverlay* findDialogOverlay (juce::Component& from);
AlertOverlay* findAlertOverlay (juce::Component& from);
} // namespace tq
