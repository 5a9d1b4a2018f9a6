#pragma once

#include "launchpad/LaunchpadEditor.h"
#include <juce_audio_processors/juce_audio_processors.h>

class KrAudioProcessor;

// The processor's editor. For now a plain window carrying the product's name and the pad grid.
class KrAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit KrAudioProcessorEditor (KrAudioProcessor&);
    ~KrAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    LaunchpadEditor grid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KrAudioProcessorEditor)
};
