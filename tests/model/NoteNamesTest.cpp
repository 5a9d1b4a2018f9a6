/*
 * Checks the conversion of MIDI note numbers into pitch names and octaves, first against a formula
 * and then against fixed examples. It also finds a self-test in JUCE's own registry and runs it,
 * so its failures show up in GoogleTest.
 */
#include "model/NoteNames.h"
#include <gtest/gtest.h>

TEST (NoteNames, EveryMidiNoteHasItsNameAndOctave)
{
    const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    for (int note = 0; note < 128; ++note)
        ASSERT_EQ (getNoteWithScale (note), juce::String (names[note % 12]) + juce::String (note / 12 - 1)) << note;

    struct Case { int note; const char* name; };
    for (const auto& c : { Case { 0, "C-1" }, Case { 11, "B-1" }, Case { 12, "C0" }, Case { 60, "C4" },
                           Case { 34, "A#1" }, Case { 127, "G9" } })
        EXPECT_EQ (getNoteWithScale (c.note), c.name);

    // Outside the MIDI range the pitch-class lookup refuses.
    EXPECT_EQ (getNoteWithScale (-1), "");
    EXPECT_EQ (getNoteWithScale (128), "");
    // This lookup takes a pitch class from 0 to 11, so 12 is already outside.
    EXPECT_EQ (getNoteName (-1), "");
    EXPECT_EQ (getNoteName (12), "");
    // Here -1 is a real octave, 11 / 12 - 1, not an error.
    EXPECT_EQ (getScaleNo (11), -1);
    EXPECT_EQ (getScaleNo (120), 9);
}

TEST (NoteNames, RegisteredSelfTestPassesInTheFrameworksRunner)
{
    // JUCE unit tests register themselves when constructed.
    juce::UnitTest* toolsTest = nullptr;
    for (auto* test : juce::UnitTest::getAllTests())
        if (test->getName() == "Modules/Tools testing")
            toolsTest = test;
    ASSERT_NE (toolsTest, nullptr) << "the self-test is not registered";
    EXPECT_EQ (toolsTest->getCategory(), "");

    juce::UnitTestRunner runner;
    runner.setAssertOnFailure (false);
    runner.runTests ({ toolsTest });

    ASSERT_EQ (runner.getNumResults(), 3);
    const char* const sections[] = { "getNoteName", "getScaleNo", "getNoteWithScale" };
    int passes = 0;
    for (int i = 0; i < runner.getNumResults(); ++i)
    {
        const auto* result = runner.getResult (i);
        EXPECT_EQ (result->subcategoryName, sections[i]);
        EXPECT_EQ (result->failures, 0) << result->messages.joinIntoString ("\n");
        passes += result->passes;
    }
    // Counting passes catches a section that ran without checking anything.
    EXPECT_EQ (passes, 13);
}
