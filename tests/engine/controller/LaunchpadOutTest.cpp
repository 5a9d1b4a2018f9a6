/*
 * Checks the MIDI that LaunchpadOut queues for a light controller by comparing raw message bytes.
 * Calls that set colours, pages or modes put messages into a queue, and drain takes them out, so
 * each comparison covers what was queued since the last drain. Boxes reach the lights through the
 * box state table, which the tests refresh with updatePage before they ask for an update. Much of
 * what is expected depends on the colours remembered from earlier calls, so the order of steps
 * within a test matters.
 */
#include "ControllerFixture.h"
#include "engine/controller/LaunchpadOut.h"
#include "model/Palette.h"
#include <gtest/gtest.h>
#include <thread>

using vbtest::messagesOf;
using Messages = std::vector<std::vector<int>>;

namespace
{
// Empties the queue as well as reading it, so a second call with nothing sent between returns an
// empty list. Every message must sit at sample 0 of the buffer.
Messages drain (LaunchpadOut& lights)
{
    juce::MidiBuffer midi;
    lights.drainInto (midi);
    for (const auto m : midi)
        EXPECT_EQ (m.samplePosition, 0);
    return messagesOf (midi);
}

// A light output talking to a "Launchpad X/Pro/MK3".
struct LightsFixture : vbtest::ControllerFixture
{
    explicit LightsFixture (int type = 3)
    {
        // The lights member is built before this body runs, so the type is stored first and then
        // read in explicitly; in the other order the call would read the previous setting.
        set (IDs::launchpadType, type);
        lights.readLaunchpadType();
    }

    LaunchpadOut lights { context };
};

// Boxes store a palette position while the message carries that entry's code. The position must be
// a valid index, as nothing is checked here.
int code (int position) { return boxPalette[(size_t) position].code; }
} // namespace

TEST (LaunchpadOut, SendsOnlyWhatTheControllerDoesNotShowYet)
{
    LightsFixture f;
    // The top row starts at note 81 for pad 0, so pad 5 is 81 + 5 = 86.
    const int note = LaunchpadOut::padNote (5); // 86

    f.lights.setPadColour (5, 13);
    // The pad already shows 13, so the repeat queues nothing and one message is expected for two
    // calls.
    f.lights.setPadColour (5, 13);
    EXPECT_EQ (drain (f.lights), (Messages { { 0x90, note, 13 } }));

    f.lights.clearPad (5);
    f.lights.clearPad (5);
    EXPECT_EQ (drain (f.lights), (Messages { { 0x90, note, 0 } }));

    // An unlit pad shows its cached colour again for -1, and any colour for a colour.
    f.lights.setPadColour (5, -1);
    EXPECT_EQ (drain (f.lights), (Messages { { 0x90, note, 13 } }));
    f.lights.clearPad (5);
    f.lights.setPadColour (5, 13);
    EXPECT_EQ (drain (f.lights), (Messages { { 0x90, note, 0 }, { 0x90, note, 13 } }));

    // Flashing and pulsing are switched off on their own channels before a static colour.
    f.lights.setFlashing (5, true);
    f.lights.setPulsing (5, true);
    EXPECT_TRUE (drain (f.lights).empty()) << "the flags alone send nothing";
    f.lights.setPadColour (5, 21);
    EXPECT_EQ (drain (f.lights), (Messages { { 0x91, note, 0 }, { 0x92, note, 0 }, { 0x90, note, 21 } }));

    // Codes with bit 7 set go out as 127; channels are clamped to 1-16.
    f.lights.sendPad (20, 0, 200);
    f.lights.sendPad (0, 0, 5);
    // The low half of the status byte is the channel minus one: 20 is clamped to 16 and gives
    // 0x9f, 0 is clamped to 1 and gives 0x90.
    EXPECT_EQ (drain (f.lights), (Messages { { 0x9f, 81, 127 }, { 0x90, 81, 5 } }));
}

