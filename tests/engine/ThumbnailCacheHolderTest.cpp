#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "engine/ThumbnailCacheHolder.h"
#include "../samples/CraftedOgg.h"

TEST (ThumbnailCacheHolder, KeepsTheOverviewsOfTheLastFiveFilesShown)
{
    vbtest::TempFolder folder;
    ThumbnailCacheHolder holder;
    // Reads overviews back out of the cache; it must go before the cache does.
    auto probe = std::make_unique<juce::AudioThumbnail> (ThumbnailCacheHolder::samplesPerOverviewSample,
                                                         *holder.formatManager, *holder.cache);

    std::vector<juce::int64> hashes;
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        // Formats the holder reads: WAV, FLAC and Ogg Vorbis in turn.
        const char* extensions[] = { ".wav", ".flac", ".ogg" };
        const auto file = folder / ("take" + juce::String (i) + extensions[i % 3]);
        ASSERT_TRUE (vbtest::writeAudioFile (file, 44100.0, 2, 22050 + 1000 * i, vbtest::sine (110.0 * (i + 1), 44100.0, 0.8f)));

        holder.showFile (file);
        const auto hash = juce::FileInputSource (file).hashCode();
        hashes.push_back (hash);
        // The cache's thread reads the file; the overview is shown and kept once it is complete.
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return ! holder.isReading() && holder.cache->loadThumb (*probe, hash); },
                                                  10000));
        EXPECT_TRUE (holder.thumbnail->isFullyLoaded());
        EXPECT_NEAR (holder.thumbnail->getTotalLength(), (22050 + 1000 * i) / 44100.0, 0.01);
        EXPECT_GT (holder.thumbnail->getApproximatePeak(), 0.5f);
        juce::Thread::sleep (5); // the cache ages overviews by their millisecond of use
    }

    EXPECT_FALSE (holder.cache->loadThumb (*probe, hashes[0])) << "the oldest overview made room";
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE (holder.cache->loadThumb (*probe, hashes[(size_t) i])) << i;

    probe.reset();
    holder.destroy();
    EXPECT_EQ (holder.thumbnail, nullptr);
    EXPECT_EQ (holder.cache, nullptr);
    EXPECT_EQ (holder.formatManager, nullptr);
}

// Half a second of Ogg Vorbis behind pages of empty packets, which the Ogg library walks within the
// first read, seconds with nothing to stop it: the holder, destroyed while the cache's thread reads
// the file's overview, goes within a second (the read ends at the thread's stop request).
TEST (ThumbnailCacheHolder, GoesAtOnceWhileItsThreadReadsAFileSlowToRead)
{
    vbtest::TempFolder folder;
    const auto file = folder / "empty packets.ogg";
    ASSERT_TRUE (vbtest::writeAudioFile (file, 22050.0, 1, 11025, vbtest::sine (441.0, 22050.0)));
    juce::MemoryBlock stream;
    ASSERT_TRUE (file.loadFileAsData (stream));
    // A sanitized build walks each page many times slower.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    const int pages = 100000;
#else
    const int pages = 600000;
#endif
    const auto crafted = vbtest::withEmptyPackets (stream, pages);
    ASSERT_TRUE (file.replaceWithData (crafted.getData(), crafted.getSize()));

    ThumbnailCacheHolder holder;
    holder.showFile (file);
    EXPECT_TRUE (holder.isReading());
    juce::Thread::sleep (100); // into the empty packets
    const auto asked = juce::Time::getMillisecondCounterHiRes();
    holder.destroy();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - asked, 1000.0) << "the holder waited for the read";
}
