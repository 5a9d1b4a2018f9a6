#pragma once

#include <juce_core/juce_core.h>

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

juce::String getConversionKey (const juce::String& path, const juce::var& box);
juce::String getConversionHash (const juce::String& path, const juce::var& box);

juce::String getCacheKey (const juce::File& source, const juce::var& box);
// The converted copy's file name: the cache key's hash followed by ".wav".
juce::String getCacheFileName (const juce::File& source, const juce::var& box);
