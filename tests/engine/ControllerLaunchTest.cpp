#include "LoadedBox.h"
#include "ProcessorFixture.h"
#include "engine/BeatPlayerProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include <array>
#include <functional>

using vbtest::ProcessorUnderTest;

namespace
{
constexpr double rate = 44100.0;
constexpr int barFrames = 88200; // 4/4 at 120 bpm
constexpr int leadIn = 221;      // the own clock's lead-in at 120 bpm, in frames

// Controller pads in programmer mode: pad n (row-major from the top left) is note 81 - 10 row + column.
int padNote (int pad) { return 81 - 10 * (pad / 8) + pad % 8; }

// The whole plug-in (standalone, so the own clock runs) with the controller shown, a hardware pad
// controller connected, and its output recorded block by block.
struct ControllerRig
{
    explicit ControllerRig (int blockSize) : block (blockSize)
    {
        set (IDs::launchpadType, 3);
        set (IDs::panelType, 1);
        set (IDs::bpm, 120);
        set (IDs::timeSigNumerator, 4);
        set (IDs::group2ch, 9);
        context.masterLevel = 100.0f;
        p->prepareToPlay (rate, block);
        EXPECT_TRUE (vbtest::runMessageLoopUntil ([this] { return ! context.isLoadingSamples(); }, 10000));
    }

    void set (const juce::Identifier& key, const juce::var& value) { context.settings.setProperty (key, value, nullptr); }

    // Box `pad` + 1 of page 0 from JSON; with a file, its audio is written and loaded into its voice.
    void setBox (int pad, const juce::String& json, int outPair = 0, std::function<float (int)> audio = {}, int length = 0)
    {
        const int boxNo = pad + 1;
        auto& box = context.getBoxVar (boxNo);
        box = vbtest::box (json);
        if (audio)
        {
            const auto file = folder / ("box" + juce::String (boxNo) + ".wav");
            ASSERT_TRUE (vbtest::writeAudioFile (file, rate, 2, length, [audio] (int, int f) { return audio (f); }, 32));
            box.getDynamicObject()->setProperty (IDs::filePath, file.getFullPathName());
            box.getDynamicObject()->setProperty (IDs::id, boxNo);
            vbtest::loadFileIntoBox (context, boxNo, file, outPair);
        }
    }

    // A one-bar loop at 120 bpm: a spike on its first frame over a low body.
    void setLoop (int pad, int group, int outPair)
    {
        setBox (pad, "{\"type\": 6, \"length\": 1, \"bpm\": 120, \"group\": " + juce::String (group) + ", \"out\": "
                         + juce::String (outPair) + "}",
                outPair, [] (int f) { return f == 0 ? 1.0f : 0.05f; }, barFrames);
    }

    // A press from the grid (message thread).
    void click (int pad) { context.launchpadBus.emit (LaunchpadEvent::padPressed, pad, (juce::uint8) 127, 0); }

    // One block of the plug-in with the given controller messages at their frames.
    void runBlock (std::initializer_list<std::pair<int, std::vector<int>>> in = {})
    {
        juce::AudioBuffer<float> buffer (32, block);
        buffer.clear();
        juce::MidiBuffer midi;
        for (const auto& m : in)
        {
            std::vector<juce::uint8> raw (m.second.begin(), m.second.end());
            midi.addEvent (raw.data(), (int) raw.size(), m.first);
        }
        p->processBlock (buffer, midi);
        for (size_t ch = 0; ch < out.size(); ++ch)
            out[ch].insert (out[ch].end(), buffer.getReadPointer ((int) ch), buffer.getReadPointer ((int) ch) + block);
        for (const auto meta : midi)
            notesOut.push_back ({ frames + meta.samplePosition, meta.getMessage() });
        frames += block;
    }

    void runUntilFrame (int frame)
    {
        while (frames < frame)
            runBlock();
    }

