/*
 * Checks how the model publishes its built-in key maps into the Context's settings and derives
 * per-group note tables from them. A new fixture loads the defaults before a test runs; a test
 * then edits the settings, rebuilds the group tables where they depend on the edit, and reads
 * names, types, note maps or translations back. Group numbers passed to methods start at 1, while
 * the tables are indexed from 0, so group 2 is table 1. Where a test needs exact results, it
 * replaces the random source with a fixed run of numbers. The last test damages the stores to pin
 * down the fallbacks.
 */
#include "model/Context.h"
#include "model/MidiMappings.h"
#include "model/NoteNames.h"
#include "common/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
// A Context with the built-in key maps published, as the processor sets them up at start.
struct KeyMaps : ::testing::Test
{
    // Member order matters: the context is built on the folder and the mappings on the context,
    // and destruction runs the other way, so neither loses what it was built on.
    vbtest::TempFolder temp;
    Context context { temp.get() };
    MidiMappings mappings { context };

    void SetUp() override { mappings.loadDefaults(); }

    juce::var keyMapsStore() const { return context.settings[IDs::keyMaps]; }

    void selectKeyMap (int group, const juce::String& id)
    {
        // getArray points at the array the settings hold, so this edits the stored list in place.
        // The tree sends no property change for such an edit, hence the explicit rebuild on the
        // next step.
        context.settings[IDs::groupKeyMaps].getArray()->set (group - 1, id);
        mappings.rebuildGroupTables();
    }

    // A random source that answers the given numbers in turn, then repeats the last.
    static MidiMappings::RandomSource sequence (std::vector<int> values)
    {
        // The counter lives inside the lambda and keeps growing, while min holds the index at the
        // last number. With { 0, 46, 50 } the draws are 0, 46, 50, 50 and so on. The list must
        // hold at least one number.
        return [values, i = size_t { 0 }]() mutable { return values[std::min (i++, values.size() - 1)]; };
    }
};

juce::var beatFor (const juce::String& keyMapId)
{
    // The object is reference counted, and the var made on return keeps it alive. An empty id
    // leaves "m" out altogether, which is how the tests get a beat that names no layout.
    auto* beat = new juce::DynamicObject();
    if (keyMapId.isNotEmpty())
        beat->setProperty (IDs::m, keyMapId);
    return beat;
}
} // namespace

