# JUCE 7.0.5's VST3 wrapper turned the host's events of a block into the block's MidiBuffer one by one
# with MidiBuffer::addEvent, which looks for each event's place from the start of the buffer and moves
# everything behind it: a flood of events cost time with the square of their count (100,000 note-ons
# took seconds in one block), and the buffer grew, and every SysEx message was built in two heap
# blocks, on the audio thread. Now each event is written behind the last into room reserved when the
# plug-in is prepared, a SysEx message straight from the host's bytes; the block is put in time order
# afterwards, only when the host did not send it so. A message the buffer cannot hold (more than
# 65,535 bytes) and what a flood brings beyond the block's room are left out; the audio thread
# allocates nothing for the host's MIDI.
#
# The conversion lives in the wrapper's copy of juce_VST3Common.h (it uses the private per-event
# conversions of MidiEventList); the wrapper includes that copy, and the VST3 client's unit includes
# the changed wrapper. The host side (juce_audio_processors) keeps the installed header.

set(vb_client "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(vb_client_patched "${VB_JUCE_PATCHED_DIR}/juce_audio_plugin_client")

vb_juce_read(vst3common juce_audio_processors format_types/juce_VST3Common.h)

vb_replace_once(vst3common
"    static void toMidiBuffer (MidiBuffer& result, Steinberg::Vst::IEventList& eventList)
    {
        const auto numEvents = eventList.getEventCount();

        for (Steinberg::int32 i = 0; i < numEvents; ++i)
        {
            Steinberg::Vst::Event e;

            if (eventList.getEvent (i, e) != Steinberg::kResultOk)
                continue;

            if (const auto message = toMidiMessage (e))
                result.addEvent (*message, e.sampleOffset);
        }
    }"
"    // Room for one block's MIDI from the host, reserved before processing starts.
    struct HostMidiStorage
    {
        // The host's events of a block fill its MIDI up to this many bytes: two SysEx messages of the
        // largest size a MidiBuffer holds, or some 29,000 short messages. A flood beyond that is cut.
        static constexpr int maxHostBytes = 256 * 1024;
        // Kept free behind them for the messages the processor adds to the block itself.
        static constexpr int processorBytes = 64 * 1024;

        void prepare (MidiBuffer& block)
        {
            block.ensureSize ((size_t) (maxHostBytes + processorBytes));
            copy.ensureStorageAllocated (maxHostBytes + processorBytes);
            // An event takes a 6-byte header and at least one byte of message.
            order.reserve ((size_t) (maxHostBytes + processorBytes) / 7);
        }

        Array<uint8> copy;                      // the block as the host sent it, while it is put in time order
        std::vector<std::pair<int, int>> order; // (time, offset in copy) of each of its events
    };

    // Turns a block's host events into the block's MIDI in time proportional to their number and
    // without allocating (see HostMidiStorage): each event is written behind the last, and the block
    // is put in time order afterwards only when the host did not send it so (events of one time keep
    // the host's order, as MidiBuffer::addEvent keeps them).
    static void toMidiBuffer (MidiBuffer& result, Steinberg::Vst::IEventList& eventList, HostMidiStorage& storage)
    {
        const auto numEvents = eventList.getEventCount();
        bool inTimeOrder = true;
        int lastTime = result.isEmpty() ? std::numeric_limits<int>::min() : result.getLastEventTime();

        for (Steinberg::int32 i = 0; i < numEvents; ++i)
        {
            Steinberg::Vst::Event e;

            if (eventList.getEvent (i, e) != Steinberg::kResultOk)
                continue;

            bool added = false;

            if (e.type == Steinberg::Vst::Event::kDataEvent)
            {
                // Written from the host's bytes: a MidiMessage of this size would be allocated. As
                // MidiBuffer::addEvent reads it, the message ends at its first F7.
                if (e.data.bytes == nullptr && e.data.size > 0)
                    continue;

                const auto* endMark = e.data.size > 0 ? static_cast<const uint8*> (std::memchr (e.data.bytes, 0xf7, e.data.size))
                                                      : nullptr;
                const auto bodySize = endMark != nullptr ? (size_t) (endMark - e.data.bytes) + 1 : (size_t) e.data.size;
                const uint8 start = 0xf0, end = 0xf7;
                added = appendEvent (result.data, e.sampleOffset, { { &start, 1 }, { e.data.bytes, bodySize },
                                                                    { &end, endMark != nullptr ? (size_t) 0 : (size_t) 1 } });
            }
            else if (const auto message = toMidiMessage (e))
            {
                added = appendEvent (result.data, e.sampleOffset, { { message->getRawData(), (size_t) message->getRawDataSize() } });
            }

            if (added)
            {
                inTimeOrder = inTimeOrder && e.sampleOffset >= lastTime;
                lastTime = e.sampleOffset;
            }
        }

        if (! inTimeOrder)
            putInTimeOrder (result, storage);
    }")

vb_replace_once(vst3common
"private:
    enum class EventConversionKind"
"private:
    struct Bytes
    {
        const void* start;
        size_t size;
    };

    // Appends one event in MidiBuffer's layout (time, 16-bit size, message) when it is a message the
    // buffer can hold and the block has room for it.
    static bool appendEvent (Array<uint8>& data, int time, std::initializer_list<Bytes> parts)
    {
        size_t messageSize = 0;

        for (const auto& part : parts)
            messageSize += part.size;

        const auto eventSize = sizeof (int32) + sizeof (uint16) + messageSize;

        if (messageSize > std::numeric_limits<uint16>::max()
            || (size_t) data.size() + eventSize > (size_t) HostMidiStorage::maxHostBytes)
            return false;

        const auto at = data.size();
        data.resize (at + (int) eventSize); // within the room reserved: nothing is allocated
        auto* d = data.begin() + at;
        writeUnaligned<int32> (d, time);
        writeUnaligned<uint16> (d + sizeof (int32), (uint16) messageSize);
        d += sizeof (int32) + sizeof (uint16);

        for (const auto& part : parts)
        {
            if (part.size > 0)
                std::memcpy (d, part.start, part.size);

            d += part.size;
        }

        return true;
    }

    static void putInTimeOrder (MidiBuffer& block, HostMidiStorage& storage)
    {
        auto& copy = storage.copy;
        const auto size = block.data.size();
        copy.resize (size);
        std::memcpy (copy.begin(), block.data.begin(), (size_t) size);

        // The block holds at most maxHostBytes here, so order's reserved room takes every event.
        storage.order.clear();

        for (int at = 0; at < size && storage.order.size() < storage.order.capacity();)
        {
            storage.order.emplace_back (readUnaligned<int32> (copy.begin() + at), at);
            at += (int) (sizeof (int32) + sizeof (uint16)) + readUnaligned<uint16> (copy.begin() + at + sizeof (int32));
        }

        // Each offset is unique, so equal times keep their order. std::sort allocates nothing.
        std::sort (storage.order.begin(), storage.order.end());

        auto* out = block.data.begin();

        for (const auto& event : storage.order)
        {
            const auto* from = copy.begin() + event.second;
            const auto eventSize = sizeof (int32) + sizeof (uint16) + readUnaligned<uint16> (from + sizeof (int32));
            std::memcpy (out, from, eventSize);
            out += eventSize;
        }
    }

    enum class EventConversionKind")

vb_write_if_changed("${vb_client_patched}/juce_VST3Common.h" "${vst3common}")

vb_juce_read(vst3wrapper juce_audio_plugin_client VST3/juce_VST3_Wrapper.cpp)

vb_replace_once(vst3wrapper
"#include <juce_audio_processors/format_types/juce_VST3Common.h>"
"#include \"${vb_client_patched}/juce_VST3Common.h\"")
vb_replace_once(vst3wrapper "#include \"../utility/juce_CheckSettingMacros.h\"
#include \"../utility/juce_IncludeSystemHeaders.h\"
#include \"../utility/juce_IncludeModuleHeaders.h\"
#include \"../utility/juce_WindowsHooks.h\"
#include \"../utility/juce_LinuxMessageThread.h\""
"#include \"${vb_client}/utility/juce_CheckSettingMacros.h\"
#include \"${vb_client}/utility/juce_IncludeSystemHeaders.h\"
#include \"${vb_client}/utility/juce_IncludeModuleHeaders.h\"
#include \"${vb_client}/utility/juce_WindowsHooks.h\"
#include \"${vb_client}/utility/juce_LinuxMessageThread.h\"")

vb_replace_once(vst3wrapper
"            MidiEventList::toMidiBuffer (midiBuffer, *data.inputEvents);"
"            MidiEventList::toMidiBuffer (midiBuffer, *data.inputEvents, hostMidiStorage);")

vb_replace_once(vst3wrapper
"        midiBuffer.ensureSize (2048);
        midiBuffer.clear();"
"        hostMidiStorage.prepare (midiBuffer);
        midiBuffer.clear();")

vb_replace_once(vst3wrapper
"    MidiBuffer midiBuffer;
    ClientBufferMapper bufferMapper;"
"    MidiBuffer midiBuffer;
    MidiEventList::HostMidiStorage hostMidiStorage; // room for the host's MIDI of one block
    ClientBufferMapper bufferMapper;")

string(FIND "${vst3wrapper}" "#include \"../" vb_relative)
if(NOT vb_relative EQUAL -1)
    message(FATAL_ERROR "JucePatches: the installed juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp includes more files by a relative path")
endif()
vb_write_if_changed("${vb_client_patched}/VST3/juce_VST3_Wrapper.cpp" "${vst3wrapper}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${vb_client}/VST3/juce_VST3_Wrapper.cpp")

# The VST3 client's unit, copied beside the changed wrapper (it includes only the wrapper).
file(READ "${vb_client}/juce_audio_plugin_client_VST3.cpp" vst3unit)
string(REPLACE "\r" "" vst3unit "${vst3unit}")
string(REGEX MATCHALL "#include [\"<][^\">]*[\">]" vb_unit_includes "${vst3unit}")
if(NOT vb_unit_includes STREQUAL "#include \"VST3/juce_VST3_Wrapper.cpp\"")
    message(FATAL_ERROR "JucePatches: the installed juce_audio_plugin_client_VST3.cpp includes more than the wrapper: ${vb_unit_includes}")
endif()
vb_write_if_changed("${vb_client_patched}/juce_audio_plugin_client_VST3.cpp" "${vst3unit}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${vb_client}/juce_audio_plugin_client_VST3.cpp")

vb_juce_swap_unit(juce_audio_plugin_client_VST3 "${vb_client}/juce_audio_plugin_client_VST3.cpp"
                  "${vb_client_patched}/juce_audio_plugin_client_VST3.cpp")
