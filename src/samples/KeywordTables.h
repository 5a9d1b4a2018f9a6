#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// The vocabulary of the sample-name analyser: key names and their spelled-out aliases, the audio
// file extensions it cuts off, and the instrument classes (1 to 106) with the pad-label
// abbreviation, icon, loop group and own words of each. Built once per process and shared by every
// SampleNameParser; nothing here changes after construction, so any thread may read it.
struct KeywordTables
{
    struct KeyAlias
    {
        juce::String alias;
        juce::String canonical;
    };

    static constexpr int numClasses = 106;

    juce::StringArray keyNames;        // 68: roots, then minor, seventh and minor-seventh keys
    std::vector<KeyAlias> keyAliases;  // 306: "Cmin" -> "Cm", "AMaj7" -> "A7", ...
    juce::StringArray extensions;      // cut off the cleaned name, first match only
    std::vector<int> classColors;      // box palette indices; a class takes entry (class mod 14)

    // Table position of each key name and alias, for finding the first one a name holds without
    // searching the name once per entry.
    juce::HashMap<juce::String, int> keyNameIndex, keyAliasIndex;

    static const KeywordTables& get();

    bool isKeyName (const juce::String& text) const { return keyNameIndex.contains (text); }

    // For an alias the canonical name of the first pair that spells it; anything else unchanged.
    juce::String canonicalKeyName (const juce::String& name) const;

    // Class lookups; a class outside 1 to 106 has no abbreviation, icon 0, group 1 and no words.
    juce::String classAbbreviation (int instrumentClass) const;
    int classIcon (int instrumentClass, const juce::String& key) const;
    int classGroup (int instrumentClass, const juce::String& key) const;
    int classColor (int instrumentClass) const;
    const juce::StringArray& classWords (int instrumentClass) const;

private:
    KeywordTables();

    struct ClassInfo
    {
        const char* abbreviation;
        int icon, iconWithKey;
        int group, groupWithKey;
        juce::StringArray words;
    };

    std::vector<ClassInfo> classes; // index = class - 1
    juce::StringArray noWords;

    const ClassInfo* findClass (int instrumentClass) const;
};
