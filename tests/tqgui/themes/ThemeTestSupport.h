#pragma once

#include "tqgui/themes/ThemeDump.h"

#include <gtest/gtest.h>
#include <array>
#include <map>
#include <set>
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

// The keys of every style map as a theme's dump shows them: "buttonStyles" -> {"[0][0]", ...}.
inline std::map<juce::String, std::set<juce::String>> styleMapKeys (const tq::Theme& theme)
{
    std::map<juce::String, std::set<juce::String>> keys;
    for (const auto& line : tq::dumpFields (theme))
    {
        const auto entry = line.upToFirstOccurrenceOf (".", false, false);
        if (entry.contains ("Styles["))
            keys[entry.upToFirstOccurrenceOf ("[", false, false)].insert (entry.fromFirstOccurrenceOf ("Styles", false, false));
    }
    return keys;
}


// Expects each entry of a style map to be a base record with a patch applied. expected (variant),
// or expected (variant, state) for a map with states, returns the pair {base record, patch}.
template <typename Map, typename Expected>
void expectEntries (const Map& map, int variants, Expected&& expected)
{
    for (int variant = 0; variant < variants; ++variant)
    {
        SCOPED_TRACE ("variant " + std::to_string (variant));
        const auto [base, patch] = expected (variant);
        expectPatched (map.at (variant), base, patch);
    }
}

template <typename Map, typename Expected>
void expectEntries (const Map& map, int variants, int states, Expected&& expected)
{
    for (int variant = 0; variant < variants; ++variant)
    {
        for (int state = 0; state < states; ++state)
        {
            SCOPED_TRACE ("variant " + std::to_string (variant) + ", state " + std::to_string (state));
            const auto [base, patch] = expected (variant, state);
            expectPatched (map.at (variant).at (state), base, patch);
        }
    }
}

// The drop-down widgets' tables, variant 0 by state (normal, hover, disabled), as patches over their
// records' defaults; the colour picker adds its swatch border to the pickers' patch.
using StatePatches = std::array<juce::String, 3>;

inline void expectDropDownTables (const tq::Theme& theme, const StatePatches& selects, const StatePatches& searchableSelects,
                                  const StatePatches& pickers, const StatePatches& swatchBorders)
{
    const auto entry = [] (auto base, const StatePatches& patches)
    {
        return [base, patches] (int, int state) { return std::pair (base, patches[(size_t) state]); };
    };
    expectEntries (theme.selectStyles, 1, 3, entry (tq::SelectStyle {}, selects));
    expectEntries (theme.searchableSelectStyles, 1, 3, entry (tq::SearchableSelectStyle {}, searchableSelects));
    expectEntries (theme.iconPickerStyles, 1, 3, entry (tq::IconPickerStyle {}, pickers));
    expectEntries (theme.colorPickerStyles, 1, 3, [&] (int, int state)
    {
        return std::pair (tq::ColorPickerStyle {}, pickers[(size_t) state] + " " + swatchBorders[(size_t) state]);
    });
}
