#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// One sound of a sample pack. A value: a copy owns its strings and its audio.
struct SamplePackEntry
{
    juce::String longName;  // display name, also the name of the sampler sound
    juce::String shortName; // at most five characters
    int note = 0;           // the one MIDI note the sound answers, and its root: it plays at its own pitch
    double release = 1.0;   // seconds
    juce::MemoryBlock data; // a complete Ogg Vorbis stream
    juce::String category;  // "kick", "stick", "snare", "clap", "tom", "hi-hat", "cymbal", "bell", "effect" or "unknown"
};

struct SamplePack
{
    juce::String name;
    std::vector<SamplePackEntry> entries;

    // "Default sample pack": the 47 built-in percussion sounds on MIDI notes 35 to 81, in note order.
    // Built on first use (thread-safe) and kept until exit, so its entries' data never moves.
    static const SamplePack& getDefault();
};
