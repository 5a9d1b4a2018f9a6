#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <memory>

// The waveform overview that the sample and loop box editors show, owned by the processor so that
// overviews survive while editors come and go. The editors show a file (showFile) and draw
// `thumbnail` (message thread); the cache's own thread reads the files in the background, and the
// overviews of the last maxCachedOverviews files stay in memory, so switching back to one is
// immediate.
//
// The framework's thumbnail reads the file itself on the thread that draws it whenever the view
// shows fewer source samples per pixel than its overview holds (the usual case for a short sample
// in a box editor), and opens its reader on the thread that gives it a file: a file that is slow
// to read (a stream of millions of empty Ogg packets) held the window for seconds at every paint.
// So `thumbnail` is never given a source: it only ever holds an overview the cache's thread read
// whole, which it draws without touching the file. A short file's overview is read finer than
// samplesPerOverviewSample, so that it still shows its shape across the editor's width.
class ThumbnailCacheHolder : private juce::AsyncUpdater
{
public:
    static constexpr int maxCachedOverviews = 5;
    static constexpr int samplesPerOverviewSample = 512;
    // A shorter file is read at fewer source samples per overview sample (one at the least), so that
    // its overview holds at least this many: more than the waveform's width in physical pixels.
    static constexpr int minOverviewSamples = 4096;

    ThumbnailCacheHolder();  // create()
    ~ThumbnailCacheHolder() override; // destroy()

    // Builds the format manager, the cache (which starts its thread) and the thumbnail, in that
    // order, then registers the basic formats. Does nothing while they exist.
    void create();
    // Stops the cache's thread, then destroys the members in reverse: the thumbnail, the cache, the
    // format manager. A read under way ends at the thread's stop request (the guarded readers end
    // their streams there), so the wait for the thread is short whatever the file holds.
    void destroy();

    // Message thread. Shows the overview of `file` in `thumbnail`: at once when `cache` holds the
    // whole of it, otherwise once the cache's thread has read it (the thumbnail stays empty until
    // then). A file that does not exist empties the thumbnail.
    void showFile (const juce::File& file);
    // Message thread. Empties the thumbnail; a read under way for it is abandoned, never waited for.
    void clearShown();
    // Message thread. Forgets every overview (a file changed on disk) and empties the thumbnail.
    void forgetOverviews();
    // Message thread. Whether the overview of the file shown is still being read.
    bool isReading() const { return reading; }

    std::unique_ptr<juce::AudioFormatManager> formatManager;
    std::unique_ptr<juce::AudioThumbnailCache> cache;
    std::unique_ptr<juce::AudioThumbnail> thumbnail; // drawn; never given a source (see above)

private:
    class OverviewReader;

    void handleAsyncUpdate() override;

    std::unique_ptr<OverviewReader> reader;
    juce::int64 shownHash = 0; // message thread
    bool reading = false;      // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbnailCacheHolder)
};