TEST_F (KeyMaps, BuiltInStoresArePublishedWithTheirLayouts)
{
    // Comparing JSON text also checks value types: the group entries must be strings, whereas the
    // map types below carry integer ids.
    EXPECT_EQ (juce::JSON::toString (context.settings[IDs::groupKeyMaps], true),
               "[\"1\", \"1\", \"1\", \"1\", \"1\", \"1\", \"1\", \"1\"]");

    const auto types = context.settings[IDs::mapTypes];
    // Later lookups index into this array, so a wrong size ends the test here. Ids are not
    // positions: index 29 holds id 30, but index 37 holds id 104.
    ASSERT_EQ (types.size(), 38);
    EXPECT_EQ (juce::JSON::toString (types[0], true), "{\"id\": 1, \"type\": \"kick\", \"color\": 1}");
    EXPECT_EQ (juce::JSON::toString (types[29], true), "{\"id\": 30, \"type\": \"sweep\", \"color\": 13}");
    EXPECT_EQ (juce::JSON::toString (types[37], true), "{\"id\": 104, \"type\": \"special 5\", \"color\": 5}");

    EXPECT_EQ (juce::JSON::toString (context.settings[IDs::keyMapFolders], true),
               "[{\"name\": \"Generic\", \"id\": 1}, {\"name\": \"Battery 4\", \"id\": 2}]");

    // The count need not equal the span of notes. General Midi runs from 35 to 81 without gaps, 47
    // notes, while Addictive Drums 2 spans 78 notes from 26 to 103 and lists 73. Zero mappingPairs
    // means the map must lack the midiMappings property, not hold an empty one.
    struct Layout { const char* name; const char* id; int folder, count, lowest, highest, mappingPairs; };
    const Layout layouts[] = {
        { "Blank", "0", 1, 128, 0, 127, 0 },
        { "General Midi", "1", 1, 47, 35, 81, 0 },
        { "Roland GM 2", "3A53EFE9EBC18BE1A60A3586D319D0F3C7567AED", 1, 61, 27, 87, 0 },
        { "Addictive Drums 2", "116EC43307979FF05B0B38E0248D111861FD905B", 1, 73, 26, 103, 17 },
        { "BT4 - 909 Multiple Kit", "3CCC83656501AA38312A5713D036BAF373ED3666", 2, 48, 36, 83, 4 },
        { "BT4 - Orgami Kit", "C0CC9D28BD4C8AFF85883712CF5D98C2A1229EB4", 2, 72, 36, 107, 0 },
        { "BT4 - RnB Kit", "6AD51AEBDBCE2E7B8E6A8F9FF79320363CBF101F", 2, 54, 36, 89, 0 },
        { "BT4 - Slam Kit", "87B68906197C2F7174B360084ED0447736FE39D6", 2, 48, 36, 83, 0 },
        { "BT4 - Terror Core Kit", "e9f1cdb9d7cff4b5a0cbebcc7999793cd46f8804", 2, 48, 36, 83, 0 },
        { "BT4 - Thirty Trees Kit", "905207b70f4f0215ede1ef78974cd0438a1e0cb8", 2, 48, 36, 83, 0 },
        { "OX", "2a08be1fea6c0697d4f0b9aa8dbf6e7d06a40780", 1, 8, 36, 43, 8 },
    };

    const auto maps = keyMapsStore();
    ASSERT_EQ (maps.size(), 11);
    // Collected once so that each note's type below can be checked against the published ids.
    juce::Array<int> typeIds;
    for (const auto& t : *types.getArray())
        typeIds.add ((int) t[IDs::id]);

    for (int i = 0; i < 11; ++i)
    {
        const auto& layout = layouts[i];
        const auto map = maps[i];
        SCOPED_TRACE (layout.name);
        EXPECT_EQ (map[IDs::name].toString(), layout.name);
        EXPECT_EQ (map[IDs::id].toString(), layout.id);
        EXPECT_EQ ((int) map["folderId"], layout.folder);
        EXPECT_EQ ((int) map["ver"], 1);

        const auto* notes = map[IDs::data].getArray();
        // The array is dereferenced from here on, and getFirst and getLast say something useful
        // only once the count is known to be right.
        ASSERT_NE (notes, nullptr);
        ASSERT_EQ (notes->size(), layout.count);
        EXPECT_EQ ((int) notes->getFirst()[IDs::no], layout.lowest);
        EXPECT_EQ ((int) notes->getLast()[IDs::no], layout.highest);
        // Starting at -1 lets note 0, the first of Blank, pass the strict comparison, which also
        // rejects a note listed twice.
        int previous = -1;
        for (const auto& note : *notes)
        {
            EXPECT_GT ((int) note[IDs::no], previous) << "notes ascend, each once";
            previous = note[IDs::no];
            EXPECT_LE (note[IDs::abbr].toString().length(), 5) << note[IDs::name].toString();
            // Type 0 stands for a note without a type, so it needs no entry among the map types;
            // another value must be one of their ids.
            EXPECT_TRUE ((int) note[IDs::type] == 0 || typeIds.contains (note[IDs::type])) << note[IDs::name].toString();
        }

        const auto mappingEntries = map[IDs::midiMappings];
        if (layout.mappingPairs == 0)
        {
            EXPECT_FALSE (map.hasProperty (IDs::midiMappings));
            continue;
        }
        ASSERT_EQ (mappingEntries.size(), 1);
        EXPECT_EQ (mappingEntries[0][IDs::sourceId].toString(), "1");
        EXPECT_EQ (mappingEntries[0][IDs::description].toString(), "From GM");
        EXPECT_EQ (mappingEntries[0][IDs::mappings].size(), layout.mappingPairs);
    }

    // The rows the layouts are known by.
    auto note = [&maps] (int map, int index) { return juce::JSON::toString (maps[map][IDs::data][index], true); };
    // The second argument is a position in the map's list, not a note number. General Midi starts
    // at 35, so index 7 is note 42; Blank starts at 0, so index 61 is note 61.
    EXPECT_EQ (note (0, 61), "{\"no\": 61, \"name\": \"C#4\", \"abbr\": \"C#4\", \"type\": 0}");
    EXPECT_EQ (note (1, 7), "{\"no\": 42, \"name\": \"Closed Hi Hat\", \"abbr\": \"F#2\", \"type\": 3}");
    EXPECT_EQ (note (1, 11), "{\"no\": 46, \"name\": \"Open hi Hat\", \"abbr\": \"O HH\", \"type\": 3}");
    EXPECT_EQ (note (2, 0), "{\"no\": 27, \"name\": \"High-Q\", \"abbr\": \"HighQ\", \"type\": 32}");
    EXPECT_EQ (note (3, 0), "{\"no\": 26, \"name\": \"Snare Sweep: Short 1\", \"abbr\": \"SN S1\", \"type\": 30}");
    EXPECT_EQ (note (5, 71), "{\"no\": 107, \"name\": \"SFX 6\", \"abbr\": \"B7\", \"type\": 29}");
    EXPECT_EQ (juce::JSON::toString (maps[3][IDs::midiMappings][0][IDs::mappings][0], true),
               "{\"source\": 35, \"dest\": 36, \"name\": \"Acoustic Bass Drum\"}");
    const auto ox = maps[10][IDs::midiMappings][0][IDs::mappings];
    // Sources need not be consecutive: entry 4 translates note 40 and entry 5 note 42. The
    // destinations checked here lie within the layout's own notes, 36 to 43.
    EXPECT_EQ (juce::JSON::toString (ox[0], true), "{\"source\": 35, \"dest\": 37, \"name\": \"Kick 2\"}");
    EXPECT_EQ (juce::JSON::toString (ox[4], true), "{\"source\": 40, \"dest\": 38, \"name\": \"El. Snare\"}");
    EXPECT_EQ (juce::JSON::toString (ox[5], true), "{\"source\": 42, \"dest\": 40, \"name\": \"Closed HH\"}");
    EXPECT_EQ (maps[4][IDs::description].toString(), "Battery 4 - 909 Multiple Kit");
    EXPECT_EQ (maps[5][IDs::description].toString(), "Battery 4 - Orgami Kit.");
}

