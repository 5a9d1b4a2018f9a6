/*
 * Translates instrument and key codes to names and back through constant tables, and hashes text.
 * Instrument names and key names are found by scanning rows, while analyser classes index an array
 * built on first use. One list of seventeen roots serves both key paths: getKeyTable combines it
 * with four suffixes for exact lookups, and parseKeyName matches it directly to read loose text as
 * major or minor. Input that matches nothing gives 0 or an empty string.
 */
#include "samples/SampleCodes.h"
#include "samples/SampleNameText.h"

#include <juce_cryptography/juce_cryptography.h>
#include <initializer_list>

// The size must follow the number of rows: too few rows would leave zeroed ones at the end with a
// null name.
const std::array<InstrumentType, 61> instrumentTypes { {
    { 1, "Kick" }, { 2, "Snare" }, { 3, "Clap" }, { 4, "Snap" }, { 5, "Rimshot" },
    { 10, "Hi-Hat Closed" }, { 11, "Hi-Hat Open" }, { 12, "Hi-Hat" },
    { 20, "Crash" }, { 21, "Ride" }, { 30, "Tom" },
    { 40, "Shaker" }, { 41, "Cowbell" }, { 42, "Tambourine" }, { 43, "Conga" }, { 44, "Bongo" },
    { 45, "Timbales" }, { 46, "Triangle" }, { 47, "Block" },
    { 6, "Drums Full" }, { 7, "Drums Top" }, { 8, "Drums Percussion" }, { 9, "Drums Fill" },
    { 50, "Bass Electric" }, { 51, "Bass Synth" }, { 52, "Bass Acoustic" }, { 53, "Sub Bass" },
    { 100, "Piano" }, { 102, "Keys" }, { 101, "Organ" },
    { 110, "Guitar Acoustic" }, { 111, "Guitar Electric" }, { 120, "Pluck" },
    { 130, "Synth Lead" }, { 131, "Synth Pad" }, { 132, "Synth Chord/Stab" },
    { 140, "Strings" }, { 150, "Brass" }, { 160, "Woodwinds" }, { 161, "Flute" }, { 162, "Sax" },
    { 163, "Trumpet" }, { 164, "Cello" }, { 165, "Harp" }, { 166, "Kalimba" }, { 170, "Mallet" },
    { 180, "Arp" }, { 190, "Choir" }, { 192, "Vocal Lead" }, { 191, "Vocal Pad/Backing" },
    { 193, "Vocal FX/Chop" },
    { 201, "SFX Impact" }, { 202, "SFX Riser" }, { 203, "SFX Downlifter" }, { 204, "SFX Sweep/Noise" },
    { 205, "Reverse" }, { 206, "Glitch" }, { 207, "Vinyl/Tape Noise" }, { 209, "Ambience/Texture" },
    { 210, "Crowd/Atmosphere" }, { 0, "Other" },
} };

juce::String getInstrumentName (int instrumentCode)
{
    for (const auto& type : instrumentTypes)
        if (type.code == instrumentCode)
            return type.name;
    return {};
}

// The table is written as code to classes but read as class to code: class 36 gives 1, which
// getInstrumentName turns into "Kick".
int mapInstrumentCode (int instrumentClass)
{
    static constexpr int numClasses = 107; // classes 0 to 106
    // Built once on the first call; C++ makes the initialisation of a local static thread-safe.
    static const auto codeOfClass = []
    {
        std::array<int, numClasses> table {};
        auto map = [&table] (int code, std::initializer_list<int> classes)
        {
            // The index is not checked, so a class listed below must be less than numClasses. A
            // class listed twice would keep the later code.
            for (int c : classes)
                table[(size_t) c] = code;
        };
        map (1, { 3, 36 });
        map (2, { 4, 38 });
        map (3, { 46 });
        map (4, { 64 });
        map (5, { 61, 62, 73 });
        map (6, { 1 });
        map (7, { 11 });
        map (8, { 12 });
        map (9, { 2 });
        map (10, { 7, 8 });
        map (11, { 6, 9 });
        map (12, { 5 });
        map (20, { 41, 60, 80 });
        map (21, { 45 });
        map (30, { 10 });
        map (40, { 26, 47, 86, 87 });
        map (41, { 63 });
        map (42, { 33 });
        map (43, { 27 });
        map (44, { 28 });
        map (45, { 89 });
        map (46, { 77 });
        map (47, { 72 });
        // Code 48 has no row in instrumentTypes, so getInstrumentName returns an empty string for
        // these classes.
        map (48, { 30, 31, 35, 37, 67, 69, 71, 74, 78, 79, 81, 82, 83, 84, 85, 90 });
        map (50, { 17 });
        map (51, { 16 });
        map (52, { 92 });
        map (53, { 93 });
        map (100, { 21 });
        map (101, { 55 });
        map (102, { 20, 32 });
        map (110, { 18 });
        map (111, { 19 });
        map (120, { 39, 49 });
        map (130, { 15 });
        map (131, { 50 });
        map (132, { 94 });
        map (140, { 40, 53, 66 });
        map (150, { 29, 59 });
        map (160, { 54, 57 });
        map (161, { 43 });
        map (162, { 14 });
        map (163, { 51 });
        map (164, { 95 });
        map (165, { 96 });
        map (166, { 58 });
        map (170, { 34, 52, 75 });
        map (180, { 48 });
        map (190, { 56 });
        map (191, { 24, 25 });
        map (192, { 23 });
        map (193, { 91, 106 });
        map (201, { 65, 68, 70, 97 });
        map (202, { 44, 98 });
        map (203, { 99 });
        map (204, { 22, 76, 88, 100 });
        map (205, { 101 });
        map (206, { 102 });
        map (207, { 103 });
        map (209, { 104 });
        map (210, { 105 });
        return table; // everything else, 13 and 42 included, stays 0 ("Other")
    }();

    // Tested before the cast, which would turn a negative class into a huge index.
    if (instrumentClass < 0 || instrumentClass >= numClasses)
        return 0;
    return codeOfClass[(size_t) instrumentClass];
}

