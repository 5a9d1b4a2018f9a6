// A box editor opened on a box without its audio (its file missing when the project loaded, there
// now) has it loaded on the loader's worker, and the loop box editor learns its file's length from
// the loaded audio: neither opens nor reads the file on the message thread (a file slow to read
// held the window for seconds at every opening), and the fields fill once the audio is in.
#include "launchpad/LoopBoxRig.h"
#include "launchpad/SampleEditorRig.h"
#include "common/SlowAudioFormat.h"
#include <gtest/gtest.h>

namespace
{
// A mono sine of `frames` frames at 44.1 kHz as a ".slow" file (a WAV file the loader reads through
// a SlowFormat once readSlowly has put one in its way).
juce::File writeSlowWav (const juce::File& folder, const juce::String& name, int frames)
{
    const auto wav = folder.getChildFile (name + ".wav");
    EXPECT_TRUE (vbtest::writeAudioFile (wav, 44100.0, 1, frames, vbtest::sine (220.0, 44100.0)));
    const auto slow = folder.getChildFile (name + ".slow");
    EXPECT_TRUE (wav.moveFileTo (slow));
    return slow;
}

juce::String boxJson (int type, int boxNo, const juce::File& file, const juce::String& extra = {})
{
    // "error" as a project load leaves a box whose file was missing.
    return R"({"type": )" + juce::String (type) + R"(, "id": )" + juce::String (boxNo) + R"(, "name": "Back", "color": 3, "error": true, "filePath": )"
           + juce::JSON::toString (file.getFullPathName()) + extra + "}";
}

// Waits (with the editor's timer running) until the loader's read of the file is held, and expects
// that nothing was opened on the message thread and that the editor shows the wheel over its
// waveform, not the spinner that would cover the window.
template <typename Editor>
void expectLoadingOnTheWorker (Editor& editor, vbtest::SlowReads& reads, const juce::String& picture)
{
    ASSERT_TRUE (editor.loadingAudio);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { editor.timerCallback(); return reads.held.load(); }, 10000)) << "the loader never read the file";
    EXPECT_EQ (reads.onMessageThread.load(), 0) << "the file was opened or read on the message thread";
    EXPECT_TRUE (editor.loadingAudio);
    EXPECT_TRUE (editor.loadingWheel.isVisible());
    vbtest::saveSnapshot (editor, "launchpad", picture);
    reads.released.signal();
}
} // namespace

TEST (BoxEditorLoads, ASampleBoxWhoseFileCameBackLoadsOnTheLoadersWorker)
{
    vbtest::SlowReads reads;
    vbtest::SampleEditorRig rig;
    const auto file = writeSlowWav (rig.files.get(), "came back", 22050);
    vbtest::readSlowly (rig.loader().formatManager, reads);
    rig.setBox (0, boxJson (5, 1, file));
    auto& e = *rig.editor;
    e.updateFields (rig.box (0), 0, 0);
    expectLoadingOnTheWorker (e, reads, "sample-editor-loading-audio");

    ASSERT_TRUE (rig.tickUntil ([&] { return ! e.loadingAudio; }));
    EXPECT_EQ (reads.onMessageThread.load(), 0) << "the file was opened or read on the message thread";
    EXPECT_FALSE (e.loadingWheel.isVisible());
    EXPECT_TRUE (rig.spinnerTitles.isEmpty()) << "the window stayed usable";
    EXPECT_TRUE (rig.context().hasSampleVoice (1));
    EXPECT_EQ (e.sampleLength, 22050.0);
    EXPECT_FALSE (rig.box (0).hasProperty (IDs::error));
}

// The loop box editor: a box with its audio shown again and again, and a box whose file came back.
TEST (BoxEditorLoads, TheLoopBoxEditorTakesTheFilesLengthFromItsLoadedAudio)
{
    vbtest::SlowReads reads;
    vbtest::LoopBoxRig rig;
    auto& e = *rig.editor;
    // Two seconds: one bar at 120 BPM.
    const auto loaded = writeSlowWav (rig.processor.home.get(), "loaded", 88200);
    const auto cameBack = writeSlowWav (rig.processor.home.get(), "came back", 88200);
    rig.showLoop (1, loaded, 120.0, 1); // loaded before the reads are watched
    ASSERT_TRUE (rig.context().hasSampleVoice (1));
    vbtest::readSlowly (rig.loader().formatManager, reads);

    for (int opening = 0; opening < 3; ++opening)
    {
        e.updateFields (rig.context().getBoxVar (1), 0, 0);
        EXPECT_FALSE (e.loadingAudio);
        EXPECT_DOUBLE_EQ (e.fileDuration, 2.0);
        EXPECT_TRUE (e.lengthMatches);
        EXPECT_DOUBLE_EQ (e.expectedDuration, 2.0);
    }
    EXPECT_EQ (reads.onMessageThread.load(), 0) << "the file was opened or read on the message thread";

    rig.context().project[IDs::pages][0].getArray()->set (1, juce::JSON::parse (boxJson (6, 2, cameBack, R"(, "bpm": 120, "obpm": 120, "length": 1, "loop": true)")));
    auto& box = rig.context().getBoxVar (2);
    e.updateFields (box, 1, 0);
    EXPECT_EQ (e.bufferDuration, 0.0);
    expectLoadingOnTheWorker (e, reads, "loop-editor-loading-audio");

    ASSERT_TRUE (rig.tickUntil ([&] { return ! e.loadingAudio; }));
    EXPECT_EQ (reads.onMessageThread.load(), 0) << "the file was opened or read on the message thread";
    EXPECT_FALSE (e.loadingWheel.isVisible());
    EXPECT_FALSE (box.hasProperty (IDs::error));
    EXPECT_DOUBLE_EQ (e.fileDuration, 2.0);
    EXPECT_EQ (e.lengthInSamples, 88200.0);
    EXPECT_DOUBLE_EQ (e.bufferDuration, 2.0);
    EXPECT_DOUBLE_EQ (e.expectedDuration, 2.0);
    EXPECT_GT (e.playbackLength, 0.0);
    EXPECT_TRUE (e.lengthMatches);
}
