/*
 * Runs file paths through the name parser and checks the record that comes back: tempo, class,
 * key, label, colour, icon, group and loop flag. Most tests are tables of literal paths given to
 * analyse(), whose second argument is the preferred tempo; others call a helper such as
 * cleanWords() or removeClassWords() directly. The expected numbers come from the parser's keyword
 * tables, so changing an entry or the order of those tables can change results here. The last
 * tests cover what surrounds a single call: shared tables, several threads on one parser, and the
 * process locale.
 */
#include <gtest/gtest.h>

#include "samples/SampleNameParser.h"

#include <clocale>
#include <thread>

namespace
{
// Filled by position from brace lists, so reordering members silently changes what the tests mean.
// { 120, 17, "Am", "BS Am", 5, 149, 5, true } reads as tempo 120, class 17, key Am, label "BS Am",
// colour 5, icon 149, group 5 and a loop.
struct Expected
{
    int bpm;
    int instrumentClass;
    const char* key;
    const char* label;
    int color, icon, group;
    bool loop;
};

// Uses EXPECT throughout so that one run reports every field that differs. A failure is located in
// this helper and not at the caller, so a caller with several records tells them apart with
// SCOPED_TRACE.
void expectRecord (const SampleNameInfo& info, const Expected& e)
{
    EXPECT_EQ (info.bpm, e.bpm);
    EXPECT_EQ (info.instrumentClass, e.instrumentClass);
    EXPECT_EQ (info.key, juce::String (e.key));
    EXPECT_EQ (info.label, juce::String (e.label));
    EXPECT_EQ (info.color, e.color);
    EXPECT_EQ (info.icon, e.icon);
    EXPECT_EQ (info.group, e.group);
    EXPECT_EQ (info.loop, e.loop);
}

// A row for the tests that look at class and key together; an empty key means that none may be
// found.
struct PathCase
{
    const char* path;
    int instrumentClass;
    const char* key;
};
} // namespace

TEST (SampleNameParser, WorkedExamplesGiveTheWholeRecord)
{
    SampleNameParser parser;

    SCOPED_TRACE ("one-shot kick with a running number");
    // The 3 is too small to be a tempo, so bpm stays 0, and with no loop word either the sample is
    // a one-shot. The number is not lost: it ends the label.
    expectRecord (parser.analyse ("C:\\Samples\\Drums\\Kick Hard 3.wav", 120), { 0, 3, "", "BD Hard 3", 5, 51, 1, false });

    // The kick's trace lives in the same scope, so a failure in the second record prints both
    // traces, not just this one.
    SCOPED_TRACE ("bass loop with key and marked tempo");
    // The marker beats the preferred tempo of 100. The loop word and the marked tempo leave the
    // label, which keeps only the class abbreviation and the key.
    expectRecord (parser.analyse ("C:\\Loops\\Bass_Loop_Am_120bpm.wav", 100), { 120, 17, "Am", "BS Am", 5, 149, 5, true });
}

// Each pair holds the same folders and name in both spellings. The hint sits in the folder in all
// but the first pair, so both separators must split folders and not only cut off the file name.
TEST (SampleNameParser, NativeAndWindowsPathsGiveTheSameHints)
{
    SampleNameParser parser;

    for (auto [windows, native] : { std::pair { "C:\\Samples\\Drums\\Kick Hard 3.wav", "/home/me/Samples/Drums/Kick Hard 3.wav" },
                                    std::pair { "C:\\Lib\\Shakers\\Sound_01.wav", "/srv/Lib/Shakers/Sound_01.wav" },
                                    std::pair { "C:\\Lib\\Loops 95bpm_x\\Sound.wav", "/srv/Lib/Loops 95bpm_x/Sound.wav" },
                                    std::pair { "C:\\Lib\\Loops\\Sound_Am.wav", "/srv/Lib/Loops/Sound_Am.wav" } })
    {
        SCOPED_TRACE (native);
        const auto a = parser.analyse (windows, 120);
        const auto b = parser.analyse (native, 120);
        // Equality alone would also hold if neither spelling gave a hint, which is why fixed
        // values are checked after the loop. Colour, icon and group are left out because they
        // follow from class and key.
        EXPECT_EQ (a.bpm, b.bpm);
        EXPECT_EQ (a.instrumentClass, b.instrumentClass);
        EXPECT_EQ (a.key, b.key);
        EXPECT_EQ (a.label, b.label);
        EXPECT_EQ (a.loop, b.loop);
    }

    // The folder hints themselves, read from a native path.
    EXPECT_EQ (parser.analyse ("/srv/Lib/Shakers/Sound_01.wav", 120).instrumentClass, 26);
    // The name has no tempo of its own, so the marker in the folder supplies it; the preferred 120
    // is not a fallback value.
    EXPECT_EQ (parser.analyse ("/srv/Lib/95bpm Loops/Sound.wav", 120).bpm, 95);
    EXPECT_TRUE (parser.analyse ("/srv/Lib/Loops/Sound.wav", 120).loop);
}

