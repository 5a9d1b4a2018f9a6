/*
 * Runs StretchLoader against a real engine and context in a temporary folder, with the JUCE
 * message loop run by hand. A request starts a load on a background thread, and its result reaches
 * the callback through the message loop. Each test therefore lets the load end and the loop run
 * before it checks what was delivered or which buffer the preview voice uses.
 */
#include "common/TestSupport.h"
#include "engine/SamplePlayerProcessor.h"
#include "mediaexplorer/StretchLoader.h"
#include "model/Context.h"

#include <gtest/gtest.h>

namespace
{
struct StretchFixture : ::testing::Test
{
    static constexpr double rate = 8000.0;

    vbtest::TempFolder temp;
    Context context { temp.get() };
    SamplePlayerProcessor engine { context };
    StretchLoader stretch;
    std::vector<std::pair<bool, int>> delivered;

    StretchFixture() { engine.loader.sampleRate = rate; }

    ~StretchFixture() override
    {
        // The callback writes to delivered, which is destroyed before stretch. Stopping the thread
        // and then running the queued messages here keeps that work inside the time when all
        // members still exist.
        stretch.stop();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    juce::File audioFile (const juce::String& name, double seconds)
    {
        const auto file = temp / name;
        EXPECT_TRUE (vbtest::writeAudioFile (file, rate, 1, (int) (seconds * rate), vbtest::sine (440.0, rate)));
        return file;
    }

    // The preview's description: the loop stretched to 1.25 times its length.
    static juce::var stretchedBox()
    {
        auto* box = new juce::DynamicObject();
        box->setProperty ("tempoRatio", 1.25);
        return juce::var (box);
    }

    void request (const juce::File& file, int id)
    {
        stretch.startLoad (&engine, file.getFullPathName(), stretchedBox(), id,
                           [this] (bool ok, int number) { delivered.emplace_back (ok, number); });
    }

    // Waits for the load to end and lets its result (if any) arrive.
    void settle()
    {
        // The thread can end before its result is handled, so the loop runs a little longer after
        // the wait.
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([this] { return ! stretch.isThreadRunning(); }, 30000));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    // Null when the preview box has no voice or the voice's index lies outside the sample store.
    // Otherwise the pointer leads into the store, so equal pointers mean the same stored buffer.
    const SampleBuffer* previewBuffer()
    {
        const int v = context.indexOfSampleVoice (StretchLoader::previewBox);
        if (v < 0)
            return nullptr;
        const int index = context.voices[(size_t) v].bufferIndex;
        return juce::isPositiveAndBelow (index, (int) context.sampleStore.size()) ? &context.sampleStore[(size_t) index] : nullptr;
    }
};
} // namespace

TEST_F (StretchFixture, TwoQuickRequestsDeliverOnlyTheNewest)
{
    const auto first = audioFile ("first.wav", 2.0);
    const auto second = audioFile ("second.wav", 2.0);
    // The test does not run the message loop between the two requests, so a result of the first
    // cannot be handled before the second is made.
    request (first, 1);
    request (second, 2);
    settle();

    EXPECT_EQ (delivered, (std::vector<std::pair<bool, int>> { { true, 2 } }));
    const auto* buffer = previewBuffer();
    ASSERT_NE (buffer, nullptr);
    EXPECT_EQ (buffer->filePath, second.getFullPathName());
    // The file has the loader's sample rate, so only the tempo ratio changes the length: 16000
    // frames become 20000.
    EXPECT_EQ (buffer->audio.getNumSamples(), (int) (2.0 * rate * 1.25));
    EXPECT_EQ (engine.loader.getStatusText(), "");
    EXPECT_EQ (engine.loader.getCurrentFileName(), "");
}

TEST_F (StretchFixture, AFileThatCannotBeDecodedReportsFalseWithItsNumber)
{
    const auto broken = temp / "broken.wav";
    ASSERT_TRUE (broken.replaceWithText ("not audio"));
    request (broken, 7);
    settle();
    EXPECT_EQ (delivered, (std::vector<std::pair<bool, int>> { { false, 7 } }));
    EXPECT_EQ (previewBuffer(), nullptr);
}

TEST_F (StretchFixture, ARepeatedPreviewReusesTheConvertedBuffer)
{
    const auto file = audioFile ("loop.wav", 2.0);
    request (file, 1);
    settle();
    ASSERT_NE (previewBuffer(), nullptr);
    const auto* converted = previewBuffer();
    const auto storeSize = context.sampleStore.size();
    const auto cacheWrites = engine.loader.getCacheFiles().size();

    request (file, 2);
    settle();
    EXPECT_EQ (delivered, (std::vector<std::pair<bool, int>> { { true, 1 }, { true, 2 } }));
    // The second request is answered under its own number, yet the voice still points at the same
    // store entry.
    EXPECT_EQ (previewBuffer(), converted);
    EXPECT_EQ (context.sampleStore.size(), storeSize);
    EXPECT_EQ (engine.loader.getCacheFiles().size(), cacheWrites); // nothing stretched or written again
    EXPECT_EQ (context.voices.size(), 1u);
}

TEST_F (StretchFixture, AResultStillQueuedWhenTheLoaderGoesIsNotDelivered)
{
    const auto file = audioFile ("loop.wav", 0.5);
    // Declared outside the inner scope so that a late callback would still have a live variable to
    // set.
    bool called = false;
    {
        // Destroyed at once: the load ends at its next stop test and posts its (failed) result.
        StretchLoader gone;
        gone.startLoad (&engine, file.getFullPathName(), stretchedBox(), 1, [&] (bool, int) { called = true; });
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_FALSE (called);
}
