#pragma once

#include "common/TestSupport.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include <gtest/gtest.h>
#include <vector>

namespace vbtest
{
// A processor on a temporary user folder, built as the given wrapper type (the plug-in's VST3 by
// default: the standalone program behaves differently in a few places).
struct ProcessorUnderTest
{
    explicit ProcessorUnderTest (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3)
        : processor (makeProcessor (home, type))
    {
    }

    KrAudioProcessor& operator*() { return *processor; }
    KrAudioProcessor* operator->() { return processor.get(); }
    Context& context() { return processor->getContext(); }
    juce::ValueTree& settings() { return processor->getContext().settings; }

    TempFolder home;
    std::unique_ptr<KrAudioProcessor> processor;

private:
    static std::unique_ptr<KrAudioProcessor> makeProcessor (const TempFolder& folder, juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        auto p = std::make_unique<KrAudioProcessor> (folder.get());
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return p;
    }
};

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

// A box object from JSON text.
inline juce::var box (const juce::String& json)
{
    auto value = juce::JSON::parse (json);
    EXPECT_TRUE (value.isObject()) << json;
    return value;
}
} // namespace vbtest
