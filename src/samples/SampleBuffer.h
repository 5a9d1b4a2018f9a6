#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// One entry of the context's sample store: a file's decoded (and possibly converted) audio with
// what its metadata said. Voices refer to entries by index, so entries are reset, never removed.
// Entries in the store are read and replaced only under the context's sample lock.
struct SampleBuffer
{
    juce::AudioBuffer<float> audio;        // after conversion when the box asks for one
    double sampleRate = 44100.0;           // of audio
    juce::uint32 length = 0;               // samples in audio
    double duration = 0.0;                 // seconds
    juce::uint32 sourceLength = 0;         // frames of the source file as its header gives them, before conversion
    double sourceDuration = 0.0;           // their seconds
    juce::String filePath;                 // source file; empty marks a free entry
    int fileBpm = 0;                       // "acid tempo", else "tempo" rounded when above 0
    int timeSigNumerator = 0;              // "acid numerator", else from a "time signature" of "n/d"
    int timeSigDenominator = 0;
    int acidBeats = 0;
    int acidRootNote = 0;
    int numChannels = 0;                   // of the source file
    juce::String conversionHash;           // equal hashes share one decoded buffer
    juce::String cacheFile;                // converted copy in the cache folder; empty when not converted
    bool fromCache = false;                // audio read from that copy rather than the source
    juce::String metadataJson;             // the box description found in the file
    juce::String keySignature;             // the file's "key signature" text
};