TEST_F (KeyMaps, LoadDefaultsReplacesWhatTheSettingsHeldAndTellsListeners)
{
    // Records the name of each changed property, so the test can tell which stores were announced.
    struct Counter : juce::ValueTree::Listener
    {
        juce::Array<juce::Identifier> changed;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { changed.add (id); }
    } counter;

    // Three stores are removed and the fourth gets a wrong value, because a ValueTree reports a
    // property only when its value really changes. The listener is attached after this, so these
    // edits do not count.
    for (const auto& id : { IDs::groupKeyMaps, IDs::mapTypes, IDs::keyMapFolders })
        context.settings.removeProperty (id, nullptr);
    context.settings.setProperty (IDs::keyMaps, "stale", nullptr);
    context.settings.addListener (&counter);
    mappings.loadDefaults();
    // The counter is a local object and the settings outlive it, so it has to be detached before
    // the test ends.
    context.settings.removeListener (&counter);

    EXPECT_EQ (keyMapsStore().size(), 11);
    for (const auto& id : { IDs::groupKeyMaps, IDs::mapTypes, IDs::keyMapFolders, IDs::keyMaps })
        EXPECT_TRUE (counter.changed.contains (id)) << id.toString();
}

TEST_F (KeyMaps, EveryGroupStartsOnGeneralMidiAndCanBeRenamed)
{
    for (int group = 1; group <= 8; ++group)
    {
        EXPECT_EQ (mappings.getGroupKeyMapId (group), "1");
        EXPECT_EQ (mappings.getGroupKeyMapName (group), "General Midi");
        EXPECT_EQ (mappings.groupKeyMapIds[group - 1], "1");
    }

    // A group's own name takes precedence over the name of its key map, and for that group alone.
    // No rebuild is needed for it to show.
    context.settings.setProperty (IDs::group3name, "Drums", nullptr);
    EXPECT_EQ (mappings.getGroupKeyMapName (3), "Drums");
    EXPECT_EQ (mappings.getGroupKeyMapName (2), "General Midi");

    // Selecting a map changes the id, the name and the group's tables together; the tables are
    // read at index 1 for group 2.
    selectKeyMap (2, "C0CC9D28BD4C8AFF85883712CF5D98C2A1229EB4");
    EXPECT_EQ (mappings.getGroupKeyMapName (2), "BT4 - Orgami Kit");
    EXPECT_EQ (mappings.getGroupKeyMapId (2), "C0CC9D28BD4C8AFF85883712CF5D98C2A1229EB4");
    EXPECT_EQ (mappings.groupKeyMapIds[1], "C0CC9D28BD4C8AFF85883712CF5D98C2A1229EB4");
    EXPECT_EQ (mappings.groupNoteAbbrs[1][107], "B7");

    // An id that names no map falls back to the first map, Blank.
    selectKeyMap (4, "no such map");
    EXPECT_EQ (mappings.getGroupKeyMapName (4), "Blank");
    EXPECT_EQ (mappings.groupKeyMapIds[3], "0");
}

