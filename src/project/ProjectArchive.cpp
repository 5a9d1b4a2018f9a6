#include "project/ProjectArchive.h"

namespace ProjectArchive
{
bool isProjectFile (const juce::File& file)
{
    return file.existsAsFile() && file.getFileExtension().equalsIgnoreCase (extension);
}

bool readStateEntry (const juce::File& archive, juce::String& text)
{
    juce::ZipFile zip (archive);
    const int index = zip.getIndexOfFileName (stateEntryName, false);
    if (index < 0)
        return false;

    std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (index));
    if (stream == nullptr)
        return false;

    text = stream->readEntireStreamAsString();
    return true;
}

juce::File findProjectArgument (const juce::StringArray& arguments)
{
    for (const auto& argument : arguments)
    {
        const auto unquoted = argument.unquoted();
        if (unquoted.isEmpty())
            continue;
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (unquoted);
        if (isProjectFile (file))
            return file;
    }
    return {};
}
} // namespace ProjectArchive
