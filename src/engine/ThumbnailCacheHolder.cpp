#include "engine/ThumbnailCacheHolder.h"

#include "samples/AudioFormats.h"
#include "samples/SampleConverter.h"

#include <atomic>
#include <optional>
#include <utility>

// Reads the overview of one file at a time on the cache's thread, for the file the message thread
// asked for last. The lock guards only the hand-overs (the file wanted, the overview read): it is
// never held while a file is opened or read, so the message thread never waits for a read.
class ThumbnailCacheHolder::OverviewReader : public juce::TimeSliceClient
{
public:
    explicit OverviewReader (ThumbnailCacheHolder& o) : owner (o) {}

    struct Overview
    {
        int request = 0;
        juce::int64 hash = 0;
        juce::MemoryBlock data; // a thumbnail's saved form; empty when the file could not be read
    };

    // Message thread: the file to read next, in place of any other; a read under way for another
    // request is abandoned at its next block.
    void want (const juce::File& file, juce::int64 hash)
    {
        {
            const juce::ScopedLock sl (lock);
            wanted = Wanted { file, hash, ++latest };
        }
        owner.cache->getTimeSliceThread().moveToFrontOfQueue (this);
    }

    // Message thread: nothing is wanted any more.
    void cancel()
    {
        const juce::ScopedLock sl (lock);
        wanted.reset();
        finished.reset();
        ++latest;
    }

    // Message thread: the overview read for the latest request, once.
    std::optional<Overview> takeFinished()
    {
        const juce::ScopedLock sl (lock);
        auto result = std::exchange (finished, std::nullopt);
        if (result && result->request != latest.load())
            result.reset();
        return result;
    }

    int useTimeSlice() override
    {
        Wanted job;
        {
            const juce::ScopedLock sl (lock);
            if (! wanted)
                return idleMs; // a request moves this client to the front of the queue
            job = std::move (*wanted);
            wanted.reset();
        }
        auto data = read (job);
        if (juce::Thread::currentThreadShouldExit())
            return idleMs;
        {
            const juce::ScopedLock sl (lock);
            if (job.request != latest.load())
                return 0;
            finished = Overview { job.request, job.hash, std::move (data) };
        }
        owner.triggerAsyncUpdate();
        return 0;
    }

private:
    struct Wanted
    {
        juce::File file;
        juce::int64 hash = 0;
        int request = 0;
    };

    static constexpr int idleMs = 1000;
    static constexpr int samplesPerRead = 65536;

    // The whole file's overview, or nothing when it cannot be read, is longer than a box may hold,
    // or the read was abandoned (a newer request, the thread asked to stop: the guarded readers end
    // their streams at the stop request, so a file slow to read lets the thread go at once).
    juce::MemoryBlock read (const Wanted& job) const
    {
        std::unique_ptr<juce::AudioFormatReader> source (createAudioReader (*owner.formatManager, job.file));
        if (source == nullptr || source->numChannels == 0 || ! isPlausibleSampleRate (source->sampleRate))
            return {};
        const auto channels = (int) source->numChannels;
        const auto length = readableLength (*source, job.file.getSize());
        if (length <= 0 || ! SampleConverter::fitsLoadLimits ((double) length, channels, source->sampleRate))
            return {};

        const auto step = (int) juce::jlimit ((juce::int64) 1, (juce::int64) samplesPerOverviewSample, length / minOverviewSamples);
        juce::AudioThumbnail overview (step, *owner.formatManager, *owner.cache);
        overview.reset (channels, source->sampleRate, length);
        const int block = step * juce::jmax (1, samplesPerRead / step);
        juce::AudioBuffer<float> samples (channels, block);
        for (juce::int64 pos = 0; pos < length; pos += block)
        {
            if (abandoned (job))
                return {};
            const auto n = (int) juce::jmin ((juce::int64) block, length - pos);
            source->read (&samples, 0, n, pos, true, true);
            overview.addBlock (pos, samples, 0, n);
        }
        if (abandoned (job))
            return {};
        juce::MemoryOutputStream out;
        overview.saveTo (out);
        return out.getMemoryBlock();
    }

    bool abandoned (const Wanted& job) const
    {
        return juce::Thread::currentThreadShouldExit() || job.request != latest.load();
    }

    ThumbnailCacheHolder& owner;
    juce::CriticalSection lock;
    std::optional<Wanted> wanted; // guarded by lock
    std::optional<Overview> finished; // guarded by lock
    std::atomic<int> latest { 0 }; // the latest request: message-write, worker-read
};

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
    reader = std::make_unique<OverviewReader> (*this);
    cache->getTimeSliceThread().addTimeSliceClient (reader.get());
}

void ThumbnailCacheHolder::destroy()
{
    if (cache != nullptr)
    {
        // The cache's thread would be killed after a short wait when the cache goes: it is told to
        // end and waited for first. A read under way ends at the request.
        auto& thread = cache->getTimeSliceThread();
        thread.signalThreadShouldExit();
        thread.notify();
        thread.waitForThreadToExit (-1);
        thread.removeTimeSliceClient (reader.get());
    }
    cancelPendingUpdate();
    reader.reset();
    thumbnail.reset();
    cache.reset();
    formatManager.reset();
    shownHash = 0;
    reading = false;
}

void ThumbnailCacheHolder::showFile (const juce::File& file)
{
    if (thumbnail == nullptr)
        return;
    if (! file.existsAsFile())
    {
        clearShown();
        return;
    }
    // The path alone, as the framework's file source hashes it.
    const auto hash = juce::FileInputSource (file).hashCode();
    if (hash == shownHash && (reading || thumbnail->getNumChannels() > 0))
        return;

    shownHash = hash;
    if (cache->loadThumb (*thumbnail, hash) && thumbnail->getNumChannels() > 0 && thumbnail->isFullyLoaded())
    {
        reader->cancel();
        reading = false;
        return;
    }
    thumbnail->clear();
    reading = true;
    reader->want (file, hash);
}

void ThumbnailCacheHolder::clearShown()
{
    if (reader != nullptr)
        reader->cancel();
    if (thumbnail != nullptr)
        thumbnail->clear();
    shownHash = 0;
    reading = false;
}

void ThumbnailCacheHolder::forgetOverviews()
{
    clearShown();
    if (cache != nullptr)
        cache->clear();
}

void ThumbnailCacheHolder::handleAsyncUpdate()
{
    auto overview = reader != nullptr ? reader->takeFinished() : std::nullopt;
    if (! overview || overview->hash != shownHash)
        return;
    reading = false;
    thumbnail->clear();
    if (overview->data.isEmpty())
        return;
    juce::MemoryInputStream in (overview->data, false);
    if (thumbnail->loadFrom (in))
        cache->storeThumb (*thumbnail, overview->hash);
}
