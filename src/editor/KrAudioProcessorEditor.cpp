#include "editor/KrAudioProcessorEditor.h"
#include "engine/KrAudioProcessor.h"

KrAudioProcessorEditor::KrAudioProcessorEditor (KrAudioProcessor& p)
    : juce::AudioProcessorEditor (p), grid (p)
{
    setSize (1280, 800);
    addAndMakeVisible (grid);
    grid.setTopLeftPosition (20, 20);
    grid.activate();
}

KrAudioProcessorEditor::~KrAudioProcessorEditor()
{
    // Whatever this editor installed in the processor must not outlive it.
    static_cast<KrAudioProcessor&> (processor).resetEditorCallbacks();
}

void KrAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1f22));
    g.setColour (juce::Colours::white);
    g.setFont (28.0f);
    g.drawText ("Velbrook", getLocalBounds(), juce::Justification::centred);
}
