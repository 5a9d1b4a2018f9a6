#pragma once

#include "common/GuiHarness.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "samples/SampleLoader.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace vbtest
{
// A real processor, prepared as a device would, for the side panels right of the grid, with the test
// playing the user: it records the grid commands and other requests on the modal bus, the launchpad
// events, the confirmations asked for and the alerts shown; confirmations are answered with `confirmAnswer`.
struct SidePanelRig
{
    SidePanelRig()
    {
        processor->prepareToPlay (44100.0, 512);
        modalSubscription = context().modalBus.subscribe ([this] (ModalTypes type, juce::var payload)
        {
            modal.push_back ({ type, type == ModalTypes::launchpadCommand ? getLaunchpadCommandCode (payload) : 0,
                               payload[IDs::title].toString() });
        });
        launchpadEvents.reserve (1024);
        launchpadSubscription = context().launchpadBus.subscribe ([this] (LaunchpadEvent& e)
        {
            if (launchpadEvents.size() < launchpadEvents.capacity())
                launchpadEvents.push_back (e);
        });
        processor->confirm = [this] (juce::String title, juce::String message, juce::String button,
                                     std::function<void (bool)> result)
        {
            confirmations.add (title + "|" + message + "|" + button);
            result (confirmAnswer);
        };
        processor->alert = [this] (juce::String title, juce::String message) { alerts.add (title + "|" + message); };
    }

    ~SidePanelRig()
    {
        auto& loader = processor->getSampleLoader();
        loader.prepared = true; // a job held back by a test may end now
        pumpUntil ([&] { return ! loader.busy.load(); }, 10000);
        processor->resetEditorCallbacks();
        context().modalBus.unsubscribe (modalSubscription);
        context().launchpadBus.unsubscribe (launchpadSubscription);
        pumpMessages (5);
        processor->releaseResources();
    }

    Context& context() { return processor.context(); }
    juce::ValueTree& settings() { return processor.settings(); }
    SampleLoader& loader() { return processor->getSampleLoader(); }

    // A box (JSON) at a slot of a page of the live document; returns the box object.
    juce::var& setBox (int page, int slot, const juce::String& json)
    {
        auto& boxes = *context().project[IDs::pages][page].getArray();
        boxes.set (slot, juce::JSON::parse (json));
        return boxes.getReference (slot);
    }
    juce::var& box (int page, int slot) { return context().project[IDs::pages][page].getArray()->getReference (slot); }

    // Selects the inclusive rectangle of columns and rows on the current page.
    void select (int left, int top, int right, int bottom)
    {
        auto& c = context();
        c.selectionActive = true;
        c.selectionLeft = left;
        c.selectionTop = top;
        c.selectionRight = right;
        c.selectionBottom = bottom;
    }

    // A loop of drum hits on every beat: `beats` beats at `bpm`, its tempo in its name.
    juce::File loopFile (const juce::String& name, double bpm, int beats = 4)
    {
        auto file = files / name;
        const double beat = 60.0 / bpm;
        const int frames = (int) std::lround (beats * beat * 44100.0);
        EXPECT_TRUE (writeAudioFile (file, 44100.0, 1, frames, [beat] (int, int frame)
        {
            const double t = std::fmod (frame / 44100.0, beat);
            return (float) (0.9 * std::exp (-t / 0.15) * std::sin (juce::MathConstants<double>::twoPi * 100.0 * t));
        }));
        return file;
    }

    // Holds the sample loader busy with a job that waits for the device until release.
    void holdLoaderBusy()
    {
        auto& l = loader();
        ASSERT_FALSE (l.busy.load());
        l.prepared = false;
        l.startJob (SampleLoader::jobAllBoxes);
    }
    void releaseLoader() { loader().prepared = true; }

    // Grid command codes sent so far, in order.
    std::vector<int> commands() const
    {
        std::vector<int> codes;
        for (const auto& m : modal)
            if (m.type == ModalTypes::launchpadCommand)
                codes.push_back (m.code);
        return codes;
    }
    int count (ModalTypes type) const
    {
        int n = 0;
        for (const auto& m : modal)
            n += m.type == type ? 1 : 0;
        return n;
    }
    int count (int launchpadEventType) const
    {
        int n = 0;
        for (const auto& e : launchpadEvents)
            n += e.type == launchpadEventType ? 1 : 0;
        return n;
    }
    juce::StringArray spinnerTitles() const
    {
        juce::StringArray titles;
        for (const auto& m : modal)
            if (m.type == ModalTypes::showSpinner)
                titles.add (m.title);
        return titles;
    }

    struct ModalRecord
    {
        ModalTypes type;
        int code;
        juce::String title;
    };

    ProcessorUnderTest processor;
    TempFolder files;
    std::vector<ModalRecord> modal;
    std::vector<LaunchpadEvent> launchpadEvents;
    juce::StringArray confirmations; // "title|message|button"
    juce::StringArray alerts;        // "title|message"
    bool confirmAnswer = true;
    int modalSubscription = -1;
    int launchpadSubscription = -1;
};
} // namespace vbtest
