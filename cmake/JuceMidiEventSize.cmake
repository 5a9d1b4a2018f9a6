# JUCE 7.0.5's MidiBuffer keeps each event as a 4-byte time, a 2-byte size and the message, and takes
# messages of up to 65,535 bytes; but the helper that steps from one event to the next added the
# 6-byte header to the size in 16 bits. For a message of 65,530 bytes or more (a SysEx dump of 65,528
# data bytes with its F0 and F7) the step wrapped to 0 to 5 bytes: adding a second event behind such
# a message searched for its place for good (a step of 0) or walked into the message's own bytes as
# if they were events and out of the buffer (1 to 5). The step is now counted in full.

vb_juce_read(midibuffer juce_audio_basics midi/juce_MidiBuffer.cpp)

vb_replace_once(midibuffer
"    inline uint16 getEventTotalSize (const void* d) noexcept
    {
        return (uint16) (getEventDataSize (d) + sizeof (int32) + sizeof (uint16));
    }"
"    inline size_t getEventTotalSize (const void* d) noexcept
    {
        return size_t (getEventDataSize (d)) + sizeof (int32) + sizeof (uint16);
    }")

vb_juce_write_patched(midibuffer)
