#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// Opening a file in its default application and a web page in the default browser: the one place
// the program hands anything to the desktop. It starts "xdg-open" with an argument list (never
// through a shell) and refuses what it must not open: files that are missing, not regular, executable
// or not of an audio type the loader reads; addresses that are not "https://".
namespace platform
{
enum class LaunchKind
{
    file,
    webPage
};

// Opens an audio file; false (and nothing started) when the file is refused or xdg-open fails to start.
bool openFile (const juce::File& file);

// Opens a web page; the address must be a compile-time "https://" constant. False when refused.
bool openWebPage (const juce::String& address);

// Whether openFile would accept the file (exists, regular, not executable, an audio extension).
bool isLaunchableAudioFile (const juce::File& file);

// Tests replace what is started: the handler receives each accepted target (the file's full path or
// the address) and returns what the launch would. An empty handler puts back xdg-open. Message thread.
using LaunchHandler = std::function<bool (LaunchKind kind, const juce::String& target)>;
void setLaunchHandler (LaunchHandler handler);
} // namespace platform
