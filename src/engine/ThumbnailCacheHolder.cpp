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
    thumbnail.reset();
    cache.reset();
    formatManager.reset();
}
