#pragma once

#include "common/TestSupport.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/SampleLoader.h"
#include <gtest/gtest.h>

namespace vbtest
{
// A context with its own user-data folder and a loader on it, the device at 8 kHz so that the small
// test files need no resampling unless a test asks for it.
struct LoaderFixture : ::testing::Test
{
    TempFolder temp;
    Context context { temp.get() };
    SampleLoader loader { context };

    static constexpr double rate = 8000.0;

    // The context's media database load (a thread) has ended before a test starts: tests fork checked
    // children, and a thread starting at the fork left the framework's lock of its threads held for
    // good in the child, which then spun on it.
    LoaderFixture()
    {
        loader.sampleRate = rate;
        EXPECT_TRUE (runMessageLoopUntil ([this] { return context.mediaDatabaseLoaded.load(); }, 20000));
        context.mediaDatabase.stopLoad();
    }

    ~LoaderFixture() override
    {
        loader.stopLoading();
        // Leave no posted completion behind for the next test.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // A mono sine file of the given length below the fixture's folder.
    juce::File audioFile (const juce::String& relativePath, double seconds, double fileRate = rate)
    {
        auto file = temp / relativePath;
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (writeAudioFile (file, fileRate, 1, (int) std::lround (seconds * fileRate), sine (440.0, fileRate)));
        return file;
    }

    // A file with an audio extension that no reader accepts.
    juce::File brokenFile (const juce::String& relativePath)
    {
        auto file = temp / relativePath;
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText ("this is no audio"));
        return file;
    }

    juce::var& box (int boxNo) { return context.getBoxVar (boxNo); }

    void setBox (int boxNo, std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* object = new juce::DynamicObject();
        for (auto& [name, value] : properties)
            object->setProperty (name, value);
        box (boxNo) = juce::var (object);
    }

    // A sample box of `type` playing `file`, with its number as "id".
    void setFileBox (int boxNo, const juce::File& file, int type = 5)
    {
        setBox (boxNo, { { "type", type }, { "id", boxNo }, { "filePath", file.getFullPathName() },
                         { "vol", 100 }, { "pan", 0 }, { "out", 0 } });
    }

    bool waitUntilIdle (int timeoutMs = 20000)
    {
        return runMessageLoopUntil ([this] { return ! loader.busy; }, timeoutMs);
    }

    // Lets every message posted so far (and soon after) be delivered.
    static void drainMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (100); }

    const SampleVoice* voiceOf (int boxNo)
    {
        const int index = context.indexOfSampleVoice (boxNo);
        return index < 0 ? nullptr : &context.voices[(size_t) index];
    }

    const SampleBuffer* bufferOf (int boxNo)
    {
        auto* voice = voiceOf (boxNo);
        if (voice == nullptr || ! juce::isPositiveAndBelow (voice->bufferIndex, (int) context.sampleStore.size()))
            return nullptr;
        return &context.sampleStore[(size_t) voice->bufferIndex];
    }
};
} // namespace vbtest
