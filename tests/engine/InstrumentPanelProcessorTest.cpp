/*
 * Checks how the instrument panel turns notes from the shared note bus into MIDI on its own
 * channel. A test builds the fixture with a panel type, group and channel, emits notes, then runs
 * a block whose buffer enters with host MIDI and comes back with the panel's notes. The fixture
 * has to exist before the emit, since notes wait in the panel for its next block. The later tests
 * send from a second thread and check that the block step neither allocates nor swaps the caller's
 * buffer.
 */
#include "common/TestSupport.h"
#include "engine/InstrumentPanelProcessor.h"
#include "model/AllocationCounter.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include <gtest/gtest.h>
#include <thread>

namespace
{
using Messages = std::vector<std::vector<int>>;

// The events point into the buffer's storage, so their bytes are copied to outlive it.
Messages messagesOf (const juce::MidiBuffer& midi)
{
    Messages out;
    for (const auto m : midi)
        out.push_back ({ m.data, m.data + m.numBytes });
    return out;
}

struct PanelFixture
{
    // A void value leaves the setting unwritten, so the panel's default applies. A 0 is not void
    // and is written.
    PanelFixture (int panelType, const juce::var& groupNo, const juce::var& channelNo)
    {
        context.settings.setProperty (IDs::panelType, panelType, nullptr);
        context.panelType = panelType; // the processor keeps this mirror of the setting
        if (! groupNo.isVoid())
            context.settings.setProperty (IDs::groupNo, groupNo, nullptr);
        if (! channelNo.isVoid())
            context.settings.setProperty (IDs::channelNo, channelNo, nullptr);
    }

    Messages block (std::initializer_list<std::vector<int>> hostMidi = {})
    {
        juce::MidiBuffer midi;
        for (const auto& m : hostMidi)
        {
            std::vector<juce::uint8> raw (m.begin(), m.end());
            midi.addEvent (raw.data(), (int) raw.size(), 0);
        }
        // The buffer is input and output at once; what is read back is what the panel left in it.
        panel.processBlock (midi);
        return messagesOf (midi);
    }

    vbtest::TempFolder folder;
    Context context { folder.get() };
    InstrumentPanelProcessor panel { context };
};
} // namespace

