// The arrangement grid inside the real editor: opening the arrangement re-initialises it and lets
// boxes drag in from the pads; closing stops it.
#include "common/GuiHarness.h"
#include "editor/KrAudioProcessorEditor.h"
#include "model/Identifiers.h"
#include <gtest/gtest.h>

using namespace vbtest;

TEST (TimelineInEditor, OpeningTheArrangementShowsTheGridAndLetsBoxesDragIn)
{
    EditorHarness h;
    auto& editor = dynamic_cast<KrAudioProcessorEditor&> (h.editor());
    auto& panel = editor.controllerPanel;
    auto& grid = panel.timelineGrid;

    h.context().modalBus.emit (ModalTypes::showArranger, {});
    ASSERT_TRUE (pumpUntil ([&] { return panel.timelineEditor.isVisible(); }));
    EXPECT_TRUE ((bool) h.settings()[IDs::timelineEdited]);
    EXPECT_TRUE (grid.isTimerRunning());
    EXPECT_TRUE (grid.initialised);
    EXPECT_EQ (grid.getBounds(), juce::Rectangle<int> (2, 90, 462, 530));
    // The pad grid's drags arrive in its own coordinates; this is where its origin lies from the grid.
    EXPECT_EQ (grid.padGridOffset, panel.timelineEditor.getPosition() + grid.getPosition() - panel.launchpadEditor.getPosition());
    EXPECT_TRUE (h.context().onBoxDragStart != nullptr);
    saveSnapshot (editor, "timeline", "editor_arrangement_open");

    h.context().modalBus.emit (ModalTypes::hideArranger, {});
    ASSERT_TRUE (pumpUntil ([&] { return ! panel.timelineEditor.isVisible(); }));
    EXPECT_FALSE ((bool) h.settings()[IDs::timelineEdited]);
    EXPECT_FALSE (grid.isTimerRunning());
}
