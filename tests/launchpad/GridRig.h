#pragma once

#include "common/GuiHarness.h"
#include "engine/LoadedBox.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "launchpad/LaunchpadEditor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include <vector>

namespace vbtest
{
// A real processor, prepared as a device would, with the pad grid on it: laid out at its design
// size, active and subscribed as the editor shell leaves it, but ticked by hand (timerCallback).
// It records every event on the Context's launchpad bus.
struct GridRig
{
    GridRig()
    {
        processor->prepareToPlay (44100.0, 512);
        grid = std::make_unique<LaunchpadEditor> (*processor);
        grid->setBounds (0, 0, grid->designWidth, grid->designHeight);
        grid->setVisible (true);
        grid->setActive (true);
        grid->subscribeEvents();
        events.reserve (256);
        subscription = context().launchpadBus.subscribe ([this] (LaunchpadEvent& e) {
            if (events.size() < events.capacity())
                events.push_back (e);
        });
        mouse = std::make_unique<Mouse> (*grid);
    }

    ~GridRig()
    {
        context().launchpadBus.unsubscribe (subscription);
        mouse.reset();
        grid.reset();
        processor->releaseResources();
    }

    Context& context() { return processor.context(); }
    juce::ValueTree& settings() { return processor.settings(); }

    // Puts a box (JSON) into a slot of a page of the live document.
    void setBox (int page, int slot, const juce::String& json)
    {
        context().project[IDs::pages][page].getArray()->set (slot, juce::JSON::parse (json));
    }

    // Rebuilds the shown page's box states, as an edit does, and takes one tick.
    void showPage (int page = 0)
    {
        context().boxStateTable.updatePage (context().project[IDs::pages][page]);
        grid->timerCallback();
    }

    // A second of sine audio for box n on output pair `out`, as the loader leaves a loaded box.
    void loadAudio (int boxNo, int out = 0)
    {
        const auto file = home / ("box" + juce::String (boxNo) + ".wav");
        writeAudioFile (file, 44100.0, 2, 44100, sine (440.0, 44100.0));
        loadFileIntoBox (context(), boxNo, file, out);
    }

    bool playing (int boxNo) { return processor->getSamplePlayer().isSamplePlaying (boxNo); }

    // The centre of a cell, and a point of its hot corner, in grid coordinates.
    static juce::Point<float> cellCentre (int cell)
    {
        return { 8.0f + 63.0f * (float) (cell % 8) + 30.0f, 74.0f + 63.0f * (float) (cell / 8) + 30.0f };
    }
    static juce::Point<float> hotCorner (int cell)
    {
        return { 8.0f + 63.0f * (float) (cell % 8) + 7.0f, 74.0f + 63.0f * (float) (cell / 8) + 7.0f };
    }

    // Cell repaints asked for by all cells together so far.
    int cellRepaints()
    {
        int n = 0;
        for (int cell = 0; cell < LaunchpadEditor::numCells; ++cell)
            n += grid->getCell (cell).repaintRequests;
        return n;
    }

    TempFolder home;
    ProcessorUnderTest processor;
    std::unique_ptr<LaunchpadEditor> grid;
    std::unique_ptr<Mouse> mouse;
    std::vector<LaunchpadEvent> events;
    int subscription = -1;
};
} // namespace vbtest
