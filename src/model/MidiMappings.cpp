/*
 * Supplies the built-in drum key maps and answers which notes belong together in each group's map.
 * The static tables are expanded into JSON-like vars that loadDefaults stores in the settings;
 * rebuildGroupTables then turns the settings into flat name, label and type tables per group.
 * Lookups of a group's map and the random note substitutions read the settings directly, whereas
 * stepping to the previous or next note of a type uses the flat tables. Those tables follow a
 * change of the maps only after rebuildGroupTables has run again. Groups count from 1 in the
 * methods and from 0 in the arrays.
 */
#include "model/MidiMappings.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/NoteNames.h"

namespace
{
// Keys of the key-map records that no other structure uses.
namespace KeyMapIDs
{
    const juce::Identifier folderId { "folderId" };
    const juce::Identifier ver { "ver" };
} // namespace KeyMapIDs

// Element i of a JSON array, void when the var is no array or i is outside it (var's own [] asserts).
juce::var elementAt (const juce::var& array, int i)
{
    const auto* list = array.getArray();
    // juce::Array returns a default value for an index out of range, also for -1, so a group
    // number of 0 ends here as void without a check by the caller.
    return list != nullptr ? (*list)[i] : juce::var();
}

// --- Built-in stores ---------------------------------------------------------------------------------
struct DrumTypeRow { int id; const char* type; int color; };

// The ids are what the last column of the note tables refers to. No row has id 0, which the note
// methods treat as "no type". Colours must be written out, as they do not follow from the id: 17
// to 29 restart at 1 and reach 13, but 30 has 13 again and 31 has 14.
const DrumTypeRow drumTypes[] = {
    { 1, "kick", 1 },        { 2, "snare", 2 },     { 3, "hihat", 3 },       { 4, "tom", 4 },
    { 5, "cymbal", 5 },      { 6, "ride", 6 },      { 7, "clap", 7 },        { 8, "rim", 8 },
    { 9, "stick", 9 },       { 10, "click", 10 },   { 11, "tambourine", 11 }, { 12, "bell", 12 },
    { 13, "gong", 13 },      { 14, "triangle", 14 }, { 15, "shaker", 15 },   { 16, "rattle", 16 },
    { 17, "perc", 1 },       { 18, "wood", 2 },     { 19, "metal", 3 },      { 20, "whistle", 4 },
    { 21, "noise", 5 },      { 22, "bass", 6 },     { 23, "guitar", 7 },     { 24, "slam", 8 },
    { 25, "crash", 9 },      { 26, "hit", 10 },     { 27, "splash", 11 },    { 28, "vox", 12 },
    { 29, "sfx", 13 },       { 30, "sweep", 13 },   { 31, "ambience", 14 },  { 32, "slap", 15 },
    { 33, "scratch", 16 },   { 100, "special 1", 1 }, { 101, "special 2", 2 }, { 102, "special 3", 3 },
    { 103, "special 4", 4 }, { 104, "special 5", 5 },
};

// type is an id from drumTypes. Notes of equal type can replace one another in pickNoteOfSameType
// and follow each other in stepToNoteOfType, so changing it changes those results as well as the
// display data.
struct NoteRow { int no; const char* name; const char* abbr; int type; };

// The General MIDI percussion layout, the key map of every group.
const NoteRow generalMidi[] = {
    { 35, "Acoustic Bass Drum", "AC BD", 1 }, { 36, "Bass Drum", "BS DR", 1 },
    { 37, "Rim Shot", "Stick", 9 },           { 38, "Acoustic Snare", "AC SN", 2 },
    { 39, "Hand Clap", "Clap", 7 },           { 40, "Electric Snare", "EL SN", 2 },
    { 41, "Low Floor Tom", "Tom 6", 4 },      { 42, "Closed Hi Hat", "F#2", 3 },
    { 43, "High Floor Tom", "Tom 5", 4 },     { 44, "Pedal Hi Hat", "P HH", 3 },
    { 45, "Low Tom", "Tom 4", 4 },            { 46, "Open hi Hat", "O HH", 3 },
    { 47, "Low Mid Tom", "Tom 3", 4 },        { 48, "Hi Mid Tom", "Tom 2", 4 },
    { 49, "Crash Cymbal 1", "CC 1", 5 },      { 50, "High Tom", "Tom 1", 4 },
    { 51, "Ride Cymbal 1", "RC 1", 6 },       { 52, "Chinese Cymbal", "Ch C", 5 },
    { 53, "Ride Bell", "R BL", 6 },           { 54, "Tambourine", "TMB", 11 },
    { 55, "Splash Cymbal", "S CY", 5 },       { 56, "Cowbell", "Cowbl", 12 },
    { 57, "Crash Cymbal 2", "CC 2", 5 },      { 58, "Vibra slap", "V SL", 15 },
    { 59, "Ride Cymbal 2", "RC 2", 5 },       { 60, "Hi Bongo", "H Bon", 17 },
    { 61, "Low Bongo", "L Bon", 17 },         { 62, "Mute Hi Conga", "MH Co", 17 },
    { 63, "Open Hi Conga", "OH Co", 17 },     { 64, "Low Conga", "Lo Co", 17 },
    { 65, "High Timbale", "Hi Ti", 17 },      { 66, "Low Timbale", "Lo Ti", 17 },
    { 67, "High Agogo", "H Ago", 18 },        { 68, "Low Agogo", "L Ago", 18 },
    { 69, "Cabasa", "Cabas", 15 },            { 70, "Maracas", "Marac", 15 },
    { 71, "Short Whistle", "S Whi", 20 },     { 72, "Long Whistle", "L Whi", 20 },
    { 73, "Short Guiro", "S GRO", 15 },       { 74, "Long Guiro", "L GRO", 15 },
    { 75, "Claves", "Clave", 18 },            { 76, "Hi Wood Block", "H WB", 18 },
    { 77, "Low Wood Block", "L WB", 18 },     { 78, "Mute Cuica", "M Cuc", 100 },
    { 79, "Open Cuica", "O Cuc", 100 },       { 80, "Mute Triangle", "M TR", 12 },
    { 81, "Open Triangle", "O TR", 12 },
};

// The other key maps are written as runs of consecutive notes of one sound: a run of one note takes
// its name and label as they are, a longer run numbers them ("Kick 1", "KD 1", "Kick 2", ...). A run
// without a label prefix labels each note with its note name.
struct NoteRun { int first; int count; const char* name; const char* abbr; int type; };

// Says that a General MIDI note (source) is played by note dest of the key map that holds the
// pair. The name is carried along as a label; no lookup here depends on it.
struct Mapping { int source; int dest; const char* name; };

// Compact description of one key map, expanded by buildKeyMap.
struct KeyMapDef
{
    const char* name;
    const char* description;
    // The settings' group entries choose a map by this text, so it must differ from the other
    // maps' ids, including "0" and "1", which createKeyMaps gives to the blank and General MIDI
    // maps.
    const char* id;
    // One of the folder ids from createKeyMapFolders.
    int folderId;
    bool includesGeneralMidi; // the General MIDI notes 35-81 lie between the runs
    // May be listed in any order, since buildKeyMap sorts the notes, and may leave gaps. Runs
    // should not overlap: of two entries for one note, rebuildGroupTables uses the later one.
    std::vector<NoteRun> runs;
    // When empty, the map gets no midiMappings property at all, and getMidiMapping answers false
    // for it.
    std::vector<Mapping> fromGeneralMidi;
};

const std::vector<KeyMapDef>& otherKeyMaps()
{
    // Built at the first call and kept, so the returned reference stays valid. In runs of several
    // notes the number follows the label prefix directly, hence the trailing blank in some: "KD "
    // gives "KD 1", "TMB" gives "TMB1". Names get their blank from buildKeyMap.
    static const std::vector<KeyMapDef> maps {
        { "Roland GM 2", "Roland General Midi 2.", "3A53EFE9EBC18BE1A60A3586D319D0F3C7567AED", 1, true,
          { { 27, 1, "High-Q", "HighQ", 32 }, { 28, 1, "Slap", "Slap", 32 },
            { 29, 1, "Scratch Push", "Scr P", 33 }, { 30, 1, "Scratch Pull", "Scr L", 33 },
            { 31, 1, "Sticks", "Stks", 9 }, { 32, 1, "Square Click", "Sq Cl", 10 },
            { 33, 1, "Metronome Click", "Met C", 10 }, { 34, 1, "Metronome Bell", "Met B", 12 },
            { 82, 1, "Shaker", "Shakr", 15 }, { 83, 1, "Jingle Bell", "J Bel", 12 },
            { 84, 1, "Belltree", "BTree", 12 }, { 85, 1, "Castanets", "Cast", 18 },
            { 86, 1, "Mute Surdo", "M Sur", 4 }, { 87, 1, "Open Surdo", "O Sur", 4 } },
          {} },
        { "Addictive Drums 2", "", "116EC43307979FF05B0B38E0248D111861FD905B", 1, false,
          { { 26, 2, "Snare Sweep: Short", "SN S", 30 }, { 28, 2, "Snare Sweep: Long", "SN L", 30 },
            { 30, 2, "Snare Flam", "SN F", 2 }, { 32, 2, "Snare Roll", "SN R", 2 },
            { 34, 1, "Kick Sub", "K Sub", 1 }, { 36, 2, "Kick", "KD ", 1 },
            { 38, 2, "Snare Open Hit", "SN O", 2 }, { 40, 2, "Snare Rimshot", "SNR", 8 },
            { 42, 3, "Hi-Hat Closed", "HH C", 3 }, { 45, 3, "Hi-Hat Open", "HH O", 3 },
            { 48, 2, "Hi-Hat Pedal", "HH P", 3 }, { 51, 8, "Tom", "Tom", 4 },
            { 59, 4, "Ride", "RD ", 6 }, { 63, 2, "Ride Bell", "RB ", 6 },
            { 65, 6, "Crash", "CR ", 25 }, { 71, 2, "China", "CH ", 5 },
            { 73, 2, "Splash", "SP ", 27 }, { 76, 4, "Cymbal Choke", "CC ", 5 },
            { 81, 2, "Tambourine", "TMB", 11 }, { 83, 2, "Shaker", "SHK", 15 },
            { 85, 2, "Cowbell", "CWB", 12 }, { 87, 3, "Clap", "CLP", 7 },
            { 90, 2, "Stick", "STK", 9 }, { 93, 11, "Perc", "PC", 17 } },
          { { 35, 36, "Acoustic Bass Drum" }, { 36, 37, "Bass Drum" }, { 37, 40, "Rim Shot" },
            { 38, 38, "Acoustic Snare" }, { 39, 87, "Hand Clap" }, { 40, 39, "Electric Snare" },
            { 42, 42, "Closed Hi Hat" }, { 44, 48, "Pedal Hi Hat" }, { 46, 45, "Open hi Hat" },
            { 49, 65, "Crash Cymbal 1" }, { 51, 59, "Ride Cymbal 1" }, { 52, 71, "Chinese Cymbal" },
            { 53, 63, "Ride Bell" }, { 54, 81, "Tambourine" }, { 55, 73, "Splash Cymbal" },
            { 56, 85, "Cowbell" }, { 57, 66, "Crash Cymbal 2" } } },
        { "BT4 - 909 Multiple Kit", "Battery 4 - 909 Multiple Kit", "3CCC83656501AA38312A5713D036BAF373ED3666", 2, false,
          { { 36, 6, "Kick", "BD ", 1 }, { 42, 6, "Snare", "SD ", 2 }, { 48, 4, "Clap", "CP ", 7 },
            { 52, 2, "Rim", "RS ", 8 }, { 54, 4, "Closed HH", "CH ", 3 }, { 58, 4, "Open HH", "OH ", 3 },
            { 62, 3, "Low Tom", "LT ", 4 }, { 65, 3, "Mid Tom", "MT ", 4 }, { 68, 3, "Hi Tom", "HT ", 4 },
            { 71, 4, "Crash", "CR ", 25 }, { 75, 4, "Ride", "RD ", 6 }, { 79, 5, "Perc", "PC ", 17 } },
          { { 35, 36, "Kick 1" }, { 36, 37, "Kick 2" }, { 38, 42, "Snare 1" }, { 42, 54, "Closed HH 1" } } },
        { "BT4 - Orgami Kit", "Battery 4 - Orgami Kit.", "C0CC9D28BD4C8AFF85883712CF5D98C2A1229EB4", 2, false,
          { { 36, 8, "Kick", nullptr, 1 }, { 44, 8, "Snare", nullptr, 2 }, { 52, 4, "Clap", nullptr, 7 },
            { 56, 8, "Hihat", nullptr, 3 }, { 64, 6, "Tom", nullptr, 4 }, { 70, 6, "Cymbal", nullptr, 5 },
            { 76, 10, "Perc", nullptr, 17 }, { 86, 4, "Wood", nullptr, 18 }, { 90, 4, "Metal", nullptr, 19 },
            { 94, 4, "Shaker", nullptr, 15 }, { 98, 4, "Vox", nullptr, 28 }, { 102, 6, "SFX", nullptr, 29 } },
          {} },
        { "BT4 - RnB Kit", "Battery 4 - RnB Kit", "6AD51AEBDBCE2E7B8E6A8F9FF79320363CBF101F", 2, false,
          { { 36, 6, "Kick", "BD ", 1 }, { 42, 6, "Snare", "SD ", 2 }, { 48, 4, "Clap", "CP ", 7 },
            { 52, 4, "Snap", "SN ", 32 }, { 56, 2, "Rim", "RS ", 8 }, { 58, 6, "Closed HH", "CH ", 3 },
            { 64, 4, "Open HH", "OH ", 3 }, { 68, 6, "Tom", "TM ", 4 }, { 74, 4, "Crash", "CR ", 25 },
            { 78, 2, "Ride", "RD ", 6 }, { 80, 4, "Shaker", "SH ", 15 }, { 84, 6, "Perc", "PC ", 17 } },
          {} },
        { "BT4 - Slam Kit", "Battery 4 - Slam Kit", "87B68906197C2F7174B360084ED0447736FE39D6", 2, false,
          { { 36, 8, "Kick", "BD ", 1 }, { 44, 8, "Snare", "SD ", 2 }, { 52, 8, "Slam", "SL ", 24 },
            { 60, 4, "Clap", "CP ", 7 }, { 64, 6, "Hihat", "HH ", 3 }, { 70, 4, "Tom", "TM ", 4 },
            { 74, 4, "Crash", "CR ", 25 }, { 78, 6, "Hit", "HT ", 26 } },
          {} },
        { "BT4 - Terror Core Kit", "Battery 4 - Terror Core Kit", "e9f1cdb9d7cff4b5a0cbebcc7999793cd46f8804", 2, false,
          { { 36, 10, "Kick", "BD", 1 }, { 46, 8, "Snare", "SD ", 2 }, { 54, 4, "Clap", "CP ", 7 },
            { 58, 6, "Hihat", "HH ", 3 }, { 64, 4, "Crash", "CR ", 25 }, { 68, 6, "Noise", "NZ ", 21 },
            { 74, 4, "Hit", "HT ", 26 }, { 78, 3, "Sweep", "SW ", 30 }, { 81, 3, "SFX", "FX ", 29 } },
          {} },
        { "BT4 - Thirty Trees Kit", "Battery 4 - Thirty Trees Kit", "905207b70f4f0215ede1ef78974cd0438a1e0cb8", 2, false,
          { { 36, 6, "Kick", "BD ", 1 }, { 42, 6, "Snare", "SD ", 2 }, { 48, 2, "Rim", "RS ", 8 },
            { 50, 2, "Clap", "CP ", 7 }, { 52, 6, "Hihat", "HH ", 3 }, { 58, 6, "Tom", "TM ", 4 },
            { 64, 4, "Cymbal", "CY ", 5 }, { 68, 4, "Wood", "WD ", 18 }, { 72, 4, "Bell", "BL ", 12 },
            { 76, 4, "Shaker", "SH ", 15 }, { 80, 4, "Ambience", "AM ", 31 } },
          {} },
        { "OX", "OX - eight-pad drum instrument.", "2a08be1fea6c0697d4f0b9aa8dbf6e7d06a40780", 1, false,
          { { 36, 1, "Kick 1", "KD 1", 1 }, { 37, 1, "Kick 2", "KD 2", 1 }, { 38, 1, "El. Snare", "EL SN", 2 },
            { 39, 1, "Snare", "SN", 2 }, { 40, 1, "Closed HH", "CH", 3 }, { 41, 1, "Open HH", "OH", 3 },
            { 42, 1, "Clap", "CP", 7 }, { 43, 1, "Perc", "PC", 17 } },
          { { 35, 37, "Kick 2" }, { 36, 36, "Kick 1" }, { 38, 39, "Snare" }, { 39, 42, "Clap" },
            { 40, 38, "El. Snare" }, { 42, 40, "Closed HH" }, { 46, 41, "Open HH" }, { 75, 43, "Perc" } } },
    };
    return maps;
}

juce::var makeObject (std::initializer_list<std::pair<juce::Identifier, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    for (const auto& p : properties)
        object->setProperty (p.first, p.second);
    return juce::var (object);
}

juce::var makeNote (int no, const juce::String& name, const juce::String& abbr, int type)
{
    return makeObject ({ { IDs::no, no }, { IDs::name, name }, { IDs::abbr, abbr }, { IDs::type, type } });
}

// Note the order of the arguments: the folder comes before the id. The array of notes is copied
// into the new var, so the caller's array stays independent of the map.
juce::var makeKeyMap (const juce::String& name, const juce::String& description, int folderId,
                      const juce::String& id, const juce::Array<juce::var>& notes)
{
    return makeObject ({ { IDs::name, name }, { IDs::description, description }, { KeyMapIDs::folderId, folderId },
                         { IDs::id, id }, { KeyMapIDs::ver, 1 }, { IDs::data, notes } });
}

void addGeneralMidiNotes (juce::Array<juce::var>& notes)
{
    for (const auto& row : generalMidi)
        notes.add (makeNote (row.no, row.name, row.abbr, row.type));
}

// Expands the runs to single notes, sorts them and attaches the General MIDI pairs if there are
// some. The run { 36, 2, "Kick", "KD ", 1 } becomes note 36 "Kick 1" / "KD 1" and note 37 "Kick 2"
// / "KD 2", both of type 1.
juce::var buildKeyMap (const KeyMapDef& def)
{
    juce::Array<juce::var> notes;
    // These notes go in first, whatever their place in the range; the sort below puts them between
    // the runs. For Roland GM 2, 35-81 are added before 27-34 and 82-87.
    if (def.includesGeneralMidi)
        addGeneralMidiNotes (notes);
    for (const auto& run : def.runs)
    {
        for (int i = 0; i < run.count; ++i)
        {
            const int no = run.first + i;
            const juce::String number (i + 1);
            const auto name = run.count == 1 ? juce::String (run.name) : juce::String (run.name) + " " + number;
            // The missing prefix is tested before the length, so a run of a single note without a
            // label also gets its note name.
            const auto abbr = run.abbr == nullptr ? getNoteWithScale (no)
                              : run.count == 1    ? juce::String (run.abbr)
                                                  : juce::String (run.abbr) + number;
            notes.add (makeNote (no, name, abbr, run.type));
        }
    }
    // Key-map data lists its notes in ascending order.
    std::stable_sort (notes.begin(), notes.end(),
                      [] (const juce::var& a, const juce::var& b) { return (int) a[IDs::no] < (int) b[IDs::no]; });

    auto keyMap = makeKeyMap (def.name, def.description, def.folderId, def.id, notes);
    // Leaving the property out, instead of storing an empty list, is what lets getMidiMapping tell
    // "no conversion" from a conversion.
    if (! def.fromGeneralMidi.empty())
    {
        juce::Array<juce::var> pairs;
        for (const auto& m : def.fromGeneralMidi)
            pairs.add (makeObject ({ { IDs::source, m.source }, { IDs::dest, m.dest }, { IDs::name, m.name } }));
        juce::Array<juce::var> entries;
        // The sourceId "1" is the id of the General MIDI map. getMidiMapping compares it with the
        // beat's own source, which also defaults to "1".
        entries.add (makeObject ({ { IDs::sourceId, "1" }, { IDs::description, "From GM" }, { IDs::mappings, pairs } }));
        keyMap.getDynamicObject()->setProperty (IDs::midiMappings, entries);
    }
    return keyMap;
}

// The order matters: the first map is the fallback of getGroupKeyMap and rebuildGroupTables when a
// group names an id that no map has, so the blank map has to stay in front.
juce::var createKeyMaps()
{
    juce::Array<juce::var> maps;

    juce::Array<juce::var> blank;
    // Type 0 on each note means that pickNoteOfSameType and stepToNoteOfType leave notes of this
    // map as they are.
    for (int n = 0; n < MidiMappings::numNotes; ++n)
        blank.add (makeNote (n, getNoteWithScale (n), getNoteWithScale (n), 0));
    maps.add (makeKeyMap ("Blank",
                          "MIDI mapping containing relations between midi numbers and note names. Used as a "
                          "default note fallback for other MIDI mappings.",
                          1, "0", blank));

    juce::Array<juce::var> gm;
    addGeneralMidiNotes (gm);
    maps.add (makeKeyMap ("General Midi", "General MIDI percussion Key Map.", 1, "1", gm));

    for (const auto& def : otherKeyMaps())
        maps.add (buildKeyMap (def));
    return maps;
}

juce::var createMapTypes()
{
    juce::Array<juce::var> types;
    for (const auto& row : drumTypes)
        types.add (makeObject ({ { IDs::id, row.id }, { IDs::type, row.type }, { IDs::color, row.color } }));
    return types;
}

juce::var createKeyMapFolders()
{
    juce::Array<juce::var> folders;
    folders.add (makeObject ({ { IDs::name, "Generic" }, { IDs::id, 1 } }));
    folders.add (makeObject ({ { IDs::name, "Battery 4" }, { IDs::id, 2 } }));
    return folders;
}

// --- Reading key-map data ------------------------------------------------------------------------------
// A missing "no" reads as -1 and a missing "type" as 0.
int noteNoOf (const juce::var& entry)
{
    // The property is tested explicitly because a void var converts to 0, which is a real note; -1
    // is turned away by isMidiNote instead.
    return entry.getDynamicObject() != nullptr && entry.hasProperty (IDs::no) ? (int) entry[IDs::no] : -1;
}

int noteTypeOf (const juce::var& entry)
{
    // Works on anything: a var that is no object yields void here, which converts to 0, the value
    // for "no type".
    return (int) entry[IDs::type];
}

bool isMidiNote (int note)
{
    return juce::isPositiveAndBelow (note, MidiMappings::numNotes);
}

bool isGroup (int group)
{
    return group >= 1 && group <= MidiMappings::numGroups;
}

// The result points into the array owned by the key map, so the caller must hold the key map in a
// variable of its own for as long as it uses the pointer. It is null when the map is void or its
// data is no array.
const juce::Array<juce::var>* notesOf (const juce::var& keyMap)
{
    return keyMap[IDs::data].getArray();
}

// The starting point of the note maps: a note without a substitute stands for itself.
juce::Array<int> identityTable()
{
    juce::Array<int> table;
    for (int n = 0; n < MidiMappings::numNotes; ++n)
        table.add (n);
    return table;
}
} // namespace

