#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <functional>
#include <memory>

struct BoxLoadPlan;

// The converted-sample cache: one 24-bit WAV file per source file, modification time, tempo ratio
// and transposition, holding the time-stretched and transposed audio at the source's rate. Copies
// lie directly in the cache folder under the names of getCacheFileName and are never rewritten in
// place; a changed source gets new names. The copies together stay within a total size: after each
// write the oldest copies go first, never one this object (one load job, whose workers share it)
// has written or opened.
class SampleCache
{
public:
    // The total size of the copies in a cache folder: room for a few dozen stretched loops of
    // several minutes, a small part of a disk that holds the sample library they come from.
    static constexpr juce::int64 defaultMaxTotalBytes = (juce::int64) 2 << 30;

    // The folder as the settings name it. Only an absolute path to an existing folder enables the
    // cache: an empty or relative one would put copies in the working folder.
    explicit SampleCache (const juce::String& cacheFolder, juce::int64 maxTotalBytes = defaultMaxTotalBytes);
    ~SampleCache();

    bool isEnabled() const { return folder != juce::File(); }
    const juce::File& getFolder() const { return folder; }

    // Where the copy for this source and box belongs, whether or not it exists; no file when the
    // cache is disabled.
    juce::File getSampleCacheFile (const juce::File& source, const juce::var& box) const;
    // The same for a load already planned: the plan's file and copy name.
    juce::File getSampleCacheFile (const BoxLoadPlan& plan) const;

    // A reader of the copy when the box asks for a time-stretch and a complete copy exists: a WAV with the source's rate and channels
    // and exactly the stretched length of the source. A copy failing that (cut short, damaged) is
    // deleted, so the conversion that follows can store a sound one.
    std::unique_ptr<juce::AudioFormatReader> openCopy (const juce::File& source, const juce::var& box,
                                                       juce::AudioFormatManager& formats) const;
    // What was read of the source of a copy that opens: its frames (as a load counts them) and
    // its metadata, which the copy does not carry.
    struct SourceHeader
    {
        juce::int64 length = 0;
        juce::StringPairArray metadata;
    };
    std::unique_ptr<juce::AudioFormatReader> openCopy (const BoxLoadPlan& plan, juce::AudioFormatManager& formats,
                                                       SourceHeader* sourceHeader = nullptr) const;

    // Stores the stretched audio as the copy for this source and box: written to a temporary file
    // beside it, checked, then renamed into place; then the oldest copies go while the folder's
    // copies pass the total size. Returns the copy written; no file when the cache is disabled,
    // the box asks for no time-stretch, the copy already exists or the write failed. A long copy is
    // written in pieces, and stop is asked before each: true abandons the write (no copy, no
    // temporary file left), so a close does not wait for gigabytes to reach the disk.
    juce::File writeCacheFile (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& source,
                               const juce::var& box) const;
    juce::File writeCacheFile (const juce::AudioBuffer<float>& audio, double sampleRate, const BoxLoadPlan& plan,
                               const std::function<bool()>& stop = {}) const;

    // Whether a file name is one of the copies' names (64 lower-case hex digits and ".wav"), so
    // clearing the cache deletes only what it wrote.
    static bool isCopyName (const juce::String& fileName);

    // Deletes a copy that is no longer wanted: only a file lying in this cache's folder under a
    // copy's name goes. False when nothing was deleted.
    bool deleteCopy (const juce::File& copy) const;

private:
    // Deletes the oldest copies (by modification time, the time each was written) while all of
    // them together pass maxTotalBytes, except those this object uses.
    void keepWithinTotalSize() const;
    void markInUse (const juce::File& copy) const;

    juce::File folder;
    juce::int64 maxTotalBytes;
    struct InUse;
    std::unique_ptr<InUse> inUse; // copies written or opened through this object, shared by its workers

    JUCE_DECLARE_NON_COPYABLE (SampleCache)
};