// A key counts only with a separator in front of it, and among several the longest spelling wins,
// measured before an alias is translated. In Bass_Am_Cmin the name Am has two characters and the
// alias Cmin four, so the result is Cm. For G against C the lengths tie and C wins as the first
// entry of keyNames.
TEST (SampleNameParser, KeyIsFoundBetweenUnderscoresAndTheLongerNameWins)
{
    SampleNameParser parser;

    const PathCase cases[] = {
        { "C:\\x\\Am_Bass.wav", 17, "" },          // nothing in front of it: no key
        { "C:\\x\\Bass_Am.wav", 17, "Am" },
        { "C:\\x\\Bass_A_Am7.wav", 17, "Am7" },    // longer wins whatever the order
        { "C:\\x\\Bass_Am7_A.wav", 17, "Am7" },
        { "C:\\x\\Bass_Am_C.wav", 17, "Am" },
        { "C:\\x\\Bass_G_C.wav", 17, "C" },        // equally long: table order decides
        { "C:\\x\\Bass_Cmin7.wav", 17, "Cm7" },    // aliases give their canonical name
        { "C:\\x\\Bass_F#Maj.wav", 17, "F#" },
        { "C:\\x\\Bass_AMaj7.wav", 17, "A7" },
        { "C:\\x\\Bass_Am_Cmin.wav", 17, "Cm" },   // an alias longer than the name found first
        { "C:\\x\\Bass_cmin.wav", 17, "" },        // case matters
        { "C:\\x\\Bass_CMIN.wav", 17, "" },
        { "C:\\x\\_Am_Bass.wav", 17, "Am" },       // separators at the start still delimit
        { "C:\\x\\ Am Bass.wav", 17, "Am" },
        { "C:\\x\\.Am.Bass.wav", 17, "Am" },
        { "C:\\x\\Bass Loop-Eb.wav", 17, "Eb" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto info = parser.analyse (c.path, 120);
        EXPECT_EQ (info.key, juce::String (c.key));
        // The class is 17 in every row, which shows that the key's position or spelling does not
        // disturb the class found from the word Bass.
        EXPECT_EQ (info.instrumentClass, c.instrumentClass);
    }
}

// Class 0 takes whatever class a folder offers, while 1 and 12 are weak and give way only to a
// more specific one. Class 1 refuses 17 but accepts 27; class 12 accepts 17. Class 42 is the last
// resort for a name with a key: Build\Up\Sound_Am stays 98 because the folders are consulted
// first.
TEST (SampleNameParser, FoldersRefineOnlyWeakClasses)
{
    SampleNameParser parser;

    const PathCase cases[] = {
        { "C:\\Congas\\Lib\\Misc\\Sound.wav", 27, "" },          // no class: the first folder that has one
        { "C:\\Lib\\Shakers\\Misc\\Sound_01.wav", 26, "" },
        { "C:\\Lib\\Bass\\Drum_Loop.wav", 1, "" },               // drums never become a bass by folder
        { "C:\\Lib\\Congas\\Drum_Loop.wav", 27, "" },            // but other folder classes refine them
        { "C:\\Lib\\Bass\\Perc_01.wav", 17, "" },                // percussion may become a bass
        { "C:\\Lib\\Drums\\Perc_01.wav", 12, "" },               // a weak folder class replaces nothing
        { "C:\\Music\\Perc_01.wav", 12, "" },
        { "C:\\Lib\\Congas\\Kick_01.wav", 3, "" },               // a strong class stays
        { "C:\\Lib\\Drums\\bass vs kick\\Perc_01.wav", 12, "" }, // that folder is never consulted...
        { "C:\\Lib\\bass vs kick\\Sound.wav", 3, "" },           // ...except as part of the last two together
        { "C:\\Lib\\Build\\Up\\Sound.wav", 98, "" },             // the last two read as one text
        { "C:\\Lib\\Build\\Up\\Sound_Am.wav", 98, "Am" },
        { "C:\\Lib\\Misc\\Sound_Am.wav", 42, "Am" },             // a key alone makes it music
        { "C:\\Lib\\Misc\\Sound.wav", 0, "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto info = parser.analyse (c.path, 120);
        EXPECT_EQ (info.instrumentClass, c.instrumentClass);
        EXPECT_EQ (info.key, juce::String (c.key));
    }
}

// The parts compete for ten characters and the number is served first. "BD Punc" takes seven and "
// 12" the other three, so Deep vanishes from "BD Punc 12"; without the number two of its letters
// still fit. A number too long for the limit is kept whole and pushes out all the text, leaving
// its leading space.
TEST (SampleNameParser, LabelIsShortAndEndsWithTheNumber)
{
    SampleNameParser parser;

    const std::pair<const char*, const char*> cases[] = {
        { "C:\\Samples\\Drums\\Kick Hard 3.wav", "BD Hard 3" },      // the two worked examples
        { "C:\\Loops\\Bass_Loop_Am_120bpm.wav", "BS Am" },
        { "C:\\x\\y\\Kick_Punchy_Deep.wav", "BD Punc De" },     // four letters a word, ten in all
        { "C:\\x\\y\\Kick_Punchy_Deep_12.wav", "BD Punc 12" },  // the number always fits at the end
        { "C:\\x\\y\\01_Kick_Hard.wav", "BD Hard 1" },          // a leading number goes to the end
        { "C:\\x\\y\\Snare_12_Tight_1.wav", "SN Tigh 1" },      // look-alikes of the number go
        { "C:\\x\\y\\Guiro_Scrape.wav", "GUI Scra" },           // four letters even when the whole word would fit
        { "/home/u/B\xc3\xa4sse \xf0\x9f\xa5\x81.wav", "B\xc3\xa4ss \xf0\x9f\xa5\x81" }, // an accented letter and an emoji are one character each
        { "/home/u/Sunny Afternoon.wav", "Sunn Afte" },
        { "C:\\x\\y\\3.wav", " 3" },                            // nothing but a number
        { "C:\\x\\y\\Kick_0.wav", "BD" },                       // 0 is never shown
        { "C:\\x\\y\\Kick_Extraordinary_12345678901.wav", " 12345678901" },
        { "C:\\x\\y\\Kick_99999999999999999999.wav", " 99999999999999999999" },
        { "C:\\x\\y\\Groove_Am.wav", "GRV Am" },
        { "C:\\x\\y\\Kicker_808.wav", "BD er 808" },        // class words go as substrings
    };

    for (auto [path, label] : cases)
    {
        SCOPED_TRACE (path);
        // The literals hold raw UTF-8 bytes, so both sides must be wrapped before they become a
        // juce::String. Lengths then count characters: "Bäss" is cut after four characters
        // although it takes five bytes.
        EXPECT_EQ (parser.analyse (juce::CharPointer_UTF8 (path), 120).label, juce::String (juce::CharPointer_UTF8 (label)));
    }
}

// A key can change the icon and the group but not the colour. Class 2 goes from icon 43 and group
// 1 to icon 192 and group 6, whereas class 52 keeps icon 106 and only moves from group 3 to 6.
TEST (SampleNameParser, ColourIconAndGroupFollowTheClassAndKey)
{
    SampleNameParser parser;

    expectRecord (parser.analyse ("C:\\x\\y\\Groove_Am.wav", 120), { 0, 2, "Am", "GRV Am", 3, 192, 6, false });
    expectRecord (parser.analyse ("C:\\x\\y\\Groove.wav", 120), { 0, 2, "", "GRV", 3, 43, 1, false });
    expectRecord (parser.analyse ("C:\\x\\y\\Bell_C.wav", 120), { 0, 52, "C", "BEL C", 13, 106, 6, false });
    expectRecord (parser.analyse ("C:\\x\\y\\Bell.wav", 120), { 0, 52, "", "BEL", 13, 106, 3, false });
    expectRecord (parser.analyse ("C:\\x\\y\\Perc.wav", 120), { 0, 12, "", "PRC", 22, 52, 4, false });
    expectRecord (parser.analyse ("C:\\x\\y\\Sax.wav", 120), { 0, 14, "", "SAX", 1, 180, 6, false });
}

// The loop word may stand in the name or a folder, in any case and in the plural, but it must be a
// whole word: "loopy" and "Loopmasters" do not count. C:\Loops shows that a folder right under the
// drive is read for this, unlike for a tempo marker.
TEST (SampleNameParser, LoopComesFromTempoOrAWholeLoopWord)
{
    SampleNameParser parser;

    const std::pair<const char*, bool> cases[] = {
        { "C:\\x\\y\\Kick_126.wav", true },
        { "C:\\x\\y\\drum loop.wav", true },
        { "C:\\x\\y\\Drum-Loops-01.wav", true },
        { "C:\\Loops\\Kick.wav", true },
        { "C:\\Lib\\Drum Loops\\Kick.wav", true },
        { "C:\\x\\y\\loopy.wav", false },
        { "C:\\x\\y\\Kick.wav", false },
        { "C:\\x\\Loopmasters\\Kick.wav", false },
    };

    for (auto [path, loop] : cases)
    {
        SCOPED_TRACE (path);
        EXPECT_EQ (parser.analyse (path, 120).loop, loop);
    }
}

// These inputs have no usable name, being empty, only separators, only an extension or only
// punctuation. The empty record is not all zeros: colour and group are 1, the values of class 0.
// The label's text is left open and only its length is bounded.
TEST (SampleNameParser, UnusablePathsGiveTheEmptyRecord)
{
    SampleNameParser parser;

    for (auto* path : { "", "C:\\", "\\\\", "/", ".wav", "C:\\x\\.wav", "...", "____", "\"\"" })
    {
        SCOPED_TRACE (path);
        const auto info = parser.analyse (path, 120);
        EXPECT_EQ (info.bpm, 0);
        EXPECT_EQ (info.instrumentClass, 0);
        EXPECT_TRUE (info.key.isEmpty());
        EXPECT_LE (info.label.length(), SampleNameParser::maxLabelLength);
        EXPECT_EQ (info.color, 1);
        EXPECT_EQ (info.icon, 0);
        EXPECT_EQ (info.group, 1);
        EXPECT_FALSE (info.loop);
    }
}

// The int is the tempo already found, which tells the function which tempo word to drop: with 120
// both "120bpm" and "120BPM" go. Words are split where letters meet digits and where a capital
// follows a small letter. A bracketed part is removed only when the opening bracket comes first.
TEST (SampleNameParser, CleanWordsReducesANameToItsWords)
{
    SampleNameParser parser;

    const std::tuple<const char*, int, const char*> cases[] = {
        { "Kick808_Hard", 0, "Kick_808_Hard" },
        { "KickHard_", 0, "Kick_Hard" },
        { "BDKick", 0, "BDKick" },                   // runs of capitals stay together
        { "aKick", 0, "aKick" },                     // a cut needs two characters before it
        { "Kick_(Hard)_Soft", 0, "Kick_Soft" },
        { "Snare)_(x", 0, "Snare)_(x" },
        { "Bass_Loop_120bpm_", 120, "Bass" },
        { "Bass_Loop_120BPM_", 120, "Bass" },
        { "Drum_Loops_Media_Oneshot_Various", 0, "Drum" },
        { "Kick.wav", 0, "Kick" },
        { "Kick.aiff", 0, "Kick" },
        { "__Kick__", 0, "Kick" },
    };

    for (auto [text, tempo, cleaned] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (parser.cleanWords (text, tempo), juce::String (cleaned));
    }
}

TEST (SampleNameParser, KeywordTablesHoldTheKeysAndClasses)
{
    SampleNameParser parser;

    // The sizes are asserted because the entries read below mean nothing if a table has grown or
    // shrunk.
    ASSERT_EQ (parser.keyNames.size(), 68);
    ASSERT_EQ (parser.keyAliases.size(), 306u);
    // The 68 names fit four blocks of 17, each running from C to B: plain from 0, minor from 17,
    // sevenths from 34 and minor sevenths up to 67. A name inserted in the middle shifts every
    // later index.
    EXPECT_EQ (parser.keyNames[0], "C");
    EXPECT_EQ (parser.keyNames[16], "B");
    EXPECT_EQ (parser.keyNames[17], "Cm");
    EXPECT_EQ (parser.keyNames[34], "C7");
    EXPECT_EQ (parser.keyNames[67], "Bm7");
    EXPECT_EQ (parser.extensions, juce::StringArray ({ ".wav", ".aif", ".aiff" }));

    juce::StringArray aliases;
    for (auto& pair : parser.keyAliases)
    {
        aliases.add (pair.alias);
        // An alias must lead to a listed name, or analysis could report a key that the table does
        // not know.
        EXPECT_TRUE (parser.keyNames.contains (pair.canonical)) << pair.canonical;
    }
    // The argument false keeps the comparison case-sensitive, as key matching is, so spellings
    // that differ only in case remain separate aliases.
    aliases.removeDuplicates (false);
    EXPECT_EQ (aliases.size(), 306); // so the first pair that spells an alias is also the last

    // A canonical name maps to itself, and text that is no alias comes back unchanged, so "cmin"
    // stays "cmin" instead of becoming empty.
    for (auto [alias, canonical] : { std::pair { "Cmin7", "Cm7" }, std::pair { "Cmin", "Cm" }, std::pair { "Cmn", "Cm" },
                                     std::pair { "Ebminor7", "Ebm7" }, std::pair { "F#Maj", "F#" }, std::pair { "Amajor7", "A7" },
                                     std::pair { "AMaj7", "A7" }, std::pair { "Bbmn7", "Bbm7" }, std::pair { "Cm", "Cm" },
                                     std::pair { "Cm7", "Cm7" }, std::pair { "cmin", "cmin" } })
        EXPECT_EQ (parser.canonicalKeyName (alias), juce::String (canonical)) << alias;

    EXPECT_EQ (parser.classAbbreviation (1), "DRM");
    EXPECT_EQ (parser.classAbbreviation (65), "SHOT");
    // Class 92 is a valid class without an abbreviation, so an empty result does not prove that a
    // class is out of range.
    EXPECT_EQ (parser.classAbbreviation (92), "");
    EXPECT_EQ (parser.classIcon (2, "Am"), 192);
    EXPECT_EQ (parser.classIcon (2, ""), 43);
    EXPECT_EQ (parser.classGroup (2, "Am"), 6);
    EXPECT_EQ (parser.classGroup (2, ""), 1);
    EXPECT_EQ (parser.classGroup (52, "C"), 6);
    EXPECT_EQ (parser.classGroup (52, ""), 3);
    EXPECT_EQ (parser.classIcon (106, ""), 240);
    EXPECT_EQ (parser.classGroup (106, ""), 7);

    // 106 is the highest class, which makes 107 the first one past the end. Outside the range the
    // group falls back to 1 and not 0, even when a key is given.
    for (int outside : { 0, -1, 107, 1000 })
    {
        EXPECT_EQ (parser.classAbbreviation (outside), "");
        EXPECT_EQ (parser.classIcon (outside, "C"), 0);
        EXPECT_EQ (parser.classGroup (outside, "C"), 1);
    }

    // Colour treats 0 and -1 differently: class 0 has colour 1, while a negative class gives 0.
    for (auto [cls, colour] : { std::pair { 0, 1 }, std::pair { 3, 5 }, std::pair { 12, 22 }, std::pair { 13, 16 },
                                std::pair { 14, 1 }, std::pair { 106, 10 }, std::pair { -1, 0 } })
        EXPECT_EQ (parser.classColor (cls), colour) << cls;
}

TEST (SampleNameParser, ClassWordsAreRemovedAsSubstringsInAnyCase)
{
    SampleNameParser parser;

    EXPECT_EQ (parser.removeClassWords ("Kickboom_808", 3), "boom_808");
    // Removal leaves underscores behind; a trailing one is trimmed but a leading one stays, hence
    // "_Hard". The words of class 3 include "bass" as well.
    EXPECT_EQ (parser.removeClassWords ("KICKS_Hard_Bass", 3), "_Hard");
    EXPECT_EQ (parser.removeClassWords ("Kickes_Drums_Kik_Soft", 3), "_Soft");
    EXPECT_EQ (parser.removeClassWords ("Woodblock_Hi", 72), "_Hi"); // "block" goes before "wood"
    EXPECT_EQ (parser.removeClassWords ("Hihat_Hats_Open", 6), "");
    EXPECT_EQ (parser.removeClassWords ("Melodic_Line", 42), "_Line");

    // With no words to remove, the text is returned untouched, so even the double and the trailing
    // underscore survive.
    for (int cls : { 0, 13, 92, 99, 106, 107, -3 })
        EXPECT_EQ (parser.removeClassWords ("Kick__Bass_Vocal_", cls), "Kick__Bass_Vocal_") << cls;

    // Taking out the x leaves "a____b__"; runs then shrink to one underscore and the trailing one
    // goes.
    EXPECT_EQ (SampleNameParser::removeWords ("a____b_x_", { "x" }), "a_b");
}

TEST (SampleNameParser, TablesAreSharedAndOneParserServesManyThreads)
{
    SampleNameParser first, second;
    // Addresses are compared, not contents: two parsers must use the same table objects and not
    // equal copies.
    EXPECT_EQ (&first.keyNames, &second.keyNames);
    EXPECT_EQ (&first.keyAliases, &second.keyAliases);
    EXPECT_EQ (&SampleNameParser::referenceCases(), &SampleNameParser::referenceCases());

    const auto& cases = SampleNameParser::referenceCases();
    std::vector<juce::String> expected;
    // The reference labels are made on one thread before the others start, so any difference later
    // comes from concurrent use.
    for (auto& c : cases)
        expected.push_back (first.analyse (c.path, 120).label);

    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;
    // The threads capture locals by reference, so they must be joined before the test returns. The
    // body must not use t, which this loop is still changing.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&]
        {
            for (int i = 0; i < cases.size(); ++i)
                if (first.analyse (cases.getReference (i).path, 120).label != expected[(size_t) i])
                    ++mismatches;
        });

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (mismatches.load(), 0);
}

// A host may set the process's locale; the analysis must not follow it. Letters, digits and case
// are Unicode's: "loopé" is no "loop", and "KİCK" lower-cases to "kick".
TEST (SampleNameParser, AnalysisFollowsUnicodeUnderEveryLocale)
{
    // A class of -1 leaves the class unchecked against a fixed value, but it is still compared
    // between the two locales.
    struct Case
    {
        const char* path;
        bool loop;
        int instrumentClass; // -1: not checked
    };
    // Some literals are split in two because a hex escape swallows every hex digit after it:
    // written in one piece, "\xb0ck" would take the c as part of the escape.
    const Case cases[] = {
        { "C:\\Samples\\Kick_loop\xc3\xa9.wav", false, -1 },
        { "C:\\Samples\\Kick_LOOP\xc3\x89.wav", false, -1 },
        { "C:\\Samples\\Kick_loop.wav", true, -1 },
        { "C:\\Samples\\Kick_\xe4\xb8\xadloop.wav", false, -1 },
        { "C:\\Samples\\Kick_loop\xcc\x81.wav", false, -1 },        // a combining mark marks the p
        { "C:\\Samples\\Kick_loop \xf0\x9f\xa5\x81.wav", true, -1 },  // an emoji is no letter
        { "C:\\Samples\\K\xc4\xb0" "ck_01.wav", false, 3 },
        { "/home/me/\xc3\x89" "chantillons/Snare_\xc3\x89T\xc3\x89.wav", false, -1 },
    };

    // Copied into a string because the buffer setlocale returns may be overwritten by the next
    // call.
    const std::string saved = std::setlocale (LC_ALL, nullptr);
    const SampleNameParser parser;
    std::vector<SampleNameInfo> underC;
    for (const char* locale : { "C", "C.UTF-8" })
    {
        // setlocale returns null for a locale the system does not have; the test then fails
        // instead of comparing "C" with itself.
        ASSERT_NE (std::setlocale (LC_ALL, locale), nullptr) << locale;
        for (size_t i = 0; i < std::size (cases); ++i)
        {
            const auto& c = cases[i];
            SCOPED_TRACE (juce::String (locale) + " " + juce::String::fromUTF8 (c.path));
            const auto info = parser.analyse (juce::String::fromUTF8 (c.path), 120);
            EXPECT_EQ (info.loop, c.loop);
            if (c.instrumentClass >= 0)
            {
                EXPECT_EQ (info.instrumentClass, c.instrumentClass);
            }
            // The first locale fills the list, one record per row; once it holds all eight, the
            // second locale compares its row i with entry i. The loop flag needs no comparison
            // because both passes check it against the table.
            if (underC.size() < std::size (cases))
            {
                underC.push_back (info);
                continue;
            }
            const auto& other = underC[i];
            EXPECT_EQ (info.bpm, other.bpm);
            EXPECT_EQ (info.instrumentClass, other.instrumentClass);
            EXPECT_EQ (info.key, other.key);
            EXPECT_EQ (info.label, other.label);
            EXPECT_EQ (info.color, other.color);
            EXPECT_EQ (info.icon, other.icon);
            EXPECT_EQ (info.group, other.group);
        }
    }
    // The locale belongs to the whole process, so leaving it changed would affect the tests that
    // run afterwards.
    std::setlocale (LC_ALL, saved.c_str());
}
