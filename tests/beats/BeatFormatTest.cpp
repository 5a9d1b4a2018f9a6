/*
 * Checks how beats are read from JSON, unpacked into step rows, turned into single hits and
 * written back in short form. Small helpers turn JSON text and packed rows into plain vectors or
 * one-line text, so each table can hold short literals next to the expected result. The tests go
 * from packed step data through settings and defaults to the loudness and timing of one step, then
 * to the compact form and the encoder that keeps a decoded grid beside its beat. The tests share
 * no state; only the step test reuses one beat and one track across its table.
 */
#include "beats/BeatEncoder.h"
#include "beats/BeatFormat.h"
#include "model/Identifiers.h"
#include <gtest/gtest.h>

namespace
{
// JUCE returns a void value for text it cannot parse, and that is what the check catches. It has
// to be an EXPECT, since the ASSERT macros return without a value and do not compile in a function
// that returns one. The void value is still handed back, so later checks in the same test may fail
// as well.
juce::var parse (const juce::String& json)
{
    auto v = juce::JSON::parse (json);
    EXPECT_FALSE (v.isVoid()) << json;
    return v;
}

// A value that is not an array gives an empty vector, just as an empty array does.
std::vector<int> asInts (const juce::var& array)
{
    std::vector<int> out;
    if (const auto* a = array.getArray())
        for (const auto& v : *a)
            out.push_back ((int) v);
    return out;
}

// Copies the decoded row into a vector so that it can be compared directly with entries().
std::vector<int> decoded (const juce::String& json)
{
    // A quoted text stands for itself: the JSON parser reads only objects and arrays at the top.
    const auto data = json.startsWithChar ('"') ? juce::var (json.unquoted()) : parse (json);
    const auto row = BeatFormat::decodeSteps (data);
    return { row.begin(), row.end() };
}

// Pads a row to its full 64 entries: 32 steps of two entries each, the velocity of step k at 2k
// and its offset at 2k + 1. Tables therefore list only the start of a row.
std::vector<int> entries (std::initializer_list<int> first)
{
    std::vector<int> v (first);
    v.resize (64, 0);
    return v;
}

// One-line text lets whole trees be compared at once. It shows key order and number types too, so
// 8 and 8.0 count as different.
juce::String json (const juce::var& v)
{
    return juce::JSON::toString (v, true);
}
} // namespace

TEST (BeatFormat, DecodesRunLengthArrays)
{
    struct Case { const char* data; std::vector<int> expected; };
    // A value n from 128 up stands for n - 127 zeros. So 129 puts two zeros between 10 and 100,
    // and 190 puts 63, which moves the following 100 to entry 63, the last one; whatever comes
    // after a full row is ignored. Runs that reach the end leave the rest silent.
    const Case cases[] = {
        { "[]", entries ({}) },
        { "[129]", entries ({}) },
        { "[100]", entries ({ 100 }) },
        { "[0, 0, 100]", entries ({ 0, 0, 100 }) },
        { "[110, 10, 129, 100]", entries ({ 110, 10, 0, 0, 100 }) },
        { "[100, 128, 100, 128, 100]", entries ({ 100, 0, 100, 0, 100 }) },
        { "[100, -20]", entries ({ 100, -20 }) }, // offsets may be negative
        { "[190, 100, 254, 254, 7]", [] { std::vector<int> v (63, 0); v.push_back (100); return v; }() },
        { "[2147483647, 5]", entries ({}) },       // a run past the end is cut there
        { "\"00000001\"", entries ({ 100 }) },     // hex text in a track's "d" reads as hex
        { "{}", entries ({}) },                    // neither array nor text: silent
    };
    for (const auto& c : cases)
        EXPECT_EQ (decoded (c.data), c.expected) << c.data;
}