TEST (InstrumentPanel, RoutesNotesByGroupAndChannel)
{
    struct Case
    {
        const char* what;
        int panelType;
        juce::var groupNo, channelNo;
        bool noteOn;
        int note, velocity, group;
        Messages expected;
    };
    // Channel 10 gives status 0x99, and channels outside 1 to 16 are limited, so 0 becomes 0x90
    // and 20 becomes 0x9f. Note 188 keeps its low seven bits, 188 - 128 = 60, while velocity 200
    // is capped at 127 instead of masked to 72.
    const Case cases[] = {
        { "controller panel", 1, 3, 10, true, 60, 100, 3, {} },
        { "own group", 2, 3, 10, true, 60, 100, 3, { { 0x99, 60, 100 } } },
        { "another group", 2, 3, 10, true, 60, 100, 4, {} },
        { "a note of every group", 2, 3, 10, true, 60, 100, 0, { { 0x99, 60, 100 } } },
        { "an instance of every group", 2, 0, 10, true, 60, 100, 5, { { 0x99, 60, 100 } } },
        { "note-off", 2, 3, 10, false, 60, 0, 3, { { 0x89, 60, 0 } } },
        { "channel 0 sends on 1", 2, 3, 0, true, 60, 100, 3, { { 0x90, 60, 100 } } },
        { "channel 20 sends on 16", 2, 3, 20, true, 60, 100, 3, { { 0x9f, 60, 100 } } },
        { "defaults: group 1, channel 10", 2, {}, {}, true, 60, 100, 1, { { 0x99, 60, 100 } } },
        { "note masked, velocity with bit 7 is 127", 2, 3, 10, true, 188, 200, 3, { { 0x99, 60, 127 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PanelFixture f (c.panelType, c.groupNo, c.channelNo);
        noteBus().emit (0, c.noteOn, c.note, c.velocity, c.group);
        EXPECT_EQ (f.block(), c.expected);
        EXPECT_TRUE (f.block().empty()) << "each note goes out once";
    }
}

TEST (InstrumentPanel, HostMidiNeverPassesAndNoteOffFollowsItsNoteOn)
{
    PanelFixture f (2, 1, 1);
    // With no notes waiting, the output is empty even though the host sent two messages.
    EXPECT_TRUE (f.block ({ { 0x90, 36, 100 }, { 0xb0, 1, 2 } }).empty());

    noteBus().emit (0, true, 64, 90, 1);
    noteBus().emit (1, false, 64, 0, 1);
    EXPECT_EQ (f.block ({ { 0x90, 36, 100 } }), (Messages { { 0x90, 64, 90 }, { 0x80, 64, 0 } }));
}

TEST (InstrumentPanel, NotesFromAnotherThreadAreNeitherLostNorTorn)
{
    // Group 0 takes notes of all groups, so none of the sender's notes is filtered out.
    PanelFixture f (2, 0, 10);
    constexpr int numNotes = 2000;
    int received = 0;

    std::thread sender ([] {
        for (int i = 0; i < numNotes; ++i)
            noteBus().emit (0, true, i % 128, 100, 1);
    });
    juce::MidiBuffer midi;
    // The block limit ends the loop if notes go missing, so the test fails at the count instead of
    // hanging.
    for (int blocks = 0; blocks < 100000 && received < numNotes; ++blocks)
    {
        midi.clear();
        f.panel.processBlock (midi);
        for (const auto m : midi)
        {
            // A note read half-written could show up as a wrong length or status.
            ASSERT_EQ (m.numBytes, 3);
            EXPECT_EQ (m.data[0], 0x99);
            ++received;
        }
        if (blocks % 64 == 0)
            std::this_thread::yield();
    }
    sender.join();
    // One more block after the join picks up what the loop left behind. The exact count then rules
    // out notes sent twice as well as lost ones.
    midi.clear();
    f.panel.processBlock (midi);
    received += midi.getNumEvents();
    EXPECT_EQ (received, numNotes);
}

TEST (InstrumentPanel, BlockStepAllocatesNothing)
{
    PanelFixture f (2, 1, 10);
    juce::MidiBuffer host;
    host.ensureSize (1024);
    for (int block = 0; block < 20; ++block)
    {
        noteBus().emit (0, true, 60, 100, 1);
        // The host's note must be gone afterwards: the one event left is the panel's own.
        const juce::uint8 incoming[] = { 0x90, 1, 1 };
        host.addEvent (incoming, 3, 0);

        const vbtest::ScopedAllocationCount count;
        f.panel.processBlock (host);
        EXPECT_EQ (count.count(), 0);
        EXPECT_EQ (host.getNumEvents(), 1);
        host.clear();
    }
}

// The block's buffer keeps its own storage, reserved for a whole block of host MIDI (the framework's
// buffers grow with realloc, which no operator-new count sees).
TEST (InstrumentPanel, TheBlocksBufferKeepsItsRoom)
{
    PanelFixture f (2, 1, 10);
    juce::MidiBuffer host;
    host.ensureSize (64 * 1024);
    // The storage address is remembered, because a grown or exchanged buffer would normally show a
    // different one.
    const auto* room = host.data.begin();
    for (int block = 0; block < 3; ++block)
    {
        noteBus().emit (0, true, 60, 100, 1);
        const juce::uint8 incoming[] = { 0x90, 1, 1 };
        host.addEvent (incoming, 3, 0);
        f.panel.processBlock (host);
        EXPECT_EQ (host.getNumEvents(), 1);
        EXPECT_EQ (host.data.begin(), room);
        host.clear();
    }
}
