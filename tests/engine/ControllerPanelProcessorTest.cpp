/*
 * Drives the controller panel together with real sample, loop and beat players and checks both
 * what presses do to the players and what MIDI comes back. A press enters either as a bus event,
 * as the grid sends it, or as raw controller bytes passed through processBlock, whose output holds
 * lights and notes. Boxes are JSON objects written straight into the project's pages, which by
 * itself tells the panel nothing, so an announcement normally follows before controller input is
 * tried. Work that the audio thread hands over is done once the test runs the message loop.
 * Settings and project belong to a fixture's own Context, while the player bus is shared by the
 * whole process.
 */
#include "common/TestSupport.h"
#include "engine/BeatPlayerProcessor.h"
#include "engine/ControllerPanelProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "LoadedBox.h"
#include "model/AllocationCounter.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/MidiMappings.h"
#include "model/Palette.h"
#include <gtest/gtest.h>
#include <thread>

namespace
{
using Messages = std::vector<std::vector<int>>;

constexpr double rate = 44100.0;
// The sample player's block length. The panel is stepped with 512 samples instead, so the two
// lengths are independent here.
constexpr int blockSize = 256;

// Writes a WAV file and loads it into box n on an output pair, as the loader leaves a sample box.
void loadSampleIntoBox (Context& context, const vbtest::TempFolder& folder, int boxNo, int output)
{
    const auto file = folder / ("box" + juce::String (boxNo) + ".wav");
    // Adding the box number to 440 gives each box its own pitch. If the write fails, ASSERT_TRUE
    // leaves just this helper: the calling test goes on with the box not loaded.
    ASSERT_TRUE (vbtest::writeAudioFile (file, rate, 2, 22050, vbtest::sine (440.0 + boxNo, rate)));
    vbtest::loadFileIntoBox (context, boxNo, file, output);
}

struct PanelFixture
{
    // The settings are in place before panel.start(), so the panel starts with them. The 32 given
    // to the sample player matches the channel count of the buffers the tests render.
    PanelFixture()
    {
        set (IDs::launchpadType, 3);
        set (IDs::panelType, 1);
        set (IDs::ctrlColor, 9);
        context.masterLevel = 100.0f;
        samplePlayer.prepareToPlay (rate, blockSize, 32);
        panel.start();
    }

    bool playing (int boxNo) const { return samplePlayer.isSamplePlaying (boxNo); }

    // The mixer's next block: the peak on an output pair.
    float renderPeak (int output)
    {
        // 32 channels make 16 output pairs. A new AudioBuffer has undefined contents, so without
        // the clear a peak could come from leftover memory.
        juce::AudioBuffer<float> audio (32, blockSize);
        audio.clear();
        samplePlayer.renderNextBlock (audio);
        // Pair n starts at channel 2 * n, so pair 2 is measured on channel 4. The pair's second
        // channel is not looked at.
        return audio.getMagnitude (2 * output, 0, blockSize);
    }

    void set (const juce::Identifier& key, const juce::var& value) { context.settings.setProperty (key, value, nullptr); }

    void setBox (int slot, const juce::String& json, int page = 0)
    {
        // getArray gives the document's own array, so the box is replaced in place without a
        // property write that a listener could notice. Text that is not valid JSON parses to a
        // void value and would leave an empty pad.
        context.project[IDs::pages][page].getArray()->set (slot, juce::JSON::parse (json));
    }

    // A press from the grid (message thread).
    void click (int pad, bool press = true)
    {
        // Pads count from 0 and match the slots of setBox. A release also carries velocity 127
        // here, so it is told from a press by its event type alone.
        context.launchpadBus.emit (press ? LaunchpadEvent::padPressed : LaunchpadEvent::padReleased, pad, (juce::uint8) 127, 0);
    }

    void announce (LaunchpadEvent::Type type) { context.launchpadBus.emit ((int) type, 0, (juce::uint8) 0, 0); }

