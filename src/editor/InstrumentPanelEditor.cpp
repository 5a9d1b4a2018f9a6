/*
 * Turns each selector choice into a write to the shared settings tree, whose listeners react to
 * it; the panel keeps no copy of its own. A panel choice also emits boxesChanged on the launchpad
 * bus. The constructor fills the selectors before it selects the stored channel.
 */
#include "editor/InstrumentPanelEditor.h"

#include "engine/KrAudioProcessor.h"
#include "model/Context.h"

InstrumentPanelEditor::InstrumentPanelEditor (KrAudioProcessor& processor)
    : context (&processor.getContext()),
      settings (&processor.getContext().settings)
{
    setSize (panelWidth, panelHeight);
    setWantsKeyboardFocus (true);
    initPanelSelector();
    initChannelSelector();
    initGroupSelector();
    // Runs after initChannelSelector has added ids 1 to 16, so the stored channel has an item to
    // match.
    updateChannelSelector();
}

InstrumentPanelEditor::~InstrumentPanelEditor() = default;

void InstrumentPanelEditor::initPanelSelector()
{
    addAndMakeVisible (panelSelector);
    // Item ids are stored as panelType unchanged, so they must match its values; 3 is the
    // transient value of the controller panel's layout pulse.
    panelSelector.addItem ("Controller Panel", 1);
    panelSelector.addItem ("Instruent Panel", 2);
    panelSelector.addItem ("Dev Panel", 4);
    panelSelector.onChange = [this] (int id)
    {
        // Written before the event goes out, so its handlers read the new panelType. The editor
        // answers this change through callAsync, so this panel is not removed from inside its own
        // callback.
        settings->setProperty (IDs::panelType, id, nullptr);
        // The controller's lights are sent again for whichever panel now shows.
        LaunchpadEvent event { LaunchpadEvent::boxesChanged, 0, 0, 0 };
        context->launchpadBus.emit (event);
    };
    panelSelector.setComboBounds (10, 10, 150);
}

void InstrumentPanelEditor::initChannelSelector()
{
    addAndMakeVisible (channelSelector);
    channelSelector.setComboBounds (230, 10, 60, 0, 60, 2);
    for (int channel = 1; channel <= 16; ++channel)
        channelSelector.addItem (juce::String (channel), channel);
    channelSelector.setOnChange ([this] (int id) { settings->setProperty (IDs::channelNo, id, nullptr); });
}

void InstrumentPanelEditor::initGroupSelector()
{
    addAndMakeVisible (groupSelector);
    for (int group = 1; group <= 8; ++group)
        groupSelector.addItem (juce::String (group), group);
    groupSelector.addItem ("All", allGroupsId);
    groupSelector.setOnChange ([this] (int id)
    {
        // Group 3 is stored as 3, but "All" (99) as 0; the editor's showInstrumentPanel maps 0
        // back to 99, so both must change together.
        settings->setProperty (IDs::groupNo, id == allGroupsId ? 0 : id, nullptr);
    });
    groupSelector.setComboBounds (345, 10, 60, 15, 90, 3);
}

void InstrumentPanelEditor::updateChannelSelector()
{
    channelSelector.setSelectedId (settings->getProperty (IDs::channelNo), false);
}

void InstrumentPanelEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colour (0xffffffff));
    g.setFont (15.0f);
    g.drawFittedText ("Hello instrument panel ID: " + juce::String ((int) settings->getProperty (IDs::instanceId, 0)),
                      0, 30, panelWidth, 60, juce::Justification::centred, 1);
    g.setFont (12.0f);
    g.drawText ("CHANNEL:", 170, 6, 60, 30, juce::Justification::centredLeft, true);
    g.drawText ("GROUP:", 300, 6, 60, 30, juce::Justification::centredLeft, true);
}
