#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The one way the program asks the user for files or folders. Everything that opens a chooser goes
// through launchFileChooser, so tests answer it without a native dialog.
namespace platform
{
struct FileChooserRequest
{
    juce::String title;
    juce::File initialLocation;
    juce::String filePatterns;                 // e.g. "*.vbk", empty for all files
    int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
};

// The files chosen, in order; empty when the user cancelled.
using FileChooserResult = std::function<void (const juce::Array<juce::File>& chosen)>;

// Shows the system's chooser without blocking and calls done on the message thread with the result.
// The chooser lives until it has answered; done runs at most once (never after the program's last
// chooser was torn down). Callers capture SafePointers in done: the asking component may be gone.
void launchFileChooser (const FileChooserRequest& request, FileChooserResult done);

// Tests replace the chooser: the handler gets each request and answers it (now or later) through
// the result it is handed. An empty handler puts back the system's chooser. Message thread.
using FileChooserHandler = std::function<void (const FileChooserRequest& request, FileChooserResult done)>;
void setFileChooserHandler (FileChooserHandler handler);
} // namespace platform
