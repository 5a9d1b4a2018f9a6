#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

// What a command asks the user to choose, in one record, so that every file chooser of the program
// goes through one seam: owners keep a ChooserLauncher member that shows the platform's native
// chooser, and tests put the user's answer in its place.
struct ChooserRequest
{
    juce::String title;
    juce::String filter;      // file patterns; empty for a folder chooser (every file is shown)
    juce::File initialFolder; // the folder to open in, or for a save chooser the proposed file;
                              // an empty File opens at the platform's default place
    int flags = 0;            // juce::FileBrowserComponent flags (open or save, files or folders,
                              // warnAboutOverwriting)
    bool chooseFolder = false;
};

// Shows a chooser and later calls back, on the message thread, with the chosen items (none when the
// user cancelled).
using ChooserLauncher = std::function<void (const ChooserRequest&, std::function<void (juce::Array<juce::File>)>)>;

// The platform's native chooser for the request, kept in `holder`: replacing the holder's chooser
// destroys the previous one, whose callback then never runs. The owner of the holder must outlive
// the callback's captures, or check them (a WeakReference) before using them.
void launchNativeChooser (std::unique_ptr<juce::FileChooser>& holder, const ChooserRequest& request,
                          std::function<void (juce::Array<juce::File>)> onChosen);
