#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// The file called `name` directly inside folder, the name taken as it stands. The framework's
// getChildFile, getSiblingFile and File (String) read a name with a leading '~' as a path from a
// home folder ("~root.wav" becomes a file of the working directory, "~" the home folder itself):
// every file the program names after a project or a sample is made here instead. An empty File
// when name is not one path component ("", ".", ".." or one holding '/'), so that a write to it
// fails instead of landing somewhere else.
juce::File childFile (const juce::File& folder, const juce::String& name);
} // namespace platform
