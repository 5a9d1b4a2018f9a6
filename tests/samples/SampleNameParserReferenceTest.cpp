/*
 * Runs the parser over its built-in list of reference paths and checks the list itself against
 * fixed totals. One test compares tempo, class and key for each path. The others count the cases
 * by extension, tempo, key, class and folder, so that an entry added, lost or altered by mistake
 * shows up even if the parser agrees with it. An intended change to the list therefore means
 * updating the totals in several tests.
 */
#include <gtest/gtest.h>

#include "samples/SampleNameParser.h"
#include "samples/SampleNameText.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace
{
const juce::Array<ReferenceCase>& cases() { return SampleNameParser::referenceCases(); }

// Groups without a case are missing from the map instead of standing at 0, so comparing it with an
// expected map also rules out unexpected groups. Key has to be named in the call, because it
// cannot be deduced from a lambda through std::function.
template <typename Key>
std::map<Key, int> countBy (const std::function<Key (const ReferenceCase&)>& key)
{
    std::map<Key, int> counts;
    for (auto& c : cases())
        ++counts[key (c)];
    return counts;
}

int countIf (const std::function<bool (const ReferenceCase&)>& predicate)
{
    int n = 0;
    for (auto& c : cases())
        n += predicate (c) ? 1 : 0;
    return n;
}

juce::String folderOf (const ReferenceCase& c)
{
    return c.path.substring (0, samplename::lastSeparatorIndex (c.path));
}
} // namespace

TEST (SampleNameParserReference, EveryCaseGivesItsExpectedTempoClassAndKey)
{
    SampleNameParser parser;
    int failures = 0;

    for (auto& c : cases())
    {
        // The same 120 is passed for every path, yet cases without a tempo expect 0, so it must
        // not come back as a found tempo.
        const auto info = parser.analyse (c.path, 120);
        // Wrong values are reported together, one message per path, and the loop goes on to the
        // end.
        if (info.bpm != c.bpm || info.instrumentClass != c.instrumentClass || info.key != c.key)
        {
            ++failures;
            ADD_FAILURE() << c.path << ": got " << info.bpm << " / " << info.instrumentClass << " / '" << info.key
                          << "', expected " << c.bpm << " / " << c.instrumentClass << " / '" << c.key << "'";
        }
    }

    EXPECT_EQ (failures, 0);
}

TEST (SampleNameParserReference, CasesAreWellFormed)
{
    SampleNameParser parser;
    ASSERT_EQ (cases().size(), 758);

    juce::StringArray paths;
    for (auto& c : cases())
    {
        SCOPED_TRACE (c.path);
        paths.add (c.path);
        EXPECT_TRUE (c.notes.isEmpty());
        // An expected key that the parser has no name for could never be matched.
        EXPECT_TRUE (c.key.isEmpty() || parser.keyNames.contains (c.key));
        EXPECT_TRUE (c.instrumentClass >= 0 && c.instrumentClass <= 106);
        // The paths are in Windows form on every platform, so splitting them cannot rely on the
        // system's own separator.
        EXPECT_TRUE (c.path.startsWith ("C:\\") && ! c.path.containsChar ('/'));

        // What is expected stands in the path: the tempo's digits, the key in the file name.
        if (c.bpm != 0)
        {
            EXPECT_TRUE (c.path.contains (juce::String (c.bpm)));
        }
        if (c.key.isNotEmpty())
        {
            EXPECT_TRUE (samplename::fileNameOf (c.path).contains (c.key));
        }
    }

    // False keeps letter case significant: paths that differ only in case count as two.
    paths.removeDuplicates (false);
    EXPECT_EQ (paths.size(), 758);
}

