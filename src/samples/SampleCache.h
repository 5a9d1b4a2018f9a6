#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

struct BoxLoadPlan;

// The converted-sample cache: one 24-bit WAV file per source file, modification time, tempo ratio
// and transposition, holding the time-stretched and transposed audio at the source's rate. Copies
// lie directly in the cache folder under the names of getCacheFileName and are never rewritten in
// place; a changed source gets new names, and the old copies wait for the cache to be cleared.
class SampleCache
{
public:
    // The folder as the settings name it. Only an absolute path to an existing folder enables the
    // cache: an empty or relative one would put copies in the working folder.
    explicit SampleCache (const juce::String& cacheFolder);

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
    std::unique_ptr<juce::AudioFormatReader> openCopy (const BoxLoadPlan& plan, juce::AudioFormatManager& formats) const;

    // Stores the stretched audio as the copy for this source and box: written to a temporary file
    // beside it, checked, then renamed into place. Returns the copy written; no file when the
    // cache is disabled, the box asks for no time-stretch, the copy already exists or the write failed.
    juce::File writeCacheFile (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& source,
                               const juce::var& box) const;
    juce::File writeCacheFile (const juce::AudioBuffer<float>& audio, double sampleRate, const BoxLoadPlan& plan) const;

    // Whether a file name is one of the copies' names (64 lower-case hex digits and ".wav"), so
    // clearing the cache deletes only what it wrote.
    static bool isCopyName (const juce::String& fileName);

    // Deletes a copy that is no longer wanted: only a file lying in this cache's folder under a
    // copy's name goes. False when nothing was deleted.
    bool deleteCopy (const juce::File& copy) const;

private:
    juce::File folder;
};