TEST (LaunchpadOut, SendsNothingWithoutALightController)
{
    for (int type : { 1, 2, 4 })
    {
        LightsFixture f (type);
        // A coloured box and page button give the updates below something to show; with an empty
        // page, a count of 0 would prove nothing.
        f.setBox (0, 0, R"({"type": 5, "color": 3})");
        f.context.boxStateTable.updatePage (f.context.project[IDs::pages][0]);
        f.context.boxStateTable.pageButtonColours[0] = 3;

        f.lights.resetDevice();
        f.lights.updateAllPads();
        f.lights.updatePageButtons();
        f.lights.setGroupButtonColour (0, 7);
        f.lights.sendPad (1, 0, 3);
        EXPECT_EQ (f.lights.getNumWaiting(), 0) << "type " << type;
    }
}

TEST (LaunchpadOut, PadsShowTheirBoxesColoursOnce)
{
    LightsFixture f;
    f.setBox (0, 0, R"({"type": 1, "color": 5, "no": 60})");
    f.setBox (0, 1, R"({"type": 2, "color": 10})");
    // Boxes of type 3 take a fixed palette position that depends on whether they are active, not a
    // colour of their own.
    f.setBox (0, 2, R"({"type": 3, "group": 2, "active": true})");
    f.setBox (0, 3, R"({"type": 3, "group": 2})");
    f.setBox (0, 4, R"({"type": 5, "color": 52})");
    f.setBox (0, 5, R"({"type": 6, "color": 1})");
    f.setBox (0, 6, R"({"type": 7, "bpm": 90})");
    f.setBox (0, 7, R"({"type": 4, "color": 9})");
    // Values a damaged document may hold: no palette entry, no group.
    f.setBox (0, 8, R"({"type": 5, "color": 60})");
    f.setBox (0, 9, R"({"type": 6, "color": -3})");
    f.setBox (0, 10, R"({"type": 3, "group": 0})");
    f.context.boxStateTable.updatePage (f.context.project[IDs::pages][0]);

    f.lights.updateAllPads();
    // Eleven boxes give seven messages: a pad that was dark and stays dark is not sent.
    const Messages expected {
        { 0x90, 81, code (5) }, { 0x90, 82, code (10) }, { 0x90, 83, code (stopActivePalettePosition) },
        { 0x90, 84, code (stopIdlePalettePosition) }, { 0x90, 85, code (52) }, { 0x90, 86, code (1) },
        { 0x90, 87, 1 }
    };
    EXPECT_EQ (drain (f.lights), expected) << "program boxes, empty boxes and invalid values show no light";

    f.lights.updateAllPads();
    EXPECT_TRUE (drain (f.lights).empty());

    // A box emptied on the page goes dark.
    f.setBox (0, 1, R"({"type": 0})");
    f.context.boxStateTable.updatePage (f.context.project[IDs::pages][0]);
    f.lights.updateAllPads();
    // Pad 1 was lit before, so going dark is a change and sends velocity 0; the other pads are
    // unchanged and stay silent.
    EXPECT_EQ (drain (f.lights), (Messages { { 0x90, 82, 0 } }));
}

TEST (LaunchpadOut, PageButtonsShowTheCurrentPageOnly)
{
    LightsFixture f;
    auto& colours = f.context.boxStateTable.pageButtonColours;
    colours[2] = 11;

    f.lights.updatePageButtons();
    Messages expected;
    // Button i has note 89 - 10 * i, so button 2 is 69. Unlike dark pads, dark buttons are sent on
    // the first update, as note-offs (0x80).
    for (int i = 0; i < 8; ++i)
        expected.push_back (i == 2 ? std::vector<int> { 0x90, 69, code (11) } : std::vector<int> { 0x80, 89 - 10 * i, 0 });
    EXPECT_EQ (drain (f.lights), expected);

    f.lights.updatePageButtons();
    EXPECT_TRUE (drain (f.lights).empty());

    // A colour outside the palette shows the button dark.
    colours[2] = 99;
    f.lights.updatePageButtons();
    EXPECT_EQ (drain (f.lights), (Messages { { 0x80, 69, 0 } }));
}

