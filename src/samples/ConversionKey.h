#pragma once

#include <juce_core/juce_core.h>

struct ConversionRequest;

// Names of converted audio. Two texts identify a file plus its conversion:
// - the conversion key (and its SHA-256 hash): path with "/" separators, "M", the file's
//   modification time, then the P, T, S, L and H tags of the box's transpose, tempoRatio,
//   stretch, lpf and hpf. Buffers of the sample store with equal hashes are shared.
// - the cache key: the file's full native path, "M", the modification time, and only the P and
//   T tags, since the converted copy on disk holds only the time-stretch and transposition.
// Both texts are stored in file names, so their number formats are fixed.

// A double in the general format with six significant digits, trailing zeros removed
// (1.2, 0.833333, 1.33333, 2, 1e-07, 1.23457e+06), independent of the locale.
juce::String formatConversionNumber (double value);

// Last modification of the file at an absolute path, in milliseconds since 1970 UTC; 0 when the
// path is empty or relative, names a folder, or does not exist.
juce::int64 getModificationTime (const juce::String& path);

// The path that stands for the file in both keys: one file however its path is spelled ("./",
// "..", doubled separators, links), so boxes naming it differently share one buffer and one copy.
// The path as the file system resolves it; the path as given when it names no existing file.
juce::String getIdentityPath (const juce::String& path);

// The keys from what was read of the file and the box already (path with "/" separators, the
// modification time as getModificationTime gives it); the forms taking a box read both themselves.
juce::String getConversionKey (const juce::String& path, juce::int64 modified, const ConversionRequest& request);
juce::String getConversionKey (const juce::String& path, const juce::var& box);
juce::String getConversionHash (const juce::String& path, const juce::var& box);

// fullPath: the source's full native path (juce::File::getFullPathName).
juce::String getCacheKey (const juce::String& fullPath, juce::int64 modified, const ConversionRequest& request);
juce::String getCacheKey (const juce::File& source, const juce::var& box);
// The converted copy's file name: the cache key's hash followed by ".wav".
juce::String getCacheFileName (const juce::String& fullPath, juce::int64 modified, const ConversionRequest& request);
juce::String getCacheFileName (const juce::File& source, const juce::var& box);
