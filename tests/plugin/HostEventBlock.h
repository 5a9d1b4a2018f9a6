// Hands blocks to a loaded VST3 instance as a host's audio thread does, with the host's own event
// list: JUCE's hosting side turns a MidiBuffer into at most 2,048 events a block and builds every
// SysEx message on the heap, so floods and dumps of any size go around it, straight to the plug-in's
// IAudioProcessor::process.
#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#include <vector>

namespace vbtest
{
// The events of one block, as a host lists them.
class HostEvents final : public Steinberg::Vst::IEventList
{
public:
    std::vector<Steinberg::Vst::Event> events;

    void noteOn (int note, int sampleOffset)
    {
        Steinberg::Vst::Event e {};
        e.type = Steinberg::Vst::Event::kNoteOnEvent;
        e.sampleOffset = sampleOffset;
        e.noteOn.pitch = (Steinberg::int16) note;
        e.noteOn.velocity = 100.0f / 127.0f;
        e.noteOn.noteId = -1;
        events.push_back (e);
    }

    // A SysEx event of a librarian's dump: the bytes between F0 and F7, which the caller keeps.
    void sysEx (const std::vector<Steinberg::uint8>& bytes, int sampleOffset)
    {
        Steinberg::Vst::Event e {};
        e.type = Steinberg::Vst::Event::kDataEvent;
        e.sampleOffset = sampleOffset;
        e.data.type = Steinberg::Vst::DataEvent::kMidiSysEx;
        e.data.size = (Steinberg::uint32) bytes.size();
        e.data.bytes = bytes.data();
        events.push_back (e);
    }

    Steinberg::int32 PLUGIN_API getEventCount() override { return (Steinberg::int32) events.size(); }

    Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Steinberg::Vst::Event& e) override
    {
        if (index < 0 || (size_t) index >= events.size())
            return Steinberg::kInvalidArgument;
        e = events[(size_t) index];
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event& e) override
    {
        events.push_back (e);
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Vst::IEventList::iid)
            || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
        {
            *object = this;
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    // Lives on the host's stack or in its fixture: counting references changes nothing.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// The instance's audio processor, fed blocks of 32-bit audio for every bus JUCE's host prepared
// (prepareToPlay first: the instance is then active and processing). The outputs land in `audio`,
// bus after bus, as in JUCE's own processBlock (output pair 2 is channels 4 and 5).
class HostBlocks
{
public:
    HostBlocks (juce::AudioPluginInstance& instance, int blockSize)
        : plugin (instance),
          audio (juce::jmax (1, juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels())), blockSize)
    {
        if (auto* component = static_cast<Steinberg::Vst::IComponent*> (instance.getPlatformSpecificData()))
            component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
        for (const bool isInput : { true, false })
        {
            auto& buses = isInput ? inputs : outputs;
            int channel = 0;
            for (int b = 0; b < instance.getBusCount (isInput); ++b)
            {
                Steinberg::Vst::AudioBusBuffers bus;
                bus.numChannels = instance.getChannelCountOfBus (isInput, b);
                // The processor writes through the pointers, never into the array of them.
                bus.channelBuffers32 = const_cast<float**> (audio.getArrayOfWritePointers()) + channel;
                channel += bus.numChannels;
                buses.push_back (bus);
            }
        }
    }

    ~HostBlocks()
    {
        if (processor != nullptr)
            processor->release();
    }

    bool isReady() const { return processor != nullptr; }

    // One block with these events; true when the plug-in took it.
    bool process (Steinberg::Vst::IEventList& events)
    {
        // Cleared through the write pointers: AudioBuffer::clear() would mark the buffer silent, and
        // the plug-in writes past that mark.
        for (int c = 0; c < audio.getNumChannels(); ++c)
            juce::FloatVectorOperations::clear (audio.getWritePointer (c), audio.getNumSamples());
        Steinberg::Vst::ProcessData data;
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = audio.getNumSamples();
        data.numInputs = (Steinberg::int32) inputs.size();
        data.numOutputs = (Steinberg::int32) outputs.size();
        data.inputs = inputs.empty() ? nullptr : inputs.data();
        data.outputs = outputs.empty() ? nullptr : outputs.data();
        data.inputEvents = &events;
        data.outputEvents = &outputEvents;
        outputEvents.events.clear();
        return processor->process (data) == Steinberg::kResultOk;
    }

    bool process()
    {
        HostEvents none;
        return process (none);
    }

    juce::AudioPluginInstance& plugin;
    juce::AudioBuffer<float> audio;
    HostEvents outputEvents; // what the plug-in sent back in the last block

private:
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    std::vector<Steinberg::Vst::AudioBusBuffers> inputs, outputs;
};
} // namespace vbtest