    // One block as the host runs it: controller MIDI in, lights and notes out.
    Messages block (std::initializer_list<std::vector<int>> in = {})
    {
        juce::MidiBuffer midi;
        int position = 0;
        for (const auto& m : in)
        {
            std::vector<juce::uint8> raw (m.begin(), m.end());
            // The first message lands at sample 8, the second at 16 and so on, which keeps their
            // order and leaves room for 63 messages in a 512-sample block.
            midi.addEvent (raw.data(), (int) raw.size(), position += 8);
        }
        // The same buffer carries both directions: the controller's input goes in, and what it
        // holds afterwards is the panel's output.
        panel.processBlock (midi, 512);
        Messages out;
        for (const auto m : midi)
            out.push_back ({ m.data, m.data + m.numBytes });
        return out;
    }

    // Members are built in this order and destroyed in reverse. The folder must exist before the
    // context that works in it, and the panel comes last because it holds on to everything above
    // it.
    vbtest::TempFolder folder;
    Context context { folder.get() };
    MidiMappings mappings { context };
    SamplePlayerProcessor samplePlayer { context };
    LoopPlayerProcessor loopPlayer { context, samplePlayer };
    BeatPlayerProcessor beatPlayer { context, &mappings };
    ControllerPanelProcessor panel { context, mappings, beatPlayer, samplePlayer, loopPlayer };
};

// Records the transport notices of the process-wide player bus.
struct PlayerNotices
{
    // The callback captures this, so the object must stay where it was built and has to
    // unsubscribe before it goes. Events are copied, which keeps them readable after the emit
    // returns.
    PlayerNotices() { id = playerBus().subscribe ([this] (PlayerEvent& e) { events.push_back (e); }); }
    ~PlayerNotices() { playerBus().unsubscribe (id); }

    // Matches kind and group anywhere in the record; the order and number of notices are not
    // checked.
    bool has (int kind, int group) const
    {
        return std::any_of (events.begin(), events.end(), [=] (const PlayerEvent& e) { return e.kind == kind && e.group == group; });
    }

    std::vector<PlayerEvent> events;
    int id = -1;
};

// Compares whole messages and ignores their place in the block, because lights for other pads may
// surround the one looked for.
bool contains (const Messages& messages, const std::vector<int>& message)
{
    return std::find (messages.begin(), messages.end(), message) != messages.end();
}

// Turns a box's "color" number into the value its pad is lit with, the third byte of the light
// message. The index is not checked, so it must lie within boxPalette.
int code (int position) { return boxPalette[(size_t) position].code; }
} // namespace

TEST (ControllerPanel, PadPressArrivingAsMidiPlaysItsSampleAndLightsItsPad)
{
    PanelFixture f;
    // Box 1 alone goes to output pair 2, so a peak there can come from no other box. Boxes 3 and 7
    // are loaded and started so that there is something to choke.
    for (int box : { 1, 3, 7 })
        loadSampleIntoBox (f.context, f.folder, box, box == 1 ? 2 : 0);
    f.samplePlayer.playSample (3, 127, 0, 0, 0, false);
    f.samplePlayer.playSample (7, 127, 0, 0, 0, false);
    // Slot 0 is the pad the controller sends as note 81, slot 1 is note 82 and so on. The path
    // differs from the file loaded above: what sounds is the sample already held in the box named
    // by "id".
    f.setBox (0, R"({"type": 5, "id": 1, "filePath": "/samples/kick.wav", "color": 5, "choke": [3, 7]})");
    f.announce (LaunchpadEvent::refreshDevice);

    const auto out = f.block ({ { 0x90, 81, 100 } });
    EXPECT_TRUE (f.playing (1));
    EXPECT_FALSE (f.playing (3) || f.playing (7)) << "the choked boxes are released";
    // Velocity 100 of 127 gives a gain of about 0.787 while the master level stands at 100.
    EXPECT_NEAR (f.context.getSampleVoice (1).gain, 100.0f / 127.0f, 1.0e-6f);
    EXPECT_GT (f.renderPeak (2), 0.1f) << "the sample sounds on its output pair";
    EXPECT_TRUE (contains (out, { 0x90, 81, code (5) })) << "the pad shows its box's colour";
    EXPECT_FALSE (contains (out, { 0x90, 81, 100 })) << "controller input never reaches the output";

    // The release stops the sample only when the box says so.
    f.block ({ { 0x80, 81, 0 } });
    EXPECT_TRUE (f.playing (1));
    // The sample from the first press is still sounding; the new box differs in what matters here
    // by "off", which makes a release stop it.
    f.setBox (0, R"({"type": 5, "id": 1, "filePath": "/samples/kick.wav", "off": true})");
    f.announce (LaunchpadEvent::boxesChanged);
    // A note-on with velocity 0 counts as a release in MIDI, so this covers the second form after
    // the 0x80 above.
    f.block ({ { 0x90, 81, 0 } });
    EXPECT_FALSE (f.playing (1));
}