TEST (BeatFormat, EncodesAndConvertsHexAndTrackTexts)
{
    // Encoding: zero runs before a nonzero entry, trailing zeros dropped; decode(encode(x)) == x.
    const auto row = entries ({ 110, 10, 0, 0, 100, 0, 0, 0, 0, -5 });
    // Entries 2 and 3 are zero, giving 127 + 2 = 129; entries 5 to 8 are zero, giving 127 + 4 =
    // 131. The 54 zeros after -5 are not written, because decoding starts from a silent row.
    EXPECT_EQ (asInts (BeatFormat::encodeSteps (row.data(), 64)), (std::vector<int> { 110, 10, 129, 100, 131, -5 }));
    EXPECT_EQ (decoded (json (BeatFormat::encodeSteps (row.data(), 64))), row);
    const auto silent = entries ({});
    // A silent row packs to an empty array, not to one long run of zeros.
    EXPECT_EQ (asInts (BeatFormat::encodeSteps (silent.data(), 64)), std::vector<int>());

    struct HexCase { const char* text; std::vector<int> runLength; };
    // The packed form of 32 hits in a row. Each hit is followed by a zero offset, so a 128 stands
    // between neighbours, and none follows the last hit because trailing zeros are dropped.
    std::vector<int> all;
    for (int k = 0; k < 32; ++k)
    {
        if (k > 0)
            all.push_back (128);
        all.push_back (100);
    }
    // Bit k of the number is step k, the lowest bit being the first step, and a set bit becomes
    // velocity 100. 80000000 sets only bit 31, which is entry 62, so 62 zeros come first: 127 + 62
    // = 189. In 05151111 bits 0 and 4 are entries 0 and 8 with seven zeros between them, hence
    // 134; bits 16 and 18 leave three, hence 130.
    const HexCase hex[] = {
        { "00000000", {} },
        { "00000001", { 100 } },
        { "80000000", { 189, 100 } },
        { "FFFFFFFF", all },
        { "ffffffff", all },
        { "12-34 56:78", asInts (BeatFormat::hexToRunLength ("12345678")) }, // other characters skipped
        { "AB00000001", { 100 } },                                        // only the last 8 digits count
        { "05151111", { 100, 134, 100, 134, 100, 134, 100, 134, 100, 130, 100, 130, 100, 134, 100, 130, 100 } },
    };
    for (const auto& c : hex)
        EXPECT_EQ (asInts (BeatFormat::hexToRunLength (c.text)), c.runLength) << c.text;
    // The top bit must survive, so the result is compared as an unsigned number.
    EXPECT_EQ (BeatFormat::parseHexSteps ("80000000"), 0x80000000u);

    // The first two digits of a track text are the note in hex: 47 is 4 * 16 + 7 = 71. The eight
    // digits after them are the steps.
    EXPECT_EQ (BeatFormat::trackTextNote ("47FFFFFFFF"), 71);
    EXPECT_EQ (asInts (BeatFormat::trackTextSteps ("47FFFFFFFF")), all);
    EXPECT_EQ (BeatFormat::trackTextNote ("2410101801"), 36);
}

