#pragma once

#include "common/GuiHarness.h"
#include "common/OverlayEditor.h"

// What the drop-down tests share: the editor with its overlays, and the standalone program's window
// around it (there the top-level component is the window, not the editor).
namespace droptest
{
struct StandaloneFrame
{
    explicit StandaloneFrame (juce::Component& editor) : editorRef (editor)
    {
        holder.setSize (editor.getWidth(), editor.getHeight());
        holder.addAndMakeVisible (editor);
        window.setContentNonOwned (&holder, true);
    }

    ~StandaloneFrame()
    {
        window.clearContentComponent();
        holder.removeChildComponent (&editorRef);
    }

    juce::Component& editorRef;
    juce::DocumentWindow window { "Velbrook", juce::Colours::black, juce::DocumentWindow::allButtons, false };
    juce::Component holder;
};

// The editor's widget overlay shows `component` at `bounds` (in editor coordinates).
inline bool shownAt (vbtest::OverlayEditor& editor, juce::Component& component, juce::Rectangle<float> bounds)
{
    auto& overlay = editor.widgetOverlay;
    return overlay.isVisible() && overlay.getShownComponent() == &component && overlay.getShownRectangle() == bounds;
}

// A press that no pointer move came before, as when a pop-up opens under a resting pointer (the
// harness's mouse always moves to the point it presses).
inline void pressWithoutMove (juce::Component& target, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    target.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                        juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                        &target, &target, now, at, now, 1, false));
}

// Saves the editor as it looks (the closed widget, or the open one in its overlay) for each theme.
template <typename Prepare>
void snapshotInBothThemes (vbtest::OverlayEditor& editor, const juce::String& name, Prepare&& prepare)
{
    vbtest::ThemeScope scope;
    for (const auto& theme : vbtest::themeNames())
    {
        scope.select (theme);
        prepare();
        vbtest::saveSnapshot (editor, "tqgui", name + "-" + theme.toLowerCase());
    }
}
} // namespace droptest
