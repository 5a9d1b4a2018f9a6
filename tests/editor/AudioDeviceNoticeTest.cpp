#include "common/GuiHarness.h"
#include "editor/KrAudioProcessorEditor.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/ProcessorFixture.h"
#include "model/Context.h"

#include <gtest/gtest.h>

// The standalone program's device went away: the editor says so at its foot, below the grid, in both
// themes, lets every click through to the grid, and drops the message when the device is back. An
// editor opened meanwhile says it too.
TEST (AudioDeviceNotice, SaysTheDeviceStoppedBelowTheGridUntilItIsBack)
{
    vbtest::EditorHarness h (juce::AudioProcessor::wrapperType_Standalone);
    vbtest::ThemeScope scope;
    auto* editor = dynamic_cast<KrAudioProcessorEditor*> (&h.editor());
    ASSERT_NE (editor, nullptr);
    auto& notice = editor->deviceNotice;
    EXPECT_FALSE (notice.isVisible());

    vbtest::startConstantVoice (h.processor(), 1, 0);
    h.processor().getLoopPlayer().play();
    h.context().markProjectSaved();
    h.processor().audioDeviceLost ("system", "JACK");
    EXPECT_FALSE (h.processor().getLoopPlayer().running);
    EXPECT_FALSE (h.context().isProjectChanged());
    ASSERT_TRUE (notice.isVisible());
    EXPECT_EQ (notice.getTitle(), "Audio device stopped");
    EXPECT_EQ (notice.getMessage(), "Velbrook will rejoin \"system\" (JACK) as soon as it is back.");

    auto& grid = editor->controllerPanel.launchpadEditor;
    const auto gridArea = editor->getLocalArea (&grid, grid.getLocalBounds());
    EXPECT_GE (notice.getY(), gridArea.getBottom()) << "the grid stays in full view";
    EXPECT_EQ (notice.getBottom(), editor->getHeight() - AudioDeviceNotice::margin);
    const auto middle = notice.getBounds().getCentre().toFloat();
    EXPECT_NE (h.mouse().componentAt (middle), &notice) << "clicks go through";
    EXPECT_EQ (h.mouse().componentAt (gridArea.getCentre().toFloat()) == &notice, false);
    EXPECT_LT (editor->getIndexOfChildComponent (&notice), editor->getIndexOfChildComponent (&editor->alertOverlay))
        << "alerts and dialogs open above it";

    for (const auto& theme : vbtest::themeNames())
    {
        h.setTheme (theme);
        const auto shot = vbtest::saveSnapshot (*editor, "editor", "device-stopped-" + theme.toLowerCase());
        // A dark box with light text on it, whatever the theme.
        int dark = 0, light = 0;
        const auto area = notice.getBounds().reduced (2);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getX() + 200; ++x)
            {
                const auto brightness = shot.getPixelAt (x, y).getPerceivedBrightness();
                dark += brightness < 0.3f ? 1 : 0;
                light += brightness > 0.8f ? 1 : 0;
            }
        EXPECT_GT (dark, 1500) << theme;
        EXPECT_GT (light, 100) << theme << ": the title must read on the box";
    }

    h.closeEditor();
    h.reopenEditor();
    editor = dynamic_cast<KrAudioProcessorEditor*> (&h.editor());
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->deviceNotice.isVisible());

    h.processor().audioDeviceBack();
    EXPECT_FALSE (editor->deviceNotice.isVisible());
    EXPECT_FALSE (h.processor().isAudioDeviceLost());
}