namespace
{
// minorCode is majorCode + 20 in each row, matching the "m" offset in getKeyTable, so parsed codes
// can be looked up by getKeyName.
struct KeyRoot
{
    const char* name;
    int majorCode;
    int minorCode;
};

constexpr std::array<KeyRoot, 17> keyRoots { {
    { "C", 1, 21 }, { "C#", 2, 22 }, { "Db", 3, 23 }, { "D", 4, 24 }, { "D#", 5, 25 }, { "Eb", 6, 26 },
    { "E", 7, 27 }, { "F", 8, 28 }, { "F#", 9, 29 }, { "Gb", 10, 30 }, { "G", 11, 31 }, { "G#", 12, 32 },
    { "Ab", 13, 33 }, { "A", 14, 34 }, { "A#", 15, 35 }, { "Bb", 16, 36 }, { "B", 17, 37 },
} };
} // namespace

// The table is a static built on the first call, so the returned reference stays valid while the
// program runs.
const std::array<KeyTableRow, 68>& getKeyTable()
{
    static const auto table = []
    {
        std::array<KeyTableRow, 68> rows;
        const std::array<std::pair<int, const char*>, 4> families { { { 0, "" }, { 20, "m" }, { 40, "7" }, { 60, "m7" } } };
        size_t i = 0;
        // With the families outside and the roots inside, the codes ascend: 1-17, 21-37, 41-57,
        // 61-77. "Eb" in the last family becomes 6 + 60 = 66, "Ebm7". The 4 * 17 rows fill the
        // array exactly, so a new root or family needs a larger array.
        for (const auto& [offset, suffix] : families)
            for (const auto& root : keyRoots)
                rows[i++] = { root.majorCode + offset, juce::String (root.name) + suffix };
        return rows;
    }();
    return table;
}

// The gaps between families, such as 18 to 20, give an empty string.
juce::String getKeyName (int keyCode)
{
    for (const auto& row : getKeyTable())
        if (row.code == keyCode)
            return row.name;
    return {};
}

// "Ebm7" gives 66, whereas "ebm7" or a name with a space around it gives 0.
int getKeyCode (const juce::String& keyName)
{
    for (const auto& row : getKeyTable())
        if (row.name == keyName)
            return row.code;
    return 0;
}

// " Ebm " is trimmed, ends in m and has the root "Eb", giving 26. "C#m7" neither contains "min"
// nor ends in m, so it gives the major code 2.
int parseKeyName (const juce::String& text)
{
    const auto t = samplename::trimWhitespace (text);
    if (t.isEmpty())
        return 0;

    // Only the minor mark counts beyond the root: "Am7" and "Amaj7" are both A major.
    const auto lower = samplename::toLowerCase (t);
    const bool minor = lower.contains ("min") || lower.endsWithChar ('m');

    // Without this test "Bb" would be read as "B", 17 instead of 16. The length is checked first
    // because a lone "B" has no second character.
    const bool accidental = t.length() >= 2 && (t[1] == '#' || t[1] == 'b');
    const auto root = t.substring (0, accidental ? 2 : 1);

    // The root comes from the text as typed, not the lower-case form, so "am" gives 0. A spelling
    // without a row, such as "E#", also gives 0 and does not fall back to "E".
    for (const auto& row : keyRoots)
        if (root == row.name)
            return minor ? row.minorCode : row.majorCode;
    return 0;
}

// SampleCache::isCopyName accepts exactly this form, 64 lower-case digits, so a change here must
// be matched there.
juce::String sha256Hex (const juce::String& text)
{
    return juce::SHA256 (text.toUTF8()).toHexString();
}
