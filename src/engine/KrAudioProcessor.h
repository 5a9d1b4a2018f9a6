#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <memory>

class Context;
class MidiMappings;
namespace tq { class Theme; }

// The Velbrook processor: no audio inputs, 16 stereo outputs, MIDI in and out. The same class serves
// the standalone program and the VST3 plug-in; wrapperType tells them apart at run time.
class KrAudioProcessor : public juce::AudioProcessor,
                         private juce::ValueTree::Listener
{
public:
    static constexpr int numOutputPairs = 16;

    // The plug-in wrappers use the per-user application-data folder; tests pass a temporary one.
    KrAudioProcessor();
    explicit KrAudioProcessor (const juce::File& userDataFolder);
    ~KrAudioProcessor() override;

    Context& getContext() { return *context; }
    MidiMappings& getMidiMappings() { return *midiMappings; }

    // The theme widgets read; always one of the registry's themes (message thread).
    tq::Theme* currentTheme = nullptr;
    // Filled by the editor; called after every theme switch.
    std::function<void()> onThemeChanged;

    // Selects the theme named by the settings' "theme" in the registry; an unknown name keeps the
    // registry's choice.
    void applyStoredTheme();
    // Selects a theme by name, stores the name in the settings (and so in config.ini) and tells the editor.
    void setTheme (const juce::String& name);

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
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void writeStoredThemeDefault();

    std::unique_ptr<Context> context;
    std::unique_ptr<MidiMappings> midiMappings; // key maps and the groups' note tables
    juce::AudioParameterBool* bypass = nullptr;
    juce::MemoryBlock savedState; // state handed to us by the host, returned unchanged for now

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KrAudioProcessor)
};
