#pragma once

#include "tqgui/themes/Theme.h"

#include <type_traits>

// A theme or style record as text, one line per field: "buttonStyles[3][4].textColor = 0xff494848".
// Lines come in declaration order, map entries in key order; floats print as the shortest text that
// reads back to the same value, colours as 0xAARRGGBB. Comparing two dumps shows exactly which
// fields two themes, or two builds of one theme, disagree on.

namespace tq
{
namespace dump
{
juce::String format (const juce::String& value);
juce::String format (bool value);
juce::String format (int value);
juce::String format (float value);
juce::String format (const juce::Colour& value);
juce::String format (const juce::Font& value);

template <typename T, typename = void>
struct HasMembers : std::false_type {};

template <typename T>
struct HasMembers<T, std::void_t<decltype (T::visitMembers (std::declval<void (*) (const char*, int T::*)>()))>>
    : std::true_type {};

template <typename T>
void append (juce::StringArray& lines, const juce::String& path, const T& value);

template <typename Key, typename Value>
void append (juce::StringArray& lines, const juce::String& path, const std::map<Key, Value>& map)
{
    for (const auto& [key, entry] : map)
        append (lines, path + "[" + juce::String (key) + "]", entry);
}

template <typename Element, size_t size>
void append (juce::StringArray& lines, const juce::String& path, const std::array<Element, size>& array)
{
    for (size_t i = 0; i < size; ++i)
        append (lines, path + "[" + juce::String ((int) i) + "]", array[i]);
}

template <typename Element>
void append (juce::StringArray& lines, const juce::String& path, const juce::Array<Element>& array)
{
    for (int i = 0; i < array.size(); ++i)
        append (lines, path + "[" + juce::String (i) + "]", array.getReference (i));
}

template <typename T>
void append (juce::StringArray& lines, const juce::String& path, const T& value)
{
    if constexpr (HasMembers<T>::value)
    {
        T::visitMembers ([&] (const char* member, auto pointer)
        {
            append (lines, path.isEmpty() ? juce::String (member) : path + "." + member, value.*pointer);
        });
    }
    else
    {
        lines.add (path + " = " + format (value));
    }
}
} // namespace dump

// One line per field of a style record or a whole theme.
template <typename Record>
juce::StringArray dumpFields (const Record& record)
{
    juce::StringArray lines;
    dump::append (lines, {}, record);
    return lines;
}

// The lines in which two dumps differ, by field: "path: before -> after", with "(none)" for a
// field that only one of them has. Empty when the dumps agree.
juce::StringArray dumpDifferences (const juce::StringArray& before, const juce::StringArray& after);

template <typename Record>
juce::StringArray differences (const Record& before, const Record& after)
{
    return dumpDifferences (dumpFields (before), dumpFields (after));
}
} // namespace tq