TEST_F (KeyMaps, GroupTablesNameLabelAndTypeEveryNote)
{
    ASSERT_EQ (mappings.groupNoteNames.size(), 8u);
    struct Case { int note; const char* name; const char* abbr; int type; };
    // The first three notes are listed in General Midi and take its name, label and type. The
    // others are unlisted, so both texts fall back to the pitch name and the type to 0. A listed
    // note may still carry its pitch name as its label, as 42 does.
    const Case cases[] = {
        { 42, "Closed Hi Hat", "F#2", 3 }, { 36, "Bass Drum", "BS DR", 1 }, { 78, "Mute Cuica", "M Cuc", 100 },
        { 20, "G#0", "G#0", 0 },           { 0, "C-1", "C-1", 0 },          { 127, "G9", "G9", 0 },
    };
    for (int g = 0; g < 8; ++g)
        for (const auto& c : cases)
        {
            EXPECT_EQ (mappings.groupNoteNames[(size_t) g][c.note], c.name);
            EXPECT_EQ (mappings.groupNoteAbbrs[(size_t) g][c.note], c.abbr);
            EXPECT_EQ (mappings.groupNoteTypes[(size_t) g][c.note], c.type);
        }
    // These names belong to no key map: 34 is 2 * 12 + 10, giving "A#" in octave 34 / 12 - 1 = 1.
    EXPECT_EQ (mappings.noteNames[34], "A#1");
}

