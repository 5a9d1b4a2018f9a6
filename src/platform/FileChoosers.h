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

// Shows the program's chooser window without blocking and calls done on the message thread with the
// result. The chooser lives until it has answered; done runs at most once (never after the program's
// last chooser was torn down). Callers capture SafePointers in done: the asking component may be gone.
// A request without an existing folder (or a file in one) starts where usefulStartingPoint says.
// A name listed, clicked, double-clicked or typed in the chooser is a file of the folder shown,
// taken as it stands ("~beat.vbk" included), so that every name the program writes it can open.
void launchFileChooser (const FileChooserRequest& request, FileChooserResult done);

// Where a chooser opens: the request's own location when it exists (for a save: when its folder
// exists), else the folder of the last answer a chooser gave, else the user's music folder, else the
// home folder, or the nearest folder above it when it is not there (a save keeps the file name it
// proposes).
juce::File usefulStartingPoint (const FileChooserRequest& request);

// The look the chooser windows are drawn in, one whose colours follow the theme (the editor's);
// without one they take the application's default look. clearChooserLookAndFeel forgets `look`
// only while it is still the one set. Message thread.
void setChooserLookAndFeel (juce::LookAndFeel* look);
void clearChooserLookAndFeel (juce::LookAndFeel* look);

// The window of the chooser opened last that has not answered yet, nullptr when none is open
// (for tests and pictures).
juce::Component* findOpenChooserWindow();

// Tests replace the chooser: the handler gets each request and answers it (now or later) through
// the result it is handed. An empty handler puts back the system's chooser. Message thread.
using FileChooserHandler = std::function<void (const FileChooserRequest& request, FileChooserResult done)>;
void setFileChooserHandler (FileChooserHandler handler);
} // namespace platform
