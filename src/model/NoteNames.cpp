/*
 * Splits a MIDI note number into a pitch class, looked up in a fixed table, and an octave found by
 * integer division, then joins the two as text; a unit test checks values at the octave and range
 * edges.
 */
#include "model/NoteNames.h"

namespace
{
const juce::StringArray& noteNames()
{
    // Built on first use, so it is ready even for a caller that runs during static initialisation;
    // the index is the pitch class.
    static const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names;
}
} // namespace

const juce::String& getNoteName (int pitchClass)
{
    // Static because it is returned by reference and must outlive the call.
    static const juce::String none;
    const auto& names = noteNames();
    return juce::isPositiveAndBelow (pitchClass, names.size()) ? names.getReference (pitchClass) : none;
}

int getScaleNo (int note)
{
    return note / 12 - 1;
}

juce::String getNoteWithScale (int note)
{
    if (! juce::isPositiveAndBelow (note, 128))
        return {};
    // The range check above keeps the remainder within 0-11. Note 34 gives 34 % 12 = 10, "A#", and
    // 34 / 12 - 1 = 1, so "A#1".
    return getNoteName (note % 12) + juce::String (getScaleNo (note));
}

// The self-test of the note-name rules, registered with the framework's list of unit tests. The
// program never runs it itself; the test suite runs it through a juce::UnitTestRunner.
class ToolsTest final : public juce::UnitTest
{
public:
    ToolsTest() : juce::UnitTest ("Modules/Tools testing") {}

    void runTest() override
    {
        beginTest ("getNoteName");
        expectEquals (getNoteName (0), juce::String ("C"));
        expectEquals (getNoteName (10), juce::String ("A#"));
        expectEquals (getNoteName (11), juce::String ("B"));
        expectEquals (getNoteName (7), juce::String ("G"));

        beginTest ("getScaleNo");
        expectEquals (getScaleNo (0), -1);
        expectEquals (getScaleNo (11), -1);
        expectEquals (getScaleNo (12), 0);
        expectEquals (getScaleNo (108), 8);
        expectEquals (getScaleNo (120), 9);

        beginTest ("getNoteWithScale");
        expectEquals (getNoteWithScale (0), juce::String ("C-1"));
        expectEquals (getNoteWithScale (34), juce::String ("A#1"));
        expectEquals (getNoteWithScale (83), juce::String ("B5"));
        expectEquals (getNoteWithScale (127), juce::String ("G9"));
    }
};

// Constructing this object is what puts the test in the framework's list.
static ToolsTest toolsTest;
