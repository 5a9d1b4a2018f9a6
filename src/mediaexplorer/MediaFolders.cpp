/*
 * Turns the media folder list into one line of text and back. encode picks the form from the paths
 * themselves, decode from the first character after leading white space, so the tests in the two
 * must stay matched.
 */
#include "mediaexplorer/MediaFolders.h"
#include "model/JsonText.h"

namespace mediafolders
{
juce::StringArray decode (const juce::String& text)
{
    juce::StringArray folders;
    if (text.trimStart().startsWithChar ('['))
    {
        // A damaged array gives what it holds as texts, and nothing else.
        const auto parsed = JsonText::parse (text);
        if (const auto* list = parsed.getArray())
            for (const auto& element : *list)
                if (element.isString() && element.toString().isNotEmpty())
                    folders.add (element.toString());
        return folders;
    }

    for (const auto& piece : juce::StringArray::fromTokens (text, ";", {}))
        if (piece.trim().isNotEmpty())
            folders.add (piece.trim());
    return folders;
}

juce::String encode (const juce::StringArray& folders)
{
    bool plainKeepsThem = true;
    // One path switches the whole list: "C:/a" and "C:/b;c" are both written as JSON, because a
    // plain "C:/a;C:/b;c" would be read back as three folders.
    for (const auto& f : folders)
        plainKeepsThem = plainKeepsThem && f.isNotEmpty() && ! f.containsAnyOf (";\r\n") && f == f.trim()
                         && ! f.startsWithChar ('[');
    if (plainKeepsThem)
        return folders.joinIntoString (";");

    juce::Array<juce::var> list;
    for (const auto& f : folders)
        list.add (f);
    return juce::JSON::toString (juce::var (list), true);
}
} // namespace mediafolders
