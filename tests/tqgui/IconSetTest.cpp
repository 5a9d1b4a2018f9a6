/*
 * Pins the contents of the icon table, the order in which icons are offered for boxes, and the
 * text filter that searches them. An icon's number is its index in the table, so the tests address
 * entries by literal numbers, and inserting or moving an entry shifts the expectations throughout.
 * Drawings are checked twice, by a small walker over the raw bytes and by JUCE's own path loader.
 * The offered order and the filter are then compared with numbers from the same table. The tests
 * share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include "tqgui/IconSet.h"
#include <algorithm>
#include <cstring>
#include <set>

namespace
{
// The numbers whose entries must be empty: 0, 39 and the 35 from 265 to 299, so 37 in all, the
// total the drawing test counts.
bool isBlankNumber (int n) { return n == 0 || n == 39 || (n >= 265 && n <= 299); }

// Walks a path stream and says whether it has the icon set's form: 'n', then only m, l, q, b and c
// commands with their float operands, then 'e' and two zero bytes that end the entry exactly.
bool hasIconStreamForm (const IconSetEntry& e)
{
    // Reads only command bytes and steps over the operands without looking at their values, so
    // wrong coordinates go unnoticed here; the JUCE decode in the drawing test covers the
    // resulting shape.
    auto* p = e.pathData;
    auto size = (size_t) e.byteSize;
    // The size test comes first so that p[0] is not read from an empty entry. Four bytes are the
    // least that can hold 'n', 'e' and the two zeros.
    if (size < 4 || p[0] != 'n')
        return false;
    size_t i = 1;
    int drawing = 0;
    while (i < size)
    {
        auto c = p[i++];
        // A point is two floats: m and l take one point, q two, b three. Zero is the answer for c,
        // for e and for unknown bytes alike, so the lines below have to tell these apart.
        size_t floats = c == 'm' || c == 'l' ? 2 : c == 'q' ? 4 : c == 'b' ? 6 : 0;
        // i already stands just past the 'e', and i + 2 == size is tested before p[i] and p[i + 1]
        // are read, which keeps both reads inside the entry. Bytes after the two zeros fail the
        // same test.
        if (c == 'e')
            return drawing > 0 && i + 2 == size && p[i] == 0 && p[i + 1] == 0;
        if (floats == 0 && c != 'c')
            return false;
        // Counts l, q and b only. A stream of nothing but moves and closes draws nothing and is
        // refused at its 'e'.
        drawing += (c != 'm' && c != 'c') ? 1 : 0;
        // Four bytes per float. A truncated operand carries i past size and ends the loop: with 5
        // bytes and an l at index 1, i goes from 2 to 10, and the result is false.
        i += floats * 4;
    }
    // Reached when the bytes run out before an 'e'.
    return false;
}
} // namespace

TEST (IconSet, HasTheNamesInNumberOrder)
{
    // The numbers are what boxes store and what other parts of the program draw (15 and 16 warnings
    // on boxes, 17 and 18 sample and loop files, 24 and 25 checks, 29 drop-downs, 30 close, 31 search,
    // 33 and 34 preview, 36 folders, 311 the arrangement, 316 info): they keep these meanings.
    const char* names[] = {
    "Blank", "Save", "Save As", "New", "Edit", "Open", "Sound Off", "Help", "Refresh Device", "Select",
    "Drag", "Drag and Drop", "Activate Timeline", "Table Refresh", "Move", "Warning", "Warning 2", "Sample",
    "Loop", "Drag Right", "Timeline Edit", "Empty", "Checkbox On", "Checkbox Off", "Check Small", "Check",
    "Radio On", "Radio Off", "Radio Partial", "Dropdown", "Close", "Search", "Export", "Play", "Stop",
    "Open File", "Open Folder", "Delete", "Pause", "Blank", "Metronome", "Metronome", "Hi-Hats", "Drum Top",
    "Drum Set", "Drum Set", "Drum Set", "E-Percussion", "Bass Drum", "Bass Drum", "Kick Drum", "Kick Drum",
    "Percussion", "Timbale", "Drum", "Snare", "Rimshot", "Snare", "Snare", "Surdu", "Tom", "Clap",
    "Hi-Hat Closed", "Hi-Hat Open", "Hi-Hat Closed", "Hi-Hat", "Hi-Hat Open", "Ride", "Cymbals", "Crash",
    "Crash", "Crash", "Gong", "Tambourine", "Tambourine", "Bongos", "Bongos", "Conga Set", "Conga", "Conga",
    "Conga", "Drum", "Bougarabou", "Djembe", "Djembe", "Djembe", "Darbuka", "Drum", "Tabla", "Timpani",
    "Timpani", "Timpani", "Timpani", "Taiko", "Taiko", "Percussion", "Hang", "Barrel Drum", "Tin Can",
    "Drumstick", "Brushes", "Clave", "Drumstick", "Snap", "Woodblock", "Woodblock", "Bell", "Cowbell",
    "Cowbell", "Agogo", "Agogo", "Glass", "Glass", "Glass", "Cabasa", "Cabasa", "Cabasa", "Psaltery",
    "Rattle", "Harp", "Lyre", "Castanets", "Maracas", "Maracas", "Maracas", "Guiro", "Violin", "Viola",
    "Violin", "Cello", "Bass", "Bass", "Guitar", "Guitar", "Guitar", "Lute", "Mandolin", "Oud", "Pipa",
    "Tanbur", "Banjo", "Banjo", "Banjo", "Balalaika", "Electric Guitar", "Flying V Guitar",
    "Classic Electric Guitar", "Electric Guitar", "Bass Guitar", "Bass Guitar", "Guitar Headstock",
    "Guitar Pick", "Triangle", "Triangle", "Xylophone", "Xylophone", "Marimba", "Chimes", "Chimes",
    "Pan Flute", "Harmonica", "Accordion", "Accordion", "Piano", "Piano", "Organ", "Toy Keyboard", "Synth",
    "Synth", "Synth", "Rhodes", "EPiano", "Keytar", "Synth Bass", "Keyboard", "Barrel Organ", "Kalimba",
    "Clarinet", "Flute", "Flute", "Saxophone", "Saxophone", "Trumpet", "French Horn", "Brass", "Horn",
    "Tuning Fork", "Noise", "Cuica", "Music", "Bass Clef", "Music Notes 1", "Music Notes 2",
    "Female Guitarist", "Female Singer", "Male Singer", "Female Artist", "DJ Live", "Live DJ Performance",
    "Reggae Singer", "Jamaican Reggae", "Male Singer", "Male Vocal", "Vocal", "Female Vocal", "Vocal",
    "Choir", "Orchestra Hit", "Analog VU Meter", "Record Player", "DJ Equipment", "iPod Headphones",
    "Dual DJ Deck Controller", "Drum Machine", "Pad", "Soundboard", "Mixer", "Modular Synthesizer",
    "Multi-Channel Audio Mixer", "Audio Level Bar", "LED Level Display", "LED Bar Meter",
    "LED Spectrum Display", "Block Level Meter", "Block Matrix Meter", "Music", "LED Bar Graph Meter",
    "Audio", "WAV", "SFX", "Dotted Waveform", "Waveform Display", "LED Spectrum Analyzer", "Waveform Peaks",
    "Waveform Bars", "DJ Turntable", "Vinyl Record", "Vinyl Record with Stylus", "Vintage Music", "Scratch",
    "Vox", "Studio Microphone", "Stage Microphone", "Retro Hi-Fi Speaker", "Studio Headphones", "Earbuds",
    "Music Machine", "Hard Rock", "Siren", "Danger", "Studio Speakers", "Modern Record Player",
    "Studio Headphones", "BoomBox", "Cassette Tape", "Tape Deck 1", "Tape Deck 2", "Canjon 1", "Canjon 2",
    "SFX", "Boom", "Zap", "Shot", "Click", "Vibra Slap", "Blank", "Blank", "Blank", "Blank", "Blank",
    "Blank", "Blank", "Blank", "Blank", "Blank", "Blank", "Blank", "Blank", "Blank", "Blank", "Blank",
    "Blank", "Blank", "Blank", "Blank", "Blank", "Blank", "Blank", "Blank", "Blank", "Blank", "Blank",
    "Blank", "Blank", "Blank", "Blank", "Blank", "Blank", "Blank", "Blank", "Copy", "Paste", "Cut", "Undo",
    "Redo", "Debug", "Toggle On", "Toggle Off", "Metronome", "Add", "Remove", "Height Adjust",
    "Open in external editor", "Refresh file", "Save Metadata", "Media Explorer", "Info", "Up", "Down",
    "Add Folder", "Delete Folder", "Stop", "Filters On", "Filters Off", "Preview On", "Preview Off"
    };
    // Stops the test on a different size, because the loop below uses the table's size to index
    // names. A new icon needs its name in the list and a new count here, and the out-of-range
    // number 326 in the filter test moves with it.
    ASSERT_EQ (tq::iconSet.size(), (size_t) 326);
    for (size_t i = 0; i < tq::iconSet.size(); ++i)
        EXPECT_EQ (tq::iconSet[i].name, juce::String (names[i])) << "icon " << i;
}

TEST (IconSet, BlanksAreEmptyAndEveryOtherEntryIsAPathStream)
{
    int blanks = 0;
    for (int n = 0; n < (int) tq::iconSet.size(); ++n)
    {
        auto& e = tq::iconSet[(size_t) n];
        // Blanks need a non-null pointer too, with a byte size of 0. The assertion ends the test
        // before the pointer is handed to the loader.
        ASSERT_NE (e.pathData, nullptr) << "icon " << n;
        juce::Path decoded;
        decoded.loadPathFromData (e.pathData, (size_t) e.byteSize);

        if (isBlankNumber (n))
        {
            ++blanks;
            EXPECT_EQ (e.name, "Blank");
            EXPECT_EQ (e.keywords, "blank null none empty");
            EXPECT_EQ (e.byteSize, 0u) << "icon " << n;
            EXPECT_TRUE (decoded.isEmpty()) << "icon " << n;
        }
        else
        {
            EXPECT_TRUE (hasIconStreamForm (e)) << "icon " << n << " " << e.name;
            EXPECT_FALSE (decoded.isEmpty()) << "icon " << n << " " << e.name;
            // A path can be non-empty and still flat, such as a single horizontal line, so both
            // extents are checked.
            EXPECT_GT (decoded.getBounds().getWidth(), 0.0f) << "icon " << n;
            EXPECT_GT (decoded.getBounds().getHeight(), 0.0f) << "icon " << n;
        }
    }
    EXPECT_EQ (blanks, 37);

    // "Drag" and "Drag and Drop" are one drawing.
    auto& drag = tq::iconSet[10];
    auto& dnd = tq::iconSet[11];
    // The sizes must agree before memcmp, which reads drag.byteSize bytes from both entries.
    ASSERT_EQ (drag.byteSize, dnd.byteSize);
    EXPECT_EQ (std::memcmp (drag.pathData, dnd.pathData, (size_t) drag.byteSize), 0);
}

TEST (IconSet, KeywordsAreSearchWords)
{
    // The keywords the icon search relies on for these entries.
    const std::pair<int, const char*> fixed[] = {
        { 0, "blank null none empty" }, { 1, "file save document store" },
        { 15, "warning alert caution attention" }, { 17, "sample audio sound snippet" },
        { 18, "loop repeat cycle repeatable" }, { 25, "check tick mark confirm" }, { 31, "search find" },
        { 33, "play start arrow controls" }, { 36, "open sample folder" },
        { 40, "metronome tempo rhythm timing practice beat bpm" },
        { 42, "hh hihat hihats cymbal cymbals drum percussion kit set rhythm" },
        { 62, "hhc hihat closed cymbal percussion drum rhythm" }, { 126, "violin string instrument melody" },
        { 235, "dj equipment turntable controller vinyl music audio disc mixer deck club" },
        { 264, "vibraslap percussion" }, { 300, "copy" }, { 311, "height adjust resize" },
        { 316, "info information details" },
    };
    for (auto& [n, words] : fixed)
        EXPECT_EQ (tq::iconSet[(size_t) n].keywords, juce::String (words)) << "icon " << n;

    // Every entry: 1 to 17 lower-case ASCII words separated by single blanks, hyphens inside words.
    for (size_t n = 0; n < tq::iconSet.size(); ++n)
    {
        auto& k = tq::iconSet[n].keywords;
        // An empty keyword string gives no tokens and fails the lower bound of 1. A leading,
        // trailing or doubled blank gives an empty token, which the isNotEmpty check below
        // refuses.
        auto words = juce::StringArray::fromTokens (k, " ", "");
        EXPECT_TRUE (words.size() >= 1 && words.size() <= 17 && words.joinIntoString (" ") == k) << "icon " << n;
        for (auto& w : words)
            EXPECT_TRUE (w.isNotEmpty() && w.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-")
                         && ! w.startsWithChar ('-') && ! w.endsWithChar ('-'))
                << "icon " << n << ": \"" << w << "\"";
    }
}

TEST (IconSet, BoxIconOrderOffersEveryInstrumentIconOnce)
{
    auto& order = tq::boxIconOrder;
    EXPECT_EQ (order.front(), 0);
    std::set<int> seen (order.begin(), order.end());
    // The set drops duplicates, so equal sizes mean that no number is offered twice.
    EXPECT_EQ (seen.size(), order.size());
    for (int n = 40; n <= 264; ++n)
        EXPECT_EQ (seen.count (n), 1u) << n;
    // The loop above proves that nothing from 40 to 264 is left out, this one that nothing else
    // slips in. Together they fix the order at 226 entries: 0 and the 225 instrument icons.
    for (int n : order)
        EXPECT_TRUE (n == 0 || (n >= 40 && n <= 264)) << n;

    // Ascending, except that "Vibra Slap" sits among the percussion right after "Guiro".
    auto guiro = std::find (order.begin(), order.end(), 125);
    // Guards the dereferences below, which step on from 125.
    ASSERT_NE (guiro, order.end());
    EXPECT_EQ (*(guiro + 1), 264);
    EXPECT_EQ (*(guiro + 2), 126);
    // The end iterator is exclusive, so this range closes with 125 and leaves out the 264 after
    // it. The next check resumes at 126, so the one misplaced number falls in neither range.
    EXPECT_TRUE (std::is_sorted (order.begin(), guiro + 1));
    EXPECT_TRUE (std::is_sorted (guiro + 2, order.end()));
}

TEST (IconSet, FilterMatchesNameThenKeywordsIgnoringCaseAndSurroundingBlanks)
{
    // Collects the matching numbers in ascending order, so two filter texts can be compared by
    // comparing their vectors.
    auto matches = [] (const juce::String& text) {
        std::vector<int> found;
        for (int n = 0; n < (int) tq::iconSet.size(); ++n)
            if (tq::iconMatchesFilter (n, text))
                found.push_back (n);
        return found;
    };
    auto has = [] (const std::vector<int>& v, int n) { return std::find (v.begin(), v.end(), n) != v.end(); };

    auto drum = matches ("drum");
    EXPECT_EQ (matches ("  DRUM \t"), drum);
    EXPECT_TRUE (has (drum, 55)) << "\"Snare\" through its keywords";
    EXPECT_TRUE (has (drum, 44));
    EXPECT_FALSE (has (drum, 126));

    EXPECT_TRUE (has (matches ("hat"), 63)) << "\"Hi-Hat Open\" through its name";
    // The name has a hyphen where this text has none, so only the keywords can match it.
    EXPECT_TRUE (has (matches ("hihat"), 63)) << "\"Hi-Hat Open\" through its keywords";
    EXPECT_TRUE (has (matches ("Save As"), 2));

    EXPECT_TRUE (matches ("zzz").empty());
    // An empty filter, or one of blanks only, lets the whole table through, the "Blank" entries
    // included.
    EXPECT_EQ (matches ("").size(), tq::iconSet.size());
    EXPECT_EQ (matches ("   ").size(), tq::iconSet.size());

    // The empty text matches any icon in the table, so a false result here can only come from the
    // number's range. 326 is the first number past the end.
    for (int outside : { -1, 326, 100000 })
        EXPECT_FALSE (tq::iconMatchesFilter (outside, ""));
}
