/*
 * Tests the media explorer's preview bar inside a real editor harness: its layout, its link to the
 * preview voice in the engine and its painting. A rig owns the harness and the bar and records the
 * bar's callbacks, so a test can drive the bar with mouse clicks and setters and then read back
 * the recorded seeks or the voice's gains. The voice exists only after a file has been loaded
 * through the rig, and the bar picks it up at the next setFile. The seek test relies on this
 * order, checking the bar first without a voice and then with one.
 */
#include "common/GuiHarness.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "mediaexplorer/MediaExplorerLook.h"
#include "mediaexplorer/MediaExplorerPlayer.h"
#include "mediaexplorer/StretchLoader.h"
#include "model/Context.h"
#include "tqgui/themes/Themes.h"

#include <gtest/gtest.h>

namespace
{
namespace look = mediaexplorerlook;

// Builds a record with a synthetic overview, so no audio has to be analysed. After eight zero
// entries, each byte holds a falling value in its high four bits and i / 8 below: i = 8 gives
// 0x71, i = 16 gives 0xF2. The zeros keep the bar's left edge free for the background pixel the
// paint test samples.
MediaExplorerFileData analysedRecord()
{
    MediaExplorerFileData r;
    r.analysed = true;
    for (size_t i = 0; i < r.overview.size(); ++i)
        r.overview[i] = i < 8 ? 0 : (std::uint8_t) ((15 - (i % 16)) << 4 | (i / 8)); // silent start
    return r;
}

struct PlayerRig
{
    vbtest::EditorHarness h;
    // Must stay declared after the harness: the bar takes the harness's processor, and reverse
    // destruction order removes the bar first.
    MediaExplorerPlayer bar { &h.processor() };
    std::vector<float> seeks;
    int plays = 0;

    explicit PlayerRig (int width = 400, int height = 30)
    {
        bar.setSize (width, height);
        bar.onSeek = [this] (float p) { seeks.push_back (p); };
        bar.onPlay = [this] { ++plays; };
    }

    // Loads a real file into the preview voice, as the panel does before it shows the bar.
    juce::uint32 loadPreview (double seconds)
    {
        const auto file = h.userFolder().getChildFile ("preview.wav");
        EXPECT_TRUE (vbtest::writeAudioFile (file, 44100.0, 2, (int) (seconds * 44100.0), vbtest::sine (220.0, 44100.0)));
        StretchLoader loader;
        // Becomes true only if the load succeeds, so a failed load also waits out the 20 s limit
        // before the expectation fails.
        bool loaded = false;
        loader.startLoad (&h.processor().getSamplePlayer(), file.getFullPathName(), juce::var (new juce::DynamicObject()), 1,
                          [&] (bool ok, int) { loaded = ok; });
        EXPECT_TRUE (vbtest::pumpUntil ([&] { return loaded; }, 20000));
        auto& context = h.context();
        // The voice index, its buffer index and the buffer's length are read under one lock, so
        // they belong to the same state.
        const juce::ScopedLock lock (context.sampleLock);
        const int v = context.indexOfSampleVoice (MediaExplorerPlayer::previewBoxNo);
        // Returns 0 when no preview voice exists, which callers can tell from a real load.
        return v >= 0 ? context.sampleStore[(size_t) context.voices[(size_t) v].bufferIndex].length : 0;
    }

    std::pair<float, float> previewGains()
    {
        auto& context = h.context();
        const juce::ScopedLock lock (context.sampleLock);
        const auto& voice = context.getSampleVoice (MediaExplorerPlayer::previewBoxNo);
        return { voice.leftGain, voice.rightGain };
    }
};
} // namespace

