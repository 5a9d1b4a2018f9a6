#include <gtest/gtest.h>

#include "samples/SampleNameParser.h"

TEST (SampleNameParserTempo, MarkersNeedAnUnderscoreBeforeTheDigits)
{
    SampleNameParser parser;

    const std::tuple<const char*, const char*, int> cases[] = {
        { "drums_128_bpm_loop_", "_bpm_", 128 },
        { "kick_90bpm_", "bpm_", 90 },
        { "120bpm_kick_", "bpm_", 0 },       // nothing in front of the digits
        { "loop_x120_bpm_", "_bpm_", 0 },    // not only digits
        { "loop__bpm_", "_bpm_", 0 },        // no digits at all
        { "loop_39_bpm_", "_bpm_", 0 },      // out of range at both ends
        { "loop_40_bpm_", "_bpm_", 40 },
        { "loop_200_bpm_", "_bpm_", 200 },
        { "loop_201_bpm_", "_bpm_", 0 },
        { "loop_99999999999999999999_bpm_", "_bpm_", 0 },
        { "a_90_bpm_b_100_bpm_", "_bpm_", 90 }, // the first marker only
        { "loop_90_BPM_", "_bpm_", 0 },      // case-sensitive
    };

    for (auto [text, marker, bpm] : cases)
        EXPECT_EQ (parser.findBpmMarker (text, marker), bpm) << text;
}

TEST (SampleNameParserTempo, NameTempoPrefersMarkersThenThePreferredTempoThenTheNearest)
{
    SampleNameParser parser;

    const std::tuple<const char*, int, int> cases[] = {
        { "C:\\x\\Drums_128_bpm_Loop.wav", 120, 128 },
        { "C:\\x\\Kick_90bpm.wav", 120, 90 },
        { "C:\\x\\Loop_120_bpm.wav", 100, 120 },
        { "C:\\x\\Loop 124 BPM.wav", 120, 124 },       // the name is lower-cased first
        { "C:\\x\\Loop_125_90.wav", 90, 90 },          // the preferred tempo wins outright
        { "C:\\x\\Loop_125_90.wav", 100, 125 },        // otherwise the one nearest 120
        { "C:\\x\\Loop_110_130.wav", 100, 110 },       // equally near: the first
        { "C:\\x\\Loop_080.wav", 120, 0 },             // a leading zero is a running number
        { "C:\\x\\Kick_300.wav", 120, 0 },             // the nearest is out of range
        { "C:\\x\\Beat_2_300.wav", 120, 0 },
        { "C:\\x\\Beat_300_2.wav", 300, 0 },           // out of range is never preferred
        { "C:\\x\\Loop_99999999999999999999_126.wav", 120, 126 },
        { "C:\\x\\Loop_99999999999999999999.wav", 120, 0 },
        { "C:\\x\\120bpm_Kick.wav", 120, 0 },
        { "C:\\Lib\\95bpm Loops\\120bpm_Kick.wav", 120, 95 },   // the folders' markers as a fallback
        { "C:\\Lib\\Loops_95_bpm_x\\Kick.wav", 120, 95 },
        { "C:\\Lib\\95BPM Loops\\Kick.wav", 120, 0 },           // ...spelled in lower case
        { "C:\\95bpm Loops\\Kick.wav", 120, 0 },                // a folder right under the drive is not read
        { "C:\\Lib\\95bpm Loops\\Kick_126.wav", 120, 126 },     // the name comes first
        { "/srv/Lib/95bpm Loops/Kick.wav", 120, 95 },
        { "", 120, 0 },
    };

    for (auto [path, preferred, bpm] : cases)
        EXPECT_EQ (parser.bpmFromName (path, preferred), bpm) << path << " preferring " << preferred;
}