TEST (ControllerPanel, GridPressesPlaySamplesWithTheirWholeChokeList)
{
    PanelFixture f;
    juce::String choke;
    // Boxes 2 to 40 make a choke list of 39, and all of them are sounding before the press.
    for (int box = 2; box <= 40; ++box) // longer than the audio thread's copy holds
    {
        loadSampleIntoBox (f.context, f.folder, box, 0);
        f.samplePlayer.playSample (box, 127, 0, 0, 0, false);
        choke << (box > 2 ? ", " : "") << box;
    }
    loadSampleIntoBox (f.context, f.folder, 1, 0);
    f.setBox (0, "{\"type\": 5, \"id\": 1, \"filePath\": \"/a.wav\", \"off\": true, \"choke\": [" + choke + "]}");
    f.announce (LaunchpadEvent::boxesChanged);

    f.block ({ { 0x90, 81, 100 } }); // from the controller: handed to the message thread
    // The message loop has not run since the press, so nothing has started yet.
    EXPECT_FALSE (f.playing (1));
    EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { return f.playing (1); }, 2000));
    // Checking up to box 40 shows that the list was applied to its end, not cut at the length the
    // audio thread can hold.
    for (int box = 2; box <= 40; ++box)
        EXPECT_FALSE (f.playing (box)) << box;

    // Grid presses act inside the emit, already on the message thread, so the result can be
    // checked without running the message loop.
    f.click (0, false);
    EXPECT_FALSE (f.playing (1));
    f.click (0);
    EXPECT_TRUE (f.playing (1));
}

TEST (ControllerPanel, SampleBoxesThatCannotPlayDoNothing)
{
    // Each entry differs in one respect from a box that plays: an error mark, no path, no id, an
    // empty path, or a type other than 5.
    const char* boxes[] = {
        R"({"type": 5, "id": 1, "filePath": "/a.wav", "error": true})",
        R"({"type": 5, "id": 1})",
        R"({"type": 5, "filePath": "/a.wav"})",
        R"({"type": 5, "id": 1, "filePath": ""})",
        R"({"type": 4, "id": 1, "filePath": "/a.wav"})",
        R"({"type": 12, "id": 1, "filePath": "/a.wav"})",
    };
    for (auto* json : boxes)
    {
        SCOPED_TRACE (json);
        // A new fixture per entry keeps a sample started by one case from showing up in the next.
        // Box 1 is loaded each time, so silence must come from the box description.
        PanelFixture f;
        loadSampleIntoBox (f.context, f.folder, 1, 0);
        f.setBox (0, json);
        f.announce (LaunchpadEvent::boxesChanged);
        f.click (0);
        f.block ({ { 0x90, 81, 100 } });
        EXPECT_FALSE (f.playing (1));
    }
}

