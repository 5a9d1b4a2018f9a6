/*
 * Checks how MIDI bytes from a pad grid or a keyboard become launchpad events. Most tests pass a
 * block to processInput and read the events recorded from the context's bus; one calls translate
 * directly. A table holds the byte-level rules of both layouts, and the other tests cover the
 * numbering shared with the lights, the part switch between threads and a type changed while the
 * map lives. A part chosen during processInput reaches the settings tree only later, through the
 * mirror.
 */
#include "ControllerFixture.h"
#include "engine/controller/ControllerInputMap.h"
#include "engine/controller/LaunchpadOut.h"
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using vbtest::bufferOf;

// googletest finds this by argument-dependent lookup, so it must stay in LaunchpadEvent's
// namespace, outside the anonymous one below.
void PrintTo (const LaunchpadEvent& e, std::ostream* os)
{
    *os << "{" << e.type << ", " << e.value << ", " << (int) e.velocity << ", " << e.samplePosition << "}";
}

namespace
{
struct Expected
{
    int type, value, velocity;
};

struct InputCase
{
    const char* what;
    int launchpadType;
    int kbdPartNo;
    std::vector<int> bytes;
    std::optional<Expected> event; // nothing emitted when empty
};

// Leaves out samplePosition, which the table test checks on its own. EXPECT_EQ finds this operator
// through Expected, which lives in the same namespace.
bool operator== (const LaunchpadEvent& e, const Expected& x)
{
    return e.type == x.type && e.value == x.value && e.velocity == x.velocity;
}

// A grid note counts rows in tens and columns in ones: 81 is pad 0, and 11 is pad 56, from (8 - 1)
// * 8 + 0. A unit of 0 hits no pad; a unit of 9 is the right column, where 29 gives 8 - 2 = 6. On
// the keyboard the 32 white keys from 36 to 89 count up from 0 and part 1 adds 32, so key 36 gives
// pad 32 there. Grid buttons report velocity 0, keyboard buttons the one received.
const InputCase inputCases[] = {
    // Grid layout: pads go by status and velocity, buttons by the velocity alone.
    { "top-left pad pressed", 3, 0, { 0x90, 81, 100 }, Expected { 2, 0, 100 } },
    { "note-on velocity 0 releases", 3, 0, { 0x90, 81, 0 }, Expected { 3, 0, 0 } },
    { "note-off keeps its release velocity", 3, 0, { 0x80, 81, 64 }, Expected { 3, 0, 64 } },
    { "top-right pad", 3, 0, { 0x90, 88, 1 }, Expected { 2, 7, 1 } },
    { "bottom-left pad", 3, 0, { 0x92, 11, 5 }, Expected { 2, 56, 5 } },
    { "bottom-right pad without lights", 2, 0, { 0x90, 18, 127 }, Expected { 2, 63, 127 } },
    { "right column by note", 3, 0, { 0x90, 19, 127 }, Expected { 6, 7, 0 } },
    { "right column note-off with velocity presses", 3, 0, { 0x80, 89, 10 }, Expected { 6, 0, 0 } },
    { "right column by controller", 3, 0, { 0xb0, 89, 127 }, Expected { 6, 0, 0 } },
    { "right column released", 3, 0, { 0xb0, 29, 0 }, Expected { 7, 6, 0 } },
    { "top row, newer models", 3, 0, { 0xb0, 91, 127 }, Expected { 4, 0, 0 } },
    { "top row released", 3, 0, { 0xb0, 91, 0 }, Expected { 5, 0, 0 } },
    { "top row, older models", 3, 0, { 0xb0, 104, 127 }, Expected { 4, 0, 0 } },
    { "last top-row button", 3, 0, { 0xb0, 111, 3 }, Expected { 4, 7, 0 } },
    { "note without a pad", 3, 0, { 0x90, 10, 100 }, std::nullopt },
    { "note 127", 3, 0, { 0x90, 127, 100 }, std::nullopt },
    { "controller 127", 3, 0, { 0xb0, 127, 127 }, std::nullopt },
    { "unmapped controller", 3, 0, { 0xb0, 1, 127 }, std::nullopt },
    { "pitch bend", 3, 0, { 0xe0, 0, 64 }, std::nullopt },
    { "no controller", 1, 0, { 0x90, 81, 100 }, std::nullopt },
    { "unknown controller type", 7, 0, { 0x90, 81, 100 }, std::nullopt },
    // Keyboard layout: white keys C2-F6 play pads 0-31 of the part, black keys are buttons.
    { "lowest white key, part 1", 4, 1, { 0x90, 36, 90 }, Expected { 2, 32, 90 } },
    { "highest white key, part 0", 4, 0, { 0x90, 89, 90 }, Expected { 2, 31, 90 } },
    { "white key released", 4, 0, { 0x80, 40, 30 }, Expected { 3, 2, 30 } },
    { "stop button keeps the velocity", 4, 1, { 0x90, 42, 90 }, Expected { 4, 0, 90 } },
    { "last page key", 4, 0, { 0x90, 82, 90 }, Expected { 6, 7, 90 } },
    { "page key released", 4, 0, { 0x90, 66, 0 }, Expected { 7, 0, 0 } },
    { "below the keyboard", 4, 0, { 0x90, 35, 90 }, std::nullopt },
    { "above the keyboard", 4, 0, { 0x90, 90, 90 }, std::nullopt },
    { "key 127", 4, 0, { 0x90, 127, 90 }, std::nullopt },
    { "controller change on a keyboard", 4, 0, { 0xb0, 91, 127 }, std::nullopt },
    { "stored part outside 0-1", 4, 5, { 0x90, 36, 90 }, std::nullopt },
};
} // namespace

