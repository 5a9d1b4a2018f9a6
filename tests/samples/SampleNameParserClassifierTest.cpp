/*
 * Pins down which instrument class number a sample name gets, depending on its text and on whether
 * a tempo and a key were found in it. The tables pass through expectClasses, which asks a
 * SampleNameParser about each row and compares the number. The first table goes through the rules
 * in their order, and the second holds names on which several rules or outcomes compete. The last
 * test checks isToken directly, the whole-word match for short abbreviations. Since the first
 * matching rule decides, moving a rule can change rows that seem to have nothing to do with it.
 */
#include <gtest/gtest.h>

#include "samples/InstrumentClassifier.h"
#include "samples/SampleNameParser.h"

namespace
{
// The two flags are given by hand and not worked out from the text, so a row can pair a name with
// a tempo or key that it does not contain.
struct ClassCase
{
    const char* text;
    bool hasTempo, hasKey;
    // Empty text gives 0, and so does a name such as "Disco" that holds no instrument word.
    int instrumentClass;
};

// One parser serves the whole table, so a result must not depend on the rows before it. A row that
// fails does not end the loop, and one run shows every name that a changed rule affects.
void expectClasses (std::initializer_list<ClassCase> cases)
{
    SampleNameParser parser;

    // The message spells out both flags because the same text can stand in several rows:
    // "Fill_Break" appears three times and differs only in them.
    for (auto& c : cases)
        EXPECT_EQ (parser.classifyInstrument (c.text, c.hasTempo, c.hasKey), c.instrumentClass)
            << c.text << (c.hasTempo ? " with" : " without") << " tempo," << (c.hasKey ? " with" : " without") << " key";
}
} // namespace

// One name per rule, in rule order, each chosen so that no earlier rule takes it.
TEST (SampleNameParserClassifier, EveryRuleHasItsName)
{
    // A row belongs where its rule stands. "EPiano" comes before "Piano" and "OHH", "CHH" and
    // "PHH" before "HH", because the shorter word is contained in the longer one and would take it
    // if tried first. Different rules may share a class, as "Snare" and "Flam" do with 4.
    // "Drum_Loop" needs its tempo here to be the example of an earlier rule than the plain "Drum"
    // near the end.
    expectClasses ({
        { "Shaker_Loop", false, false, 26 },
        { "Triangle", false, false, 77 },
        { "Splash", false, false, 80 },
        { "Vibraslap", false, false, 90 },
        { "Scratch", false, false, 91 },
        { "Gong", false, false, 84 },
        { "Cuica", false, false, 83 },
        { "Hosho", false, false, 86 },
        { "Timbale", false, false, 89 },
        { "Guiro", false, false, 85 },
        { "Maracas", false, false, 87 },
        { "Guitar", false, false, 18 },
        { "Crash", false, false, 60 },
        { "Horn", false, false, 29 },
        { "Castanet", false, false, 82 },
        { "Conga", false, false, 27 },
        { "Bongo", false, false, 28 },
        { "Tambourine", false, false, 33 },
        { "Cabasa", false, false, 47 },
        { "Bougarabou", false, false, 81 },
        { "Bass", false, false, 17 },
        { "EPiano", false, false, 20 },
        { "Piano", false, false, 21 },
        { "Djembe", false, false, 30 },
        { "Rhodes", false, false, 32 },
        { "Organ", false, false, 55 },
        { "Mandolin", false, false, 39 },
        { "Flute", false, false, 43 },
        { "Siren", false, false, 44 },
        { "Ride", false, false, 45 },
        { "Agogo", false, false, 71 },
        { "Clave", false, false, 67 },
        { "Taiko", false, false, 79 },
        { "Vocal", false, false, 23 },
        { "Bell", false, false, 52 },
        { "Woodblock", false, false, 72 },
        { "Brushes", false, false, 35 },
        { "Snare", false, false, 4 },
        { "Top_Loop", false, false, 11 },
        { "Drum_Loop", true, false, 1 },
        { "Hihat", false, false, 5 },
        { "OHH", false, false, 6 },
        { "CHH", false, false, 7 },
        { "PHH", false, false, 8 },
        { "HH", false, false, 5 },
        { "Trumpet", false, false, 51 },
        { "Impact", false, false, 97 },
        { "Riser", false, false, 98 },
        { "Downlifter", false, false, 99 },
        { "Sweep", false, false, 100 },
        { "Reverse", false, false, 101 },
        { "Glitch", false, false, 102 },
        { "Vinyl", false, false, 103 },
        { "Crowd", false, false, 105 },
        { "Ambience", false, false, 104 },
        { "FX", false, false, 22 },
        { "Marimba", false, false, 34 },
        { "Cymbal", false, false, 41 },
        { "Clap", false, false, 46 },
        { "Tom", false, false, 10 },
        { "Boy", false, false, 24 },
        { "Girl", false, false, 25 },
        { "Chimes", false, false, 75 },
        { "Sax", false, false, 14 },
        { "Arp", false, false, 48 },
        { "Sitar", false, false, 49 },
        { "Pad", false, false, 50 },
        { "Tabla", false, false, 31 },
        { "Cello", false, false, 95 },
        { "Strings", false, false, 53 },
        { "Groove", false, false, 2 },
        { "Harmonica", false, false, 54 },
        { "Accordion", false, false, 57 },
        { "Choir", false, false, 56 },
        { "Kalimba", false, false, 58 },
        { "Brass", false, false, 59 },
        { "Kick", false, false, 3 },
        { "Rimshot", false, false, 61 },
        { "Stick", false, false, 62 },
        { "Cow", false, false, 63 },
        { "Music", false, false, 42 },
        { "Snap", false, false, 64 },
        { "Shot", false, false, 65 },
        { "Violin", false, false, 66 },
        { "Timpani", false, false, 69 },
        { "Zap", false, false, 70 },
        { "Click", false, false, 73 },
        { "Glass", false, false, 76 },
        { "Surdu", false, false, 78 },
        { "Darbuka", false, false, 74 },
        { "Stab", false, false, 94 },
        { "Synth", false, false, 15 },
        { "Sub", false, false, 93 },
        { "Noise", false, false, 88 },
        { "Perc", false, false, 12 },
        { "Orch_Hit", false, false, 68 },
        { "Orchestra", false, false, 40 },
        { "Flam", false, false, 4 },
        { "Beat", false, false, 1 },
        { "Disco", true, false, 0 },
        { "Drum", false, false, 1 },
        { "Disco", false, false, 0 },
    });
}