    // Frames of channel ch (0-3) where a pass starts.
    std::vector<int> passes (int ch) const
    {
        std::vector<int> found;
        for (int f = 0; f < frames; ++f)
            if (out[(size_t) ch][(size_t) f] > 0.6f)
                found.push_back (f);
        return found;
    }

    bool silent (int ch, int from, int length) const
    {
        for (int f = from; f < juce::jmin (frames, from + length); ++f)
            if (out[(size_t) ch][(size_t) f] != 0.0f)
                return false;
        return true;
    }

    int block;
    vbtest::TempFolder folder;
    ProcessorUnderTest p { juce::AudioProcessor::wrapperType_Standalone };
    Context& context = p.context();
    std::array<std::vector<float>, 4> out; // the first two output pairs
    std::vector<std::pair<int, juce::MidiMessage>> notesOut;
    int frames = 0;
};
} // namespace

// A loop pressed on the controller in the block that schedules a bar line starts on that bar line
// when the press comes before the line's frame (even by one frame, or from the block before), and
// on the next one when it comes after; a stop pressed before a bar line ends the loop there. The
// press used to wait for a 10 ms timer and the message thread, and missed the line.
TEST (ControllerLaunch, LaunchesAndStopsTakeTheFirstBarLineAfterThePress)
{
    struct Case
    {
        int block;
        int offset;  // the press's frame relative to the bar line's frame in the scheduling block
        bool early;  // the press comes one block earlier, at that block's last frame
        int barsLate; // 0: the press's bar line, 1: the next one
    };
    for (const auto c : { Case { 512, -1, false, 0 }, Case { 512, -200, false, 0 }, Case { 512, 0, true, 0 },
                          Case { 512, 1, false, 1 }, Case { 2048, -1, false, 0 }, Case { 2048, -1500, false, 0 },
                          Case { 2048, 3, false, 1 }, Case { 128, -1, false, 0 }, Case { 128, 0, true, 0 } })
    {
        SCOPED_TRACE (::testing::Message() << "block " << c.block << ", press at " << c.offset << (c.early ? " a block early" : ""));
        ControllerRig rig (c.block);
        rig.setLoop (0, 1, 0);
        rig.setLoop (1, 2, 1);
        rig.setBox (2, R"({"type": 3, "group": 1})");
        rig.context.launchpadBus.emit (LaunchpadEvent::boxesChanged, 0, (juce::uint8) 0, 0);
        rig.click (0); // group 1 runs from the start

        // The first bar line (after bar 1) whose frame in its scheduling block leaves room for the press.
        int line = 0, scheduling = 0, frameInBlock = 0;
        for (int k = 2; k < 12; ++k)
        {
            line = leadIn + k * barFrames;
            scheduling = line / c.block; // the block the line sounds in, which schedules it
            frameInBlock = line % c.block;
            if (frameInBlock + c.offset >= 0 && frameInBlock + c.offset < c.block && (c.offset == 0 || frameInBlock > 0))
                break;
        }
        const int pressBlock = c.early ? scheduling - 1 : scheduling;
        const int pressFrame = c.early ? c.block - 1 : frameInBlock + c.offset;
        rig.runUntilFrame (pressBlock * c.block);
        rig.runBlock ({ { pressFrame, { 0x90, padNote (1), 100 } }, { pressFrame, { 0x90, padNote (2), 100 } } });
        rig.runUntilFrame (line + 2 * barFrames + 10);

        const auto launched = rig.passes (2);
        ASSERT_FALSE (launched.empty());
        EXPECT_EQ (launched.front(), line + c.barsLate * barFrames) << "the launch's first frame";
        EXPECT_TRUE (rig.silent (2, 0, launched.front()));

        // The stop box of group 1, pressed with it: group 1's last pass is the one before that line.
        const auto group1 = rig.passes (0);
        ASSERT_FALSE (group1.empty());
        EXPECT_EQ (group1.back(), line - barFrames + c.barsLate * barFrames) << "group 1 ends on the same bar line";
        EXPECT_TRUE (rig.silent (0, line + c.barsLate * barFrames, barFrames));
    }
}

