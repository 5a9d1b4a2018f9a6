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

// A record's dump with the patch's fields set to its values: the patch is "field=value" words,
// separated by blanks, written as the dump writes the values.
inline juce::StringArray patched (juce::StringArray dump, const juce::String& patch)
{
    auto words = juce::StringArray::fromTokens (patch, " ", "");
    words.removeEmptyStrings();
    for (const auto& word : words)
    {
        const auto prefix = word.upToFirstOccurrenceOf ("=", false, false) + " = ";
        int index = -1;
        for (int i = 0; i < dump.size() && index < 0; ++i)
            if (dump[i].startsWith (prefix))
                index = i;

        EXPECT_GE (index, 0) << "no field " << prefix;
        if (index >= 0)
            dump.set (index, prefix + word.fromFirstOccurrenceOf ("=", false, false));
    }
    return dump;
}

// Expects a record to equal the base record with the patch applied; a mismatch reports the fields.
template <typename Record>
void expectPatched (const Record& actual, const Record& base, const juce::String& patch)
{
    const auto dump = tq::dumpFields (actual);
    const auto expected = patched (tq::dumpFields (base), patch);
    EXPECT_EQ (dump, expected) << tq::dumpDifferences (dump, expected).joinIntoString ("\n");
}
