#include "common/GuiHarness.h"
#include "editor/KrAudioProcessorEditor.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/ProcessorFixture.h"
#include "launchpad/LaunchpadEditor.h"
#include "model/Context.h"
#include "model/Identifiers.h"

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

        // Opaque: over the product's logo, which lies beneath its message, the band shows exactly
        // what it shows drawn alone over a background of a colour neither theme has.
        juce::Image alone (juce::Image::ARGB, notice.getWidth(), notice.getHeight(), true);
        {
            juce::Graphics g (alone);
            g.fillAll (juce::Colours::magenta);
            notice.paintEntireComponent (g, false);
        }
        auto& panel = editor->controllerPanel;
        const auto logo = editor->getLocalArea (&panel, panel.getLogoArea().toNearestInt());
        const auto overLogo = logo.getIntersection (notice.getBounds().reduced (0, 5));
        ASSERT_FALSE (overLogo.isEmpty()) << "the band lies over the logo";
        int differing = 0;
        for (int y = overLogo.getY(); y < overLogo.getBottom(); ++y)
            for (int x = overLogo.getX(); x < overLogo.getRight(); ++x)
                differing += shot.getPixelAt (x, y) != alone.getPixelAt (x - notice.getX(), y - notice.getY()) ? 1 : 0;
        EXPECT_EQ (differing, 0) << theme << ": the logo shows through the band";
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

// Where the device cannot come back before the program starts again (the audio library is stuck),
// the band says so and offers the restart the standalone program gives it, in both themes; its
// button takes clicks while the rest of the band still lets them through. Without a restart to offer
// (a plug-in), no button shows.
TEST (AudioDeviceNotice, SaysWhenTheProgramMustBeRestartedAndOffersTheRestart)
{
    vbtest::EditorHarness h (juce::AudioProcessor::wrapperType_Standalone);
    vbtest::ThemeScope scope;
    auto* editor = dynamic_cast<KrAudioProcessorEditor*> (&h.editor());
    ASSERT_NE (editor, nullptr);
    auto& notice = editor->deviceNotice;
    auto& button = notice.getRestartButton();
    int restarts = 0;

    h.processor().audioDeviceLost ("system", "JACK");
    h.processor().audioDeviceStuck (true);
    EXPECT_EQ (notice.getMessage(), "Velbrook must be restarted to play through \"system\" (JACK) again.");
    EXPECT_FALSE (button.isVisible()) << "nothing to offer without a restart";

    h.processor().restartProgram = [&restarts] { ++restarts; };
    h.processor().audioDeviceStuck (true);
    ASSERT_TRUE (button.isVisible());
    EXPECT_EQ (button.getButtonText(), "Restart Velbrook");
    const auto buttonArea = editor->getLocalArea (&notice, button.getBounds());
    EXPECT_TRUE (notice.getBounds().contains (buttonArea));
    EXPECT_EQ (h.mouse().componentAt (buttonArea.getCentre().toFloat()), &button);
    EXPECT_NE (h.mouse().componentAt (notice.getBounds().toFloat().getTopLeft().translated (20.0f, 17.0f)), &notice)
        << "the rest of the band lets clicks through";
    for (const auto& theme : vbtest::themeNames())
    {
        h.setTheme (theme);
        vbtest::saveSnapshot (*editor, "editor", "device-stuck-" + theme.toLowerCase());
    }
    h.mouse().clickOn (button);
    EXPECT_EQ (restarts, 1);

    // The call that held the audio library returned after all: the rejoin is promised again.
    h.processor().audioDeviceStuck (false);
    EXPECT_EQ (notice.getMessage(), "Velbrook will rejoin \"system\" (JACK) as soon as it is back.");
    EXPECT_FALSE (button.isVisible());
    h.processor().audioDeviceStuck (true);
    h.processor().audioDeviceBack();
    EXPECT_FALSE (notice.isVisible());
    EXPECT_FALSE (h.processor().isAudioDeviceStuck());
    h.processor().restartProgram = nullptr;
}