// A beat pressed on the controller just before a bar line is handed to the message thread (its
// pattern is decoded there), which here takes it only after the line: the beat still starts on
// that line, joining its pattern in phase, instead of waiting a bar for the next one.
TEST (ControllerLaunch, BeatPressedBeforeABarLineKeepsThatBarLine)
{
    ControllerRig rig (512);
    rig.setLoop (0, 1, 0);
    rig.setBox (3, R"({"type": 2, "group": 2, "data": {"s": 4, "g": [{"n": 36, "d": [100, 0, 100, 0, 100, 0, 100, 0]}]}})");
    rig.context.launchpadBus.emit (LaunchpadEvent::boxesChanged, 0, (juce::uint8) 0, 0);
    rig.click (0);

    const int line = leadIn + 2 * barFrames;
    rig.runUntilFrame ((line / 512) * 512);
    rig.runBlock ({ { line % 512 - 1, { 0x90, padNote (3), 100 } } });
    rig.runUntilFrame (rig.frames + 4 * 512); // the bar line passes before the message thread runs
    vbtest::runMessageLoopUntil ([] { return false; }, 300); // a few ticks of the controller's timer
    const int handled = rig.frames;
    rig.runUntilFrame (line + barFrames);

    std::vector<int> hits;
    for (const auto& n : rig.notesOut)
        if (n.second.isNoteOn() && n.second.getChannel() == 9)
            hits.push_back (n.first);
    ASSERT_FALSE (hits.empty());
    EXPECT_GE (hits.front(), handled);
    EXPECT_LT (hits.front(), handled + 2 * 5513) << "not a bar late";
    for (const int hit : hits)
    {
        const double steps = (hit - line) / 5512.5; // sixteenths at 120 bpm
        EXPECT_NEAR (steps, std::round (steps), 1.0 / 5512.5 + 1.0e-9) << "a hit off the grid of that bar line at " << hit;
    }
}

// Edits that announce nothing (no boxesChanged) reach the controller's presses within a tick of
// the controller's timer: a controller press then does what a grid press does. The presses used to
// read a copy of the page made at the last page change.
TEST (ControllerLaunch, ControllerPressesFollowEditsThatAnnounceNothing)
{
    ControllerRig rig (256);
    const auto tone = [] (int) { return 0.3f; };
    for (const int pad : { 2, 6 }) // boxes 3 and 7, sounding
    {
        rig.setBox (pad, R"({"type": 5})", 0, tone, 44100);
        rig.p->getSamplePlayer().playSample (pad + 1, 127, 0, 0, 0, false);
    }
    rig.setBox (0, R"({"type": 5, "choke": [3]})", 0, tone, 44100);
    rig.setBox (1, R"({"type": 1, "no": 60, "group": 2})");
    rig.context.launchpadBus.emit (LaunchpadEvent::boxesChanged, 0, (juce::uint8) 0, 0);
    rig.runBlock();

    // Edited in the document directly, as the box editors do.
    auto* sample = rig.context.getBoxVar (1).getDynamicObject();
    sample->setProperty (IDs::choke, juce::Array<juce::var> { 7 });
    sample->setProperty (IDs::off, true);
    rig.context.getBoxVar (2).getDynamicObject()->setProperty (IDs::no, 61);
    vbtest::runMessageLoopUntil ([] { return false; }, 300); // a few ticks of the controller's timer

    auto& samples = rig.p->getSamplePlayer();
    rig.runBlock ({ { 10, { 0x90, padNote (0), 100 } }, { 20, { 0x90, padNote (1), 100 } } });
    EXPECT_TRUE (samples.isSamplePlaying (1));
    EXPECT_FALSE (samples.isSamplePlaying (7)) << "the new choke list";
    EXPECT_TRUE (samples.isSamplePlaying (3)) << "the old choke list is gone";
    rig.runBlock();
    bool sixtyOne = false;
    for (const auto& n : rig.notesOut)
        sixtyOne |= n.second.isNoteOn() && n.second.getChannel() == 9 && n.second.getNoteNumber() == 61;
    EXPECT_TRUE (sixtyOne) << "the new note number";

    rig.runBlock ({ { 5, { 0x80, padNote (0), 0 } } });
    EXPECT_FALSE (samples.isSamplePlaying (1)) << "the off flag: the release stops the sample";
}

