#pragma once

#include <juce_core/juce_core.h>

// A project file (".vbk") is a zip archive whose entry "velbrook.file" holds the processor's state
// text followed by its 20-character signature.
namespace ProjectArchive
{
inline const juce::String stateEntryName { "velbrook.file" };
inline const juce::String extension { ".vbk" };

// True for an existing file (not a folder) whose extension is ".vbk" in any letter case.
bool isProjectFile (const juce::File& file);

// The whole content of the archive's state entry (the name must match exactly), signature included.
// False, leaving `text` alone, when the file is no zip archive, lacks the entry or the entry does not open.
bool readStateEntry (const juce::File& archive, juce::String& text);

// Writes a project file holding the signed state text (the text followed by its signature) as the
// state entry, deflated. The archive is written to a temporary file beside `archive`, read back and
// compared, and only then renamed over it, so a failure leaves an old file as it was. Returns ""
// on success, else the reason.
juce::String writeProjectFile (const juce::File& archive, const juce::String& signedText);

// The first argument naming a project file, or an empty File. Arguments are full or relative paths
// (relative to the working folder), as a shell hands them over.
juce::File findProjectArgument (const juce::StringArray& arguments);
} // namespace ProjectArchive
