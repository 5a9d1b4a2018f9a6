#pragma once

#include "tqgui/themes/ThemeDump.h"

#include <gtest/gtest.h>
#include <vector>

namespace juce
{
inline void PrintTo (const StringArray& lines, std::ostream* os) { *os << lines.joinIntoString (" | "); }
} // namespace juce

// Colours as 0xAARRGGBB texts, so that failures read like the tables.
inline juce::StringArray hexColours (const std::vector<juce::uint32>& values)
{
    juce::StringArray texts;
    for (auto value : values)
        texts.add (tq::dump::format (juce::Colour (value)));
    return texts;
}

template <typename Colours>
juce::StringArray hexColours (const Colours& colours)
{
    juce::StringArray texts;
    for (const auto& colour : colours)
        texts.add (tq::dump::format (colour));
    return texts;
}

// Compares a dump with the expected lines, given as one text with a line per field (blank lines
// and indentation ignored); a mismatch reports the differing fields.
inline void expectDump (const juce::StringArray& actual, const juce::String& expectedText)
{
    juce::StringArray expected;
    expected.addLines (expectedText);
    expected.trim();
    expected.removeEmptyStrings();

    EXPECT_EQ (actual, expected) << "differences (actual -> expected):\n"
                                 << tq::dumpDifferences (actual, expected).joinIntoString ("\n")
                                 << "\nactual:\n" << actual.joinIntoString ("\n");
}
