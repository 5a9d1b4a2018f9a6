/*
 * Builds the texts and hashes that name converted audio, so that equal conversions of one
 * unchanged file get equal names. The forms taking a box first settle the file's identity path,
 * then read its modification time and the box's request, and pass these to the forms that join the
 * text. tempoTags is shared by both kinds of key, which keeps their P and T parts alike. A change
 * to the order or number format of the parts changes the names, so copies stored under the old
 * ones are no longer found.
 */
#include "samples/ConversionKey.h"
#include "model/LaunchpadData.h"
#include "samples/ConversionRequest.h"
#include "samples/SampleCodes.h"
#include "platform/RealPath.h"
#include <charconv>

namespace
{
juce::String tempoTags (const ConversionRequest& r)
{
    // A transpose of -2 with a tempoRatio of 1.5 gives "P-2T1.5". A property that is present but
    // neutral still leaves its tag: a transpose of 0 gives "P0", unlike a box without one.
    juce::String tags;
    if (r.hasTranspose)
        tags << "P" << formatConversionNumber ((double) (float) r.transpose);
    if (r.hasTempoRatio)
        tags << "T" << formatConversionNumber (r.tempoRatio);
    return tags;
}
} // namespace

juce::String formatConversionNumber (double value)
{
    // to_chars in general format is printf's %g in the C locale, whatever locale the host set.
    char text[32];
    const auto result = std::to_chars (text, text + sizeof (text), value, std::chars_format::general, 6);
    // to_chars writes no terminating zero, so the length has to come from the returned end
    // pointer.
    return juce::String (text, (size_t) (result.ptr - text));
}

juce::int64 getModificationTime (const juce::String& path)
{
    // A relative path would resolve against the working folder; a Windows drive path is relative here.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return 0;
    const juce::File file (path);
    return file.existsAsFile() ? file.getLastModificationTime().toMilliseconds() : 0;
}

juce::String getIdentityPath (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return path;
    const auto resolved = platform::realPath (path);
    return resolved.isNotEmpty() ? resolved : path;
}

juce::String getConversionKey (const juce::String& path, juce::int64 modified, const ConversionRequest& r)
{
    juce::String key;
    // The path /a/kick.wav, time 1000 and a low-pass at 800 give "/a/kick.wavM1000L800". Saving
    // the file again changes the time and with it the key.
    key << path << "M" << modified << tempoTags (r);
    if (r.hasStretch)
        key << "S" << formatConversionNumber (r.stretch);
    if (r.hasLpf)
        key << "L" << r.lpf;
    if (r.hasHpf)
        key << "H" << r.hpf;
    return key;
}

juce::String getConversionKey (const juce::String& path, const juce::var& box)
{
    // The identity path comes first so that path and time both describe the resolved file,
    // whichever link or spelling the box uses.
    const auto p = getIdentityPath (LaunchpadData::localFilePath (path));
    return getConversionKey (p, getModificationTime (p), ConversionRequest::fromBox (box));
}

juce::String getConversionHash (const juce::String& path, const juce::var& box)
{
    return sha256Hex (getConversionKey (path, box));
}

juce::String getCacheKey (const juce::String& fullPath, juce::int64 modified, const ConversionRequest& r)
{
    juce::String key;
    // Two boxes that differ just in lpf get the same text here but different conversion keys: one
    // copy on disk, two buffers.
    key << fullPath << "M" << modified << tempoTags (r);
    return key;
}

juce::String getCacheKey (const juce::File& source, const juce::var& box)
{
    const auto path = getIdentityPath (source.getFullPathName());
    return getCacheKey (path, getModificationTime (path), ConversionRequest::fromBox (box));
}

juce::String getCacheFileName (const juce::String& fullPath, juce::int64 modified, const ConversionRequest& r)
{
    return sha256Hex (getCacheKey (fullPath, modified, r)) + ".wav";
}

juce::String getCacheFileName (const juce::File& source, const juce::var& box)
{
    return sha256Hex (getCacheKey (source, box)) + ".wav";
}