// Keeps pointers to the context and its settings, so the context must outlive this object. Only
// the defaults are prepared here; the per-group note tables are filled by rebuildGroupTables, and
// until then stepToNoteOfType returns its note unchanged.
MidiMappings::MidiMappings (Context& owner)
    : context (&owner), settings (&owner.settings)
{
    // The position in these lists is the group number minus one.
    groupNameIds = { IDs::group1name, IDs::group2name, IDs::group3name, IDs::group4name,
                     IDs::group5name, IDs::group6name, IDs::group7name, IDs::group8name };
    groupChannelIds = { IDs::group1ch, IDs::group2ch, IDs::group3ch, IDs::group4ch,
                        IDs::group5ch, IDs::group6ch, IDs::group7ch, IDs::group8ch };
    clickIds = { IDs::click1, IDs::click2, IDs::click3 };

    // Plain note names, used by rebuildGroupTables for notes that a key map does not list.
    for (int n = 0; n < numNotes; ++n)
        noteNames.add (getNoteWithScale (n));
    for (int g = 0; g < numGroups; ++g)
        groupKeyMapIds.add ("1");

    // An empty source selects the built-in generator, so random is callable from here on.
    setRandomSource ({});
}

// Lets the caller supply the draws, for example a fixed sequence to get repeatable note choices.
// Passing an empty function goes back to a new built-in generator.
void MidiMappings::setRandomSource (RandomSource source)
{
    // The generator lives inside the lambda, which is mutable so that each call advances it.
    if (source == nullptr)
        source = [generator = juce::Random()]() mutable { return generator.nextInt (std::numeric_limits<int>::max()); };
    random = std::move (source);
}

