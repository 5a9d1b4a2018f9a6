#pragma once

#include <juce_core/juce_core.h>

// How the media folder list is kept in one line of "config.ini" (key mediaExplorerFolders).
//
// The plain form joins the paths with ";", which every earlier version reads and writes. A folder
// whose name holds a ";" (or a line break, or white space at either end, which the reader trims)
// does not survive that form, so such a list is written as a JSON array of texts instead; paths
// never start with "[", so the reader tells the two forms apart by the first character.
namespace mediafolders
{
// The folders in order; empty pieces of the plain form are left out, pieces are trimmed.
juce::StringArray decode (const juce::String& text);

// The plain form when it keeps every path as it is, the JSON array otherwise.
juce::String encode (const juce::StringArray& folders);
} // namespace mediafolders
