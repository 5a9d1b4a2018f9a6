#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>
#include <vector>

// The framework's MidiBuffer steps from one event to the next by the event's whole size. It once
// added the six bytes of an event's header to the message's size in 16 bits: behind a message of
// 65,530 bytes or more (a host's SysEx of 65,528 data bytes) the search for a time's place stood
// still for good, or stepped into the message's own bytes and read beyond the buffer.
TEST (MidiBufferEvents, MessagesOfEverySizeItHoldsAreSteppedOverWhole)
{
    for (const int size : { 65527, 65529, 65530, 65533, 65535 })
    {
        SCOPED_TRACE (size);
        std::vector<juce::uint8> sysex ((size_t) size, 0x11);
        sysex.front() = 0xf0;
        sysex.back() = 0xf7;

        juce::MidiBuffer buffer;
        ASSERT_TRUE (buffer.addEvent (sysex.data(), size, 0));
        ASSERT_TRUE (buffer.addEvent (sysex.data(), size, 10));
        // Its place lies between the two: the search steps over the first message.
        ASSERT_TRUE (buffer.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 5));

        EXPECT_EQ (buffer.getNumEvents(), 3);
        EXPECT_EQ (buffer.getFirstEventTime(), 0);
        EXPECT_EQ (buffer.getLastEventTime(), 10);
        std::vector<int> times, sizes;
        for (const auto event : buffer)
        {
            times.push_back (event.samplePosition);
            sizes.push_back (event.numBytes);
        }
        EXPECT_EQ (times, (std::vector<int> { 0, 5, 10 }));
        EXPECT_EQ (sizes, (std::vector<int> { size, 3, size }));
    }
}