int MidiMappings::nextRandom()
{
    // The remainder is taken before abs, because the smallest int has no positive counterpart:
    // -2147483648 % 2147483647 is -1, which abs turns into 1. The result is never negative, so
    // callers can take it modulo a list size and index with it.
    return std::abs (random() % std::numeric_limits<int>::max());
}

// Replaces the stored key maps, types, folders and group choices with the built-in ones. Changes
// made to those four properties are lost.
void MidiMappings::loadDefaults()
{
    juce::Array<juce::var> groupMaps;
    for (int g = 0; g < numGroups; ++g)
        groupMaps.add ("1");

    settings->setProperty (IDs::groupKeyMaps, groupMaps, nullptr);
    settings->setProperty (IDs::mapTypes, createMapTypes(), nullptr);
    settings->setProperty (IDs::keyMapFolders, createKeyMapFolders(), nullptr);
    settings->setProperty (IDs::keyMaps, createKeyMaps(), nullptr);
    // Has to come last, as it reads the group choices and key maps just stored.
    rebuildGroupTables();
}

// Derives the flat tables of all groups from the settings. It has to run after each change of the
// group choices or key maps, or stepping by type goes on with the old data.
void MidiMappings::rebuildGroupTables()
{
    // The loop below appends one entry per group, so leftovers would shift the new tables away
    // from their groups.
    groupKeyMapIds.clear();
    groupNoteNames.clear();
    groupNoteAbbrs.clear();
    groupNoteTypes.clear();

    const auto groupMaps = (*settings)[IDs::groupKeyMaps];
    // A local var keeps the list alive while the maps pointer below is in use.
    const auto keyMaps = (*settings)[IDs::keyMaps];
    const auto* maps = keyMaps.getArray();

    for (int g = 0; g < numGroups; ++g)
    {
        // Here a map without an id matches only an empty group entry, and the last match counts.
        const auto wanted = elementAt (groupMaps, g).toString();
        juce::var keyMap;
        if (maps != nullptr && ! maps->isEmpty())
        {
            // The first map stands in when no id matches. With an empty or missing list the key
            // map stays void, and the group gets plain note names and type 0 throughout.
            keyMap = maps->getFirst();
            for (const auto& m : *maps)
                if (m[IDs::id].toString() == wanted)
                    keyMap = m;
        }
        // The id of the map actually found, which after a fallback differs from the one the
        // settings ask for.
        groupKeyMapIds.add (keyMap[IDs::id].toString());

        // The entry of each note: the last one listing it; notes outside 0-127 index nothing.
        std::array<const juce::var*, numNotes> entries {};
        // The stored pointers lead into the array of keyMap, which is not reassigned before the
        // tables are finished.
        if (const auto* notes = notesOf (keyMap))
            for (const auto& entry : *notes)
                if (const int no = noteNoOf (entry); isMidiNote (no))
                    entries[(size_t) no] = &entry;

        juce::StringArray names, abbrs;
        juce::Array<int> types;
        // Each table gets exactly numNotes entries, listed or not, so a note number can index it
        // directly. In General MIDI note 39 gives "Hand Clap", "Clap" and 7; note 34 is not listed
        // and gets its note name twice and type 0.
        for (int n = 0; n < numNotes; ++n)
        {
            if (const auto* entry = entries[(size_t) n])
            {
                names.add ((*entry)[IDs::name].toString());
                abbrs.add ((*entry)[IDs::abbr].toString());
                types.add (noteTypeOf (*entry));
            }
            else
            {
                names.add (noteNames[n]);
                abbrs.add (noteNames[n]);
                types.add (0);
            }
        }
        groupNoteNames.push_back (std::move (names));
        groupNoteAbbrs.push_back (std::move (abbrs));
        groupNoteTypes.push_back (std::move (types));
    }
}

