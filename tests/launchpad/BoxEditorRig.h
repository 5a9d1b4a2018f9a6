#pragma once

#include "common/GuiHarness.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "model/JsonText.h"

#include <gtest/gtest.h>
#include <vector>

namespace vbtest
{
// A real processor for one box editor page, with a record of what the page announced: launchpad
// events and export requests on the processor's buses, note events on the process-wide note bus.
struct BoxEditorRig
{
    struct NoteRecord
    {
        int samplePosition, noteNumber, velocity, group;
        bool noteOn;
    };

    explicit BoxEditorRig (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST3)
        : owned (wrapper)
    {
        launchpadId = context().launchpadBus.subscribe ([this] (LaunchpadEvent& e) { launchpadEvents.push_back (e); });
        modalId = context().modalBus.subscribe ([this] (ModalTypes type, juce::var payload) {
            if (type == ModalTypes::showExportModal)
                exported.add (payload.toString());
        });
        noteId = noteBus().subscribe ([this] (int position, bool on, int note, int velocity, int group) {
            notes.push_back ({ position, note, velocity, group, on });
        });
    }

    ~BoxEditorRig()
    {
        noteBus().unsubscribe (noteId);
        context().modalBus.unsubscribe (modalId);
        context().launchpadBus.unsubscribe (launchpadId);
    }

    KrAudioProcessor& processor() { return *owned; }
    Context& context() { return owned.context(); }
    juce::ValueTree& settings() { return owned.settings(); }
    void setTheme (const juce::String& name) { owned->setTheme (name); }

    juce::var& page (int p = 0) { return context().project[IDs::pages].getArray()->getReference (p); }
    // Puts a box (JSON) into a slot of a page of the live document and returns its object.
    juce::DynamicObject* setBox (int p, int slot, const juce::String& json)
    {
        page (p).getArray()->set (slot, JsonText::parse (json));
        return page (p)[slot].getDynamicObject();
    }
    juce::var box (int p, int slot) { return page (p)[slot]; }

    int countBoxesChanged() const
    {
        return (int) std::count_if (launchpadEvents.begin(), launchpadEvents.end(), [] (const LaunchpadEvent& e) {
            return e.type == LaunchpadEvent::boxesChanged && e.value == 0 && e.velocity == 0 && e.samplePosition == 0;
        });
    }

    ThemeScope themeScope;
    ProcessorUnderTest owned;
    std::vector<LaunchpadEvent> launchpadEvents;
    juce::StringArray exported;
    std::vector<NoteRecord> notes;
    int launchpadId = -1, modalId = -1, noteId = -1;
};

// The centre of the cell of a grid that holds `index`, found through the grid's own hit test, in the
// coordinates of `root`.
template <typename Grid>
juce::Point<float> cellCentreIn (juce::Component& root, Grid& grid, int index)
{
    juce::Point<float> sum;
    int count = 0;
    for (int y = 0; y < grid.getHeight(); ++y)
        for (int x = 0; x < grid.getWidth(); ++x)
            if (grid.cellAt (x, y) == index)
            {
                sum += juce::Point<float> ((float) x, (float) y);
                ++count;
            }
    EXPECT_GT (count, 0) << "no cell " << index;
    const auto local = count > 0 ? sum / (float) count : juce::Point<float>();
    return root.getLocalPoint (&grid, local);
}
} // namespace vbtest
