#pragma once

#include "common/TestSupport.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"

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
} // namespace vbtest