// The loop that played when the device went shows stopped on the real editor, in both themes, and
// so it stays once the device is back: its pad looks as it did before it was played (no ring, no
// group number in the ring's hole), the group's light and the meter are out. With the pointer left
// on the pad that was clicked, that is the look of a pad under the pointer: its tempo at the top and
// its group number on a dark disc, as before it was played.
TEST (AudioDeviceNotice, PadsShowTheStopWhenTheDeviceGoesAndOnceItIsBack)
{
    vbtest::TempFolder files;
    const auto wav = files / "Bar.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (wav, 44100.0, 2, 88200, vbtest::sine (440.0, 44100.0)));
    const auto loopJson = R"({"type": 6, "name": "Bar", "id": 1, "color": 10, "group": 1, "bpm": 120, "obpm": 120,
                              "length": 1, "loop": true, "filePath": )" + juce::JSON::toString (wav.getFullPathName()) + "}";

    for (const auto& theme : vbtest::themeNames())
        for (const bool pointerOnPad : { false, true })
        {
            const auto name = [&] (const char* step)
            { return juce::String ("device-pads-") + (pointerOnPad ? "pointed-" : "") + step + "-" + theme.toLowerCase(); };
            SCOPED_TRACE (name ("*"));
            vbtest::EditorHarness h (juce::AudioProcessor::wrapperType_Standalone);
            vbtest::ThemeScope scope;
            h.setTheme (theme);
            auto* editor = dynamic_cast<KrAudioProcessorEditor*> (&h.editor());
            ASSERT_NE (editor, nullptr);
            auto& grid = editor->controllerPanel.launchpadEditor;
            h.context().project[IDs::pages][0].getArray()->set (0, juce::JSON::parse (loopJson));
            h.context().boxStateTable.updatePage (h.context().project[IDs::pages][0]);
            ASSERT_TRUE (h.waitForStartupLoad());

            // Blocks as the device runs them, while the editor's timers run.
            auto play = [&] (int ms)
            {
                for (int elapsed = 0; elapsed < ms; elapsed += 10)
                {
                    h.renderBlock();
                    vbtest::pumpMessages (10);
                }
            };
            const auto padCentre = editor->getLocalPoint (&grid, juce::Point<float> (38.0f, 104.0f));
            const auto rest = pointerOnPad ? padCentre : editor->getLocalPoint (&grid, juce::Point<float> (300.0f, 20.0f));
            auto& pad = grid.getCell (0);
            ASSERT_EQ (pad.getBounds(), juce::Rectangle<int> (8, 74, 60, 60));
            // What covers the grid while the boxes load (the spinner) goes at a tick of its timer,
            // which a loaded machine delays: the pointer comes to rest once the grid is uncovered.
            const auto padUncovered = [&]
            {
                auto* under = editor->getComponentAt (padCentre.toInt());
                return under == &grid || grid.isParentOf (under);
            };
            for (int i = 0; i < 500 && ! padUncovered(); ++i)
                play (10);
            ASSERT_TRUE (padUncovered()) << "the pad is covered";
            h.mouse().moveTo (rest);
            play (100);
            ASSERT_EQ (pad.getState().hovered, pointerOnPad);
            const auto before = vbtest::saveSnapshot (pad, "editor", name ("1-before"));

            h.mouse().click (padCentre);
            h.mouse().moveTo (rest);
            const auto started = [&] { return pad.getState().pulsing && pad.getState().progress.playing; };
            for (int i = 0; i < 300 && ! started(); ++i)
                play (10);
            ASSERT_TRUE (started());
            play (300);
            const auto playing = vbtest::saveSnapshot (pad, "editor", name ("2-playing"));
            const juce::Point<int> mark (30, 30); // the group number, in the ring's hole
            const juce::Point<int> ring (30, 10); // where the ring starts, at the top
            EXPECT_NE (playing.getPixelAt (ring.x, ring.y), before.getPixelAt (ring.x, ring.y)) << "the ring shows";
            EXPECT_TRUE (vbtest::nearColour (playing.getPixelAt (mark.x, mark.y), juce::Colours::white, 8))
                << vbtest::colourAt (playing, mark.x, mark.y) << ": the playing mark shows";
            EXPECT_EQ (h.context().boxStateTable.groupStates[0].load(), 1) << "the group's light is on";
            EXPECT_GT (h.context().peakLeft.load(), 0.1f);

            // The device goes: the player is stopped as the device stops it, then the program hears
            // of the loss; no block runs while it is away. Then it is back: the device prepares the
            // player again and runs blocks.
            h.processor().releaseResources();
            h.processor().audioDeviceLost ("system", "JACK");
            vbtest::pumpMessages (300);
            for (const bool back : { false, true })
            {
                if (back)
                {
                    h.processor().prepareToPlay (vbtest::EditorHarness::sampleRate, vbtest::EditorHarness::blockSize);
                    h.processor().audioDeviceBack();
                    play (500);
                }
                SCOPED_TRACE (back ? "back" : "lost");
                const auto shot = vbtest::saveSnapshot (pad, "editor", name (back ? "4-back" : "3-lost"));
                EXPECT_FALSE (pad.getState().pulsing);
                EXPECT_FALSE (pad.getState().progress.playing);
                for (const auto& p : { mark, ring, juce::Point<int> (48, 30), juce::Point<int> (30, 6), juce::Point<int> (30, 48) })
                    EXPECT_EQ (vbtest::colourAt (shot, p.x, p.y), vbtest::colourAt (before, p.x, p.y))
                        << "at " << p.toString() << ": the pad looks as before it was played";
                EXPECT_EQ (h.context().boxStateTable.groupStates[0].load(), 0) << "the group's light is out";
                EXPECT_EQ (h.context().peakLeft.load(), 0.0f) << "the meter is out";
                EXPECT_FALSE (h.processor().getLoopPlayer().running);
            }
        }
}
