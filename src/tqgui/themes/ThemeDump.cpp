/*
 * Turns single theme values into text and compares two dumps built from such text. Each format
 * overload supplies the right-hand side of a "path = value" line for one leaf type.
 * dumpDifferences splits those lines back into field and value, so it relies on the " = " that the
 * dump writes between them.
 */
#include "tqgui/themes/ThemeDump.h"

#include <charconv>

namespace tq
{
namespace dump
{
juce::String format (const juce::String& value) { return value.quoted(); }
juce::String format (bool value) { return value ? "true" : "false"; }
juce::String format (int value) { return juce::String (value); }

juce::String format (float value)
{
    // The shortest round-trip text of a float fits with room to spare, so the result's error code
    // is not consulted. to_chars writes no terminator, hence the explicit length below.
    char text[32];
    const auto result = std::to_chars (std::begin (text), std::end (text), value);
    return juce::String (text, static_cast<size_t> (result.ptr - text));
}

juce::String format (const juce::Colour& value)
{
    // The padding keeps eight digits when the alpha is small: 0x00ffffff would otherwise print as
    // 0xffffff.
    return "0x" + juce::String::toHexString (static_cast<juce::int64> (value.getARGB())).paddedLeft ('0', 8);
}

juce::String format (const juce::Font& value)
{
    auto text = "font(" + value.getTypefaceName() + ", " + value.getTypefaceStyle() + ", " + format (value.getHeight());

    if (value.getHorizontalScale() != 1.0f)
        text << ", scale " << format (value.getHorizontalScale());
    if (value.getExtraKerningFactor() != 0.0f)
        text << ", kerning " << format (value.getExtraKerningFactor());
    if (value.isUnderlined())
        text << ", underlined";

    return text + ")";
}
} // namespace dump

juce::StringArray dumpDifferences (const juce::StringArray& before, const juce::StringArray& after)
{
    // Both split at the first " = ", so a quoted string that contains the separator stays whole in
    // the value.
    const auto fieldOf = [] (const juce::String& line) { return line.upToFirstOccurrenceOf (" = ", false, false); };
    const auto valueOf = [] (const juce::String& line) { return line.fromFirstOccurrenceOf (" = ", false, false); };

    const auto byField = [&] (const juce::StringArray& lines)
    {
        std::map<juce::String, juce::String> values;
        for (const auto& line : lines)
            values[fieldOf (line)] = valueOf (line);
        return values;
    };

    const auto beforeValues = byField (before);
    const auto afterValues = byField (after);
    const juce::String none ("(none)");
    juce::StringArray lines;

    // Changed and removed fields, in the order of the first dump; the maps sort by name and serve
    // only for lookup.
    for (const auto& line : before)
    {
        const auto other = afterValues.find (fieldOf (line));
        const auto otherValue = other != afterValues.end() ? other->second : none;
        if (valueOf (line) != otherValue)
            lines.add (fieldOf (line) + ": " + valueOf (line) + " -> " + otherValue);
    }

    for (const auto& line : after)
        if (beforeValues.count (fieldOf (line)) == 0)
            lines.add (fieldOf (line) + ": " + none + " -> " + valueOf (line));

    return lines;
}
} // namespace tq