// Looks the map up in the settings at each call. Here the first match counts and a map without an
// id passes for "1"; an unknown id or a group outside the list ends at the first map. Void comes
// back only when there are no maps. The returned var shares its object with the settings, so
// writing to it would change them.
juce::var MidiMappings::getGroupKeyMap (int group) const
{
    const auto wanted = elementAt ((*settings)[IDs::groupKeyMaps], group - 1).toString();
    const auto keyMaps = (*settings)[IDs::keyMaps];
    const auto* maps = keyMaps.getArray();
    if (maps == nullptr || maps->isEmpty())
        return {};

    for (const auto& m : *maps)
        if ((m.hasProperty (IDs::id) ? m[IDs::id].toString() : juce::String ("1")) == wanted)
            return m;
    return maps->getFirst();
}

// Names the map in use, not the one asked for: after a fallback this is the first map's id.
// Without maps, or when the found map has no id, it is "1".
juce::String MidiMappings::getGroupKeyMapId (int group) const
{
    const auto keyMap = getGroupKeyMap (group);
    return keyMap.hasProperty (IDs::id) ? keyMap[IDs::id].toString() : juce::String ("1");
}

juce::String MidiMappings::getGroupKeyMapName (int group) const
{
    // The check protects the index into groupNameIds. A name stored for the group goes before the
    // key map's own name; an empty one counts as not set.
    if (isGroup (group))
        if (const auto name = (*settings)[groupNameIds[group - 1]].toString(); name.isNotEmpty())
            return name;

    const auto keyMap = getGroupKeyMap (group);
    return keyMap.hasProperty (IDs::name) ? keyMap[IDs::name].toString() : juce::String ("Undefined");
}