TEST (SampleNameParserTempo, LengthGivesThePowerOfTwoBeatTempoNearest120)
{
    SampleNameParser parser;

    const std::pair<double, double> cases[] = {
        { 2.0, 120.0 },
        { 1.9, 126.32 },
        { 4.0, 120.0 },
        { 3.1, 154.84 },
        { 8.0, 120.0 },
        { 0.51, 235.29 },
        { 0.5, 0.0 },                                       // 240 is no nearer than nothing
        { 0.4, 0.0 },
        { 0.0, 0.0 },
        { -2.0, 0.0 },
        { std::numeric_limits<double>::infinity(), 0.0 },
        { std::numeric_limits<double>::quiet_NaN(), 0.0 },
        { 1000.0, 30.72 },
    };

    for (auto [length, bpm] : cases)
        EXPECT_DOUBLE_EQ (parser.bpmFromLength (length), bpm) << length;
}

TEST (SampleNameParserTempo, DetectionTrustsWhatFitsTheLength)
{
    SampleNameParser parser;

    struct Case
    {
        const char* path;
        double length;
        int fileBpm, defaultBpm;
        double bpm;
    };

    const Case cases[] = {
        { "C:\\x\\Loop.wav", 4.0, 0, 100, 120 },           // the length estimate
        { "C:\\x\\Loop.wav", 3.1, 120, 100, 154 },         // 120 from the file does not fit: the estimate, cut
        { "C:\\x\\Loop.wav", 3.1, 300, 100, 100 },         // out of range ends in the default
        { "C:\\x\\Loop.wav", 3.1, 0, 100, 154 },
        { "C:\\x\\Loop.wav", 2.0, 120, 100, 120 },         // 120 from the file fits
        { "C:\\x\\Loop.wav", 3.1, 125, 100, 125 },         // a file tempo other than 120 is trusted
        { "C:\\x\\Loop_126.wav", 3.1, 0, 100, 126 },       // the name without a file tempo
        { "C:\\x\\Loop_126.wav", 3.1, 120, 100, 126 },     // the name over an unfitting 120
        { "C:\\x\\Loop_126.wav", 3.1, 130, 100, 130 },     // an unfitting name yields to the file
        { "C:\\x\\Loop_96.wav", 5.0, 130, 100, 96 },       // the name fits
        { "C:\\x\\Loop_126.wav", 3.75, 128, 100, 128 },    // the file fits, the name does not
        { "C:\\x\\Loop.wav", 0.3, 0, 100, 100 },           // no estimate: the default
        { "C:\\x\\Loop.wav", 0.3, 120, 100, 120 },
        { "C:\\x\\Loop.wav", 30.0, 0, 90, 128 },           // an estimate in range is kept...
        { "C:\\x\\Loop.wav", 0.545, 0, 90, 90 },           // ...one of 220.18 is not
        { "C:\\x\\Loop.wav", 1000.0, 0, 90, 90 },          // ...nor one of 30.72
        { "C:\\x\\Loop_126.wav", 0.0, 130, 100, 126 },     // no length fits every tempo
        { "C:\\x\\Loop_126.wav", -1.0, 130, 100, 126 },
        { "C:\\x\\Loop.wav", 0.0, 130, 100, 130 },
        { "C:\\x\\Loop.wav", 0.0, 0, 100, 100 },
        { "C:\\x\\Loop_125_90.wav", 3.0, 0, 90, 90 },      // the default is the name's preferred tempo
        { "C:\\x\\Loop_125_90.wav", 3.0, 0, 100, 125 },
        { "C:\\x\\Loop.wav", 2.0, -120, 100, 100 },
    };

    for (auto& c : cases)
        EXPECT_DOUBLE_EQ (parser.detectBpm (c.path, c.length, c.fileBpm, c.defaultBpm), c.bpm)
            << c.path << " length " << c.length << " file " << c.fileBpm;
}

TEST (SampleNameParserTempo, AnalyseReadsMarkersInNamesWithDots)
{
    SampleNameParser parser;

    EXPECT_EQ (parser.analyse ("C:\\x\\Drums.126.bpm.Loop.wav", 120).bpm, 126);
    EXPECT_EQ (parser.analyse ("/x/y/Drums.126bpm.Loop.wav", 120).bpm, 126);

    // A tempo makes a loop and decides whether kit words count.
    const auto info = parser.analyse ("C:\\x\\y\\Fill_Break_126.wav", 120);
    EXPECT_EQ (info.bpm, 126);
    EXPECT_EQ (info.instrumentClass, 1);
    EXPECT_TRUE (info.loop);
}
