/*
 * Checks how BoxStateTable turns a page of 64 boxes, given as parsed JSON, into plain records and
 * flags for drawing, pad lights and the audio thread. updatePage replaces the whole table and then
 * tells its listeners; after that the tests read the records directly and compare them with
 * getPadState and the flashing and pulsing lists, which show the same slots in other forms. These
 * readers must work without allocating, so their results are counted first and converted to
 * vectors only afterwards.
 */
#include "model/AllocationCounter.h"
#include "model/BoxStateTable.h"
#include "tqgui/Icons.h"
#include <gtest/gtest.h>

namespace
{
// A page of 64 empty boxes with the given boxes placed at their slots.
juce::var makePage (std::initializer_list<std::pair<int, const char*>> boxes = {})
{
    juce::Array<juce::var> page;
    // Each slot is parsed anew because copies of a juce::var share one object.
    for (int slot = 0; slot < 64; ++slot)
        page.add (juce::JSON::parse ("{\"type\": 0}"));
    for (const auto& [slot, json] : boxes)
        page.set (slot, juce::JSON::parse (json));
    return page;
}

// Copies the list into a vector, which allocates, so that it can be compared with a plain list of
// slots.
std::vector<int> asVector (const BoxStateTable::SlotList& list)
{
    return { list.begin(), list.end() };
}
} // namespace

TEST (BoxStateTable, StartsEmptyAndDecodesNoIcons)
{
    const int decodedBefore = tq::Icons::DecodedSet::getNumAlive();
    BoxStateTable table;
    // Other tests in the same process may have left icon sets alive, so the limit is the earlier
    // count, or one set if there were none.
    EXPECT_LE (tq::Icons::DecodedSet::getNumAlive(), juce::jmax (1, decodedBefore));

    ASSERT_EQ (table.records.size(), 64u);
    for (const auto& record : table.records)
        EXPECT_EQ (record.kind, 0);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (table.groupStates[(size_t) i], 0);
        EXPECT_EQ (table.pageButtonColours[(size_t) i], 0);
    }
    EXPECT_EQ (table.countPulsing(), 0);
    EXPECT_TRUE (table.getFlashingBoxes().empty());
}

TEST (BoxStateTable, PadNoteNamesFollowTheControllerLayout)
{
    // Slot 0 is the first name of the first row. Notes rise by a semitone along a row and fall by
    // ten from one row to the next, so with C4 as 60 a pad's note is 81 - 10 * row + column: slot
    // 9 gives 81 - 10 + 1 = 72, which is C5. As a row holds only eight pads, two notes between
    // neighbouring rows have no pad, such as G0 and G#0.
    const std::vector<std::vector<const char*>> rows = {
        { "A5", "A#5", "B5", "C6", "C#6", "D6", "D#6", "E6" },
        { "B4", "C5", "C#5", "D5", "D#5", "E5", "F5", "F#5" },
        { "C#4", "D4", "D#4", "E4", "F4", "F#4", "G4", "G#4" },
        { "D#3", "E3", "F3", "F#3", "G3", "G#3", "A3", "A#3" },
        { "F2", "F#2", "G2", "G#2", "A2", "A#2", "B2", "C3" },
        { "G1", "G#1", "A1", "A#1", "B1", "C2", "C#2", "D2" },
        { "A0", "A#0", "B0", "C1", "C#1", "D1", "D#1", "E1" },
        { "B-1", "C0", "C#0", "D0", "D#0", "E0", "F0", "F#0" },
    };
    BoxStateTable table;
    ASSERT_EQ (table.padNoteNames.size(), 64u);
    for (int slot = 0; slot < 64; ++slot)
        EXPECT_EQ (table.padNoteNames[(size_t) slot], rows[(size_t) slot / 8][(size_t) slot % 8]) << slot;
}