TEST (ControllerPanel, NoteBoxesSendOnTheirGroupsChannel)
{
    struct Case
    {
        const char* what;
        bool notePreview;
        int group;
        int status;
    };
    // The low half of the status byte is the channel less one: group3ch is 6, so group 3 sends
    // 0x95, and channel 4 gives 0x93. The matching note-off is 0x10 lower, for example 0x85.
    const Case cases[] = {
        { "group 3 on group3ch", false, 3, 0x95 },
        { "previews on channel 4", true, 3, 0x93 },
        { "group 0 on channel 4", false, 0, 0x93 },
        { "group 9 on channel 4", false, 9, 0x93 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PanelFixture f;
        f.set (IDs::notePreview, c.notePreview);
        f.set (IDs::group3ch, 6);
        f.setBox (0, "{\"type\": 1, \"no\": 60, \"group\": " + juce::String (c.group) + "}");
        f.announce (LaunchpadEvent::boxesChanged);
        // The checks below compare the block's whole output, so whatever the announcement causes
        // has to go out first.
        f.block();

        // From the grid: out with the next block.
        f.context.launchpadBus.emit (LaunchpadEvent::padPressed, 0, (juce::uint8) 100, 0);
        f.context.launchpadBus.emit (LaunchpadEvent::padReleased, 0, (juce::uint8) 0, 0);
        EXPECT_EQ (f.block(), (Messages { { c.status, 60, 100 }, { c.status - 0x10, 60, 0 } }));

        // From the controller: out in the same block, at the press's position.
        juce::MidiBuffer midi;
        // The buffer is filled by hand because f.block returns bytes without their positions, and
        // the position is what matters here.
        const juce::uint8 press[] = { 0x90, 81, 90 };
        midi.addEvent (press, 3, 33);
        f.panel.processBlock (midi, 512);
        // A single event also shows that the controller's own press was taken out. It is an ASSERT
        // because reading the first event of an empty buffer would be invalid.
        ASSERT_EQ (midi.getNumEvents(), 1);
        const auto event = *midi.begin();
        EXPECT_EQ (event.samplePosition, 33);
        EXPECT_EQ (std::vector<int> (event.data, event.data + 3), (std::vector<int> { c.status, 60, 90 }));
    }
}

TEST (ControllerPanel, NotePreviewsWaitOnlyWhileBlocksDrainThem)
{
    PanelFixture f;
    noteBus().emit (0, true, 60, 100, 3);
    f.block();
    EXPECT_TRUE (f.block().empty()) << "no block had drained the queue: the preview was dropped";

    // A block has run by now, so both notes wait for the next one and leave in the order sent.
    // Group 3 goes out on channel 6 (0x95) although no group3ch was written here.
    noteBus().emit (0, true, 60, 100, 3);
    noteBus().emit (1, false, 60, 0, 3);
    EXPECT_EQ (f.block(), (Messages { { 0x95, 60, 100 }, { 0x85, 60, 0 } }));

    for (int i = 0; i < 1000; ++i)
        noteBus().emit (0, true, i, 200, 1);
    const auto out = f.block();
    // Of 1000 notes just as many as the queue holds come out, and the rest are dropped.
    EXPECT_EQ (out.size(), (size_t) NotePreviewQueue::capacity);
    // The first note sent is still at the front, so a full queue refuses newcomers instead of
    // overwriting. Velocity 200 is limited to 127, and group 1 sends on channel 4 (0x93).
    EXPECT_EQ (out.front(), (std::vector<int> { 0x93, 0, 127 }));
}

TEST (ControllerPanel, BeatAndStopBoxesDriveTheGroupsBeatAndLoop)
{
    PanelFixture f;
    // Subscribed before the first click, otherwise early notices would be missed.
    PlayerNotices notices;
    f.setBox (0, R"({"type": 2, "group": 2, "data": {"s": 16, "q": 16, "g": [{"n": 36, "d": [100, 0, 0, 0]}]}})");
    f.setBox (1, R"({"type": 3, "group": 2})");
    f.setBox (2, R"({"type": 2, "group": 0})");
    f.setBox (3, R"({"type": 3, "group": 9})");

    f.click (2); // a beat of no group starts nothing
    f.click (3);
    EXPECT_FALSE (f.beatPlayer.running.load());
    EXPECT_TRUE (notices.events.empty());

    // A stop box of a group without a beat still stops the group's loop.
    f.click (1);
    EXPECT_FALSE (notices.has (PlayerEvent::groupBoxStopping, 2));
    // Loop slots count from 0, so group 2 is index 1, while the beat patterns further down are
    // indexed by the group number itself.
    EXPECT_EQ (f.loopPlayer.pendingSlots[1].state, LoopSlot::stopping);

    f.click (0);
    EXPECT_TRUE (f.beatPlayer.running.load()) << "the beat transport starts";
    const auto& record = f.beatPlayer.patterns[2];
    EXPECT_EQ (record.state, BeatPattern::playing);
    EXPECT_EQ (record.box, 0);
    EXPECT_TRUE (notices.has (PlayerEvent::groupBoxStarted, 2));

    // Once the pattern is scheduled, the stop box ends it at the next bar and says so.
    {
        // No beat player block runs in this test, so the flag is set by hand. Pattern fields are
        // changed under patternLock, which is released before the click that follows.
        const juce::ScopedLock pl (f.beatPlayer.patternLock);
        f.beatPlayer.patterns[2].scheduled = true;
    }
    f.click (1);
    EXPECT_EQ (f.beatPlayer.patterns[2].state, BeatPattern::stopping);
    // A step of 0 or more means that an end point has been set.
    EXPECT_GE (f.beatPlayer.patterns[2].stopStep, 0.0);
    // An ASSERT, because back() below needs at least one recorded event.
    ASSERT_TRUE (notices.has (PlayerEvent::groupBoxStopping, 2));
    EXPECT_EQ (notices.events.back().box, 1) << "the stop box's pad";
}

TEST (ControllerPanel, LoopAndTempoBoxesDriveTheTransport)
{
    {
        PanelFixture f;
        f.setBox (0, R"({"type": 6, "id": 5, "group": 3, "bpm": 120})");
        f.click (0);
        // Group 3 is slot index 2, and the box's "id" arrives as the slot's boxNo.
        EXPECT_EQ (f.loopPlayer.pendingSlots[2].state, LoopSlot::start);
        EXPECT_EQ (f.loopPlayer.pendingSlots[2].boxNo, 5);
        f.click (0, false);
        EXPECT_EQ (f.loopPlayer.pendingSlots[2].state, LoopSlot::start) << "a release does nothing";
    }

    struct Case
    {
        const char* what;
        const char* box;
        bool hostPlaying;
        bool runs;
        int bpm;
    };
    // 90.6 must come out as 90, so the tempo is cut to a whole number; rounding would give 91. The
    // other two cases leave the 120 set beforehand.
    const Case cases[] = {
        { "tempo box starts the transport at its tempo", R"({"type": 7, "bpm": 90.6})", false, true, 90 },
        { "nothing while the host plays", R"({"type": 7, "bpm": 90})", true, false, 120 },
        { "a box without a tempo does nothing", R"({"type": 7, "bpm": 0})", false, false, 120 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PanelFixture f;
        f.context.bpm = 120.0;
        f.loopPlayer.hostPlaying = c.hostPlaying;
        f.setBox (0, c.box);
        f.click (0);
        EXPECT_EQ (f.loopPlayer.running.load(), c.runs);
        EXPECT_EQ (juce::roundToInt (f.context.bpm.load()), c.bpm);
    }
}

TEST (ControllerPanel, BoxEditorTakesThePresses)
{
    PanelFixture f;
    loadSampleIntoBox (f.context, f.folder, 1, 0);
    f.setBox (0, R"({"type": 5, "id": 1, "filePath": "/a.wav"})");
    f.announce (LaunchpadEvent::boxesChanged);
    // The box would play otherwise. The setting is written without an announcement and still has
    // to stop both the grid press and the controller press.
    f.set (IDs::boxEdited, true);
    f.click (0);
    f.block ({ { 0x90, 81, 100 } });
    EXPECT_FALSE (f.playing (1));
}

// The trigger table is read again from the document only while the document may change (for a
// while after start or after a bus event, input or a settings write, and while a side panel is
// open): a box changed without an announcement then reaches the controller's pads; a quiet program
// reads nothing.
TEST (ControllerPanel, TheTriggerTableFollowsTheDocumentOnlyWhileItMayChange)
{
    PanelFixture f;
    loadSampleIntoBox (f.context, f.folder, 1, 0);
    EXPECT_TRUE (f.panel.isWatchingDocument()) << "after start";
    // The watch that start opens must run out first. While it is open, a tick could read the new
    // box early and the first press below would already play it.
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return ! f.panel.isWatchingDocument(); },
                                              ControllerPanelProcessor::documentWatchMs + 5000))
        << "a quiet program stops reading";

    // A box written without an announcement, then any event on the modal bus (a panel, a load, an
    // edit elsewhere): the next ticks pick the box up.
    f.setBox (0, R"({"type": 5, "id": 1, "filePath": "/a.wav"})");
    f.block ({ { 0x90, 81, 100 } });
    EXPECT_FALSE (f.playing (1)) << "the table still holds the empty pad";
    f.context.modalBus.emit (ModalTypes::refreshViews, {});
    EXPECT_TRUE (f.panel.isWatchingDocument());
    // The condition is never true, so the message loop runs for the full three refresh periods and
    // the table is read again in that time.
    vbtest::runMessageLoopUntil ([] { return false; }, 3 * ControllerPanelProcessor::triggerRefreshMs);
    f.block ({ { 0x90, 81, 100 } });
    EXPECT_TRUE (f.playing (1)) << "the edit reached the pads";
}

