#pragma once

#include "common/GuiHarness.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "launchpad/LoopBoxEditor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/SampleLoader.h"
#include <gtest/gtest.h>
#include <vector>

namespace vbtest
{
// A real processor prepared as a device would, with a loop box editor on it at the side panel's
// size. It records the Context's modal and launchpad events, answers confirmations and alerts,
// and renders blocks on demand.
struct LoopBoxRig
{
    static constexpr int width = 465;
    static constexpr int height = 640;

    LoopBoxRig()
    {
        processor->prepareToPlay (44100.0, 512);
        settings().setProperty (IDs::timelineActive, false, nullptr);
        editor = std::make_unique<LoopBoxEditor> (*processor);
        editor->setBounds (0, 0, width, height);
        editor->setVisible (true);
        modalSubscription = context().modalBus.subscribe ([this] (ModalTypes type, juce::var payload)
                                                          { modal.push_back ({ type, payload }); });
        processor->alert = [this] (juce::String title, juce::String message) { alerts.push_back ({ title, message }); };
        processor->confirm = [this] (juce::String title, juce::String message, juce::String, std::function<void (bool)> result)
        {
            confirms.push_back ({ title, message });
            result (confirmAnswer);
        };
    }

    ~LoopBoxRig()
    {
        editor.reset();
        context().modalBus.unsubscribe (modalSubscription);
        processor->resetEditorCallbacks();
        processor->getSampleLoader().stopLoading();
        processor->releaseResources();
    }

    Context& context() { return processor.context(); }
    juce::ValueTree& settings() { return processor.settings(); }
    SampleLoader& loader() { return processor->getSampleLoader(); }
    SamplePlayerProcessor& player() { return processor->getSamplePlayer(); }
    LoopPlayerProcessor& loopPlayer() { return processor->getLoopPlayer(); }

    // A mono sine file of the given length in the rig's folder.
    juce::File writeLoop (const juce::String& fileName, double seconds, double frequency = 220.0)
    {
        const auto file = processor.home / fileName;
        writeAudioFile (file, 44100.0, 1, (int) (seconds * 44100.0), sine (frequency, 44100.0));
        return file;
    }

    // Puts a box (JSON) into slot n - 1 of page 0 and shows it; a box without its audio is shown
    // once the loader has loaded it.
    juce::var& showBox (int boxNo, const juce::String& json)
    {
        context().project[IDs::pages][0].getArray()->set (boxNo - 1, juce::JSON::parse (json));
        auto& box = context().getBoxVar (boxNo);
        editor->updateFields (box, boxNo - 1, 0);
        EXPECT_TRUE (tickUntil ([this] { return ! editor->loadingAudio; })) << "the box's audio never loaded";
        return box;
    }

    // A loop box on the file, with a tempo and a length, shown.
    juce::var& showLoop (int boxNo, const juce::File& file, double tempo, int bars, const juce::String& extra = {})
    {
        return showBox (boxNo, R"({"type": 6, "id": )" + juce::String (boxNo) + R"(, "name": "Drum Am Loop", "filePath": ")"
                                   + file.getFullPathName() + R"(", "bpm": )" + juce::String (tempo) + R"(, "obpm": )"
                                   + juce::String (tempo) + R"(, "length": )" + juce::String (bars)
                                   + R"(, "group": 2, "color": 5, "icon": 60, "out": 1, "vol": 90, "pan": -20, "loop": true)"
                                   + extra + "}");
    }

    void renderBlock()
    {
        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), 512);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    // Ticks the editor's timer by hand until the condition holds (or 20 seconds passed: loader
    // jobs run on their own thread), pumping the message loop between ticks so that the loader's
    // posted results arrive.
    bool tickUntil (const std::function<bool()>& condition)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (juce::Time::getMillisecondCounter() < deadline)
        {
            if (condition())
                return true;
            editor->timerCallback();
            pumpMessages (5);
        }
        return condition();
    }

    bool sawModal (ModalTypes type) const
    {
        for (const auto& m : modal)
            if (m.type == type)
                return true;
        return false;
    }

    juce::DynamicObject& loopTemplate() { return *settings().getProperty (IDs::lastLoop).getDynamicObject(); }

    struct Modal
    {
        ModalTypes type;
        juce::var payload;
    };
    struct Message
    {
        juce::String title, message;
    };

    ProcessorUnderTest processor;
    std::unique_ptr<LoopBoxEditor> editor;
    std::vector<Modal> modal;
    std::vector<Message> alerts, confirms;
    bool confirmAnswer = true;
    int modalSubscription = -1;
};
} // namespace vbtest
