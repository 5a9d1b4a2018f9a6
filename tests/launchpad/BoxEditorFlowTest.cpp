#include "SidePanelRig.h"
#include "engine/LoadedBox.h"
#include "engine/LoopPlayerProcessor.h"
#include "launchpad/BoxEditor.h"
#include "samples/SampleCache.h"

#include <gtest/gtest.h>

// The sample and loop editors in the box editor panel, moving from box to box as a user does, with
// the real loader and players on generated WAV files: what each box then sounds like (its voice's
// length) and what is written into which box.
namespace
{
constexpr int sample = 5, loop = 6;

struct BoxEditorFlowTest : ::testing::Test, vbtest::SidePanelRig
{
    BoxEditorFlowTest()
    {
        settings().setProperty (IDs::boxEdited, true, nullptr);
        settings().setProperty (IDs::bpm, 120, nullptr);
        panel.setBounds (0, 0, 464, 677);
        panel.setVisible (true);
        panel.subscribeEvents();
    }

    ~BoxEditorFlowTest() override
    {
        processor->getLoopPlayer().hostPlaying = false;
        panel.hideEditors();
    }

    void press (int pad)
    {
        LaunchpadEvent e { LaunchpadEvent::padPressed, pad, 127, 0 };
        context().launchpadBus.emit (e);
        vbtest::pumpMessages (5);
    }

    // A sample or loop box of page 0 at slot n - 1, numbered n.
    void setAudioBox (int n, int type, const juce::File& file, const juce::String& extra = {})
    {
        setBox (0, n - 1, "{\"type\": " + juce::String (type) + ", \"name\": \"B\", \"id\": " + juce::String (n)
                              + ", \"group\": 2, \"filePath\": " + juce::JSON::toString (file.getFullPathName()) + extra + "}");
    }

    double seconds (int n) { return processor->getSamplePlayer().getSampleDuration (n); }

    int voicesOf (int n)
    {
        const juce::ScopedLock sl (context().sampleLock);
        return (int) std::count_if (context().voices.begin(), context().voices.end(),
                                    [n] (const SampleVoice& v) { return v.boxNo == n; });
    }

    bool idle()
    {
        return ! loader().busy.load() && panel.sampleEditor.rebuilds.isEmpty() && panel.loopEditor.rebuilds.isEmpty();
    }

    // The sample editor's tempo knob, switched on, at a speed in percent.
    void setSampleSpeed (int percent)
    {
        auto& knob = panel.sampleEditor.tempoKnob;
        knob.setSwitchedOff (false, true);
        knob.setValue (percent, true);
        ASSERT_TRUE (panel.sampleEditor.changesPending);
    }

    vbtest::ThemeScope keepTheme;
    BoxEditor panel { *processor };
};
} // namespace

// "Sample" and "Loop" on an empty box make a box from the template, and its audio is loaded with
// the template's sound settings, as a project load would: a loop of 100 BPM meant for 120 BPM
// lasts 2.0 s, not its file's 2.4 s.
TEST_F (BoxEditorFlowTest, ANewBoxSoundsWithItsTemplatesSoundSettings)
{
    const auto beat100 = loopFile ("Beat 100bpm.wav", 100.0);
    const auto path = juce::JSON::toString (beat100.getFullPathName());
    settings().setProperty (IDs::lastLoop, juce::JSON::parse (R"({"filePath": )" + path + R"(, "name": "Groove", "group": 3,
        "loop": true, "length": 1, "bpm": 120, "obpm": 100, "tempoRatio": 0.8333333333333334, "vol": 100, "pan": 0})"), nullptr);
    settings().setProperty (IDs::lastSample, juce::JSON::parse (R"({"filePath": )" + path + R"(, "name": "Hit",
        "tempoRatio": 0.5, "vol": 100, "pan": 0})"), nullptr);

    const struct
    {
        const char* button;
        int pad;
        std::function<void()> click;
        double expectedSeconds;
    } cases[] = {
        { "Loop", 10, [this] { panel.emptyEditor.onAddLoop(); }, 2.0 },
        { "Sample", 11, [this] { panel.emptyEditor.onAddSample(); }, 1.2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        press (c.pad);
        ASSERT_EQ (panel.getVisibleEditor(), &panel.emptyEditor);
        c.click();
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return idle(); }, 10000));
        EXPECT_NEAR (seconds (c.pad + 1), c.expectedSeconds, 0.01);
        EXPECT_EQ (voicesOf (c.pad + 1), 1);
        EXPECT_FALSE (box (0, c.pad).hasProperty (IDs::error));
    }
    EXPECT_TRUE (panel.sampleEditor.applyButton.disabled) << "the box sounds as it is stored: nothing to apply";
}