// Finds the note pairs that convert a beat's notes to the group's key map. A beat without "m"
// counts as General MIDI: for a group on the OX map it gets the list beginning with 35 to 37, for
// a group on the General MIDI map itself it gets false, as that map holds no conversions.
juce::var MidiMappings::getMidiMapping (const juce::var& beat, int group) const
{
    if (! beat.isObject())
        return false;

    const auto source = beat.hasProperty (IDs::m) ? beat[IDs::m].toString() : juce::String ("1");
    // Copied into a var because the key map is a temporary; the copy keeps the array alive for the
    // loop below.
    const auto entries = getGroupKeyMap (group)[IDs::midiMappings];
    const auto* list = entries.getArray();
    if (list == nullptr)
        return false;

    // False stands for "no conversion found", so callers must check for an array before reading
    // pairs. If several entries have the same source, the last one counts.
    juce::var found (false);
    for (const auto& entry : *list)
        if ((entry.hasProperty (IDs::sourceId) ? entry[IDs::sourceId].toString() : juce::String ("1")) == source)
            found = entry[IDs::mappings];
    return found;
}

// Gives each listed note a random listed note, regardless of type; notes not listed keep
// themselves. The draws are independent, so several notes may end on the same one.
juce::Array<int> MidiMappings::getKeyMapNotes (int group)
{
    auto table = identityTable();
    const auto keyMap = getGroupKeyMap (group);
    const auto* notes = notesOf (keyMap);
    // An empty list must leave here, since the draw below takes a remainder by its size.
    if (notes == nullptr || notes->isEmpty())
        return table;

    // Every listed note draws, even one that cannot index the table, so that the sequence of draws
    // stays the same whatever the data holds.
    for (const auto& entry : *notes)
    {
        const int k = noteNoOf (entry);
        const int picked = noteNoOf (notes->getReference (nextRandom() % notes->size()));
        if (isMidiNote (k) && isMidiNote (picked))
            table.set (k, picked);
    }
    return table;
}

