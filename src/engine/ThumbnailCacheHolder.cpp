#include "engine/ThumbnailCacheHolder.h"

#include "samples/AudioFormats.h"

ThumbnailCacheHolder::ThumbnailCacheHolder()
{
    create();
}

ThumbnailCacheHolder::~ThumbnailCacheHolder()
{
    destroy();
}

void ThumbnailCacheHolder::create()
{
    if (thumbnail != nullptr)
        return;

    formatManager = std::make_unique<juce::AudioFormatManager>();
    cache = std::make_unique<juce::AudioThumbnailCache> (maxCachedOverviews);
    thumbnail = std::make_unique<juce::AudioThumbnail> (samplesPerOverviewSample, *formatManager, *cache);
    registerAudioFormats (*formatManager); // the loader's formats, CAF included
}

void ThumbnailCacheHolder::destroy()
{
    thumbnail.reset(); // waits for an overview being read
    if (cache != nullptr)
    {
        // The cache's thread would be killed after a short wait when the cache goes: it is told to
        // end and waited for first.
        auto& thread = cache->getTimeSliceThread();
        thread.signalThreadShouldExit();
        thread.notify();
        thread.waitForThreadToExit (-1);
    }
    cache.reset();
    formatManager.reset();
}