// A loop pad and a group's stop button are carried out on the audio thread, in the block of the
// press (the stop takes effect in the loop player's next block); page buttons wait for the
// message thread.
TEST (ControllerPanel, ControllerBoxesPlayAtOncePageButtonsWaitForTheMessageThread)
{
    PanelFixture f;
    // Slot 1 is pad note 82. The sample box goes to slot 0 of page 5, so note 81 finds it once
    // that page is shown.
    f.setBox (1, R"({"type": 6, "id": 9, "group": 4, "bpm": 120})");
    loadSampleIntoBox (f.context, f.folder, 2, 0);
    f.setBox (0, R"({"type": 5, "color": 7, "id": 2, "filePath": "/b.wav"})", 5);
    f.announce (LaunchpadEvent::refreshDevice);
    f.block();

    // Loop pad, then right-column button 5.
    f.block ({ { 0x90, 82, 100 }, { 0xb0, 39, 127 } });
    EXPECT_EQ (f.loopPlayer.pendingSlots[3].state, LoopSlot::start) << "the loop is queued at once";
    EXPECT_EQ ((int) f.context.settings[IDs::pageNo], 0) << "the page waits for the message thread";

    EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { return (int) f.context.settings[IDs::pageNo] == 5; }, 2000));
    // Lights are sent with a block, so one has to run after the page change. The page button
    // arrives as controller 39 but is lit by a note message with the same number.
    const auto out = f.block();
    EXPECT_TRUE (contains (out, { 0x90, 39, code (9) })) << "page 5's button shows ctrlColor";
    EXPECT_TRUE (contains (out, { 0x90, 81, code (7) })) << "the pads show page 5";

    // The top-row button of group 4 cancels the queued loop.
    f.block ({ { 0xb0, 94, 127 } });
    juce::AudioBuffer<float> audio (32, blockSize);
    // The loop was queued but never began, so the stop puts the slot back to idle at once with
    // nothing to fade or finish.
    f.loopPlayer.process (audio, 0.0, nullptr);
    EXPECT_EQ (f.loopPlayer.pendingSlots[3].state, LoopSlot::idle);

    // The page's sample now plays straight from the controller.
    f.block ({ { 0x90, 81, 50 } });
    EXPECT_TRUE (f.playing (2));
}