TEST (MediaExplorerPlayer, Geometry)
{
    PlayerRig rig;
    const int bw = juce::roundToInt (rig.bar.playButton.getContentWidth());
    const int s = rig.bar.volumeKnob.getKnobSize();
    auto g = rig.bar.getGeometry();
    const int x0 = bw + 22;
    // The overview takes the free width up to 204 pixels. Below that cap it ends at 400 - s - 16,
    // which leaves the name a width of exactly 0.
    EXPECT_EQ (g.overview, juce::Rectangle<int> (x0, 3, std::min (400 - x0 - s - 16, 204), 22));
    EXPECT_EQ (g.name.getX(), x0 + g.overview.getWidth() + 6);
    // The name ends at 400 - s - 10, four pixels before the knob.
    EXPECT_EQ (g.name.getWidth(), 400 - s - g.name.getX() - 10);
    EXPECT_EQ (rig.bar.playButton.getBounds(), g.button);
    EXPECT_EQ (g.button.getX(), 12);
    EXPECT_EQ (rig.bar.volumeKnob.getBounds(), juce::Rectangle<int> (400 - s - 6, (30 - s) / 2, s, s));

    // A very narrow bar keeps a one-pixel overview and no name.
    rig.bar.setSize (x0 + s, 30);
    // g is a copy, so it has to be fetched again after the resize.
    g = rig.bar.getGeometry();
    // The width formula gives (x0 + s) - x0 - s - 16 = -16 here, so the result shows the lower
    // limit of 1.
    EXPECT_EQ (g.overview.getWidth(), 1);
    EXPECT_LE (g.name.getWidth(), 0);

    EXPECT_FALSE (rig.bar.isVisible()); // hidden until a file is set
    EXPECT_EQ (rig.bar.volumeKnob.value, 100);
    EXPECT_EQ (rig.bar.volumeKnob.maxValue, 200);
}

TEST (MediaExplorerPlayer, SeekAndVolumeFollowThePreviewVoice)
{
    PlayerRig rig;
    vbtest::Mouse mouse (rig.bar);
    const auto file = rig.h.userFolder().getChildFile ("Folder/Kick 01.wav");

    // No voice yet: no length, clicks on the overview and the knob change nothing.
    rig.bar.setFile (file, analysedRecord());
    EXPECT_TRUE (rig.bar.isVisible());
    EXPECT_EQ (rig.bar.getDisplayName(), "Kick 01");
    EXPECT_EQ (rig.bar.getLength(), 0.0);
    const auto area = rig.bar.getGeometry().overview;
    mouse.click (area.getCentre().toFloat());
    EXPECT_TRUE (rig.seeks.empty());
    // With no voice to receive it, the 150 stays in the knob; setFile applies it below as a gain
    // of 150 / 100 = 1.5.
    rig.bar.volumeKnob.setValue (150, true);
    EXPECT_EQ (rig.h.context().indexOfSampleVoice (MediaExplorerPlayer::previewBoxNo), -1);

    // With the preview loaded: the length is the buffer's and the knob's value is applied at once.
    const auto length = rig.loadPreview (1.0);
    ASSERT_GT (length, 0u);
    rig.bar.setFile (file, analysedRecord());
    EXPECT_EQ (rig.bar.getLength(), (double) length);
    EXPECT_EQ (rig.previewGains(), std::make_pair (1.5f, 1.5f));
    EXPECT_TRUE (rig.bar.stopButton.isVisible());
    EXPECT_FALSE (rig.bar.playButton.isVisible());
    rig.bar.volumeKnob.setValue (200, true);
    EXPECT_EQ (rig.previewGains(), std::make_pair (2.0f, 2.0f));
    rig.bar.volumeKnob.setValue (0, true);
    EXPECT_EQ (rig.previewGains(), std::make_pair (0.0f, 0.0f));

    // Seeking: a fraction of the overview; outside it nothing; while the transport runs nothing.
    mouse.click ({ (float) area.getX() + (float) area.getWidth() / 4.0f, 14.0f });
    // Same height as the click before, but in the six-pixel gap between overview and name, so only
    // the x position rules it out.
    mouse.click ({ (float) area.getRight() + 5.0f, 14.0f });
    ASSERT_EQ (rig.seeks.size(), 1u);
    EXPECT_NEAR (rig.seeks[0], 0.25f, 0.01f);
    // The flag alone stands for a running transport; it is cleared straight after the click so
    // that the later steps see a stopped one.
    rig.h.processor().getLoopPlayer().running = true;
    mouse.click (area.getCentre().toFloat());
    rig.h.processor().getLoopPlayer().running = false;
    EXPECT_EQ (rig.seeks.size(), 1u);

    // The stop button reports through onPlay as well, so the owner has to decide from its own
    // state whether to start or stop.
    mouse.clickOn (rig.bar.stopButton);
    EXPECT_EQ (rig.plays, 1);

    // Stopped: the file stays on show with the play button; the knob no longer reaches the voice.
    rig.bar.stopDisplay();
    EXPECT_TRUE (rig.bar.playButton.isVisible());
    EXPECT_TRUE (rig.bar.hasShownFile());
    rig.bar.volumeKnob.setValue (50, true);
    // The gains are still those of the earlier value 0; had the 50 reached the voice, they would
    // be 0.5.
    EXPECT_EQ (rig.previewGains(), std::make_pair (0.0f, 0.0f));

    rig.bar.setPending (true, false);
    EXPECT_NEAR (rig.bar.playButton.getAlpha(), 0.2f, 0.01f); // stored as a byte
    rig.bar.setPending (true, true);
    EXPECT_NEAR (rig.bar.playButton.getAlpha(), 0.85f, 0.01f);
    rig.bar.setPlaying (true);
    EXPECT_FLOAT_EQ (rig.bar.playButton.getAlpha(), 1.0f);

    rig.bar.clear();
    EXPECT_FALSE (rig.bar.isVisible());
    EXPECT_FALSE (rig.bar.hasShownFile());
}

