#include "model/AppSettings.h"
#include "model/OutsideText.h"
#include "platform/RegularFile.h"

#include <cstdlib>
#include <limits>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <sys/stat.h>
#endif

namespace
{
// Far more than the few lines the program writes, however long their folder lists.
constexpr juce::int64 maxIniBytes = 1024 * 1024;

// The decimal number at the start of a text (optional sign), 0 when there is none. Saturates
// instead of overflowing: the text comes from a file anyone may have edited.
int parseLeadingInt (const juce::String& text)
{
    auto p = text.getCharPointer();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    juce::int64 value = 0;
    while (p.isDigit())
    {
        value = value * 10 + (p.getAndAdvance() - '0');
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return (int) (negative ? -value : value);
}

// Saving replaces config.ini by a rename, which needs no write permission on the file itself, and
// a root process passes every access check. So a file whose write bits were all cleared on purpose
// is treated as read-only whoever runs the program.
bool isWritableFile (const juce::File& file)
{
    if (! file.hasWriteAccess())
        return false;
   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    struct stat info;
    if (stat (file.getFullPathName().toRawUTF8(), &info) == 0)
        return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
   #endif
    return true;
}
} // namespace

AppSettings::AppSettings (const juce::File& userDataFolder)
{
    iniFile = locateIniFile (userDataFolder);
    if (iniOk)
    {
        load();
        // Every start leaves the file in its standard form, with the values in force.
        save();
    }
}

juce::File AppSettings::getDefaultUserDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

int AppSettings::nearestZoomStep (int scale)
{
    if (scale <= 0)
        return 10000;
    int nearest = zoomSteps.front();
    for (const int step : zoomSteps)
        if (std::abs ((juce::int64) step - scale) < std::abs ((juce::int64) nearest - scale))
            nearest = step;
    return nearest;
}

juce::File AppSettings::locateIniFile (const juce::File& userDataFolder)
{
    // A new account may have no ~/.config yet: the folders the settings need are made here.
    if (! userDataFolder.isDirectory() && userDataFolder != juce::File())
        userDataFolder.createDirectory();
    if (! userDataFolder.isDirectory())
    {
        errorText = "App data folder does not exists: " + userDataFolder.getFullPathName();
        return {};
    }

    appDataFolder = userDataFolder.getChildFile (appFolderName);
    if (! appDataFolder.isDirectory())
        appDataFolder.createDirectory();
    if (! appDataFolder.isDirectory())
    {
        errorText = "Could not create app data folder: " + appDataFolder.getFullPathName();
        return {};
    }

    auto candidate = appDataFolder.getChildFile (iniFileName);
    if (! candidate.exists())
        candidate.create();

    if (! candidate.existsAsFile())
    {
        errorText = "Could not create ini file: " + candidate.getFullPathName();
        return {};
    }

    iniOk = isWritableFile (candidate);
    if (! iniOk)
    {
        errorText = "No write access to ini file: " + candidate.getFullPathName();
        return {};
    }
    return candidate;
}

void AppSettings::load()
{
    // UTF-8 and UTF-16 byte-order marks are honoured; addLines splits at LF, CR LF and CR.
    // A pipe, a device or a file far too large is set aside unread: the program starts on its
    // defaults and the save that follows writes a new file.
    juce::MemoryBlock bytes;
    juce::String problem;
    if (! platform::readUserFile (iniFile, maxIniBytes, bytes, problem) && problem.isNotEmpty())
    {
        errorText = problem;
        // Gone from its name: it was set aside (a file that could not be opened stays where it is).
        if (! iniFile.exists())
            setAsideReport = problem;
    }
    juce::StringArray lines;
    lines.addLines (OutsideText::fromFileBytes (bytes));

    for (const auto& line : lines)
    {
        const int eq = line.indexOfChar ('=');
        if (eq <= 0)
            continue;

        const auto key = line.substring (0, eq).trim();
        auto value = line.substring (eq + 1).trim();
        if (value.startsWithChar ('"') && value.endsWithChar ('"'))
            value = value.length() <= 2 ? juce::String() : value.substring (1, value.length() - 1);

        if (key == "cacheFolder")
        {
            // Only an absolute path can name the cache: a relative or empty one would put the
            // cache wherever the program happens to run.
            cacheFolderOk = juce::File::isAbsolutePath (value) && juce::File (value).isDirectory();
            if (juce::File::isAbsolutePath (value))
                cacheFolder = juce::File (value);
        }
        else if (key == "theme")                 theme = value;
        else if (key == "lastLoopFolder")        lastLoopFolder = value;
        else if (key == "lastSampleFolder")      lastSampleFolder = value;
        else if (key == "windowScale")           windowScale = nearestZoomStep (parseLeadingInt (value));
        else if (key == "autoConvertTempo")      autoConvertTempo = value == "1" || value.equalsIgnoreCase ("true");
        else if (key == "autoConvertDelay")      autoConvertDelay = juce::jlimit (1, 60, parseLeadingInt (value));
        else if (key == "mediaExplorerFolders")
        {
            mediaExplorerFolders = value;
            mediaExplorerFoldersSet = true;
        }
    }

    if (! cacheFolderOk)
        createCacheFolder();
}

void AppSettings::createCacheFolder()
{
    cacheFolder = appDataFolder.getChildFile ("cache");
    if (! cacheFolder.isDirectory())
        cacheFolder.createDirectory();

    cacheFolderOk = cacheFolder.isDirectory();
    if (! cacheFolderOk)
        errorText = "Could not create cache folder: " + cacheFolder.getFullPathName();
}

juce::String AppSettings::toText() const
{
    // A line break inside a value would end its line early and let the rest read as another key.
    // A value that the reader would change (white space around it trimmed, a quote at both ends
    // taken off) is written in quotes, which the reader takes off again.
    auto line = [] (const char* key, const juce::String& text)
    {
        auto value = text.removeCharacters ("\r\n");
        if (value != value.trim() || (value.startsWithChar ('"') && value.endsWithChar ('"')))
            value = "\"" + value + "\"";
        return juce::String (key) + "=" + value;
    };

    juce::StringArray lines;
    lines.add (line ("cacheFolder", cacheFolder.getFullPathName()));
    lines.add (line ("theme", theme));
    lines.add (line ("lastLoopFolder", lastLoopFolder));
    lines.add (line ("lastSampleFolder", lastSampleFolder));
    lines.add (line ("windowScale", juce::String (windowScale)));
    lines.add (line ("autoConvertTempo", autoConvertTempo ? "1" : "0"));
    lines.add (line ("autoConvertDelay", juce::String (autoConvertDelay)));
    lines.add (line ("mediaExplorerFolders", mediaExplorerFolders));
    return lines.joinIntoString ("\n");
}

bool AppSettings::save()
{
    if (! iniOk)
        return false;

    juce::TemporaryFile temp (iniFile, juce::TemporaryFile::useHiddenFile);
    bool written = false;
    {
        juce::FileOutputStream out (temp.getFile());
        if (out.openedOk())
        {
            // UTF-8 without byte-order mark, CR LF between lines, none after the last.
            written = out.writeText (toText(), false, false, "\r\n");
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }

    if (written && temp.overwriteTargetFileWithTemporary())
        return true;

    errorText = "Could not write ini file: " + iniFile.getFullPathName();
    return false;
}