TEST (ControllerPanel, PlayingLoopPulsesItsPadAndLightsItsGroup)
{
    PanelFixture f;
    f.setBox (4, R"({"type": 6, "id": 5, "group": 3, "color": 6})");
    f.setBox (5, R"({"type": 3, "group": 3})");
    f.panel.prepareToPlay (44100.0, 512);
    f.announce (LaunchpadEvent::refreshDevice);
    f.block();
    {
        // The slot is set by hand as if the loop were playing from page 0, pad 4. The lock must be
        // let go before the blocks run, since the lights do not update while another thread holds
        // it.
        const juce::ScopedLock tl (f.context.timelineLock);
        auto& current = f.loopPlayer.currentSlots[2];
        current.state = LoopSlot::start;
        current.page = 0;
        current.slot = 4;
    }
    Messages out;
    // The lights need not be refreshed in every block, so the output of five blocks is gathered,
    // 2560 samples or about 58 ms at 44100 Hz.
    for (int i = 0; i < 5; ++i)
        for (const auto& m : f.block())
            out.push_back (m);
    // Pad 4 is note 85, and pad 5, the stop box, is note 86. Status 0x92 is the pulsing form of a
    // light, 0x90 the steady one.
    EXPECT_TRUE (f.context.boxStateTable.pulsing[4]);
    EXPECT_TRUE (contains (out, { 0x92, 85, code (6) })) << "the loop's pad pulses in its colour";
    EXPECT_TRUE (contains (out, { 0x90, 86, 5 })) << "the group's stop box shows it playing";
    EXPECT_TRUE (contains (out, { 0x90, 93, 7 })) << "so does the group's top-row button";

    // While the loop player is busy the lights wait instead of showing the group idle.
    const juce::ScopedLock tl (f.context.timelineLock);
    // The lock is re-entrant, so refreshing on this thread would simply get it. A second thread
    // meets it as taken, and the join returning at all shows that refreshLights does not wait for
    // it.
    std::thread audio ([&] {
        for (int i = 0; i < 8; ++i)
            f.panel.refreshLights (512);
    });
    audio.join();
    EXPECT_EQ (f.context.boxStateTable.groupStates[2], 1);
}

