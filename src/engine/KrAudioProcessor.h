#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The Velbrook processor: no audio inputs, 16 stereo outputs, MIDI in and out. The same class serves
// the standalone program and the VST3 plug-in; wrapperType tells them apart at run time.
class KrAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numOutputPairs = 16;

    KrAudioProcessor();
    ~KrAudioProcessor() override;

    static BusesProperties makeBusesProperties();

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorParameter* getBypassParameter() const override { return bypass; }

private:
    juce::AudioParameterBool* bypass = nullptr;
    juce::MemoryBlock savedState; // state handed to us by the host, returned unchanged for now

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KrAudioProcessor)
};