TEST (BoxStateTable, UpdatePageReadsEachKindOfBox)
{
    BoxStateTable table;
    int notifications = 0;
    table.listeners.subscribe ([&] { ++notifications; });

    // The checks below refer to these boxes by slot number, so moving one here means changing them
    // too. Slots not listed, such as 15, hold empty boxes.
    table.updatePage (makePage ({
        { 0, R"({"type": 1, "group": 2, "color": 5, "preset": 3, "no": 60, "iconPresent": true, "iconNo": 44, "name": "Kick", "error": true})" },
        { 1, R"({"type": 1, "iconNo": 44, "name": "No icon"})" },
        { 2, R"({"type": 2, "group": 4, "color": 9, "name": "Beat", "flashing": true})" },
        { 3, R"({"type": 2, "loop": false, "flashing": true, "pulsing": true})" },
        { 4, R"({"type": 3, "group": 6, "active": true})" },
        { 5, R"({"type": 3})" },
        { 6, R"({"type": 5, "color": 12, "out": 7, "name": "Snare", "icon": 120, "group": 3})" },
        { 7, R"({"type": 6, "group": 8, "color": 22, "name": "Loop", "icon": 50, "bpm": 127.9, "warning": true})" },
        { 8, R"({"type": 6, "loop": false, "error": true})" },
        { 9, R"({"type": 7, "bpm": 95.5, "color": 3})" },
        { 10, R"({"type": 4, "color": 7, "name": "Program", "error": true})" },
        { 11, R"({"type": 0, "error": true, "flashing": true})" },
        { 12, R"({"type": 12, "name": "unknown"})" },
        { 13, "[1, 2]" },
        { 14, R"({"type": 6})" },
    }));
    // No message loop has run, so the listener must have been called from within updatePage, and
    // once for the page rather than once for each box.
    EXPECT_EQ (notifications, 1);
    const auto& r = table.records;

    EXPECT_EQ (r[0].kind, 1);
    EXPECT_EQ (r[0].note.group, 2);
    EXPECT_EQ (r[0].note.color, 5);
    EXPECT_EQ (r[0].note.preset, 3);
    EXPECT_EQ (r[0].note.no, 60);
    EXPECT_TRUE (r[0].note.iconPresent);
    EXPECT_EQ (r[0].note.iconNo, 44);
    EXPECT_EQ (r[0].note.name, "Kick");
    EXPECT_TRUE (r[0].error);
    EXPECT_EQ (r[1].note.iconNo, 1); // no iconPresent: icon 1 whatever iconNo says

    EXPECT_EQ (r[2].kind, 2);
    EXPECT_EQ (r[2].beat.group, 4);
    EXPECT_EQ (r[2].beat.color, 9);
    EXPECT_TRUE (r[2].beat.loop);
    EXPECT_EQ (r[2].beat.name, "Beat");
    EXPECT_TRUE (r[2].flashing);
    EXPECT_FALSE (r[3].beat.loop);
    EXPECT_TRUE (r[3].flashing && r[3].pulsing); // the record keeps both keys as read

    EXPECT_EQ (r[4].kind, 3);
    EXPECT_EQ (r[4].stop.group, 6);
    EXPECT_TRUE (r[4].active);
    // A group missing from a stop box reads as 0, which differs from the default of 1 that the
    // stop section keeps in boxes of other kinds.
    EXPECT_EQ (r[5].stop.group, 0); // a stop box without a group
    EXPECT_FALSE (r[5].active);

    EXPECT_EQ (r[6].kind, 5);
    EXPECT_EQ (r[6].sample.color, 12);
    EXPECT_EQ (r[6].sample.out, 7);
    EXPECT_EQ (r[6].sample.name, "Snare");
    EXPECT_EQ (r[6].sample.icon, 120);
    EXPECT_EQ (r[6].loop.group, 0); // other sections stay at their defaults
    EXPECT_EQ (r[6].stop.group, 1);

    EXPECT_EQ (r[7].kind, 6);
    EXPECT_EQ (r[7].loop.group, 8);
    EXPECT_EQ (r[7].loop.color, 22);
    EXPECT_EQ (r[7].loop.name, "Loop");
    EXPECT_EQ (r[7].loop.icon, 50);
    EXPECT_TRUE (r[7].loop.loop);
    // The fraction is cut off, not rounded: 127.9 becomes 127.
    EXPECT_EQ (r[7].loop.bpm, 127);
    EXPECT_TRUE (r[7].loop.warning);
    EXPECT_FALSE (r[8].loop.loop);
    EXPECT_TRUE (r[8].error);
    EXPECT_EQ (r[14].loop.bpm, 0); // a missing tempo reads as 0

    EXPECT_EQ (r[9].kind, 7);
    // A tempo box uses the record's own bpm field, not the one in the loop section; here 95.5 is
    // cut to 95.
    EXPECT_EQ (r[9].bpm, 95);

    // Program boxes get their colour, loop flag and name for the painter and the lights.
    EXPECT_EQ (r[10].kind, 4);
    EXPECT_EQ (r[10].program.color, 7);
    EXPECT_EQ (r[10].program.name, "Program");
    EXPECT_TRUE (r[10].program.flag); // a missing "loop" reads as set, as for beats and loops
    EXPECT_TRUE (r[10].error);

    // Empty and unknown boxes, and elements that are not boxes: the default record.
    for (const int slot : { 11, 12, 13, 15 })
    {
        SCOPED_TRACE (slot);
        EXPECT_EQ (r[(size_t) slot].kind, 0);
        // Slot 11 had an error in its JSON, but an empty box drops it. Its flashing flag is kept
        // outside the record and still counts below.
        EXPECT_FALSE (r[(size_t) slot].error);
        EXPECT_TRUE (r[(size_t) slot].note.name.isEmpty());
        EXPECT_EQ (r[(size_t) slot].bpm, 120);
    }

    // Flags for every kind; pulsing wins over flashing.
    EXPECT_EQ (asVector (table.getFlashingBoxes()), (std::vector<int> { 2, 11 }));
    // Slot 3 carries both keys and is listed only here.
    EXPECT_EQ (asVector (table.getPulsingBoxes()), (std::vector<int> { 3 }));
    EXPECT_EQ (table.countPulsing(), 1);

    // The controller's view of the same slots.
    struct Light { int slot, kind, colour, stopGroup; bool active, error; };
    // Stop and tempo boxes report colour 0, even slot 9 whose JSON has colour 3, and the stop
    // group is 1 for every kind but 3. Slot 64 lies just past the page and must read as an empty
    // pad.
    const Light lights[] = {
        { 0, 1, 5, 1, false, true },  { 2, 2, 9, 1, false, false }, { 4, 3, 0, 6, true, false },
        { 6, 5, 12, 1, false, false }, { 7, 6, 22, 1, false, false }, { 9, 7, 0, 1, false, false },
        { 10, 4, 7, 1, false, true }, { 64, 0, 0, 1, false, false },
    };
    for (const auto& l : lights)
    {
        SCOPED_TRACE (l.slot);
        const auto state = table.getPadState (l.slot);
        EXPECT_EQ (state.kind, l.kind);
        EXPECT_EQ (state.colour, l.colour);
        EXPECT_EQ (state.stopGroup, l.stopGroup);
        EXPECT_EQ (state.active, l.active);
        EXPECT_EQ (state.error, l.error);
    }

    // The next page replaces everything.
    table.updatePage (makePage());
    EXPECT_EQ (notifications, 2);
    EXPECT_EQ (table.records[7].kind, 0);
    EXPECT_EQ (table.getPadState (7).kind, 0);
    EXPECT_EQ (table.countPulsing(), 0);
    EXPECT_TRUE (table.getFlashingBoxes().empty());
}

