#pragma once

#include "common/GuiHarness.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "launchpad/SampleBoxEditor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "samples/SampleLoader.h"

#include <vector>

namespace vbtest
{
// A real processor, prepared as a device would, with a sample box editor at its side-panel size. It
// records the spinner, the alerts, the confirmations (answered from `confirmAnswer`) and the
// launchpad events, and writes its audio fixtures into a temporary folder.
struct SampleEditorRig
{
    static constexpr int width = 474, height = 615;

    SampleEditorRig()
    {
        processor->prepareToPlay (44100.0, 512);
        processor->alert = [this] (juce::String title, juce::String message) { alerts.push_back ({ title, message }); };
        processor->confirm = [this] (juce::String title, juce::String message, juce::String button, std::function<void (bool)> result)
        {
            confirms.push_back ({ title, message, button });
            result (confirmAnswer);
        };
        modalSubscription = context().modalBus.subscribe ([this] (ModalTypes type, juce::var payload)
        {
            if (type == ModalTypes::showSpinner)
                spinnerTitles.add (payload["title"].toString());
            else if (type == ModalTypes::hideSpinner)
                ++spinnerHides;
        });
        events.reserve (256);
        launchpadSubscription = context().launchpadBus.subscribe ([this] (LaunchpadEvent& e)
        {
            if (events.size() < events.capacity())
                events.push_back (e);
        });
        editor = std::make_unique<SampleBoxEditor> (*processor);
        editor->setBounds (0, 0, width, height);
        editor->setVisible (true);
    }

    ~SampleEditorRig()
    {
        editor.reset();
        context().launchpadBus.unsubscribe (launchpadSubscription);
        context().modalBus.unsubscribe (modalSubscription);
        processor->getSampleLoader().stopLoading();
        processor->resetEditorCallbacks();
        processor->releaseResources();
    }

    Context& context() { return processor.context(); }
    SamplePlayerProcessor& player() { return processor->getSamplePlayer(); }
    SampleLoader& loader() { return processor->getSampleLoader(); }

    // A sine WAV of the given length in the rig's folder.
    juce::File writeWav (const juce::String& name, int frames, int channels = 2, double rate = 44100.0,
                         const juce::StringPairArray& metadata = {})
    {
        const auto file = files / name;
        writeAudioFile (file, rate, channels, frames, sine (440.0, rate), 16, metadata);
        return file;
    }

    // Puts a box (JSON) into a slot of page 0.
    void setBox (int slot, const juce::String& json)
    {
        context().project[IDs::pages][0].getArray()->set (slot, juce::JSON::parse (json));
    }

    juce::var box (int slot) { return context().project[IDs::pages][0][slot]; }
    juce::var sampleTemplate() { return context().settings[IDs::lastSample]; }

    // A sample box for the file in the slot, shown in the editor.
    void showSample (int slot, const juce::File& file, const juce::String& extraJson = {})
    {
        setBox (slot, R"({"type": 5, "id": )" + juce::String (slot + 1) + R"(, "name": "Sine", "color": 3, "filePath": )"
                          + juce::JSON::toString (file.getFullPathName()) + extraJson + "}");
        show (slot);
    }

    void show (int slot) { editor->updateFields (box (slot), slot); }

    // Runs timer ticks (and the message loop between them) until the condition holds.
    bool tickUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
    {
        return pumpUntil ([&] { editor->timerCallback(); renderBlock(); return condition(); }, timeoutMs);
    }

    // One block through the processor, as the device would, so voices advance.
    void renderBlock()
    {
        juce::AudioBuffer<float> buffer (32, 512);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    bool waitForLoader() { return tickUntil ([this] { return ! loader().busy.load() && ! editor->waitingForLoader; }); }

    struct Alert { juce::String title, message; };
    struct Confirm { juce::String title, message, button; };

    ProcessorUnderTest processor;
    TempFolder files;
    std::unique_ptr<SampleBoxEditor> editor;
    std::vector<Alert> alerts;
    std::vector<Confirm> confirms;
    bool confirmAnswer = true;
    juce::StringArray spinnerTitles;
    int spinnerHides = 0;
    std::vector<LaunchpadEvent> events;
    int modalSubscription = -1, launchpadSubscription = -1;
};
} // namespace vbtest
