#include "project/ProjectFileHandler.h"
#include "project/ProjectExport.h"
#include "project/ProjectRender.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SaveDataText.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"
#include "model/ProjectSignature.h"
#include "platform/ChildFile.h"
#include "project/ProjectArchive.h"
#include "project/SafeFileName.h"
#include "samples/SampleLoader.h"
#include <cmath>

namespace
{
// The text after the last separator of either kind: projects made on Windows name their files with
// backslashes.
juce::String lastPathPart (const juce::String& path)
{
    return path.substring (juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\')) + 1);
}

// A folder named by a settings text, when it is an absolute path of this system; else an empty File
// (a folder stored by a project made on another system names nothing here).
juce::File localFolder (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~') ? juce::File (path) : juce::File();
}
} // namespace

ProjectFileHandler::ProjectFileHandler (KrAudioProcessor* p)
    : processor (p),
      renderCommand (std::make_unique<ProjectRender> (*p)),
      exportCommand (std::make_unique<ProjectExport> (*p))
{
    renderProject = [this] { renderCommand->renderProject(); };
    exportProject = [this] { exportCommand->exportProject(); };
    subscribeEvents();
}

ProjectFileHandler::~ProjectFileHandler()
{
    if (subscriptionId != -1)
    {
        context().modalBus.unsubscribe (subscriptionId);
        subscriptionId = -1;
    }
    stopTimer();
}

Context& ProjectFileHandler::context()
{
    return processor->getContext();
}

void ProjectFileHandler::subscribeEvents()
{
    if (subscriptionId == -1)
        subscriptionId = context().modalBus.subscribe ([this] (ModalTypes type, juce::var payload) { handleEvent (type, payload); });
}

void ProjectFileHandler::handleEvent (ModalTypes type, juce::var)
{
    // Only the table's values are handled: the switch is on the number, not every enumerator.
    switch ((int) type)
    {
        case (int) ModalTypes::newProject:
            stopPlayback();
            newProject();
            break;
        case (int) ModalTypes::openProject:
            stopPlayback();
            askIfChanged ([self = juce::WeakReference<ProjectFileHandler> (this)]
            {
                if (self == nullptr)
                    return;
                self->processor->postEditedEvents();
                self->processor->showSpinner (loadingFileTitle, {});
                self->openProjectConfirmed();
            });
            break;
        case (int) ModalTypes::reloadProject:
            stopPlayback();
            reopenProject();
            break;
        case (int) ModalTypes::saveProject:
            saveCurrentProject();
            break;
        case (int) ModalTypes::saveProjectAs:
            saveAsProject();
            break;
        case (int) ModalTypes::renderAudio:
            if (renderProject)
                renderProject();
            break;
        case (int) ModalTypes::openPendingProject:
            openPendingProject();
            break;
        case (int) ModalTypes::exportProject:
            if (exportProject)
                exportProject();
            break;
        default:
            break;
    }
}

//==============================================================================
void ProjectFileHandler::stopPlayback()
{
    playerBus().emit (PlayerEvent { PlayerEvent::stop, 1, 0, 0, 0 });
}

void ProjectFileHandler::askToDiscard (std::function<void()> onConfirmed)
{
    juce::WeakReference<ProjectFileHandler> self (this);
    processor->confirm (warningTitle, discardMessage, "OK",
                        [self, onConfirmed = std::move (onConfirmed)] (bool confirmed)
                        {
                            if (confirmed && self != nullptr)
                                onConfirmed();
                        });
}

void ProjectFileHandler::askIfChanged (std::function<void()> onConfirmed)
{
    // Replacing the project drops what was changed since it was last saved: never without asking.
    if (context().isProjectChanged())
        askToDiscard (std::move (onConfirmed));
    else
        onConfirmed();
}

juce::String ProjectFileHandler::getText (const juce::Identifier& key, const juce::String& fallback)
{
    return context().settings.getProperty (key, fallback).toString();
}

juce::String ProjectFileHandler::projectExtension()
{
    return getText (IDs::projectExtension, ProjectArchive::extension);
}

juce::File ProjectFileHandler::currentProjectFile()
{
    // Only the name of the stored fileName counts: it never steers a save out of the folder.
    const auto name = lastPathPart (getText (IDs::fileName));
    const auto& opened = context().projectFilePath;
    if (juce::File::isAbsolutePath (opened) && juce::File (opened).getFileName() == name)
        return juce::File (opened);

    const auto folder = localFolder (getText (IDs::docFolder));
    return folder != juce::File() && name.isNotEmpty() ? platform::childFile (folder, name) : juce::File();
}

juce::File ProjectFileHandler::currentFolder()
{
    const auto& opened = context().projectFilePath;
    return juce::File::isAbsolutePath (opened) ? juce::File (opened).getParentDirectory() : localFolder (getText (IDs::docFolder));
}

juce::String ProjectFileHandler::spinnerFileName (const juce::String& name)
{
    return name.length() > 53 ? name.substring (0, 50) + "..." : name;
}

void ProjectFileHandler::unloadAllSamples()
{
    // A job of the old project must not go on filling the store after it was emptied.
    processor->getSampleLoader().stopLoading();

    auto& c = context();
    std::vector<SampleBuffer> old;
    {
        const juce::ScopedLock sl (c.sampleLock);
        c.voices.clear(); // keeps its capacity: adding a voice later never reallocates
        old.swap (c.sampleStore);
    }
    // The audio is freed here, outside the lock the audio thread waits on.
}

//==============================================================================
// New project.
void ProjectFileHandler::newProject()
{
    juce::WeakReference<ProjectFileHandler> self (this);
    askIfChanged ([self]
    {
        auto& h = *self.get();
        auto& c = h.context();
        auto& s = c.settings;

        const bool timelineActive = s.getProperty (IDs::timelineActive, false);
        const bool pageEdited = s.getProperty (IDs::pageEdited, false);
        const bool boxEdited = s.getProperty (IDs::boxEdited, false);
        if (timelineActive)
            c.modalBus.emit (ModalTypes::hideArranger, {});
        if (pageEdited)
            c.modalBus.emit (ModalTypes::hidePageEditor, {});
        if (boxEdited)
            c.modalBus.emit (ModalTypes::hideBoxEditor, {});
        if ((bool) s.getProperty (IDs::timelineStartActive, false))
            s.setProperty (IDs::timelineStartActive, false, nullptr);
        if ((bool) s.getProperty (IDs::timelineEndActive, false))
            s.setProperty (IDs::timelineEndActive, false, nullptr);

        h.unloadAllSamples();

        s.setProperty (IDs::pageNo, 0, nullptr);
        const auto name = juce::String (defaultProjectName) + h.projectExtension();

        c.project = LaunchpadData::createDefault();
        h.processor->getLoopPlayer().rebuildTimeline();
        c.projectFilePath = {};

        // The new name reaches newProjectName and the window title through fileName.
        if (h.getText (IDs::fileName) != name)
            s.setProperty (IDs::fileName, name, nullptr);
        else
            h.processor->publishProjectName();
        c.markProjectSaved();
        c.modalBus.emit (ModalTypes::refreshViews, {});
        c.launchpadBus.emit (LaunchpadEvent { LaunchpadEvent::refreshDevice, 0, 0, 0 });
    });
}

//==============================================================================
// Save and Save As.
void ProjectFileHandler::saveCurrentProject()
{
    // The project's own file whenever it has one. Without one (a state of an older version), the
    // file docFolder and fileName name, unless the name is the one New gives: only a project never
    // saved is asked for a name. Those names come from a restored state (a host's session, a preset,
    // the standalone program's settings file), which may name any file: only a project archive is
    // written over without a question.
    const auto file = currentProjectFile();
    const bool neverSaved = context().projectFilePath.isEmpty()
                            && lastPathPart (getText (IDs::fileName)) == juce::String (defaultProjectName) + projectExtension();
    if (neverSaved || file == juce::File() || ! ProjectArchive::isProjectArchive (file))
        return saveAsProject();

    processor->showSpinner (savingTitle, {});
    juce::String text;
    processor->serializeState (text, true);
    const auto result = saveProject (file.getFullPathName(), text);
    processor->hideSpinner();

    if (result.failed())
        processor->alert (saveErrorTitle, "The project could not be saved to '" + file.getFileName() + "': " + result.getErrorMessage());
    else
        context().markProjectSaved();
}

juce::String ProjectFileHandler::proposedFileName()
{
    // The stored name as it stands while it fits a file name; a longer one is cut as Export and
    // Render cut the project's name, or the file system refuses the save ("File name too long").
    const auto name = lastPathPart (getText (IDs::fileName));
    const int dot = name.lastIndexOfChar ('.');
    const auto stem = dot > 0 ? name.substring (0, dot) : name;
    if (! safeFileNameShortens (stem))
        return name;
    return makeSafeFileName (stem, defaultProjectName) + projectExtension();
}

void ProjectFileHandler::saveAsProject()
{
    const auto initialFolder = currentFolder();
    platform::FileChooserRequest request;
    request.title = saveAsChooserTitle;
    request.initialLocation = initialFolder != juce::File() ? platform::childFile (initialFolder, proposedFileName()) : juce::File();
    request.filePatterns = "*" + projectExtension();
    // No overwrite warning of the chooser's own: the handler asks its own question.
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;

    juce::WeakReference<ProjectFileHandler> self (this);
    platform::launchFileChooser (request, [self] (const juce::Array<juce::File>& chosen)
    {
        if (self == nullptr || chosen.isEmpty() || chosen.getFirst() == juce::File())
            return;

        // The native chooser here does not add the extension to a name typed without it.
        auto file = chosen.getFirst();
        const auto extension = self->projectExtension();
        if (! file.getFileName().endsWithIgnoreCase (extension))
            file = platform::childFile (file.getParentDirectory(), file.getFileName() + extension);

        if (! file.existsAsFile())
            return self->saveAsConfirmed (file);

        self->processor->confirm (warningTitle,
                                  "The file '" + file.getFileName() + "' already Exists. \nAre you sure you want to overwrite it?",
                                  "OK",
                                  [self, file] (bool confirmed)
                                  {
                                      if (confirmed && self != nullptr)
                                          self->saveAsConfirmed (file);
                                  });
    });
}

void ProjectFileHandler::moveProjectTo (const juce::String& folder, const juce::String& name)
{
    auto& c = context();
    auto& s = c.settings;
    const bool relative = s.getProperty (IDs::relativePaths, false);
    if (relative)
        c.makeFilePathsAbsolute();
    if (getText (IDs::docFolder) != folder)
        s.setProperty (IDs::docFolder, folder, nullptr);
    if (getText (IDs::fileName) != name)
        s.setProperty (IDs::fileName, name, nullptr);
    if (relative)
        c.makeFilePathsRelative();
}

void ProjectFileHandler::saveAsConfirmed (const juce::File& chosen)
{
    auto& c = context();
    processor->showSpinner (savingTitle, {});

    const auto oldFolder = getText (IDs::docFolder);
    const auto oldName = getText (IDs::fileName);
    moveProjectTo (chosen.getParentDirectory().getFullPathName(), chosen.getFileName());

    juce::String text;
    processor->serializeState (text, true);
    const auto result = saveProject (chosen.getFullPathName(), text);

    if (result.wasOk())
    {
        c.projectFilePath = chosen.getFullPathName();
        c.markProjectSaved();
    }
    else
    {
        // The project was not saved there: it still lives where it was.
        moveProjectTo (oldFolder, oldName);
    }

    c.modalBus.emit (ModalTypes::refreshViews, {});
    processor->hideSpinner();
    if (result.failed())
        processor->alert (saveErrorTitle, "The project could not be saved to '" + chosen.getFileName() + "': " + result.getErrorMessage());
}

juce::Result ProjectFileHandler::saveProject (const juce::String& path, const juce::String& text)
{
    if (! juce::File::isAbsolutePath (path))
        return juce::Result::fail ("no folder was given");
    return ProjectArchive::writeProjectFile (juce::File (path), ProjectArchive::makeEntryText (text, context().signingKey),
                                             openArchiveStream);
}

//==============================================================================
// Open, Reload and the pending project.
void ProjectFileHandler::openProjectConfirmed()
{
    projectFolder = getText (IDs::docFolder);

    platform::FileChooserRequest request;
    request.title = openChooserTitle;
    request.initialLocation = currentFolder();
    request.filePatterns = "*" + projectExtension();
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    juce::WeakReference<ProjectFileHandler> self (this);
    platform::launchFileChooser (request, [self] (const juce::Array<juce::File>& chosen)
    {
        if (self == nullptr)
            return;
        self->filePath = chosen.isEmpty() || chosen.getFirst() == juce::File() ? juce::String() : chosen.getFirst().getFullPathName();
        self->openProjectFile();
    });
}

void ProjectFileHandler::reopenProject()
{
    juce::WeakReference<ProjectFileHandler> self (this);
    askToDiscard ([self]
    {
        auto& h = *self.get();
        h.processor->postEditedEvents();
        h.projectFileName = h.getText (IDs::fileName);
        h.projectFolder = h.getText (IDs::docFolder);

        const auto file = h.currentProjectFile();
        if (file == juce::File() || ! file.existsAsFile())
        {
            h.processor->alert (notFoundTitle, "The file '" + h.projectFileName + "' could not be found.");
            return;
        }
        h.filePath = file.getFullPathName();
        h.openProjectFile();
    });
}

void ProjectFileHandler::openPendingProject()
{
    auto& c = context();
    const auto path = c.pendingProjectPath;
    c.pendingProjectPath = {};
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    // The same rule as the program's own command line: ".vbk" in any letter case.
    if (! ProjectArchive::isProjectFile (juce::File (path)))
        return;

    juce::WeakReference<ProjectFileHandler> self (this);
    auto open = [self, path]
    {
        if (self == nullptr)
            return;
        auto& h = *self.get();
        h.stopPlayback();
        h.processor->postEditedEvents();
        h.processor->showSpinner (loadingFileTitle, {});
        h.projectFolder = h.getText (IDs::docFolder);
        h.filePath = path;
        h.openProjectFile();
    };

    // Another program decides when this comes: unsaved work is never dropped without asking.
    askIfChanged (open);
}

void ProjectFileHandler::showLoadError (const juce::String& reason)
{
    context().addLog ("Project not opened: " + lastPathPart (filePath) + ": " + reason);
    processor->hideSpinner();
    processor->alert (ProjectArchive::loadErrorTitle, ProjectArchive::loadErrorMessage (lastPathPart (filePath), reason));
}

void ProjectFileHandler::openProjectFile()
{
    if (filePath.isEmpty())
    {
        processor->hideSpinner();
        return;
    }

    projectFileName = lastPathPart (filePath);

    // Everything is read and checked while the current project still plays.
    juce::String text;
    auto result = juce::File::isAbsolutePath (filePath) ? ProjectArchive::readStateEntry (juce::File (filePath), text)
                                                        : juce::Result::fail ("not a full path");
    if (result.wasOk())
    {
        // The state text passes the checks restoring it would, before the current project is touched.
        auto stateText = text;
        stripSignature (stateText);
        result = checkSaveData (stateText);
    }
    if (result.failed())
        return showLoadError (result.getErrorMessage());

    projectText = text;
    processor->hideSpinner();

    if (verifySignature (context().signingKey, projectText))
        return loadProjectText();

    // The signature only tells a text changed outside the program; the user may still open it.
    juce::WeakReference<ProjectFileHandler> self (this);
    processor->confirm (signatureErrorTitle,
                        "The file '" + projectFileName + "' seem to be corrupted. Are you sure you want to open this file?",
                        "OK",
                        [self, path = filePath, text = projectText, name = projectFileName] (bool confirmed)
                        {
                            if (! confirmed || self == nullptr)
                                return;
                            // Another open may have run while the question waited.
                            self->filePath = path;
                            self->projectText = text;
                            self->projectFileName = name;
                            self->loadProjectText();
                        });
}

void ProjectFileHandler::loadProjectText()
{
    auto& c = context();
    auto& s = c.settings;
    processor->showSpinner (loadingDataTitle, {});
    stripSignature (projectText);

    const auto folder = juce::File (filePath).getParentDirectory().getFullPathName();
    const auto previousFolder = s[IDs::docFolder];
    if (folder != projectFolder)
        s.setProperty (IDs::docFolder, folder, nullptr);

    // The user committed to this project: only now does the old one's audio go.
    unloadAllSamples();
    const bool accepted = processor->restoreState (projectText, folder);
    processor->getLoopPlayer().refreshBoxes();
    processor->updateTrackAudible();
    if (! accepted)
    {
        // A refused project changes nothing (the processor has said why): the current project keeps
        // its folder, name and file, and its boxes load again.
        s.setProperty (IDs::docFolder, previousFolder, nullptr);
        c.modalBus.emit (ModalTypes::refreshViews, {});
        startTimer (100);
        return;
    }

    if (getText (IDs::fileName) != projectFileName)
        s.setProperty (IDs::fileName, projectFileName, nullptr);
    c.projectFilePath = filePath;
    c.markProjectSaved();

    c.modalBus.emit (ModalTypes::refreshViews, {});
    startTimer (100);
}

//==============================================================================
void ProjectFileHandler::timerCallback()
{
    auto& loader = processor->getSampleLoader();
    if (loader.busy)
    {
        processor->showSpinner (loader.getStatusText(), spinnerFileName (loader.getCurrentFileName()));
        return;
    }

    stopTimer();
    auto& c = context();
    auto& s = c.settings;
    c.modalBus.emit (ModalTypes::hideSpinner, {});
    c.modalBus.emit (ModalTypes::refreshViews, {});
    processor->reportLoadErrors();

    // A plug-in plays in the host's tempo: the project adopts it once loaded.
    if (! c.isStandalone && (bool) s.getProperty (IDs::autoConvertTempo, true))
    {
        const auto hostTempo = std::lround (processor->hostBpm.load());
        if (hostTempo >= 40 && hostTempo <= 200 && hostTempo != (int) s[IDs::bpm])
        {
            s.setProperty (IDs::bpm, (int) hostTempo, nullptr);
            processor->postMessageCode ((int) LaunchpadCommand::convertTempoAll);
        }
    }

    c.modalBus.emit ((bool) s.getProperty (IDs::timelineActive, false) ? ModalTypes::showArranger : ModalTypes::hideArranger, {});
}