TEST (SampleNameParserReference, FileTypesTempiAndKeysFollowTheCollection)
{
    const auto extensions = countBy<juce::String> ([] (auto& c)
    {
        const auto name = samplename::fileNameOf (c.path);
        // Without the check for a dot, fromLastOccurrenceOf would return the whole name, and each
        // file without an extension would form a group of its own.
        return name.containsChar ('.') ? name.fromLastOccurrenceOf (".", true, false) : juce::String();
    });
    EXPECT_EQ (extensions, (std::map<juce::String, int> { { ".wav", 750 }, { ".aif", 6 }, { "", 2 } }));

    const auto ranges = countBy<int> ([] (auto& c)
    {
        // The limits are exclusive: a tempo of 120 is counted under 140, and 0, meaning no tempo,
        // is the only one under 1. Tempi from 160 up go to 1000.
        for (int limit : { 1, 80, 100, 120, 140, 160 })
            if (c.bpm < limit)
                return limit;
        return 1000;
    });
    EXPECT_EQ (ranges, (std::map<int, int> { { 1, 242 }, { 80, 10 }, { 100, 49 }, { 120, 61 }, { 140, 293 }, { 160, 38 }, { 1000, 65 } }));

    auto tempi = countBy<int> ([] (auto& c) { return c.bpm; });
    // Cases without a tempo would otherwise stand as the slowest one and among the most frequent.
    tempi.erase (0);
    EXPECT_EQ (tempi.begin()->first, 66);
    EXPECT_EQ (tempi.rbegin()->first, 185);

    std::vector<std::pair<int, int>> byFrequency;
    for (auto [bpm, n] : tempi)
        byFrequency.push_back ({ n, bpm });
    // Sorting through reverse iterators puts the highest count first, and the higher tempo first
    // where counts are equal.
    std::sort (byFrequency.rbegin(), byFrequency.rend());
    // Has to run before the resize. With the sixth count below 26, the five that are kept do not
    // depend on a tie.
    EXPECT_LT (byFrequency[5].first, 26);
    byFrequency.resize (5);
    EXPECT_EQ (byFrequency, (std::vector<std::pair<int, int>> { { 118, 126 }, { 47, 125 }, { 40, 174 }, { 29, 120 }, { 26, 140 } }));

    // Of the 516 cases with a tempo, at least 501 have no "bpm" in their path, so the parser must
    // recognise bare numbers.
    EXPECT_EQ (countIf ([] (auto& c) { return c.path.containsIgnoreCase ("bpm"); }), 15);

    const auto keys = countBy<juce::String> ([] (auto& c) { return c.key; });
    EXPECT_EQ (keys, (std::map<juce::String, int> {
                         { "", 512 }, { "G#", 34 }, { "C", 29 }, { "F", 24 }, { "A", 23 }, { "D", 18 }, { "G", 16 }, { "E", 14 },
                         { "Am", 11 }, { "Fm", 10 }, { "Em", 8 }, { "Dm", 7 }, { "D#", 7 }, { "B", 6 }, { "Bbm", 6 }, { "Cm", 6 },
                         { "F#", 5 }, { "Gm", 4 }, { "Ab", 3 }, { "Ebm", 2 }, { "Abm", 2 }, { "Bm", 2 }, { "Bb", 2 }, { "C#", 2 },
                         { "Dbm", 1 }, { "Gm7", 1 }, { "D7", 1 }, { "F#m", 1 }, { "Db", 1 } }));

    EXPECT_EQ (countIf ([] (auto& c) { return c.bpm == 0 && c.key.isNotEmpty(); }), 70);
    EXPECT_EQ (countIf ([] (auto& c) { return c.bpm == 0 && c.instrumentClass == 17; }), 112);
    EXPECT_EQ (countIf ([] (auto& c) { return c.bpm == 126 && c.instrumentClass == 1 && c.key.isEmpty(); }), 28);
}

