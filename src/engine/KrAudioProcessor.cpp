#include "engine/KrAudioProcessor.h"
#include "editor/KrAudioProcessorEditor.h"

KrAudioProcessor::BusesProperties KrAudioProcessor::makeBusesProperties()
{
    BusesProperties props;
    for (int i = 1; i <= numOutputPairs; ++i)
        props = props.withOutput ("Output " + juce::String (i), juce::AudioChannelSet::stereo(), true);
    return props;
}

KrAudioProcessor::KrAudioProcessor()
    : juce::AudioProcessor (makeBusesProperties())
{
    auto p = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false);
    bypass = p.get();
    addParameter (p.release());
}

KrAudioProcessor::~KrAudioProcessor() = default;

const juce::String KrAudioProcessor::getName() const { return "Velbrook"; }

// Hosts' conformance checks reject a program without a name.
const juce::String KrAudioProcessor::getProgramName (int) { return "Default"; }

void KrAudioProcessor::prepareToPlay (double, int) {}
void KrAudioProcessor::releaseResources() {}

bool KrAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty() && ! layouts.getMainInputChannelSet().isDisabled())
        return false;
    // The main output must be stereo; the other pairs are stereo or switched off.
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    for (auto& set : layouts.outputBuses)
        if (! set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;
    return true;
}

void KrAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorEditor* KrAudioProcessor::createEditor()
{
    return new KrAudioProcessorEditor (*this);
}

void KrAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData = savedState;
}

void KrAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data != nullptr && sizeInBytes > 0)
        savedState.replaceAll (data, (size_t) sizeInBytes);
    else
        savedState.reset();
}

// The plug-in wrappers create the processor through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KrAudioProcessor();
}