// Leaving a playing loop with unapplied effects while the host's transport runs applies them to
// that loop; the loop shown next is neither started nor put into its group.
TEST_F (BoxEditorFlowTest, NothingOfALeftLoopActsOnTheNextOne)
{
    const auto beat = loopFile ("Beat 120bpm.wav", 120.0);
    setAudioBox (1, loop, beat, R"(, "bpm": 120, "obpm": 120, "length": 1, "loop": true)");
    setAudioBox (2, loop, beat, R"(, "bpm": 120, "obpm": 120, "length": 1, "loop": true, "group": 3)");
    auto& player = processor->getSamplePlayer();
    auto& loopPlayer = processor->getLoopPlayer();

    press (0);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return idle() && context().hasSampleVoice (1); }, 5000));
    loopPlayer.hostPlaying = true;
    ASSERT_TRUE (player.playSample (1, 127, 0, 0, 0, true));
    panel.loopEditor.tempoKnob.setSwitchedOff (false, true);
    panel.loopEditor.tempoKnob.setValue (100, true);
    ASSERT_TRUE (panel.loopEditor.changesPending);

    press (1);
    ASSERT_EQ (panel.getVisibleEditor(), &panel.loopEditor);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return idle() && ! panel.loopEditor.conversionPending; }, 10000));
    vbtest::pumpMessages (150);

    EXPECT_NEAR (seconds (1), 2.4, 0.01) << "the left loop got its effects";
    EXPECT_FALSE (player.isSamplePlaying (2));
    {
        const juce::ScopedLock sl (context().timelineLock);
        for (int g = 0; g < 8; ++g)
        {
            EXPECT_NE (loopPlayer.currentSlots[(size_t) g].boxNo, 2) << g;
            EXPECT_NE (loopPlayer.pendingSlots[(size_t) g].boxNo, 2) << g;
        }
    }
    EXPECT_TRUE (panel.loopEditor.playButton.isVisible());
    EXPECT_FALSE (panel.loopEditor.stopButton.isVisible());
}

// Returning to a box while the loader rebuilds it: the editor does not decode the box a second
// time; the box ends with one voice, which plays the rebuilt audio. And a load of a box that has
// several voices leaves it with one.
TEST_F (BoxEditorFlowTest, ReturningToABoxWhileItsRebuildRunsLeavesOneVoiceWithTheNewSound)
{
    const auto longFile = files / "long.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (longFile, 44100.0, 2, 20 * 44100, vbtest::sine (220.0, 44100.0)));
    const auto shortFile = loopFile ("Beat 120bpm.wav", 120.0);
    setAudioBox (1, sample, longFile);
    setAudioBox (2, sample, shortFile);

    press (0);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return idle() && context().hasSampleVoice (1); }, 10000));
    EXPECT_NEAR (seconds (1), 20.0, 0.01);
    setSampleSpeed (200);
    press (1); // leaving applies the change: the loader rebuilds box 1
    press (0); // and back while it does
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return idle() && ! panel.sampleEditor.waitingForLoader; }, 30000));

    EXPECT_EQ (voicesOf (1), 1);
    EXPECT_NEAR (seconds (1), 10.0, 0.01);
    EXPECT_NEAR (panel.sampleEditor.sampleLength, 10.0 * 44100.0, 441.0);
    EXPECT_DOUBLE_EQ ((double) box (0, 0)[IDs::tempoRatio], 0.5);

    vbtest::loadFileIntoBox (context(), 2, shortFile, 0);
    vbtest::loadFileIntoBox (context(), 2, longFile, 0);
    ASSERT_EQ (voicesOf (2), 3);
    loader().loadBox (box (0, 1));
    EXPECT_EQ (voicesOf (2), 1);
    EXPECT_NEAR (seconds (2), 2.0, 0.01);
}

