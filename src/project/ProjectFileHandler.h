#pragma once

#include "model/Events.h"
#include "platform/FileChoosers.h"
#include "project/ProjectArchive.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

class KrAudioProcessor;
class Context;
class ProjectExport;
class ProjectRender;

// The File commands: new project, open, reload, save, save as and the project handed over by the
// standalone program, reached only through the Context's modal bus (the menus and tool bars emit
// ModalTypes 35 to 41 and 46). The editor owns exactly one, for its processor.
//
// A project is replaced only once the user has committed to it: an archive is read and checked
// (zip, entry, size, state text) before anything of the current project goes, and a declined
// question, a bad file or a failed save leave the current project as it was, still playing.
//
// After a project was installed, a 100 ms timer mirrors the sample loader's progress in the busy
// spinner and finishes the load once the loader is idle.
//
// Message thread only. Files are chosen through the program's one chooser seam
// (platform::launchFileChooser). Answers of choosers and questions may come after the handler is
// gone: they hold a weak reference and then do nothing.
class ProjectFileHandler : public juce::Component,
                           public juce::Timer
{
public:
    explicit ProjectFileHandler (KrAudioProcessor* processor);
    ~ProjectFileHandler() override;

    void subscribeEvents();
    // The command table; every other value is ignored.
    void handleEvent (ModalTypes type, juce::var payload);

    //==============================================================================
    // The commands, as the table runs them (callable directly too).

    // The discard question while the project is changed, then the default project.
    void newProject();
    // Writes over the current project file; Save As when the project was never saved or its file is gone.
    void saveCurrentProject();
    // The "Save project as" chooser, the overwrite question, then the save.
    void saveAsProject();
    // The "Open file" chooser, then openProjectFile.
    void openProjectConfirmed();
    // The discard question, then the current project file again.
    void reopenProject();
    // Opens the path the standalone program left in the Context; asks the discard question first
    // while the project is changed.
    void openPendingProject();

    // Reads and checks the archive named by filePath, asks about a signature that does not match,
    // then loadProjectText. An empty filePath (a cancelled chooser) only hides the spinner.
    void openProjectFile();
    // Installs projectText (signature still attached) as the current project.
    void loadProjectText();

    // Writes the state text, signed, to path as a project archive; the old file stays until the new
    // one is complete. The caller shows the spinner and reports a failure ("Save Error").
    juce::Result saveProject (const juce::String& path, const juce::String& text);

    //==============================================================================
    // The render and export commands (40, 46): the handler's own render and export commands unless
    // a test puts something else in their place.
    std::function<void()> renderProject;
    std::function<void()> exportProject;

    // Opens the stream saves write to; empty means the temporary file itself. Tests make it fail.
    ProjectArchive::StreamOpener openArchiveStream;

    // The loader's file name as the spinner shows it: at most 53 characters, else the first 50 and "...".
    static juce::String spinnerFileName (const juce::String& name);

    //==============================================================================
    // The texts of the commands.
    static constexpr const char* warningTitle = "Warning";
    static constexpr const char* discardMessage = "Are you sure you want to discard your changes?";
    static constexpr const char* loadingFileTitle = "Loading the file...";
    static constexpr const char* loadingDataTitle = "Loading data...";
    static constexpr const char* savingTitle = "Saving the file...";
    static constexpr const char* openChooserTitle = "Open file";
    static constexpr const char* saveAsChooserTitle = "Save project as";
    static constexpr const char* signatureErrorTitle = "File signature error";
    static constexpr const char* notFoundTitle = "File Not Found";
    static constexpr const char* saveErrorTitle = "Save Error";
    static constexpr const char* defaultProjectName = "New Project";

private:
    void timerCallback() override;

    Context& context();
    void stopPlayback();
    void askToDiscard (std::function<void()> onConfirmed);
    // askToDiscard while the project is changed (Context::isProjectChanged), else onConfirmed at once.
    void askIfChanged (std::function<void()> onConfirmed);
    void showLoadError (const juce::String& reason);
    // Stops the loader's job and empties the voice list and the sample store: nothing of the old
    // project sounds or refers to a freed buffer afterwards.
    void unloadAllSamples();
    // Sets docFolder and fileName for a save under another name (carrying relative box paths over
    // to the new folder when relativePaths is on).
    void moveProjectTo (const juce::String& folder, const juce::String& name);
    void saveAsConfirmed (const juce::File& chosen);
    // The project file the commands work on: the file really opened or saved, else docFolder and
    // fileName as found on this system; an empty File when they name nothing here.
    juce::File currentProjectFile();
    // The folder choosers open in: that of the project file, else docFolder when it is a folder here.
    juce::File currentFolder();
    // The name Save As proposes: the stored fileName, cut to what a file name holds when it is longer.
    juce::String proposedFileName();
    juce::String getText (const juce::Identifier& key, const juce::String& fallback = {});
    juce::String projectExtension();

    int subscriptionId = -1;
    KrAudioProcessor* processor;

    juce::String filePath;        // the archive being opened
    juce::String projectText;     // its entry text; signature attached until loadProjectText cuts it
    juce::String projectFileName; // filePath after its last separator
    juce::String projectFolder;   // docFolder as read when Open offered its chooser or Reload ran

    std::unique_ptr<ProjectRender> renderCommand;
    std::unique_ptr<ProjectExport> exportCommand;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProjectFileHandler)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectFileHandler)
};
