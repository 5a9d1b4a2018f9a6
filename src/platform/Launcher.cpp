#include "platform/Launcher.h"
#include "samples/SampleLoader.h"

#include <sys/stat.h>

namespace platform
{
namespace
{
LaunchHandler& handlerSlot()
{
    static LaunchHandler handler;
    return handler;
}

bool startXdgOpen (const juce::String& target)
{
    // The child is not waited for: xdg-open hands the target to the desktop and exits.
    juce::ChildProcess child;
    return child.start (juce::StringArray { "xdg-open", target }, 0);
}

bool launch (LaunchKind kind, const juce::String& target)
{
    if (auto& handler = handlerSlot())
        return handler (kind, target);
    return startXdgOpen (target);
}
} // namespace

bool isLaunchableAudioFile (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;
    if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return false;
    return SampleLoader::isLoadableAudioFile (file);
}

bool openFile (const juce::File& file)
{
    if (! isLaunchableAudioFile (file))
        return false;
    return launch (LaunchKind::file, file.getFullPathName());
}

bool openWebPage (const juce::String& address)
{
    // Only a plain https address: no other scheme, no blanks or control characters that a desktop
    // handler could read as a second argument.
    if (! address.startsWith ("https://") || address.length() <= 8 || address.containsAnyOf (" \t\r\n\"'`\\"))
        return false;
    return launch (LaunchKind::webPage, address);
}

void setLaunchHandler (LaunchHandler handler)
{
    handlerSlot() = std::move (handler);
}
} // namespace platform
