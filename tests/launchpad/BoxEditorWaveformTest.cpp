// The box editors' waveform comes only from what the thumbnail cache's thread read: an editor whose
// file is slow to read paints at once without touching the file, and shows the waveform once the
// thread has read it.
#include "launchpad/LoopBoxRig.h"
#include "launchpad/SampleEditorRig.h"
#include "common/SlowAudioFormat.h"
#include "engine/ThumbnailCacheHolder.h"
#include "samples/AudioFormats.h"
#include "tqgui/themes/Themes.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>

namespace
{
using vbtest::SlowReads;

// A mono one-shot of `frames` frames, silent over its first half and loud over its second, as a
// ".slow" file that the box loader reads as the WAV file it is, and the editors' thumbnail through
// a SlowFormat.
juce::File writeSlowOneShot (const juce::File& folder, int frames, ThumbnailCacheHolder& overviews, SlowReads& reads)
{
    const auto wav = folder.getChildFile ("one shot.wav");
    EXPECT_TRUE (vbtest::writeAudioFile (wav, 44100.0, 1, frames, [frames] (int, int i) {
        return i < frames / 2 ? 0.0f : 0.9f * std::sin (0.3f * (float) i);
    }));
    const auto slow = folder.getChildFile ("one shot.slow");
    EXPECT_TRUE (wav.moveFileTo (slow));
    // First in line, as a reader handed the stream alone (not the file's name) asks them in turn.
    vbtest::readSlowly (*overviews.formatManager, reads);
    return slow;
}

// Paints the editor while the thumbnail's read of the file is held, then lets the read go and
// expects the waveform: nothing above the centre line left of the middle, the loud half right of it
// (its edge where the sound starts, not where a coarse overview's block would put it).
template <typename TickUntil>
void expectDrawnOnlyFromTheOverview (juce::Component& editor, juce::Rectangle<int> area, SlowReads& reads,
                                     const tq::Theme& theme, const juce::String& name, TickUntil tickUntilShown)
{
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return reads.held.load(); }, 10000)) << "the thumbnail's read never started";
    vbtest::saveSnapshot (editor, "launchpad", name + "-reading");
    EXPECT_EQ (reads.onMessageThread.load(), 0) << "the file was opened or read on the message thread";

    reads.released.signal();
    ASSERT_TRUE (tickUntilShown());
    const auto image = vbtest::saveSnapshot (editor, "launchpad", name + "-one-shot");
    EXPECT_EQ (reads.onMessageThread.load(), 0) << "the file was opened or read on the message thread";
    const int y = area.getY() + 25; // between two grid lines, well above the centre line
    for (const auto& [x, colour] : { std::pair (area.getCentreX() - 6, theme.colors[44]), std::pair (area.getCentreX() + 6, theme.colors[47]) })
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (x, y), colour)) << "at " << x << ": " << vbtest::colourAt (image, x, y);
}
} // namespace

TEST (BoxEditorWaveform, TheSampleBoxEditorNeverReadsItsFileWhilePainting)
{
    vbtest::SampleEditorRig rig;
    SlowReads reads;
    auto& overviews = rig.processor().getThumbnailCache();
    rig.showSample (0, writeSlowOneShot (rig.files.get(), 4410, overviews, reads));
    auto& e = *rig.editor;
    expectDrawnOnlyFromTheOverview (e, e.getWaveformArea(), reads, *rig.processor().currentTheme, "sample-editor-slow-file",
                                    [&] { return rig.tickUntil ([&] { return e.thumbnailReady; }); });
}

TEST (BoxEditorWaveform, TheLoopBoxEditorNeverReadsItsFileWhilePainting)
{
    vbtest::LoopBoxRig rig;
    SlowReads reads;
    auto& overviews = rig.processor->getThumbnailCache();
    // One bar at 120 BPM: two seconds, the file's length.
    rig.showLoop (1, writeSlowOneShot (rig.processor.home.get(), 88200, overviews, reads), 120.0, 1);
    auto& e = *rig.editor;
    expectDrawnOnlyFromTheOverview (e, { 15, LoopBoxEditor::waveTop, e.getWidth() - 30, LoopBoxEditor::waveHeight }, reads, *rig.processor->currentTheme, "loop-editor-slow-file",
                                    [&] { return rig.tickUntil ([&] { return e.thumbnailLoaded; }); });
}
