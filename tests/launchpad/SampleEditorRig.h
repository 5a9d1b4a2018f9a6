#pragma once

#include "launchpad/BoxEditorRig.h"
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
// The box editor rig's processor, prepared as a device would, with a sample box editor at its
// side-panel size. It also records the spinner, the alerts and the confirmations (answered from
// `confirmAnswer`), and writes its audio fixtures into a temporary folder.
struct SampleEditorRig : BoxEditorRig
{
    static constexpr int width = 474, height = 615;

    SampleEditorRig()
    {
        processor().prepareToPlay (44100.0, 512);
        processor().alert = [this] (juce::String title, juce::String message) { alerts.push_back ({ title, message }); };
        processor().confirm = [this] (juce::String title, juce::String message, juce::String button, std::function<void (bool)> result)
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
        editor = std::make_unique<SampleBoxEditor> (processor());
        editor->setBounds (0, 0, width, height);
        editor->setVisible (true);
    }

    ~SampleEditorRig()
    {
        editor.reset();
        context().modalBus.unsubscribe (modalSubscription);
        processor().getSampleLoader().stopLoading();
        processor().resetEditorCallbacks();
        processor().releaseResources();
    }

    SamplePlayerProcessor& player() { return processor().getSamplePlayer(); }
    SampleLoader& loader() { return processor().getSampleLoader(); }

    // A sine WAV of the given length in the rig's folder.
    juce::File writeWav (const juce::String& name, int frames, int channels = 2, double rate = 44100.0,
                         const juce::StringPairArray& metadata = {})
    {
        const auto file = files / name;
        writeAudioFile (file, rate, channels, frames, sine (440.0, rate), 16, metadata);
        return file;
    }

    // Boxes of page 0.
    using BoxEditorRig::setBox;
    using BoxEditorRig::box;
    void setBox (int slot, const juce::String& json) { BoxEditorRig::setBox (0, slot, json); }
    juce::var box (int slot) { return BoxEditorRig::box (0, slot); }
    juce::var sampleTemplate() { return context().settings[IDs::lastSample]; }

    // A sample box for the file in the slot, shown in the editor.
    void showSample (int slot, const juce::File& file, const juce::String& extraJson = {})
    {
        setBox (slot, R"({"type": 5, "id": )" + juce::String (slot + 1) + R"(, "name": "Sine", "color": 3, "filePath": )"
                          + juce::JSON::toString (file.getFullPathName()) + extraJson + "}");
        show (slot);
    }

    // Shows the box; a box without its audio is shown once the loader has loaded it.
    void show (int slot)
    {
        editor->updateFields (box (slot), slot, 0);
        if (editor->loadingAudio)
            EXPECT_TRUE (pumpUntil ([this] { editor->timerCallback(); return ! editor->loadingAudio; }, 20000))
            << "the box's audio never loaded";
    }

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
        processor().processBlock (buffer, midi);
    }

    bool waitForLoader() { return tickUntil ([this] { return ! loader().busy.load() && ! editor->waitingForLoader; }); }

    struct Alert { juce::String title, message; };
    struct Confirm { juce::String title, message, button; };

    TempFolder files;
    std::unique_ptr<SampleBoxEditor> editor;
    std::vector<Alert> alerts;
    std::vector<Confirm> confirms;
    bool confirmAnswer = true;
    juce::StringArray spinnerTitles;
    int spinnerHides = 0;
    int modalSubscription = -1;
};
} // namespace vbtest