TEST (BeatFormat, ReadsDefaultsAndConvertsTypes)
{
    const auto empty = parse ("{}");
    // An empty object has none of the keys, so each value here is the default.
    const auto beat = BeatFormat::readBeatSettings (empty);
    EXPECT_EQ (beat.steps, 32);
    EXPECT_EQ (beat.quantization, 16);
    EXPECT_EQ (beat.velocity, 100);
    EXPECT_EQ (beat.swing, 0);
    EXPECT_EQ (beat.swingStep, 1);
    EXPECT_EQ (beat.swingVelocity, 100);
    EXPECT_EQ (BeatFormat::readText (empty, IDs::y, BeatFormat::defaultName), "New Beat");
    EXPECT_EQ (BeatFormat::readInt (parse (R"({"t": "110"})"), IDs::t, 100), 110);
    // Fractions are cut off, not rounded: 97.6 reads as 97.
    EXPECT_EQ (BeatFormat::readInt (parse (R"({"t": 97.6})"), IDs::t, 100), 97);
    EXPECT_EQ (BeatFormat::readText (parse (R"({"c": 3})"), IDs::c, "1"), "3");

    // The three tracks cover a missing swing, an explicit swing of 0 and a track given as text. An
    // explicit 0 overrides the beat's 20 here, while a missing key takes it over. The period is
    // twice "st", so 2 gives 4 and 1 gives 2.
    const auto withTracks = parse (R"({"w": 20, "st": 2, "g": [{"n": 38}, {"w": 0, "st": 1, "mu": true}, "2A00000001"]})");
    const auto s = BeatFormat::readBeatSettings (withTracks);
    const auto t0 = BeatFormat::readTrackSettings (withTracks, 0, s);
    EXPECT_EQ (t0.note, 38);
    EXPECT_EQ (t0.swing, 20) << "a track without \"w\" follows the beat";
    EXPECT_EQ (t0.swingPeriod, 4);
    EXPECT_TRUE (t0.audible);
    const auto t1 = BeatFormat::readTrackSettings (withTracks, 1, s);
    EXPECT_EQ (t1.note, 36);
    EXPECT_EQ (t1.swing, 0);
    EXPECT_EQ (t1.swingPeriod, 2);
    EXPECT_FALSE (t1.audible) << "muted";
    EXPECT_EQ (BeatFormat::readTrackSettings (withTracks, 2, s).note, 42);
    // An index past the last track is allowed and gives a track that does not sound.
    EXPECT_FALSE (BeatFormat::readTrackSettings (withTracks, 3, s).audible) << "no such track";

    // Solo: only soloed tracks sound, and a muted soloed track stays silent.
    const auto solo = parse (R"({"g": [{"so": true}, {}, {"so": true, "mu": true}]})");
    const auto ss = BeatFormat::readBeatSettings (solo);
    EXPECT_TRUE (BeatFormat::readTrackSettings (solo, 0, ss).audible);
    EXPECT_FALSE (BeatFormat::readTrackSettings (solo, 1, ss).audible);
    EXPECT_FALSE (BeatFormat::readTrackSettings (solo, 2, ss).audible);

    // Colours out of the palette fall back to entry 51; -1 is none.
    for (auto [code, expected] : std::vector<std::pair<int, int>> { { -1, -1 }, { 0, 0 }, { 52, 52 }, { 53, 51 }, { -2, 51 }, { 9999, 51 } })
        EXPECT_EQ (BeatFormat::checkedColour (code), expected) << code;
}

