/*
 * Pins the exact text of the keys that identify converted samples, and the hashes and file names
 * made from them. A key joins the source path, its modification time after "M" and tags taken from
 * the box description; the cache key uses fewer tags than the conversion key. Literal strings are
 * compared first with paths that do not exist, then a real file shows how its time enters both
 * keys.
 */
#include "common/TestSupport.h"
#include "samples/BoxDescriptions.h"
#include "samples/ConversionKey.h"
#include "samples/SampleCache.h"
#include <gtest/gtest.h>

// Six significant digits, without trailing zeros, and an exponent below 0.0001 or from a million
// up: 123456 still fits, 1234567 becomes 1.23457e+06. Rounding also hides the float error in 1.1f,
// which widened to double is about 1.10000002.
TEST (ConversionKey, NumbersUseTheGeneralFormatWithSixDigits)
{
    const std::pair<double, const char*> cases[] = {
        { 1.2, "1.2" },         { 5.0 / 6.0, "0.833333" }, { 4.0 / 3.0, "1.33333" }, { 2.0, "2" },
        { 1e-7, "1e-07" },      { 1234567.0, "1.23457e+06" }, { -3.0, "-3" },        { 0.5, "0.5" },
        { 0.0001, "0.0001" },   { 123456.0, "123456" },    { (double) 1.1f, "1.1" },
    };
    for (auto& [value, text] : cases)
        EXPECT_EQ (formatConversionNumber (value), text) << value;
}

TEST (ConversionKey, KeysCarryPathTimeAndTagsInOrder)
{
    // The Windows-style example: separators become "/", the file does not exist here (time 0).
    EXPECT_EQ (getConversionKey ("C:\\s\\a.wav", vbtest::box ({ { "lpf", 640 }, { "hpf", 20 } })), "C:/s/a.wavM0L640H20");
    EXPECT_EQ (getConversionHash ("C:\\s\\a.wav", vbtest::box ({ { "lpf", 640 }, { "hpf", 20 } })),
               "14453decd736935111647ed0a7e3a9fdcedb37977e48e8f0efedcce5525b0152");

    EXPECT_EQ (getConversionKey ("/x/b.wav", juce::var()), "/x/b.wavM0");
    // The box lists its properties in another order than the key, so the tag order P, T, S, L, H
    // is fixed by the function. Filter values lose their fraction without rounding: 20.9 gives H20
    // and 640.5 gives L640.
    EXPECT_EQ (getConversionKey ("/x/b.wav", vbtest::box ({ { "hpf", 20.9 }, { "stretch", 2.0 }, { "lpf", 640.5 },
                                                     { "tempoRatio", 4.0 / 3.0 }, { "transpose", 1.1 } })),
               "/x/b.wavM0P1.1T1.33333S2L640H20");
    // A neutral ratio of 1 still writes its tag, so it gives another key than a box without the
    // property.
    EXPECT_EQ (getConversionKey ("/x/b.wav", vbtest::box ({ { "tempoRatio", 1.0 } })), "/x/b.wavM0T1");
    EXPECT_EQ (getConversionKey ("/x/b.wav", vbtest::box ({ { "tempoRatio", vbtest::method() }, { "lpf", vbtest::method() } })), "/x/b.wavM0");
    EXPECT_EQ (getConversionKey ("relative/b.wav", juce::var()), "relative/b.wavM0");

    // The copy's name: full path, time and only the transposition and tempo tags.
    EXPECT_EQ (getCacheKey (juce::File ("/samples/loop.wav"), vbtest::box ({ { "tempoRatio", 1.2 }, { "lpf", 640 } })),
               "/samples/loop.wavM0T1.2");
    // The stretch value has no tag in the cache key, so the hashed text here ends in T1.2.
    EXPECT_EQ (getCacheFileName (juce::File ("/samples/loop.wav"), vbtest::box ({ { "tempoRatio", 1.2 }, { "stretch", 2 } })),
               "0c9d043a4f1ec4030fd478ae789da82331cce02e52b7c5932e7b7af87a97c3d1.wav");
    EXPECT_EQ (getCacheFileName (juce::File ("/samples/loop.wav"), vbtest::box ({ { "transpose", 12 }, { "tempoRatio", 1 } })),
               "137d7b5ef38377a71903b68f8263c956a5b853a5cba914653cb5b16a0a523c92.wav");
    EXPECT_TRUE (SampleCache::isCopyName (getCacheFileName (juce::File ("/a.wav"), juce::var())));
    EXPECT_FALSE (SampleCache::isCopyName ("mediadb.bin"));
    // The same name as above but in capitals: the hash part must be lower case to count as a copy.
    EXPECT_FALSE (SampleCache::isCopyName ("0C9D043A4F1EC4030FD478AE789DA82331CCE02E52B7C5932E7B7AF87A97C3D1.wav"));
}

TEST (ConversionKey, ModificationTimeOfARealFileEntersBothKeys)
{
    vbtest::TempFolder folder;
    const auto file = folder / "loop.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (file, 44100, 1, 100, vbtest::sine (440, 44100)));
    // A whole second is used because some file systems store no finer times, and the keys below
    // contain the milliseconds literally.
    ASSERT_TRUE (file.setLastModificationTime (juce::Time ((juce::int64) 1700000001000)));
    const auto ratio = vbtest::box ({ { "tempoRatio", 1.5 }, { "lpf", 640 } });

    EXPECT_EQ (getModificationTime (file.getFullPathName()), 1700000001000);
    EXPECT_EQ (getConversionKey (file.getFullPathName(), ratio), file.getFullPathName() + "M1700000001000T1.5L640");
    EXPECT_EQ (getCacheKey (file, ratio), file.getFullPathName() + "M1700000001000T1.5");
    // The folder exists, yet gives 0 just like a missing file.
    EXPECT_EQ (getModificationTime (folder.get().getFullPathName()), 0); // a folder

    // Touching the source renames both: the old copy is no longer found.
    const auto before = getCacheFileName (file, ratio);
    // Both names must be taken before the time changes, as they are computed from the file's
    // current time on each call.
    const auto hashBefore = getConversionHash (file.getFullPathName(), ratio);
    ASSERT_TRUE (file.setLastModificationTime (juce::Time ((juce::int64) 1700000005000)));
    EXPECT_NE (getCacheFileName (file, ratio), before);
    EXPECT_NE (getConversionHash (file.getFullPathName(), ratio), hashBefore);

    // The filters change the buffer's identity, never the copy's name.
    const auto otherFilter = vbtest::box ({ { "tempoRatio", 1.5 }, { "lpf", 800 } });
    // One stored copy therefore serves boxes that differ just in their filters, while the
    // conversion hash tells them apart through L640 and L800.
    EXPECT_EQ (getCacheFileName (file, otherFilter), getCacheFileName (file, ratio));
    EXPECT_NE (getConversionHash (file.getFullPathName(), otherFilter), getConversionHash (file.getFullPathName(), ratio));
}