TEST (ControllerPanel, PressAndLightCycleAllocatesNothing)
{
    PanelFixture f;
    loadSampleIntoBox (f.context, f.folder, 1, 0);
    loadSampleIntoBox (f.context, f.folder, 2, 1);
    f.setBox (0, R"({"type": 5, "id": 1, "filePath": "/a.wav", "choke": [2], "color": 3})");
    f.setBox (1, R"({"type": 1, "no": 60, "group": 1, "color": 4})");
    f.setBox (2, R"({"type": 6, "id": 3, "group": 1, "color": 5})");
    f.setBox (3, R"({"type": 5, "id": 2, "filePath": "/b.wav", "off": true, "color": 6})");
    f.panel.prepareToPlay (48000.0, 128);
    f.announce (LaunchpadEvent::refreshDevice);

    juce::MidiBuffer midi;
    // Room is reserved before counting starts, so the buffer has no need to grow inside the
    // measured part.
    midi.ensureSize (8192);
    juce::AudioBuffer<float> audio (32, blockSize);
    // One message per block, repeating every five: a sample press that chokes box 2, a note press
    // and release, then a sample press and a release that stops it.
    const juce::uint8 messages[][3] = { { 0x90, 81, 100 }, { 0x90, 82, 100 }, { 0x80, 82, 0 }, { 0x90, 84, 90 }, { 0x80, 84, 0 } };
    int played = 0;
    for (int block = 0; block < 200; ++block)
    {
        midi.clear();
        midi.addEvent (messages[block % 5], 3, block % 128);
        {
            const juce::ScopedLock tl (f.context.timelineLock);
            // The loop of pad 2 plays for 20 blocks and rests for 20, so its lights keep changing
            // while allocations are counted.
            f.loopPlayer.currentSlots[0] = LoopSlot::reset (block % 40 < 20 ? LoopSlot::start : LoopSlot::idle);
            f.loopPlayer.currentSlots[0].slot = 2;
        }

        // Counting begins after the test's own MIDI and slot changes, so it covers just the two
        // audio steps.
        const vbtest::ScopedAllocationCount count;
        f.samplePlayer.renderNextBlock (audio);
        f.panel.processBlock (midi, 512);
        EXPECT_EQ (count.count(), 0) << "block " << block;
        played += f.playing (1) ? 1 : 0;
    }
    // Without this a panel that ignored the presses would pass too, since doing nothing allocates
    // nothing.
    EXPECT_GT (played, 0);
}
