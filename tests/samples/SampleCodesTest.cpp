/*
 * Checks the lookups between musical keys or instrument classes and their numeric codes, the
 * SHA-256 text helper, and the starting values of the sample records. The key tests cover two
 * separate paths: a lenient parser for free text and an exact lookup that must agree with the key
 * table in both directions. The instrument test ties the class mapping to the list of named types,
 * so a change to one has to fit the other. The tests share no state and can run in any order.
 */
#include "samples/SampleBuffer.h"
#include "samples/SampleCodes.h"
#include "samples/SampleFile.h"

#include <gtest/gtest.h>
#include <set>

TEST (KeyCodes, ParseFreeKeyTexts)
{
    // A code is the root's position from C = 1 to B = 17, plus 20 for minor: "Am" is 14 + 20 = 34.
    // A seventh is not kept, and "m7" loses its minor too, so "Am7" gives 14. Roots must be upper
    // case, and text without a valid root gives 0.
    const std::pair<const char*, int> cases[] = {
        { "Am", 34 },     { "  Ebm  ", 26 }, { "A min", 34 }, { "Aminor", 34 }, { "C#m7", 2 },
        { "Bbm7", 16 },   { "Am7", 14 },     { "Dbmaj7", 3 }, { "am", 0 },      { "", 0 },
        { "   ", 0 },     { "C", 1 },        { "B", 17 },     { "Gb", 10 },     { "G#m", 32 },
        { "H", 0 },       { "Minor", 0 },    { "Fm", 28 },    { "F minor", 28 }, { "C#", 2 },
        { "Db", 3 },      { "A#", 15 },      { "b", 0 },
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ (parseKeyName (text), code) << '"' << text << '"';
}

TEST (KeyCodes, TableNamesAndLookups)
{
    const auto& table = getKeyTable();
    const juce::StringArray roots { "C", "C#", "Db", "D", "D#", "Eb", "E", "F", "F#", "Gb", "G", "G#", "Ab", "A", "A#", "Bb", "B" };
    // Families start 20 apart but hold 17 roots, which leaves gaps such as 18 to 20. "Am7" is 14 +
    // 60 = 74.
    const std::pair<int, const char*> families[] = { { 0, "" }, { 20, "m" }, { 40, "7" }, { 60, "m7" } };

    size_t row = 0;
    for (const auto& [offset, suffix] : families)
    {
        for (int r = 0; r < roots.size(); ++r, ++row)
        {
            // The row index runs on across families, so this also fixes the table's order, not
            // just its contents.
            EXPECT_EQ (table[row].code, r + 1 + offset);
            EXPECT_EQ (table[row].name, roots[r] + suffix);
            EXPECT_EQ (getKeyCode (table[row].name), table[row].code);
        }
    }
    EXPECT_EQ (row, table.size());

    EXPECT_EQ (getKeyName (14), "A");
    EXPECT_EQ (getKeyName (74), "Am7");
    EXPECT_EQ (getKeyName (34), "Am");
    EXPECT_EQ (getKeyName (57), "B7");
    // Gaps between the families, the first code past the last one (77), and values far outside the
    // range.
    for (int code : { 0, 18, 19, 20, 38, 40, 58, 60, 78, -1, 1000 })
        EXPECT_EQ (getKeyName (code), "") << code;

    // The canonical lookup is exact: no trimming, no other spellings.
    EXPECT_EQ (getKeyCode ("am"), 0);
    EXPECT_EQ (getKeyCode (" Am"), 0);
    EXPECT_EQ (getKeyCode ("A min"), 0);
}

TEST (InstrumentCodes, MapClassesToCodes)
{
    const std::pair<int, int> cases[] = {
        { 3, 1 },    { 36, 1 },   { 4, 2 },    { 42, 0 },   { 13, 0 },   { 30, 48 },  { 90, 48 },  { 107, 0 },
        { 0, 0 },    { -5, 0 },   { 1, 6 },    { 22, 204 }, { 23, 192 }, { 24, 191 }, { 55, 101 }, { 20, 102 },
        { 105, 210 }, { 106, 193 }, { 104, 209 }, { 103, 207 },
    };
    for (const auto& [instrumentClass, code] : cases)
        EXPECT_EQ (mapInstrumentCode (instrumentClass), code) << instrumentClass;

    // Every class maps to a listed type, except the few that give the unlisted code 48.
    std::set<int> listed;
    for (const auto& type : instrumentTypes)
        EXPECT_TRUE (listed.insert (type.code).second) << "duplicate code " << type.code;
    // With duplicates ruled out above, this also fixes the length of the list at 61.
    EXPECT_EQ (listed.size(), 61u);
    for (int c = 0; c <= 106; ++c)
    {
        const int code = mapInstrumentCode (c);
        EXPECT_TRUE (code == 48 || listed.count (code) == 1) << c;
    }

    EXPECT_EQ (juce::String (instrumentTypes.front().name), "Kick");
    EXPECT_EQ (juce::String (instrumentTypes.back().name), "Other");
    EXPECT_EQ (getInstrumentName (132), "Synth Chord/Stab");
    EXPECT_EQ (getInstrumentName (0), "Other");
    EXPECT_EQ (getInstrumentName (48), "");
    EXPECT_EQ (getInstrumentName (208), "");
}

TEST (Sha256Hex, DigestsUtf8Bytes)
{
    EXPECT_EQ (sha256Hex (""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ (sha256Hex ("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The literal is split before "e" because a hex escape takes in every hex digit that follows
    // it.
    EXPECT_EQ (sha256Hex (juce::CharPointer_UTF8 ("Gr\xc3\xb6\xc3\x9f" "e \xe2\x99\xaa")),
               "66d312cc273cd76715ee8c6cc8344f851399ad0ab3d7a6d944d521a983ca8c11");
}

TEST (SampleRecords, Defaults)
{
    const SampleFile file;
    EXPECT_TRUE (file.loop);
    EXPECT_FALSE (file.ok);
    EXPECT_FALSE (file.failed);
    EXPECT_EQ (file.bpm, 120);
    EXPECT_EQ (file.obpm, 120);
    EXPECT_EQ (file.color, 17);
    EXPECT_EQ (file.group, 1);
    EXPECT_EQ (file.length, 1);
    EXPECT_EQ (file.sizeText, "0");
    EXPECT_EQ (file.name, "new file");
    EXPECT_EQ (file.label, "new sample");

    const SampleFile error ("File not found");
    // An error record has ok set as well, so only failed tells it from a good one.
    EXPECT_TRUE (error.ok);
    EXPECT_TRUE (error.failed);
    EXPECT_EQ (error.error, "File not found");
    EXPECT_EQ (error.label, "new sample");

    SampleBuffer buffer;
    EXPECT_EQ (buffer.audio.getNumChannels(), 0);
    EXPECT_EQ (buffer.audio.getNumSamples(), 0);
    EXPECT_EQ (buffer.sampleRate, 44100.0);

    buffer.audio.setSize (2, 16);
    buffer.audio.setSample (1, 15, 0.25f);
    buffer.filePath = "/a.wav";
    const SampleBuffer copy (buffer);
    // Changing the original after the copy exposes shared storage, which would make the copy read
    // 0.
    buffer.audio.setSample (1, 15, 0.0f);
    EXPECT_EQ (copy.audio.getSample (1, 15), 0.25f); // a deep copy of the samples
    EXPECT_EQ (copy.filePath, "/a.wav");
}
