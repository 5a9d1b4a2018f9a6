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
} // namespace SettingsSchema
