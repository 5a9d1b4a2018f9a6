#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <functional>
#include <vector>

class Context;

// The store of drum key maps: which MIDI note plays which sound of a drum instrument, with its name,
// a short label and a sound type (kick, snare, hi-hat ...). Each of the eight loop groups has a key
// map. At start loadDefaults publishes the built-in stores into the settings tree ("groupKeyMaps",
// "mapTypes", "keyMapFolders", "keyMaps"); the per-group tables are digests of them that the beat
// and note editors read.
//
// Groups are numbered 1-8 and notes 0-127 in every query; a group or note outside those ranges gets
// the neutral answer (the note unchanged, an empty table entry) instead of an out-of-range read.
// Message thread only: the audio thread never uses it.
class MidiMappings
{
public:
    // Non-negative pseudo-random numbers; the note randomisers take r % count of each draw.
    using RandomSource = std::function<int()>;

    static constexpr int numGroups = 8;
    static constexpr int numNotes = 128;

    explicit MidiMappings (Context& context);

    // Publishes the built-in stores into the settings tree (replacing whatever it held; listeners
    // hear of it) and rebuilds the group tables.
    void loadDefaults();

    // Rebuilds groupKeyMapIds and the three per-group tables from the settings tree.
    void rebuildGroupTables();

    // The group's key map: the first map in "keyMaps" whose id (a map without one counts as "1")
    // equals the group's entry of "groupKeyMaps", else the first map; void when there are no maps.
    // The var shares its object with the settings tree's store.
    juce::var getGroupKeyMap (int group) const;

    // The id of the group's key map, "1" when it has none.
    juce::String getGroupKeyMapId (int group) const;

    // The group's display name: its groupNname setting when set, else its key map's name
    // ("Undefined" when that has none).
    juce::String getGroupKeyMapName (int group) const;

    // The note pairs [{"source", "dest", "name"}] that translate a beat written for the key map its
    // "m" names ("1" when missing) into the group's layout; false when the beat is not an object or
    // the group's map has no mapping from that source.
    juce::var getMidiMapping (const juce::var& beat, int group) const;

    // A note table 0-127 that sends every note listed in the group's key map to a random listed note
    // (of any type) and every other note to itself.
    juce::Array<int> getKeyMapNotes (int group);

    // A note table 0-127 that sends every note listed in the group's key map to a random note of the
    // same sound type and every other note to itself. The beat does not change the result.
    juce::Array<int> buildNoteMap (const juce::var& beat, int group);

    // A random note of the same sound type as `note` in the group's key map; the note itself when it
    // is not listed or has no type.
    int pickNoteOfSameType (int note, int group);

    // The nearest note below (above) `note`, wrapping round 0 and 127, whose type in the group's
    // table is the note's own; the note itself when its type is 0.
    int getPrevNoteOfType (int group, int note) const;
    int getNextNoteOfType (int group, int note) const;

    // Replaces the generator behind the random choices (tests pass a fixed sequence).
    void setRandomSource (RandomSource source);

    Context* context;
    juce::ValueTree* settings;

    juce::Array<juce::Identifier> groupNameIds;    // group1name ... group8name
    juce::Array<juce::Identifier> groupChannelIds; // group1ch ... group8ch
    juce::Array<juce::Identifier> clickIds;        // click1 ... click3
    juce::StringArray noteNames;                   // "C-1" ... "G9"

    juce::StringArray groupKeyMapIds;                 // per group, its key map's id
    std::vector<juce::StringArray> groupNoteNames;    // [group - 1][note]
    std::vector<juce::StringArray> groupNoteAbbrs;    // [group - 1][note]
    std::vector<juce::Array<int>> groupNoteTypes;     // [group - 1][note], 0 = no type

private:
    int nextRandom();
    int stepToNoteOfType (int group, int note, int step) const;

    RandomSource random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMappings)
};
