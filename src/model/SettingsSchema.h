#pragma once

#include "model/Identifiers.h"
#include <vector>

// What the keys of the `settings` tree are. The tree itself is a plain juce::ValueTree of type
// IDs::settings: a missing property reads as a void var (0, false or ""), and numbers may arrive as
// int or double (the project tempo `bpm` is stored either way), so readers convert rather than
// test the stored type.
namespace SettingsSchema
{
enum class Kind
{
    project,     // travels with the project: the saveData tree and project files carry it
    transient,   // user-interface state and config.ini mirrors, never saved with the project
    boxTemplate, // a box object that new boxes of one kind copy (lastNote, lastBeat, lastSample, lastLoop)
    jsonStore    // rebuilt from built-in JSON at every start (beat library, key maps)
};

struct Key
{
    juce::Identifier id;
    Kind kind;
};

// Every known key of the settings tree, grouped by kind.
const std::vector<Key>& keys();

// The kind of a settings key; transient for keys that are not listed.
Kind kindOf (const juce::Identifier& key);

// The project keys in the order the processor state writes them: 45 entries, `minTimelineLen`
// twice (the second copy writes the same property again).
const std::vector<juce::Identifier>& savedKeys();

// Keys the processor copies into atomics of the Context so that the audio thread never reads the tree.
const std::vector<juce::Identifier>& audioThreadMirrorKeys();

// Keys the processor copies into the config.ini settings object whenever they change.
const std::vector<juce::Identifier>& appSettingsMirrorKeys();

// A saved key's value as a state or project file gives it (numbers as text, from XML), made safe
// for every reader: a number is clamped into the range its control (or the host) can set, a
// switch becomes a bool, and a value that is no finite number takes the key's default. Texts and
// keys that are not saved come back as they are. Integers stay integers and fractions fractions,
// so a state read and written again is the same text.
juce::var saneSavedValue (const juce::Identifier& key, const juce::var& value);

// The master level (`sampleOverallVol`, percent) the output is scaled by: the knob's range, and the
// default for a value that is no finite number.
constexpr int minMasterLevel = 0, maxMasterLevel = 200, defaultMasterLevel = 100;
float saneMasterLevel (double percent);
} // namespace SettingsSchema