TEST (BeatFormat, StepArithmetic)
{
    BeatFormat::BeatSettings beat;
    BeatFormat::TrackSettings track;
    // One call of computeStep: the track and beat settings, then step k with its stored velocity
    // and offset, the two random draws r and r2, and the expected hit.
    struct Case
    {
        const char* what;
        int trackV, beatV, e, u, swing, period, trackSv, beatSv, shift, k, stepVelocity, stepOffset;
        float r, r2;
        bool sounds;
        int velocity;
        double offset;
    };
    // Velocities multiply as percentages: 50 * 80 * 101 / 10000 = 40.4 gives 40. Offset, shift and
    // swing count in 200ths of a step, so 10 + 20 gives 0.15. With swing 40, steps on a multiple
    // of the period move by -0.2 and the others by +0.2; only the others are scaled by the swing
    // velocities, 100 * 50% * 80% = 40. A draw of 0 gives the full downward change, 0.5 none, and
    // 0.75 half the upward one: with 20, velocity 100 becomes 110.
    const Case cases[] = {
        { "plain", 100, 100, 0, 0, 0, 2, 100, 100, 0, 0, 100, 0, 0.3f, 0.9f, true, 100, 0.0 },
        { "velocities multiply", 50, 80, 0, 0, 0, 2, 100, 100, 0, 0, 101, 0, 0.5f, 0.5f, true, 40, 0.0 },
        { "offset and shift", 100, 100, 0, 0, 0, 2, 100, 100, 20, 0, 100, 10, 0.5f, 0.5f, true, 100, 0.15 },
        { "swing pulls a grid step", 100, 100, 0, 0, 40, 2, 50, 100, 0, 2, 100, 0, 0.5f, 0.5f, true, 100, -0.2 },
        { "swing pushes the others and softens them", 100, 100, 0, 0, 40, 2, 50, 80, 0, 1, 100, 0, 0.5f, 0.5f, true, 40, 0.2 },
        { "humanising at its extremes", 100, 100, 20, 10, 0, 2, 100, 100, 0, 0, 100, 0, 0.0f, 0.0f, true, 80, -0.1 },
        { "humanising upward", 100, 100, 20, 10, 0, 2, 100, 100, 0, 0, 100, 0, 0.75f, 0.75f, true, 110, 0.05 },
        { "loud steps stop at 127", 200, 100, 0, 0, 0, 2, 100, 100, 0, 0, 100, 0, 0.5f, 0.5f, true, 127, 0.0 },
        { "below 1 is silent", 1, 100, 0, 0, 0, 2, 100, 100, 0, 0, 40, 0, 0.5f, 0.5f, false, 0, 0.0 },
        { "offsets stop at 0.75 step", 100, 100, 0, 0, 0, 2, 100, 100, 200, 0, 100, 100, 0.5f, 0.5f, true, 100, 0.75 },
        { "and at -0.75", 100, 100, 0, 0, 0, 2, 100, 100, -300, 0, 100, 0, 0.5f, 0.5f, true, 100, -0.75 },
        { "swing period of 4", 100, 100, 0, 0, 60, 4, 100, 100, 0, 2, 100, 0, 0.5f, 0.5f, true, 100, 0.3 },
    };
    for (const auto& c : cases)
    {
        // Each field that the table varies is set again in every round, so nothing carries over
        // from the row before.
        track.velocity = c.trackV;
        beat.velocity = c.beatV;
        track.velocityHumanising = c.e;
        track.timingHumanising = c.u;
        track.swing = c.swing;
        track.swingPeriod = c.period;
        track.swingVelocity = c.trackSv;
        beat.swingVelocity = c.beatSv;
        track.shift = c.shift;
        const auto hit = BeatFormat::computeStep (track, beat, c.k, c.stepVelocity, c.stepOffset, c.r, c.r2);
        EXPECT_EQ (hit.sounds, c.sounds) << c.what;
        // Velocity and offset are compared only for steps that sound; the zeros in the silent row
        // are not checked.
        if (c.sounds)
        {
            EXPECT_EQ (hit.velocity, c.velocity) << c.what;
            EXPECT_NEAR (hit.offset, c.offset, 1e-9) << c.what;
        }
    }

    // Clears the values left by the last row, so that the audible flag is the only change from the
    // defaults.
    track = {};
    track.audible = false;
    EXPECT_FALSE (BeatFormat::computeStep (track, beat, 0, 100, 0, 0.5f, 0.5f).sounds) << "muted";

    // The random sources: floats in [0, 1), the hash repeatable.
    BeatFormat::Lcg48 lcg;
    lcg.seed (42);
    for (int i = 0; i < 1000; ++i)
    {
        const float f = lcg.nextFloat();
        // ASSERT ends the test at the first bad value instead of reporting up to a thousand.
        ASSERT_GE (f, 0.0f);
        ASSERT_LT (f, 1.0f);
    }
    EXPECT_EQ (BeatFormat::unitHash (7, 1, 2, 3), BeatFormat::unitHash (7, 1, 2, 3));
    EXPECT_NE (BeatFormat::unitHash (7, 1, 2, 3), BeatFormat::unitHash (8, 1, 2, 3));
}

