#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <memory>

// The waveform overview that the sample and loop box editors show, owned by the processor so that
// overviews survive while editors come and go. The editors give `thumbnail` a file source and draw
// it (message thread); the cache's own thread reads the files in the background, and the overviews
// of the last maxCachedOverviews files stay in memory, so switching back to one is immediate.
class ThumbnailCacheHolder
{
public:
    static constexpr int maxCachedOverviews = 5;
    static constexpr int samplesPerOverviewSample = 512;

    ThumbnailCacheHolder();  // create()
    ~ThumbnailCacheHolder(); // destroy()

    // Builds the format manager, the cache (which starts its thread) and the thumbnail, in that
    // order, then registers the basic formats. Does nothing while they exist.
    void create();
    // Destroys them in reverse: the thumbnail, the cache (stopping its thread), the format manager.
    void destroy();

    std::unique_ptr<juce::AudioFormatManager> formatManager;
    std::unique_ptr<juce::AudioThumbnailCache> cache;
    std::unique_ptr<juce::AudioThumbnail> thumbnail;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbnailCacheHolder)
};
