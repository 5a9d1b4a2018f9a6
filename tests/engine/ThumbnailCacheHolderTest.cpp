#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "engine/ThumbnailCacheHolder.h"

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

        holder.thumbnail->setSource (new juce::FileInputSource (file));
        const auto hash = juce::FileInputSource (file).hashCode();
        hashes.push_back (hash);
        // The cache's thread reads the file and stores the overview once it is complete.
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return holder.thumbnail->isFullyLoaded() && holder.cache->loadThumb (*probe, hash); },
                                                  10000));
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
