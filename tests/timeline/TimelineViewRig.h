#pragma once

#include "editor/ControllerPanelEditor.h"
#include "editor/KrAudioProcessorEditor.h"
#include "timeline/TimelineEditor.h"
#include "timeline/TimelineRig.h"

namespace vbtest
{
// The real editor with the arrangement view opened through the Context's bus, as the left tool bar
// opens it; the project starts with 16 empty bars and a tempo of 120. Confirmations are answered from
// `confirmAnswer` and recorded; the grid's mouse works in the grid's coordinates.
struct TimelineViewRig : TimelineDocument
{
    TimelineViewRig()
    {
        h.settings().setProperty (IDs::bpm, 120, nullptr);
        setBars (16);
        h.processor().confirm = [this] (juce::String title, juce::String message, juce::String button,
                                        std::function<void (bool)> result)
        {
            confirmations.add (title + "|" + message + "|" + button);
            if (result)
                result (confirmAnswer);
        };
        open();
        mouse = std::make_unique<Mouse> (view.grid);
    }

    Context& context() override { return h.context(); }
    juce::File homeFolder() override { return h.userFolder(); }
    juce::ValueTree& settings() { return h.settings(); }

    void open()
    {
        h.context().modalBus.emit (ModalTypes::showArranger, {});
        EXPECT_TRUE (pumpUntil ([this] { return view.isVisible() && view.player.isTimerRunning(); }));
    }

    void close()
    {
        h.context().modalBus.emit (ModalTypes::hideArranger, {});
        EXPECT_TRUE (pumpUntil ([this] { return ! view.isVisible(); }));
    }

    void validate() override { view.grid.validateTempos (true); }

    void click (int row, int column, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto p = TimelineRig::cell (row, column);
        mouse->moveTo (p);
        mouse->press (p, mods);
        mouse->release (p);
    }

    bool key (const juce::KeyPress& k) { return view.keyPressed (k); }
    static juce::KeyPress ctrl (char c, bool shift = false)
    {
        return juce::KeyPress (c, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | (shift ? juce::ModifierKeys::shiftModifier : 0)), 0);
    }

    int bars() { return context().project[IDs::timeline].size(); }

    EditorHarness h;
    KrAudioProcessorEditor& editor { dynamic_cast<KrAudioProcessorEditor&> (h.editor()) };
    TimelineEditor& view { editor.controllerPanel.timelineEditor };
    std::unique_ptr<Mouse> mouse;
    bool confirmAnswer = true;
    juce::StringArray confirmations;
};
} // namespace vbtest