TEST (BoxStateTable, ShortOrMissingPagesShowEmptyBoxes)
{
    BoxStateTable table;
    // Slot 0 is filled first, so a record left over from an earlier page would show.
    table.updatePage (makePage ({ { 0, R"({"type": 5, "color": 4})" } }));

    juce::Array<juce::var> shortPage { juce::JSON::parse (R"({"type": 6, "color": 3})") };
    table.updatePage (shortPage);
    EXPECT_EQ (table.records[0].kind, 6);
    EXPECT_EQ (table.records[1].kind, 0);

    // A value that is not an array at all also clears the table.
    table.updatePage ({});
    EXPECT_EQ (table.records[0].kind, 0);
}

TEST (BoxStateTable, AudioThreadReadersAllocateNothing)
{
    BoxStateTable table;
    table.updatePage (makePage ({ { 3, R"({"type": 2, "flashing": true})" }, { 40, R"({"type": 6, "flashing": true})" },
                                  { 41, R"({"type": 6, "pulsing": true})" } }));
    // Slot 63 holds an empty box, yet its flag alone is enough to put it in the flashing list.
    table.flashing[63] = true; // the light refresh sets flags directly

    // Counting starts only now, because parsing the JSON and filling the page allocate.
    vbtest::ScopedAllocationCount allocations;
    const auto flashing = table.getFlashingBoxes();
    const auto pulsing = table.getPulsingBoxes();
    const int count = table.countPulsing();
    const auto state = table.getPadState (41);
    table.groupStates[2] = 1;
    table.notifyListeners();
    // Must come before the asVector calls below, whose vectors would be counted.
    EXPECT_EQ (allocations.count(), 0);

    EXPECT_EQ (asVector (flashing), (std::vector<int> { 3, 40, 63 }));
    EXPECT_EQ (asVector (pulsing), (std::vector<int> { 41 }));
    EXPECT_EQ (count, 1);
    EXPECT_EQ (state.kind, 6);

    table.resetRecords();
    EXPECT_EQ (table.records[41].kind, 0);
    // The reset has to reach the pad view as well, or the lights would go on showing the old box.
    EXPECT_EQ (table.getPadState (41).kind, 0);
}
