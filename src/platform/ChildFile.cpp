#include "platform/ChildFile.h"

namespace platform
{
juce::File childFile (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || name.isEmpty() || name == "." || name == ".." || name.containsChar ('/'))
        return {};
    // An absolute path that starts with the folder's: the framework expands '~' only at a path's start.
    const juce::File child (folder.getFullPathName().trimCharactersAtEnd ("/") + "/" + name);
    return child.getParentDirectory() == folder && child.getFileName() == name ? child : juce::File();
}
} // namespace platform
