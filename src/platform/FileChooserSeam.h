#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

// What a command asks the user to choose with a file chooser.
struct ChooserRequest
{
    juce::String title;
    juce::String filter;      // file patterns; empty for a folder chooser (every file is shown)
    juce::File initialFolder; // the folder (or, for a save chooser, the file) it opens at; an empty
                              // File opens at the platform's default place
    int flags = 0;            // juce::FileBrowserComponent flags
    bool chooseFolder = false;
};

// The one seam between the program and its file choosers: every owner of a chooser keeps a
// ChooserLauncher member, whose default shows the native chooser, and tests put the user's answer
// in its place. The answer comes on the message thread with the chosen items, none when the user
// cancelled.
using ChooserAnswer = std::function<void (juce::Array<juce::File>)>;
using ChooserLauncher = std::function<void (const ChooserRequest&, ChooserAnswer)>;

// The native chooser for the request, kept in `holder`: replacing it destroys the chooser shown
// before, whose answer then never comes. The owner destroys `holder` before anything the answer
// uses, so an answer never reaches an owner that is gone.
void launchNativeChooser (std::unique_ptr<juce::FileChooser>& holder, const ChooserRequest& request, ChooserAnswer onChosen);

// A launcher over launchNativeChooser with the given holder.
ChooserLauncher makeNativeChooserLauncher (std::unique_ptr<juce::FileChooser>& holder);
