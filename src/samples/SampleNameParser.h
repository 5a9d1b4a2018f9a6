#pragma once

#include "samples/BpmDetection.h"
#include "samples/KeywordTables.h"

#include <juce_core/juce_core.h>

// What a sample's path says about it.
struct SampleNameInfo
{
    int bpm = 0;             // tempo written in the name, 0 for none
    int instrumentClass = 0; // 1 to 106, 0 for none
    juce::String key;        // one of the 68 key names, empty for none
    juce::String label;      // short pad label
    int color = 1;           // box palette index of the class
    int icon = 0;            // icon number of the class
    int group = 1;           // loop group 1 to 8 of the class
    bool loop = false;       // the name or a folder marks the file as a loop
};

// One sample path with the tempo, class and key that the analyser is expected to find for it.
struct ReferenceCase
{
    int instrumentClass = 0;
    int bpm = 0;
    juce::String path;
    juce::String key;
    juce::StringArray notes;
};

// Guesses what an audio file is from its path alone: tempo, key, instrument class, pad label,
// colour, icon, loop group and whether it is a loop. No audio is read. The vocabulary is shared by
// every parser of the process and never changes, so a parser is cheap to make and any number of
// threads may call one parser at once.
class SampleNameParser
{
public:
    SampleNameParser();

    static constexpr int maxLabelLength = 10;
    static constexpr int minBpm = 40;
    static constexpr int maxBpm = 200;
    static constexpr int referenceBpm = 120;

    const juce::StringArray& keyNames;
    const std::vector<KeywordTables::KeyAlias>& keyAliases;
    const juce::StringArray& extensions;
    const std::vector<int>& classColors;

    // preferredBpm is the project tempo: a bare number in the name equal to it is taken as the tempo.
    SampleNameInfo analyse (const juce::String& path, int preferredBpm) const;

    double detectBpm (const juce::String& path, double lengthSeconds, int fileBpm, int defaultBpm) const;
    int bpmFromName (const juce::String& path, int preferredBpm) const;
    double bpmFromLength (double lengthSeconds) const;
    int findBpmMarker (const juce::String& text, const juce::String& marker) const;

    int classifyInstrument (const juce::String& text, bool hasTempo, bool hasKey) const;
    juce::String classAbbreviation (int instrumentClass) const;
    int classIcon (int instrumentClass, const juce::String& key) const;
    int classGroup (int instrumentClass, const juce::String& key) const;
    int classColor (int instrumentClass) const;

    // The class's own words taken out of a label text, in any case (a plain substring removal).
    juce::String removeClassWords (const juce::String& text, int instrumentClass) const;
    static juce::String removeWords (const juce::String& text, const juce::StringArray& words);

    // The file name reduced to its words: camel case split, digits parted from letters, the tempo,
    // "bpm", loop words and a bracketed part taken out, underscores folded.
    juce::String cleanWords (const juce::String& text, int tempo) const;

    // The first key name, else the first alias, found between underscores; table order decides.
    juce::String findKeyName (const juce::String& text) const;
    juce::String canonicalKeyName (const juce::String& name) const;

    // Sample names with the results expected of analyse() at a preferred tempo of 120; read once
    // per process on first use. Nothing in the program depends on them: they pin the analyser down.
    static const juce::Array<ReferenceCase>& referenceCases();

private:
    const KeywordTables& tables;
    BpmLimits limits { minBpm, maxBpm, referenceBpm };
};