TEST (ControllerInput, TranslatesGridAndKeyboardMessages)
{
    for (const auto& c : inputCases)
    {
        SCOPED_TRACE (c.what);
        vbtest::ControllerFixture f;
        f.set (IDs::launchpadType, c.launchpadType);
        f.set (IDs::kbdPartNo, c.kbdPartNo);
        ControllerInputMap map (f.context, f.mirror);

        std::vector<juce::uint8> raw (c.bytes.begin(), c.bytes.end());
        juce::MidiBuffer midi;
        // The nonzero offset makes an event that lost its place in the block show up below.
        midi.addEvent (raw.data(), (int) raw.size(), 17);
        map.processInput (midi);

        EXPECT_TRUE (midi.isEmpty()) << "controller input never reaches the MIDI output";
        if (! c.event)
        {
            EXPECT_TRUE (f.events.empty());
            continue;
        }
        ASSERT_EQ (f.events.size(), 1u);
        EXPECT_EQ (f.events[0], *c.event);
        EXPECT_EQ (f.events[0].samplePosition, 17);
    }
}

TEST (ControllerInput, EveryPadAnswersOnTheNoteItsLightUses)
{
    vbtest::ControllerFixture f;
    ControllerInputMap map (f.context, f.mirror);
    for (int pad = 0; pad < 64; ++pad)
    {
        // The type setting keeps its default, under which processInput emits nothing, so translate
        // is called directly. Taking the note from padNote means that renumbering only the input
        // or only the lights fails here.
        const auto event = map.translate (juce::MidiMessage::noteOn (1, LaunchpadOut::padNote (pad), (juce::uint8) 100), 0);
        EXPECT_EQ (event.type, LaunchpadEvent::padPressed);
        EXPECT_EQ (event.value, pad);
    }
    EXPECT_EQ (map.gridNoteTable.size(), 128u);
    EXPECT_EQ (map.ccTable[127], -1);
}

TEST (ControllerInput, KeyboardPartSelectorsSwitchThePartEvenWhenInputIsBlocked)
{
    vbtest::ControllerFixture f;
    f.set (IDs::launchpadType, 4);
    f.set (IDs::kbdPartNo, 1);
    ControllerInputMap map (f.context, f.mirror);
    // Joining the thread lets the events be read without a lock, while the posted setting still
    // waits for the message thread.
    auto onAudioThread = [&] (juce::MidiBuffer& midi) {
        std::thread audio ([&] { map.processInput (midi); });
        audio.join();
    };

    // The selector switches to part 0 and is announced; the next key in the same block plays part 0.
    auto midi = bufferOf ({ { 0x90, 37, 70 }, { 0x90, 36, 90 } });
    onAudioThread (midi);
    ASSERT_EQ (f.events.size(), 2u);
    EXPECT_EQ (f.events[0], (Expected { 8, 300, 70 }));
    // Key 36 is the first white key: pad 0 in part 0, but it would be 32 if the stored part 1
    // still applied.
    EXPECT_EQ (f.events[1], (Expected { 2, 0, 90 }));

    // The audio thread never writes the tree: the message thread does, from the posted value.
    EXPECT_EQ ((int) f.context.settings[IDs::kbdPartNo], 1);
    EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { return (int) f.context.settings[IDs::kbdPartNo] == 0; }, 2000));

    // Blocked input emits nothing, but the selector's release still switches the part.
    f.events.clear();
    f.context.blockControllerInput = true;
    midi = bufferOf ({ { 0x80, 63, 0 }, { 0x90, 36, 90 } });
    onAudioThread (midi);
    EXPECT_TRUE (f.events.empty());
    EXPECT_TRUE (midi.isEmpty());
    f.mirror.applyPostedWrites();
    // Back to 1 from the 0 stored in the first half, so key 63 was handled although no event came
    // out.
    EXPECT_EQ ((int) f.context.settings[IDs::kbdPartNo], 1);
}

TEST (ControllerInput, FollowsTheControllerTypeSetting)
{
    vbtest::ControllerFixture f;
    // One map serves both presses: the type is looked up as input is processed, not fixed at
    // construction.
    ControllerInputMap map (f.context, f.mirror);
    auto press = [&] {
        auto midi = bufferOf ({ { 0x90, 81, 100 } });
        map.processInput (midi);
    };

    press(); // the default type is "No controller"
    EXPECT_TRUE (f.events.empty());
    f.set (IDs::launchpadType, 3);
    press();
    EXPECT_EQ (f.events.size(), 1u);
}