TEST_F (KeyMaps, PreviousAndNextNoteOfTypeWrapRound)
{
    // Both searches treat the 128 notes as a ring. From 81 in group 8, next runs past 127 to 0 and
    // up to 56, the lowest bell, while previous simply finds 80. Groups 1 and 8 are the ends of
    // the valid range, 0 and 9 lie just outside it.
    struct Case { int group, note, previous, next; };
    const Case cases[] = {
        { 1, 36, 35, 35 },  // kicks: only 35 and 36, both ways wrap
        { 1, 35, 36, 36 },
        { 1, 42, 46, 44 },  // hi-hats 42, 44, 46: down wraps through 0 and 127 to 46
        { 1, 60, 66, 61 },  // percussion 60-66
        { 1, 20, 20, 20 },  // no type: unchanged
        { 8, 81, 80, 56 },  // bells 56, 80, 81
        { 0, 36, 36, 36 },  // groups and notes outside their ranges come back unchanged
        { 9, 36, 36, 36 },
        { 1, -1, -1, -1 },
        { 1, 128, 128, 128 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (mappings.getPrevNoteOfType (c.group, c.note), c.previous) << c.group << "/" << c.note;
        EXPECT_EQ (mappings.getNextNoteOfType (c.group, c.note), c.next) << c.group << "/" << c.note;
    }

    // A note that is the only one of its type comes back to itself after a full turn.
    selectKeyMap (1, "3A53EFE9EBC18BE1A60A3586D319D0F3C7567AED");
    EXPECT_EQ (mappings.groupNoteTypes[0][31], 9);
    EXPECT_EQ (mappings.getNextNoteOfType (1, 31), 37); // Sticks and Rim Shot share "stick"
    // No later note has this type, so the search wraps past 127 and arrives back at 31.
    EXPECT_EQ (mappings.getNextNoteOfType (1, 37), 31);
}

TEST_F (KeyMaps, BuildNoteMapKeepsEachSoundWithinItsType)
{
    // Draw 0 always picks the first note of the type: 36 -> 35, 40 -> 38, 44 -> 42 ...
    mappings.setRandomSource (sequence ({ 0 }));
    auto table = mappings.buildNoteMap (beatFor ("1"), 1);
    ASSERT_EQ (table.size(), 128);
    for (int n = 0; n < 128; ++n)
    {
        // General Midi lists no notes here, so they have no type to draw within and must map to
        // themselves.
        if (n < 35 || n > 81)
        {
            EXPECT_EQ (table[n], n);
        }
    }
    struct Pair { int from, to; };
    // Each note lands on the lowest of its type: 81 goes to 56 because the bells are 56, 80 and
    // 81, and 46 goes to 42, the first hi-hat.
    for (const auto& p : { Pair { 35, 35 }, Pair { 36, 35 }, Pair { 37, 37 }, Pair { 40, 38 }, Pair { 46, 42 },
                           Pair { 59, 49 }, Pair { 79, 78 }, Pair { 81, 56 } })
        EXPECT_EQ (table[p.from], p.to) << p.from;

    // Draws are taken modulo the number of notes of the type, and every note stays in its type.
    mappings.setRandomSource (sequence ({ 1, 7, 2, 1000003, 5, 11, 4, 3, 9, 6 }));
    // A draw may be far larger than the list: for a type with three notes, 1000003 modulo 3 is 1,
    // which picks the second. The beat may be void.
    table = mappings.buildNoteMap ({}, 1);
    const auto& types = mappings.groupNoteTypes[0];
    for (int n = 35; n <= 81; ++n)
        EXPECT_EQ (types[table[n]], types[n]) << n;
    // The two cuicas are the whole of their type, so a draw can only keep them or swap them.
    EXPECT_TRUE (table[78] == 78 || table[78] == 79);
    EXPECT_TRUE (table[79] == 78 || table[79] == 79);

    // The default source is random but stays within the type too, whatever the beat says.
    mappings.setRandomSource ({});
    // An empty source brings back the default one, whose draws cannot be predicted. The check is
    // therefore on types alone, repeated for twenty tables and over all 128 notes, including those
    // without a type.
    for (int round = 0; round < 20; ++round)
    {
        table = mappings.buildNoteMap (beatFor ("anything"), 1);
        for (int n = 0; n < 128; ++n)
            ASSERT_EQ (types[table[n]], types[n]) << n;
    }
}

TEST_F (KeyMaps, PickAndKeyMapNotesDrawFromTheListedNotes)
{
    mappings.setRandomSource (sequence ({ 1 }));
    // 35 draws 36 (index 1 of the kicks); the walk then meets 36's entry and draws again: still 36.
    EXPECT_EQ (mappings.pickNoteOfSameType (35, 1), 36);
    EXPECT_EQ (mappings.pickNoteOfSameType (20, 1), 20);  // not listed
    EXPECT_EQ (mappings.pickNoteOfSameType (200, 1), 200);

    // Any listed note may go to any listed note: draw k sends the note to the k-th listed one.
    mappings.setRandomSource (sequence ({ 0, 46, 47 + 3 }));
    // With 47 listed notes from 35 to 81, note 35 draws 0 and stays, and 36 draws 46, giving 35 +
    // 46 = 81. From 37 on the draw is 50, and 50 modulo 47 is 3, giving 38.
    const auto table = mappings.getKeyMapNotes (1);
    EXPECT_EQ (table[35], 35);
    EXPECT_EQ (table[36], 81);
    for (int n = 37; n <= 81; ++n)
        EXPECT_EQ (table[n], 38) << n;
    // The neighbours just outside the listed range take no part and keep their own numbers.
    EXPECT_EQ (table[34], 34);
    EXPECT_EQ (table[82], 82);
}

TEST_F (KeyMaps, MidiMappingTranslatesBeatsWrittenForAnotherLayout)
{
    // A lookup that finds nothing gives a var that converts to false, so callers can test the
    // result directly. A value that is not a beat object gives the same.
    EXPECT_FALSE ((bool) mappings.getMidiMapping (beatFor ("1"), 1)); // General Midi has no mappings
    EXPECT_FALSE ((bool) mappings.getMidiMapping ("not a beat", 1));

    selectKeyMap (5, "116EC43307979FF05B0B38E0248D111861FD905B");
    for (const auto& source : { juce::String ("1"), juce::String() }) // a beat without "m" counts as "1"
    {
        const auto pairs = mappings.getMidiMapping (beatFor (source), 5);
        ASSERT_TRUE (pairs.isArray());
        EXPECT_EQ (pairs.size(), 17);
        EXPECT_EQ ((int) pairs[0][IDs::source], 35);
        EXPECT_EQ ((int) pairs[0][IDs::dest], 36);
    }
    // This layout holds one entry, written for source "1", so a beat made for Blank finds no
    // translation.
    EXPECT_FALSE ((bool) mappings.getMidiMapping (beatFor ("0"), 5));

    // The last entry for the source counts.
    auto entries = mappings.getGroupKeyMap (5)[IDs::midiMappings];
    auto* later = new juce::DynamicObject();
    // The two values stand for no real pairs; their number is enough to tell this entry from the
    // built-in one with 17.
    later->setProperty (IDs::mappings, juce::Array<juce::var> { 1, 2 });
    // The var shares its array with the stored map, so the append reaches the settings, and the
    // next lookup sees it without a rebuild.
    entries.append (later); // no sourceId: counts as "1"
    EXPECT_EQ (mappings.getMidiMapping (beatFor ("1"), 5).size(), 2);
}

TEST_F (KeyMaps, DamagedStoresGiveFallbacksNotCrashes)
{
    // A map listing notes outside 0-127 or without numbers, and a group list that is too short.
    auto* damaged = new juce::DynamicObject();
    damaged->setProperty (IDs::id, "bad");
    juce::Array<juce::var> notes;
    // Two numbers out of range, one entry without a number, and one valid note listed twice: only
    // 40 can end up in a table.
    for (auto no : { juce::var (-1), juce::var (200), juce::var(), juce::var (40), juce::var (40) })
    {
        auto* note = new juce::DynamicObject();
        if (! no.isVoid())
            note->setProperty (IDs::no, no);
        note->setProperty (IDs::name, "N" + no.toString());
        note->setProperty (IDs::type, 2);
        notes.add (note);
    }
    damaged->setProperty (IDs::data, notes);
    // The returned var shares the stored array, so the map is added to the settings themselves.
    keyMapsStore().append (damaged);
    context.settings.setProperty (IDs::groupKeyMaps, juce::Array<juce::var> { "bad" }, nullptr);
    mappings.rebuildGroupTables();

    EXPECT_EQ (mappings.groupKeyMapIds[0], "bad");
    EXPECT_EQ (mappings.groupNoteNames[0][40], "N40"); // the last entry listing a note counts
    EXPECT_EQ (mappings.groupNoteTypes[0][40], 2);
    EXPECT_EQ (mappings.groupKeyMapIds[1], "0"); // missing entries select Blank
    EXPECT_EQ (mappings.getGroupKeyMapName (2), "Blank");

    mappings.setRandomSource (sequence ({ 0, 1, 2, 3, 4, 5 }));
    for (int round = 0; round < 3; ++round)
    {
        const auto noteMap = mappings.buildNoteMap ({}, 1);
        const auto anyMap = mappings.getKeyMapNotes (1);
        for (int n = 0; n < 128; ++n)
        {
            // Note 40 is the one usable target, so a note either stays where it is or moves there,
            // whatever is drawn.
            EXPECT_TRUE (noteMap[n] == n || noteMap[n] == 40);
            EXPECT_TRUE (anyMap[n] == n || anyMap[n] == 40);
        }
    }

    // No maps at all.
    context.settings.setProperty (IDs::keyMaps, juce::Array<juce::var>(), nullptr);
    // Even Blank is gone now, so the usual fallback to the first map has nothing to return.
    mappings.rebuildGroupTables();
    EXPECT_TRUE (mappings.getGroupKeyMap (1).isVoid());
    EXPECT_EQ (mappings.getGroupKeyMapName (1), "Undefined");
    // The settings were last given "bad" for this group, so "1" here is a fallback id and not the
    // stored entry.
    EXPECT_EQ (mappings.getGroupKeyMapId (1), "1");
    // Without a map the labels come from the pitch: 36 / 12 - 1 gives octave 2.
    EXPECT_EQ (mappings.groupNoteAbbrs[0][36], "C2");
    EXPECT_EQ (mappings.getKeyMapNotes (1)[36], 36);
    EXPECT_FALSE ((bool) mappings.getMidiMapping (beatFor ("1"), 1));
}