TEST (SampleNameParserReference, ClassesFollowTheCollectionWhereTheClassifierAllows)
{
    // The collection's own tally of instrument classes.
    std::map<int, int> expected {
        { 0, 5 }, { 1, 183 }, { 3, 12 }, { 4, 9 }, { 5, 13 }, { 6, 4 }, { 7, 6 }, { 8, 2 }, { 9, 1 }, { 10, 2 },
        { 11, 42 }, { 12, 48 }, { 15, 18 }, { 16, 33 }, { 17, 197 }, { 18, 5 }, { 19, 9 }, { 20, 3 }, { 21, 6 },
        { 22, 8 }, { 23, 4 }, { 24, 1 }, { 25, 3 }, { 26, 5 }, { 27, 6 }, { 28, 1 }, { 29, 1 }, { 30, 2 }, { 31, 3 },
        { 32, 2 }, { 33, 4 }, { 34, 1 }, { 35, 4 }, { 37, 1 }, { 38, 1 }, { 39, 1 }, { 40, 1 }, { 41, 5 }, { 42, 6 },
        { 43, 1 }, { 44, 2 }, { 45, 3 }, { 46, 1 }, { 47, 1 }, { 48, 1 }, { 50, 1 }, { 52, 1 }, { 60, 4 }, { 61, 1 },
        { 62, 1 }, { 63, 1 }, { 64, 1 }, { 65, 1 }, { 66, 1 }, { 67, 6 }, { 68, 1 }, { 69, 3 }, { 70, 1 }, { 71, 3 },
        { 72, 3 }, { 73, 1 }, { 74, 3 }, { 75, 8 }, { 76, 1 }, { 77, 1 }, { 78, 1 }, { 79, 3 }, { 80, 1 }, { 81, 1 },
        { 82, 5 }, { 83, 1 }, { 84, 3 }, { 85, 3 }, { 86, 1 }, { 87, 1 }, { 89, 1 }, { 90, 1 }, { 91, 1 }, { 92, 2 },
        { 93, 1 }, { 94, 2 }, { 95, 1 }, { 96, 1 }, { 97, 2 }, { 98, 2 }, { 99, 2 }, { 100, 2 }, { 101, 1 },
        { 102, 1 }, { 103, 2 }, { 104, 3 }, { 105, 2 }, { 106, 1 },
    };

    // Five of its names get another class from the classifier: "bass" decides before "sub", a vocal
    // word before "reverse", "impact" with a tempo is still an impact, "harp" holds "arp", and no rule
    // gives harp or vocal chop at all. Those cases expect what the classifier says.
    for (auto [from, to] : { std::pair { 93, 17 }, std::pair { 101, 23 }, std::pair { 0, 97 }, std::pair { 96, 48 }, std::pair { 106, 23 } })
    {
        // countBy never yields a zero, so a class that loses its last case has to leave the map.
        // This happens to 93, 96, 101 and 106, while 0 goes from 5 to 4. Class 23 gains twice and
        // goes from 4 to 6, and the overall total stays the same.
        if (--expected[from] == 0)
            expected.erase (from);
        ++expected[to];
    }

    EXPECT_EQ (countBy<int> ([] (auto& c) { return c.instrumentClass; }), expected);
}

TEST (SampleNameParserReference, CasesStandInRunsByFolder)
{
    int runs = 0;
    juce::StringArray folders;
    for (int i = 0; i < cases().size(); ++i)
    {
        const auto folder = folderOf (cases()[i]);
        folders.addIfNotAlreadyThere (folder);
        // The test for 0 comes first so that the first case is not compared with index -1.
        if (i == 0 || folder != folderOf (cases()[i - 1]))
            ++runs;
    }
    // With 83 runs over 53 folders, 30 runs return to a folder seen before, so the order of the
    // list matters and sorting it would break this test.
    EXPECT_EQ (runs, 83);
    EXPECT_EQ (folders.size(), 53);

    const auto& first = cases().getReference (0);
    EXPECT_EQ (first.bpm, 122);
    EXPECT_EQ (first.instrumentClass, 1);

    // The last run, of 25, holds the acoustic and sub basses, stabs, cello, harp and the effects.
    const auto lastFolder = folderOf (cases().getLast());
    std::set<int> lastClasses;
    for (int i = cases().size() - 25; i < cases().size(); ++i)
    {
        EXPECT_EQ (folderOf (cases()[i]), lastFolder);
        lastClasses.insert (cases()[i].instrumentClass);
    }
    // The case just before must lie in another folder, which makes the last run exactly 25 long
    // and not merely at least that.
    EXPECT_NE (folderOf (cases()[cases().size() - 26]), lastFolder);
    EXPECT_EQ (lastClasses, (std::set<int> { 17, 23, 48, 92, 94, 95, 97, 98, 99, 100, 102, 103, 104, 105 }));
}