// Beat A plays in group 2 and beat B waits for the next bar line; the group's stop box stops A
// there and cancels B, as the top-row stop button does. B used to start anyway.
TEST (ControllerLaunch, StopBoxCancelsTheBeatQueuedInItsGroup)
{
    for (const bool fromController : { false, true })
    {
        SCOPED_TRACE (fromController ? "stop box on the controller" : "stop box on the grid");
        ControllerRig rig (512);
        rig.setBox (0, R"({"type": 2, "group": 2, "data": {"s": 16, "g": [{"n": 36, "d": [100, 0, 100, 0]}]}})");
        rig.setBox (1, R"({"type": 2, "group": 2, "data": {"s": 16, "g": [{"n": 38, "d": [100, 100, 100, 100]}]}})");
        rig.setBox (2, R"({"type": 3, "group": 2})");
        rig.context.launchpadBus.emit (LaunchpadEvent::boxesChanged, 0, (juce::uint8) 0, 0);

        rig.click (0);
        rig.runUntilFrame (barFrames / 2);
        rig.click (1);
        if (fromController)
            rig.runBlock ({ { 100, { 0x90, padNote (2), 100 } } });
        else
            rig.click (2);
        const int barLine = 512 + leadIn + barFrames;
        rig.runUntilFrame (barLine + 2 * barFrames);

        int before = 0, after = 0;
        for (const auto& n : rig.notesOut)
            if (n.second.isNoteOn() && n.second.getChannel() == 9)
                ++(n.first < barLine ? before : after);
        EXPECT_GT (before, 0) << "beat A played its bar";
        EXPECT_EQ (after, 0) << "neither A nor B after the bar line";
    }
}

// Starting a loop starts the transport at the loop's tempo, and that tempo becomes the project's:
// after the stop the project stays at it (no loop differs from it, so the tempo bar offers no
// "Apply"). Launched from the grid (message thread) and from the controller (audio thread).
TEST (ControllerLaunch, StartingALoopAdoptsItsTempoAsTheProjectTempo)
{
    for (const bool fromController : { false, true })
    {
        ControllerRig rig (512);
        rig.setBox (0, R"({"type": 6, "length": 1, "bpm": 100, "group": 1, "out": 0})", 0,
                    [] (int f) { return f == 0 ? 1.0f : 0.05f; }, 105840); // one bar at 100 bpm
        rig.context.launchpadBus.emit (LaunchpadEvent::boxesChanged, 0, (juce::uint8) 0, 0);
        vbtest::runMessageLoopUntil ([] { return false; }, 100);
        rig.runBlock();

        if (fromController)
            rig.runBlock ({ { 10, { 0x90, padNote (0), 100 } } });
        else
            rig.click (0);
        for (int i = 0; i < 20; ++i)
            rig.runBlock();
        vbtest::runMessageLoopUntil ([] { return false; }, 100); // the player's settings writes
        auto& loops = rig.p->getLoopPlayer();
        EXPECT_TRUE (loops.running.load()) << fromController;
        EXPECT_EQ (loops.bpm.load(), 100) << fromController;
        EXPECT_EQ ((int) rig.context.settings[IDs::bpm], 100) << fromController;

        playerBus().emit (PlayerEvent::stop, 1, 0, 0, 0);
        for (int i = 0; i < 4; ++i)
            rig.runBlock();
        vbtest::runMessageLoopUntil ([] { return false; }, 100);
        EXPECT_FALSE (loops.running.load()) << fromController;
        EXPECT_EQ ((int) rig.context.settings[IDs::bpm], 100) << fromController << ": the project keeps the loop's tempo";
    }
}