TEST (MediaExplorerPlayer, PaintsOverviewAndMarkerInBothThemes)
{
    PlayerRig rig;
    const auto length = rig.loadPreview (0.5);
    auto unanalysed = MediaExplorerFileData();

    for (const auto& themeName : vbtest::themeNames())
    {
        rig.h.setTheme (themeName);
        const auto& theme = *tq::Themes::getInstance().theme;
        rig.bar.setFile (rig.h.userFolder().getChildFile ("Loops/Long Loop Name 128 Am.wav"), analysedRecord());
        const auto area = rig.bar.getGeometry().overview;

        rig.bar.position = 0; // position 0 draws no marker even while playing
        auto image = vbtest::saveSnapshot (rig.bar, "mediaexplorer", "player-start-" + themeName);
        // The overview's middle, where the marker falls once position is half the length.
        const int mx = area.getX() + area.getWidth() / 2;
        // Below the overview the marker's tip would stand out from the bar around it.
        const auto markerShown = [&] (const juce::Image& im) { return ! vbtest::nearColour (im.getPixelAt (mx, 27), im.getPixelAt (mx + 10, 27), 4); };
        EXPECT_FALSE (markerShown (image));
        // The overview's background is the theme's (redrawn after the switch).
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (area.getX() + 2, 4), theme.colors[look::playerOverviewSlot], 8))
            << vbtest::colourAt (image, area.getX() + 2, 4).toStdString();

        // Position counts samples of the loaded buffer, so half its length puts the marker at mx.
        rig.bar.position = length / 2;
        image = vbtest::saveSnapshot (rig.bar, "mediaexplorer", "player-half-" + themeName);
        EXPECT_TRUE (markerShown (image)) << vbtest::colourAt (image, mx, 27).toStdString();

        rig.bar.setFile (rig.h.userFolder().getChildFile ("never analysed.wav"), unanalysed);
        // Has to follow setFile, which switches the bar to its playing display while the preview
        // voice is loaded.
        rig.bar.stopDisplay();
        vbtest::saveSnapshot (rig.bar, "mediaexplorer", "player-unanalysed-stopped-" + themeName);
    }

    // A theme switch alone redraws the cached overview on the next paint.
    for (const auto& themeName : vbtest::themeNames())
    {
        // No setFile follows here, unlike in the loop above, so a stale cached image would still
        // show the previous theme's background.
        rig.h.setTheme (themeName);
        const auto area = rig.bar.getGeometry().overview;
        const auto image = vbtest::snapshot (rig.bar);
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (area.getX() + 2, 4),
                                         tq::Themes::getInstance().theme->colors[look::playerOverviewSlot], 8)) << themeName;
    }
}
