#include "editor/KrAudioProcessorEditor.h"
#include "engine/KrAudioProcessor.h"

KrAudioProcessorEditor::KrAudioProcessorEditor (KrAudioProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    setSize (1280, 800);
}

KrAudioProcessorEditor::~KrAudioProcessorEditor() = default;

void KrAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1f22));
    g.setColour (juce::Colours::white);
    g.setFont (28.0f);
    g.drawText ("Velbrook", getLocalBounds(), juce::Justification::centred);
}
