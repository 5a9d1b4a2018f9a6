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

juce::String writeProjectFile (const juce::File& archive, const juce::String& signedText)
{
    juce::TemporaryFile temp (archive);
    {
        juce::ZipFile::Builder builder;
        const auto utf8 = signedText.toUTF8();
        builder.addEntry (new juce::MemoryInputStream (utf8.getAddress(), utf8.sizeInBytes() - 1, true), 9,
                          stateEntryName, juce::Time::getCurrentTime());

        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return "Could not open file for writing: " + archive.getFullPathName();
        if (! builder.writeToStream (out, nullptr))
            return "Could not write the project archive.";
        out.flush();
        if (out.getStatus().failed())
            return out.getStatus().getErrorMessage();
    }

    juce::String readBack;
    if (! readStateEntry (temp.getFile(), readBack) || readBack != signedText)
        return "The written project archive could not be read back.";
    if (! temp.overwriteTargetFileWithTemporary())
        return "Could not replace " + archive.getFullPathName();
    return {};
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