TEST (LaunchpadOut, RefreshEntersProgrammerModeAndForgetsTheCache)
{
    LightsFixture f;
    // Puts 13 into the cache and drains it, so that sending 13 again after the reset shows the
    // cache was forgotten.
    f.lights.setPadColour (0, 13);
    drain (f.lights);

    f.lights.resetDevice();
    const auto sent = drain (f.lights);
    const std::vector<int> programmerOn { 0xf0, 0x00, 0x20, 0x29, 0x02, 0x0c, 0x0e, 0x01, 0xf7 };
    // Three mode messages, then 64 pads times 3 channels = 192 pad messages, with the channels of
    // one pad following each other.
    ASSERT_EQ (sent.size(), 3u + 192u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (sent[(size_t) i], programmerOn);
    // Then every pad off on channels 1 to 3.
    EXPECT_EQ (sent[3], (std::vector<int> { 0x90, 81, 0 }));
    EXPECT_EQ (sent[4], (std::vector<int> { 0x91, 81, 0 }));
    EXPECT_EQ (sent[5], (std::vector<int> { 0x92, 81, 0 }));
    EXPECT_EQ (sent.back(), (std::vector<int> { 0x92, 18, 0 }));

    f.lights.setPadColour (0, 13);
    EXPECT_EQ (drain (f.lights), (Messages { { 0x90, 81, 13 } })) << "the same colour is sent again after a reset";

    f.lights.leaveProgrammerMode();
    EXPECT_EQ (drain (f.lights), (Messages { { 0xf0, 0x00, 0x20, 0x29, 0x02, 0x0c, 0x0e, 0x00, 0xf7 } }));
}

TEST (LaunchpadOut, QueueHoldsAtMost4095Messages)
{
    LightsFixture f;
    // The velocity records the push order: the last message kept is number 4094 with velocity 126,
    // whereas keeping the newest would end on 4999 % 128 = 7.
    for (int i = 0; i < 5000; ++i)
        f.lights.pushMessage (juce::MidiMessage::noteOn (1, 81, (juce::uint8) (i % 128)));

    const auto first = drain (f.lights);
    ASSERT_EQ (first.size(), 4095u);
    EXPECT_EQ (first[4094][2], 4094 % 128) << "the oldest messages are kept, the excess dropped";
    EXPECT_TRUE (drain (f.lights).empty());

    // A batch bigger than the free space keeps what fits, in order.
    for (int i = 0; i < 4000; ++i)
        f.lights.pushMessage (juce::MidiMessage::noteOn (1, 81, (juce::uint8) 1));
    // 4000 waiting messages leave room for 95, so 95 of the reset's 195 messages get in.
    f.lights.resetDevice();
    EXPECT_EQ (drain (f.lights).size(), 4095u);
}

TEST (LaunchpadOut, BatchIsPublishedWholeAndTheAudioThreadNeverWaitsForIt)
{
    LightsFixture f;
    f.lights.beginBatch();
    f.lights.setPadColour (0, 5);
    f.lights.setPadColour (1, 6);
    EXPECT_EQ (f.lights.getNumWaiting(), 0) << "nothing is visible before the batch ends";

    // Starts as true so that the check below fails unless the thread really stores false.
    bool triedWhileHeld = true;
    // The batch ends only after the join, so an attempt that waited for it would hang the test
    // here instead of returning false.
    std::thread audio ([&] { triedWhileHeld = f.lights.tryBeginBatch(); });
    audio.join();
    EXPECT_FALSE (triedWhileHeld);

    f.lights.endBatch();
    EXPECT_EQ (drain (f.lights), (Messages { { 0x90, 81, 5 }, { 0x90, 82, 6 } }));
}