// Like getKeyMapNotes, but each note is replaced only by one of its own type, so a kick stays a
// kick. Notes of type 0 and notes not listed keep themselves.
juce::Array<int> MidiMappings::buildNoteMap (const juce::var&, int group)
{
    auto table = identityTable();
    const auto keyMap = getGroupKeyMap (group);
    if (const auto* notes = notesOf (keyMap))
        for (const auto& entry : *notes)
            if (const int k = noteNoOf (entry); isMidiNote (k))
                table.set (k, pickNoteOfSameType (k, group));
    return table;
}

// A note that is not listed, or has type 0, comes back without a draw. In General MIDI note 35
// shares type 1 with 36: draw 0 keeps 35, while draw 1 gives 36, whose own entry comes next in the
// walk and draws again, possibly returning to 35.
int MidiMappings::pickNoteOfSameType (int note, int group)
{
    const auto keyMap = getGroupKeyMap (group);
    const auto* notes = notesOf (keyMap);
    if (notes == nullptr)
        return note;

    // The walk goes on with the replaced note, so a later entry of the new note may draw again.
    for (const auto& entry : *notes)
    {
        const int type = noteTypeOf (entry);
        if (noteNoOf (entry) != note || type == 0)
            continue;

        // Contains the note itself too, so a draw may change nothing; General MIDI has a single
        // clap, and 39 always gives 39.
        juce::Array<int> sameType;
        for (const auto& other : *notes)
            if (noteTypeOf (other) == type && isMidiNote (noteNoOf (other)))
                sameType.add (noteNoOf (other));
        // The list can be empty when the note and all others of its type lie outside the MIDI
        // range, and a remainder by zero is undefined.
        if (! sameType.isEmpty())
            note = sameType[nextRandom() % sameType.size()];
    }
    return note;
}

int MidiMappings::stepToNoteOfType (int group, int note, int step) const
{
    // The last test covers the time before rebuildGroupTables has filled the tables.
    if (! isGroup (group) || ! isMidiNote (note) || (size_t) group > groupNoteTypes.size())
        return note;

    const auto& types = groupNoteTypes[(size_t) group - 1];
    const int type = types[note];
    if (type == 0)
        return note;

    int k = note;
    // After numNotes steps the walk is back at its start, so a note that is alone in its type
    // finds itself and the loop always ends.
    for (int i = 0; i < numNotes; ++i)
    {
        // Adding numNotes keeps the sum from going negative: from 0 a step of -1 gives 127. In
        // General MIDI the next snare after 38 is 40, and the next after 40 wraps round the end to
        // 38.
        k = (k + step + numNotes) % numNotes;
        if (types[k] == type)
            return k;
    }
    return note;
}

int MidiMappings::getPrevNoteOfType (int group, int note) const
{
    return stepToNoteOfType (group, note, -1);
}

int MidiMappings::getNextNoteOfType (int group, int note) const
{
    return stepToNoteOfType (group, note, +1);
}