// Several boxes left with unapplied changes while the loader is busy: each box's rebuild waits
// for its own turn, none replaces another's.
TEST_F (BoxEditorFlowTest, RebuildsOfSeveralBoxesWaitInTurnAndAllRun)
{
    const auto beat = loopFile ("Beat 120bpm.wav", 120.0);
    for (int n : { 1, 2, 3 })
    {
        setAudioBox (n, sample, beat);
        loader().loadBox (box (0, n - 1));
    }
    setBox (0, 9, R"({"type": 0})");

    loader().busy = true; // another job holds the loader
    for (int pad : { 0, 1, 2 })
    {
        press (pad);
        setSampleSpeed (200);
    }
    press (9);
    vbtest::pumpMessages (200);
    EXPECT_NEAR (seconds (1), 2.0, 0.01) << "nothing rebuilt while the loader is busy";

    loader().busy = false; // and ends
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return idle(); }, 20000));
    for (int n : { 1, 2, 3 })
    {
        EXPECT_DOUBLE_EQ ((double) box (0, n - 1)[IDs::tempoRatio], 0.5) << n;
        EXPECT_NEAR (seconds (n), 1.0, 0.01) << n;
    }
}

// The end of one box's rebuild leaves the box shown meanwhile alone: its unapplied change stays
// pending and is applied when the user leaves it.
TEST_F (BoxEditorFlowTest, AChangeMadeWhileAnotherBoxRebuildsIsKept)
{
    const auto beat = loopFile ("Beat 120bpm.wav", 120.0);
    for (int n : { 1, 2 })
    {
        setAudioBox (n, sample, beat);
        loader().loadBox (box (0, n - 1));
    }
    setBox (0, 9, R"({"type": 0})");

    loader().busy = true; // another job holds the loader
    press (0);
    setSampleSpeed (200);
    press (1); // box 1's rebuild waits for the loader
    setSampleSpeed (50);
    loader().busy = false; // and ends
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return idle(); }, 20000));
    vbtest::pumpMessages (150);
    EXPECT_NEAR (seconds (1), 1.0, 0.01);
    EXPECT_TRUE (panel.sampleEditor.changesPending) << "box 2's change is still to apply";
    EXPECT_FALSE (box (0, 1).hasProperty (IDs::tempoRatio));

    press (9);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return idle(); }, 20000));
    EXPECT_DOUBLE_EQ ((double) box (0, 1)[IDs::tempoRatio], 2.0);
    EXPECT_NEAR (seconds (2), 4.0, 0.02);
}

// Each applied tempo of a loop writes a converted copy into the cache; leaving the box deletes the
// copies of its earlier tempos, keeping the one it plays now and one another box uses.
TEST_F (BoxEditorFlowTest, LeavingABoxDeletesTheCacheCopiesOfItsEarlierSettings)
{
    const auto folder = context().appSettings.cacheFolder;
    ASSERT_TRUE (folder.isDirectory());
    const auto copies = [&]
    {
        int n = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
            n += SampleCache::isCopyName (entry.getFile().getFileName()) ? 1 : 0;
        return n;
    };
    const auto beat = loopFile ("Beat 100bpm.wav", 100.0);
    const auto other = folder.getChildFile ("notes.wav"); // not a copy's name: never touched
    ASSERT_TRUE (other.replaceWithText ("mine"));
    setAudioBox (1, loop, beat, R"(, "bpm": 100, "obpm": 100, "length": 1)");
    setAudioBox (3, loop, beat, R"(, "bpm": 110, "obpm": 100, "length": 1, "tempoRatio": 0.9090909090909091)");
    loader().loadBox (box (0, 2));
    setBox (0, 9, R"({"type": 0})");
    ASSERT_EQ (copies(), 1);

    press (0);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return idle() && context().hasSampleVoice (1); }, 5000));
    auto& editor = panel.loopEditor;
    editor.tempoKnob.setSwitchedOff (false, true);
    for (int tempo : { 110, 120, 130 })
    {
        editor.tempoKnob.setValue (tempo, true);
        editor.applyButton.onClick();
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return idle() && ! editor.conversionPending; }, 10000));
    }
    EXPECT_EQ (copies(), 3) << "110 (shared with box 3), 120 and 130";

    press (9);
    EXPECT_EQ (copies(), 2) << "the copy of 120 went";
    EXPECT_TRUE (other.existsAsFile());
    EXPECT_NEAR (seconds (1), 4 * 60.0 / 130.0, 0.01);
    EXPECT_NEAR (seconds (3), 4 * 60.0 / 110.0, 0.01);
}
