#pragma once

#include "common/ProcessorUnderTest.h"
#include "common/TestSupport.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "samples/SampleLoader.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include <gtest/gtest.h>
#include <vector>

namespace vbtest
{
// Everything emitted on a Context's modal bus while it lives.
struct ModalRecorder
{
    explicit ModalRecorder (Context& c) : context (c)
    {
        id = context.modalBus.subscribe ([this] (ModalTypes type, juce::var payload) { events.push_back ({ type, payload }); });
    }
    ~ModalRecorder() { context.modalBus.unsubscribe (id); }

    std::vector<ModalTypes> types() const
    {
        std::vector<ModalTypes> list;
        for (const auto& e : events)
            list.push_back (e.first);
        return list;
    }

    Context& context;
    int id = -1;
    std::vector<std::pair<ModalTypes, juce::var>> events;
};

// Gives box boxNo a voice on the output pair with a constant level in every frame, and starts it
// repeating: whatever path a block takes, the pair sounds unless the block is silenced.
inline void startConstantVoice (KrAudioProcessor& p, int boxNo, int outputPair, float level = 0.5f)
{
    auto& c = p.getContext();
    {
        const juce::ScopedLock sl (c.sampleLock);
        SampleBuffer b;
        b.audio.setSize (2, 44100);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b.audio.getWritePointer (ch), level, 44100);
        b.sampleRate = 44100.0;
        b.length = 44100;
        b.duration = 1.0;
        b.filePath = "/constant.wav";
        b.numChannels = 2;
        c.sampleStore.push_back (std::move (b));
        SampleVoice v;
        v.bufferIndex = (int) c.sampleStore.size() - 1;
        v.boxNo = boxNo;
        v.output = outputPair;
        v.end = 44100;
        c.voices.push_back (v);
    }
    EXPECT_TRUE (p.getSamplePlayer().playSample (boxNo, 127, 0, 0, 0, true));
}

// The peak of each output pair after one block of processBlock.
inline std::vector<float> renderPairs (KrAudioProcessor& p, juce::MidiBuffer& midi, int frames = 256)
{
    juce::AudioBuffer<float> buffer (32, frames);
    for (int ch = 0; ch < 32; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, frames); // stale data
    p.processBlock (buffer, midi);
    std::vector<float> peaks;
    for (int pair = 0; pair < 16; ++pair)
        peaks.push_back (juce::jmax (buffer.getMagnitude (2 * pair, 0, frames), buffer.getMagnitude (2 * pair + 1, 0, frames)));
    return peaks;
}

// A box object from JSON text.
inline juce::var box (const juce::String& json)
{
    auto value = juce::JSON::parse (json);
    EXPECT_TRUE (value.isObject()) << json;
    return value;
}
} // namespace vbtest