TEST (BeatFormat, CompactForm)
{
    struct Case { const char* beat; const char* compacted; };
    // Values equal to their default are dropped, as are "id" and "z" and a track's "st", "sv" and
    // "na", even when these differ from a default. What remains is converted, so "16" becomes 16
    // and 1 becomes true, and is written in a fixed key order whatever the order of the input.
    const Case cases[] = {
        { R"({"y": "New Beat", "a": "Pop", "b": "Verse", "c": "1", "r": false, "td": false, "m": "1", "sn": 4, "sd": 4,
              "t": 100, "s": 32, "q": 16, "v": 100, "w": 0, "st": 1, "sv": 100, "id": 7, "z": 2,
              "g": [{"n": 36, "v": 100, "e": 0, "u": 0, "w": -1, "f": 0, "mu": false, "so": false, "l": -1, "st": 2,
                     "sv": 50, "na": "Kick", "d": [100]}]})",
          R"({"g": [{"d": [100]}]})" },
        { R"({"y": "New Beat", "a": "Rock", "g": []})", R"({"a": "Rock", "g": []})" },
        { R"({"g": [{"w": -1, "e": 0, "u": 1, "d": []}]})", R"({"g": [{"u": 1, "d": []}]})" },
        { R"({"g": [{"n": 38, "l": 5, "d": []}, {"l": -1, "d": []}]})", R"({"g": [{"n": 38, "l": 5, "d": []}, {"d": []}]})" },
        { R"({"r": true, "td": false, "t": "110", "g": []})", R"({"r": true, "t": 110, "g": []})" },
        { R"({"w": 30, "g": [{"w": 0, "d": []}]})", R"({"w": 30, "g": [{"d": []}]})" },
        { R"({"q": 8.0, "s": "16", "y": "Mine", "g": [{"mu": true, "so": 1, "f": -10, "d": [1, 2]}]})",
          R"({"y": "Mine", "s": 16, "q": 8, "g": [{"f": -10, "mu": true, "so": true, "d": [1, 2]}]})" },
        { R"({"g": ["2A00000003"]})", R"({"g": [{"n": 42, "d": [100, 128, 100]}]})" }, // a track text becomes an object
    };
    for (const auto& c : cases)
        EXPECT_EQ (json (BeatFormat::compact (parse (c.beat))), json (parse (c.compacted))) << c.beat;

    // A track stored with swing 0 reads back as following the beat's swing.
    const auto back = BeatFormat::compact (parse (R"({"w": 30, "g": [{"w": 0, "d": []}]})"));
    EXPECT_EQ (BeatFormat::readTrackSettings (back, 0, BeatFormat::readBeatSettings (back)).swing, 30);

    // The compact "d" is a copy, not the caller's array.
    auto source = parse (R"({"g": [{"d": [100]}]})");
    auto compacted = BeatFormat::compact (source);
    // getArray gives access to the stored array itself, so this edit would show up in the source
    // if the two shared it.
    compacted[IDs::g][0][IDs::d].getArray()->add (5);
    EXPECT_EQ (source[IDs::g][0][IDs::d].size(), 1);

    // The new-beat template: four silent tracks and nothing else.
    EXPECT_EQ (json (BeatFormat::newBeatTemplate()),
               json (parse (R"({"g": [{"n": 36, "d": []}, {"n": 38, "d": []}, {"n": 50, "d": []}, {"n": 45, "d": []}]})")));
}

TEST (BeatEncoder, DecodesTheShownBeatAndCompactsIt)
{
    BeatEncoder encoder;
    EXPECT_TRUE (encoder.stepGrid.empty());
    auto beat = parse (R"({"a": "Rock", "g": [{"d": []}, {"n": 38, "d": [129, 90, 5]}]})");
    encoder.decodeSteps (beat);
    // The rows are indexed below, so the test must stop here if the count is wrong.
    ASSERT_EQ (encoder.stepGrid.size(), 2u);
    EXPECT_EQ (encoder.stepGrid[0], entries ({}));
    EXPECT_EQ (encoder.stepGrid[1], entries ({ 0, 0, 90, 5 }));
    // Compares object pointers, not contents: a change made through the encoder's beat is also
    // seen by the caller.
    EXPECT_EQ (encoder.beat.getDynamicObject(), beat.getDynamicObject()) << "the caller's object, not a copy";
    EXPECT_EQ (json (encoder.compact()), json (parse (R"({"a": "Rock", "g": [{"d": []}, {"n": 38, "d": [129, 90, 5]}]})")));

    // Each call replaces the grid, so the two rows from before must be gone. A beat without "g" is
    // accepted too and gives no rows.
    encoder.decodeSteps (parse (R"({"g": []})"));
    EXPECT_TRUE (encoder.stepGrid.empty());
    encoder.decodeSteps (parse (R"({"y": "no tracks"})"));
    EXPECT_TRUE (encoder.stepGrid.empty());
}