// Covers words that change each other's outcome and flags that change the result for one and the
// same text.
TEST (SampleNameParserClassifier, RulesWithSeveralOutcomes)
{
    // "Loop_SD_Hits" has "sd" between underscores and gives 4 with or without a tempo. In
    // "Misdemeanor" the same letters lie inside a word, which gives 4 without a tempo but 0 with
    // one. "Fill_Break" stays 1 with a tempo and falls to 0 once a key is added, while "Drm_Loop"
    // stays 1 with both. "Brush_No_Kick" gives 36 like "Brush_Kick", since the words are looked
    // for and not understood. "Reverb_Tail" gives 0 because it stops one letter short of "revers".
    expectClasses ({
        { "Guitar_Amp", false, false, 19 },
        { "Gtr_Electric", false, false, 19 },
        { "Bass_Drum", false, false, 3 },
        { "Kick_Bass", false, false, 3 },
        { "Synth_Bass", false, false, 16 },
        { "Saw_Bass", false, false, 16 },
        { "Upright_Bass", false, false, 92 },
        { "Acoustic_Bass", false, false, 92 },
        { "Sub_Bass", false, false, 17 },      // the bass rule comes before the sub rule
        { "Vox_Female", false, false, 25 },
        { "Female_Vox", false, false, 25 },    // "female" holds "mal" but "fem" is tried first
        { "Male_Vox", false, false, 24 },
        { "Reverse_Vocal", true, false, 23 },  // a vocal word decides before "revers"
        { "Brush_Kick", false, false, 36 },
        { "Brush_Kick_Snare", false, false, 35 },
        { "Brush_Snare", false, false, 38 },
        { "Brush_Top", false, false, 37 },
        { "Brush_No_Kick", false, false, 36 },
        { "Snare_Clsd", false, false, 7 },
        { "Snare_Clsd", true, false, 4 },
        { "SN_01", false, false, 4 },
        { "Loop_SD_Hits", false, false, 4 },
        { "Loop_SD_Hits", true, false, 4 },
        { "Misdemeanor", false, false, 4 },
        { "Misdemeanor", true, false, 0 },
        { "Drum_Loop", false, false, 1 },
        { "Fill_Break", false, false, 1 },
        { "Fill_Break", true, false, 1 },
        { "Fill_Break", true, true, 0 },
        { "Drm_Loop", true, true, 1 },
        { "Hihat_Half_Open", false, false, 9 },
        { "Open_Hat", false, false, 6 },
        { "Hat_OP", false, false, 6 },
        { "HH_Closed", false, false, 7 },
        { "Hat_CL", false, false, 7 },
        { "Pedal_Hat", false, false, 8 },
        { "Hats", false, false, 5 },
        { "HHO", false, false, 6 },
        { "Hit_Deep", false, false, 97 },
        { "Impact_Loop", true, false, 97 },    // an impact stays an impact with a tempo
        { "Hihat_Hit", false, false, 5 },
        { "Reverb_Tail", false, false, 0 },
        { "Synth_Chord", false, false, 94 },
        { "Keys_Chord", false, false, 94 },
        { "Synth_Lead", false, false, 15 },
        { "Kick", true, true, 3 },
        { "BD_Deep", false, false, 3 },
        { "Ride", false, false, 45 },
        { "Hybrid", false, false, 45 },        // plain substrings: "rid"
        { "Cowbell", false, false, 52 },       // ...and "bell" before "cow"
        { "Orchhit", false, false, 7 },        // ...and "chh" before "orchhit"
        { "Pad", true, false, 50 },
        { "", false, false, 0 },
        { "", true, true, 0 },
    });
}

TEST (SampleNameParserClassifier, TokensStandBetweenUnderscoresOrAtTheEnds)
{
    // Both sides of the word must be an underscore or an end of the text: "x_sd_y" passes, "xsd_y"
    // fails on the left and "x_sdy" on the right. The match is case-sensitive, so "SD" does not
    // contain the token "sd" and a caller has to bring both into the same case first. Empty text
    // holds no token. Writing std::tuple in each entry gives the list a single element type,
    // without which the loop could not deduce one.
    for (auto [text, word, token] : { std::tuple { "sd", "sd", true }, std::tuple { "sd_x", "sd", true },
                                      std::tuple { "x_sd", "sd", true }, std::tuple { "x_sd_y", "sd", true },
                                      std::tuple { "xsd_y", "sd", false }, std::tuple { "x_sdy", "sd", false },
                                      std::tuple { "SD", "sd", false }, std::tuple { "", "sd", false } })
        EXPECT_EQ (isToken (text, word), token) << text;
}
