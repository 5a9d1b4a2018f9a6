#pragma once

#include "engine/KrAudioProcessor.h"
#include "launchpad/LaunchpadEditor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace vbbench
{
// A processor prepared as a device would, on a temporary per-user folder, with the pad grid on it:
// laid out, active and subscribed, but ticked by hand.
struct GridBenchRig
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File userData = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("velbrook-bench-grid-" + juce::Uuid().toDashedString());
    std::unique_ptr<KrAudioProcessor> processor;
    std::unique_ptr<LaunchpadEditor> grid;

    GridBenchRig()
    {
        userData.createDirectory();
        processor = std::make_unique<KrAudioProcessor> (userData);
        processor->prepareToPlay (44100.0, 512);
        grid = std::make_unique<LaunchpadEditor> (*processor);
        grid->setBounds (0, 0, grid->designWidth, grid->designHeight);
        grid->setVisible (true);
        grid->setActive (true);
        grid->subscribeEvents();
    }

    ~GridBenchRig()
    {
        grid.reset();
        processor->releaseResources();
        processor.reset();
        userData.deleteRecursively();
    }

    Context& context() { return processor->getContext(); }

    void setBox (int slot, const juce::String& json)
    {
        context().project[IDs::pages][0].getArray()->set (slot, juce::JSON::parse (json));
    }
};
} // namespace vbbench
