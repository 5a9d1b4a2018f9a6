/*
 * Serves requests to open samples and loops, turn a box from one into the other, probe files and
 * write metadata. An open request goes from spinner and chooser through acceptAnswer to a loader
 * job, whose completion comes back through whileAlive. The loader is shared, so open requests
 * first check that it is idle and fill its fields before the job begins. The document is read and
 * changed on the calling thread; background tasks work on copied paths and cloned boxes.
 */
#include "samples/SampleTools.h"

#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/DocumentAccess.h"
#include "model/Identifiers.h"
#include "samples/SampleLoader.h"
#include "samples/SampleMetadata.h"
#include <climits>
#include <cmath>

namespace
{
constexpr int sampleType = (int) LaunchpadData::BoxType::sample;
constexpr int loopType = (int) LaunchpadData::BoxType::loop;

// A loop's tempo after a conversion stays within what the stretcher is asked to reach.
constexpr int minBoxBpm = 40;
constexpr int maxBoxBpm = 200;

constexpr const char* audioFilePatterns = "*.wav;*.aif;*.aiff;*.mp3;*.ogg;*.oga;*.caf";

constexpr int fileFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                          | juce::FileBrowserComponent::canSelectMultipleItems;
constexpr int folderFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
constexpr const char* folderChooserTitle = "Please select the folder you want to load...";

// getOpenCommand indexes this table by the value of the command, so the rows must stand in the
// order of SampleTools::Command.
const OpenCommand openCommands[] = {
    { "Opening samples", "Select sample audio file ...", audioFilePatterns, fileFlags, SampleLoader::jobSampleFiles, "Opening sample" },
    { "Opening sample folder", folderChooserTitle, "", folderFlags, SampleLoader::jobSampleFolder, "Opening sample directory" },
    { "Opening loops", "Select loop audio file ...", audioFilePatterns, fileFlags, SampleLoader::jobLoopFiles, "Opening loop" },
    { "Opening loop folder", folderChooserTitle, "", folderFlags, SampleLoader::jobLoopFolder, "Opening loop directory" },
};

bool isFolderCommand (SampleTools::Command command)
{
    return command == SampleTools::Command::sampleFolder || command == SampleTools::Command::loopFolder;
}

// o / r rounded half away from zero; a quotient that is no finite int counts as below the range.
int tempoFromRatio (int originalBpm, double ratio)
{
    // A ratio of 0 gives infinity, or NaN for 0 / 0; both end as 39, which applyLoopProbe then
    // raises to 40. The range test comes first because casting a double that does not fit an int
    // is undefined.
    const double q = (double) originalBpm / ratio;
    if (! std::isfinite (q) || q <= (double) INT_MIN || q >= (double) INT_MAX)
        return minBoxBpm - 1;
    return (int) std::round (q);
}
// A completion for the loader that reaches onDone only while the tools exist: the loader posts it
// later, when the owner may be gone.
template <typename... Args>
std::function<void (Args...)> whileAlive (SampleTools* tools, std::function<void (Args...)> onDone)
{
    // The reference is tested when the completion runs, not when it is made, and an empty onDone
    // is accepted. Nothing locks the object between test and call, so the completion must run on
    // the thread that destroys the tools.
    return [self = juce::WeakReference<SampleTools> (tools), onDone = std::move (onDone)] (Args... args)
    {
        if (self != nullptr && onDone)
            onDone (std::move (args)...);
    };
}
} // namespace

//==============================================================================
SampleTools::SampleTools (Context& c, SampleLoader& l)
    : context (c), loader (l), boxTools (&c)
{
    showSpinner = [this] (const juce::String& title, const juce::String& message)
    {
        auto* payload = new juce::DynamicObject();
        payload->setProperty ("title", title);
        payload->setProperty ("message", message);
        context.modalBus.emit (ModalTypes::showSpinner, juce::var (payload));
    };
    hideSpinner = [this] { context.modalBus.emit (ModalTypes::hideSpinner, {}); };

}

SampleTools::SampleTools (KrAudioProcessor& processor)
    : SampleTools (processor.getContext(), processor.getSamplePlayer().loader)
{
    // The delegated constructor has already set versions that emit on the modal bus; they are
    // replaced here. The hooks hold the processor by reference, so it must outlive the tools.
    showSpinner = [&processor] (const juce::String& title, const juce::String& message) { processor.showSpinner (title, message); };
    hideSpinner = [&processor] { processor.hideSpinner(); };
    // Looked up at each call: the editor installs and removes the processor's alert over time.
    alert = [&processor] (const juce::String& title, const juce::String& message)
    {
        if (processor.alert)
            processor.alert (title, message);
    };
    stopSampleNow = [&processor] (int boxNo) { processor.getSamplePlayer().stopSampleNow (boxNo); };
}

SampleTools::~SampleTools()
{
    // Completions already queued for the message thread find no object from here on.
    masterReference.clear();

    stopRequested = true;
    if (worker != nullptr)
    {
        // The run ends after its current box: its loads and its waits for the document give up
        // once the thread is asked to exit.
        worker->signalThreadShouldExit();
        worker->waitForThreadToExit (-1);
        worker.reset();
    }
    stopRequested = false;
    busy = false;

    // The count lives in the context, not here, so a run cut short must give back its own share.
    // The flag keeps that to one decrement.
    if (runCounted)
    {
        --context.loadingSamples;
        runCounted = false;
    }
}

//==============================================================================
const OpenCommand& SampleTools::getOpenCommand (Command command)
{
    return openCommands[(int) command];
}

void SampleTools::startOpenCommand (Command command, std::function<void (juce::Array<juce::File>)> onChosen)
{
    const auto& c = getOpenCommand (command);
    if (showSpinner)
        showSpinner (c.spinnerTitle, {});

    platform::FileChooserRequest request;
    request.title = c.chooserTitle;
    request.filePatterns = c.filter;
    request.initialLocation = getLastFolder();
    request.flags = c.flags;

    // The chooser answers later, and the onChosen callbacks hold a plain this pointer. Testing the
    // weak reference first keeps them from running on destroyed tools.
    juce::WeakReference<SampleTools> self (this);
    platform::launchFileChooser (request,
                                 [self, onChosen = std::move (onChosen)] (const juce::Array<juce::File>& chosen)
                                 {
                                     if (self != nullptr)
                                         onChosen (chosen);
                                 });
}

bool SampleTools::reportIfLoaderBusy()
{
    // Starts come from the message thread only, so an idle loader stays idle until we start it.
    if (! loader.busy)
        return false;
    if (hideSpinner)
        hideSpinner();
    if (alert)
        alert (busyTitle, busyMessage);
    return true;
}

// Returns true only when there is something to load and the loader is idle. An empty answer, or a
// folder that does not exist, runs onCancel; a busy loader does not, as reportIfLoaderBusy tells
// the user instead. The folder is remembered before the busy check, so it is kept even when the
// start is refused.
bool SampleTools::acceptAnswer (Command command, const juce::Array<juce::File>& chosen, const std::function<void()>& onCancel)
{
    if (isFolderCommand (command))
    {
        if (chosen.isEmpty() || ! chosen.getFirst().isDirectory())
        {
            onCancel();
            return false;
        }
        rememberLastFolder (chosen.getFirst());
    }
    else
    {
        rememberLastFolderOf (chosen);
        if (chosen.isEmpty())
        {
            onCancel();
            return false;
        }
    }
    return ! reportIfLoaderBusy();
}

// onDone gets an empty SampleFile on cancel and the loader's result after a load; it is not called
// when the loader is busy. The array that the loader also reports is dropped.
void SampleTools::openSampleFile (int boxNo, std::function<void (SampleFile)> onDone)
{
    const auto command = Command::sampleFiles;
    startOpenCommand (command,
                      [this, command, boxNo, onDone] (juce::Array<juce::File> files)
                      {
                          if (! acceptAnswer (command, files, [&] { if (onDone) onDone (SampleFile()); }))
                              return;
                          loader.openSampleFilesAsync (boxNo, files,
                                                       [done = whileAlive (this, onDone)] (SampleFile sf, juce::Array<int>)
                                                       { done (std::move (sf)); });
                      });
}

void SampleTools::openLoopFile (int boxNo, std::function<void (SampleFile)> onDone)
{
    const auto command = Command::loopFiles;
    startOpenCommand (command,
                      [this, command, boxNo, onDone] (juce::Array<juce::File> files)
                      {
                          if (! acceptAnswer (command, files, [&] { if (onDone) onDone (SampleFile()); }))
                              return;
                          // startJob takes the job alone, so target box, files and completion must
                          // be in the loader's fields before the call. acceptAnswer has just found
                          // the loader idle, so no running job sees them change.
                          loader.targetBox = boxNo;
                          loader.fileList = files;
                          loader.setCurrentFileName (files.getFirst().getFileName());
                          loader.setStatusText (getOpenCommand (command).statusText);
                          loader.onLoopDone = whileAlive (this, onDone);
                          loader.startJob (getOpenCommand (command).job);
                      });
}

void SampleTools::openSampleDirectory (int boxNo, std::function<void (SampleFile, juce::Array<int>)> onDone)
{
    const auto command = Command::sampleFolder;
    startOpenCommand (command,
                      [this, command, boxNo, onDone] (juce::Array<juce::File> chosen)
                      {
                          if (! acceptAnswer (command, chosen, [&] { if (onDone) onDone (SampleFile(), {}); }))
                              return;
                          // Clearing the loop completion drops what an earlier loop job may have
                          // left in the loader.
                          loader.onSampleDone = whileAlive (this, onDone);
                          loader.onLoopDone = nullptr;
                          startFolderJob (command, boxNo, chosen.getFirst());
                      });
}

void SampleTools::openLoopDirectory (int boxNo, std::function<void (SampleFile)> onDone)
{
    const auto command = Command::loopFolder;
    startOpenCommand (command,
                      [this, command, boxNo, onDone] (juce::Array<juce::File> chosen)
                      {
                          if (! acceptAnswer (command, chosen, [&] { if (onDone) onDone (SampleFile()); }))
                              return;
                          loader.onLoopDone = whileAlive (this, onDone);
                          startFolderJob (command, boxNo, chosen.getFirst());
                      });
}

// Callers set the completion first, because the job starts inside this method.
void SampleTools::startFolderJob (Command command, int boxNo, const juce::File& folder)
{
    // The status texts are written only for a job that starts: a busy loader's spinner keeps
    // showing what that loader really does.
    const auto& c = getOpenCommand (command);
    const auto path = folder.getFullPathName().replaceCharacter ('\\', '/');
    loader.setStatusText (c.statusText);
    loader.setCurrentFileName (path);
    loader.targetBox = boxNo;
    loader.folderPath = path;
    loader.startJob (c.job);
}

//==============================================================================
juce::File SampleTools::getLastFolder()
{
    // Stored by this system or by a Windows-made config.ini: either separator is read.
    const auto stored = context.settings[IDs::lastLoopFolder].toString().replaceCharacter ('\\', '/');
    // A relative entry, or C:/Loops on a system where that is not absolute, falls through to the
    // documents folder and is overwritten. An absolute folder that is missing, such as one on an
    // unplugged drive, gives an empty File but stays in the settings.
    if (stored.isNotEmpty() && juce::File::isAbsolutePath (stored))
    {
        const juce::File folder (stored);
        return folder.isDirectory() ? folder : juce::File();
    }

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (documents == juce::File() || ! documents.isDirectory())
        return {};
    context.settings.setProperty (IDs::lastLoopFolder, documents.getFullPathName(), nullptr);
    return documents;
}

void SampleTools::rememberLastFolder (const juce::File& chosen)
{
    // The parent is what gets stored: picking the folder /music/Loops keeps /music, and picking
    // /music/Loops/a.wav keeps /music/Loops. An empty File leaves the setting alone.
    const auto parent = chosen.getParentDirectory().getFullPathName();
    if (chosen != juce::File() && parent.isNotEmpty())
        context.settings.setProperty (IDs::lastLoopFolder, parent, nullptr);
}

void SampleTools::rememberLastFolderOf (const juce::Array<juce::File>& chosen)
{
    if (! chosen.isEmpty())
        rememberLastFolder (chosen.getFirst());
}

SampleFile SampleTools::loadSampleFile (const juce::File& file, int boxNo)
{
    return loader.loadSampleFile (file.getFullPathName(), boxNo);
}

//==============================================================================
int SampleTools::convertBoxType (int boxNo, int newType)
{
    // Both notConverted and fileToRead leave the box unchanged. fileToRead asks the caller to have
    // the file probed, as probeFilesAsync does, and then to call the overload that takes the
    // probe.
    auto* box = boxTools.getBoxVar (boxNo).getDynamicObject();
    if (box == nullptr || ! box->hasProperty (IDs::type) || (newType != sampleType && newType != loopType))
        return notConverted;

    const int oldType = box->getProperty (IDs::type);
    if (oldType != sampleType && oldType != loopType)
        return notConverted;
    if (oldType == newType)
        return converted;

    if (newType == sampleType)
    {
        if (stopSampleNow)
            stopSampleNow (boxNo);
        box->setProperty (IDs::type, sampleType);
        // The tempo ratio is not in this list. It stays on the box, so turning it back into a loop
        // lets applyLoopProbe work out the former tempo from it.
        for (const auto& key : { IDs::length, IDs::loop, IDs::group, IDs::obpm, IDs::bpm })
            box->removeProperty (key);
        return converted;
    }

    // Sample to loop: learn the loop's length, group and tempo first, and change the box only when
    // the file could be read. What the box's load read of the file tells at once; otherwise its
    // header must be read, which may take seconds (a slow drive, a crafted stream): not here.
    const auto path = boxTools.resolvePath (box->getProperty (IDs::filePath).toString());
    if (path.isEmpty())
        return notConverted;
    if (auto loaded = loader.describeLoadedBoxFile (path, boxNo))
        return applyLoopProbe (*box, boxNo, *loaded);
    const auto local = LaunchpadData::localFilePath (path);
    if (! juce::File::isAbsolutePath (local) || ! juce::File (local).existsAsFile())
        return notConverted;
    return fileToRead;
}

int SampleTools::convertBoxType (int boxNo, int newType, const SampleFile& probe)
{
    auto* box = boxTools.getBoxVar (boxNo).getDynamicObject();
    // Cases other than sample to loop need no probe and go to the other overload. It cannot answer
    // fileToRead for them, so the caller is not sent round for a second probe.
    if (box == nullptr || newType != loopType || (int) box->getProperty (IDs::type) != sampleType)
        return convertBoxType (boxNo, newType);
    // The box may have been given another file while its file was read.
    if (probe.path != boxTools.resolvePath (box->getProperty (IDs::filePath).toString()))
        return notConverted;
    return applyLoopProbe (*box, boxNo, probe);
}

// Paths are resolved here so that the task needs nothing from the document. It fills the map while
// it runs, so the caller must not read it until the task is over. After a stop, boxes not reached
// get no entry. Without a single usable path, or with a null map, no task starts and the answer is
// false.
bool SampleTools::probeFilesAsync (const juce::Array<int>& boxes, std::shared_ptr<Probes> into)
{
    std::vector<std::pair<int, juce::String>> files; // box number and resolved path
    for (const int boxNo : boxes)
        if (const auto path = boxTools.resolvePath (boxTools.getBoxVar (boxNo)[IDs::filePath].toString()); path.isNotEmpty())
            files.push_back ({ boxNo, path });
    if (files.empty() || into == nullptr)
        return false;

    // The task holds the loader and not this, so it does not depend on the tools staying alive.
    auto& l = loader;
    return loader.runTaskAsync ([&l, files, into]
                                {
                                    for (const auto& [boxNo, path] : files)
                                    {
                                        if (l.shouldStop())
                                            return;
                                        (*into)[boxNo] = l.probeBoxFile (path, boxNo);
                                    }
                                },
                                nullptr);
}

int SampleTools::applyLoopProbe (juce::DynamicObject& box, int boxNo, const SampleFile& probe)
{
    // Tested before the first change, so a file that could not be read leaves the box and its
    // sound alone.
    if (! probe.ok || probe.failed)
        return notConverted;

    if (stopSampleNow)
        stopSampleNow (boxNo);
    box.setProperty (IDs::type, loopType);
    box.setProperty (IDs::length, probe.length);
    box.setProperty (IDs::loop, probe.loop);
    box.setProperty (IDs::group, probe.group);

    const int originalBpm = probe.obpm;
    int bpm = originalBpm;
    bool changed = false;
    // With no stored ratio and a known tempo this is skipped, and the box takes the file's tempo
    // with a ratio of 1. Otherwise the stored ratio decides: 120 at 1.5 gives 80, and as 120 / 80
    // is 1.5 again, nothing has changed.
    if (box.hasProperty (IDs::tempoRatio) || originalBpm <= 0)
    {
        // A file without a tempo is treated as if a ratio of 1 were stored: its box tempo is raised
        // into the range instead of storing the ratio 0 / 0.
        const double ratio = box.hasProperty (IDs::tempoRatio) ? (double) box.getProperty (IDs::tempoRatio) : 1.0;
        if (ratio != 1.0)
            bpm = tempoFromRatio (originalBpm, ratio);
        // Rounding can shift the ratio: 125 at 1.5 is 83.33, kept as 83, and 125 / 83 is no longer
        // 1.5. With neither tempo nor stored ratio, 0 / 0 is NaN, which equals nothing, so that
        // counts as changed too.
        if (! ((double) originalBpm / (double) bpm == ratio))
            changed = true;
        // A file tempo of 90 at a ratio of 3 gives 30, which becomes 40; the ratio stored below is
        // then 2.25.
        if (bpm < minBoxBpm || bpm > maxBoxBpm)
        {
            changed = true;
            bpm = juce::jlimit (minBoxBpm, maxBoxBpm, bpm);
        }
    }

    // The ratio is derived again from the final whole tempo, so the three stored values agree. The
    // divisor cannot be 0: it was either limited to 40 or more above, or equals a positive file
    // tempo.
    box.setProperty (IDs::tempoRatio, (double) originalBpm / (double) bpm);
    box.setProperty (IDs::obpm, originalBpm);
    box.setProperty (IDs::bpm, bpm);
    return changed ? convertedReload : converted;
}

//==============================================================================
bool SampleTools::writeMetadataAsync (std::vector<MetadataWrite> writes, std::function<void (std::vector<MetadataWrite>)> onDone)
{
    // A refusal here returns false without calling onDone, so the caller must act on the answer
    // itself.
    if (loader.busy)
    {
        if (alert)
            alert (busyTitle, busyMessage);
        return false;
    }

    // The worker gets copies: the document belongs to this thread.
    for (auto& w : writes)
    {
        w.box = w.box.clone();
        // Set beforehand and overwritten as each file is handled. Writes not reached because of a
        // stop keep this error, so onDone can tell them from finished ones.
        w.error = writeStoppedError;
    }
    // Worker and completion share one list: the worker fills in the errors, then the completion
    // moves the list out to onDone. The completion must therefore run after the worker has
    // finished.
    auto results = std::make_shared<std::vector<MetadataWrite>> (std::move (writes));
    auto& l = loader;
    auto done = whileAlive (this, std::move (onDone));
    return loader.runTaskAsync ([&l, results]
                                {
                                    for (auto& w : *results)
                                    {
                                        if (l.shouldStop())
                                            return;
                                        // The stop test is handed down as well, so a write under
                                        // way can be asked to give up, not just the ones after it.
                                        w.error = writeSampleMetadata (w.file, w.box, w.isLoop, l.formatManager,
                                                                       [&l] { return l.shouldStop(); });
                                    }
                                },
                                [results, done] { done (std::move (*results)); });
}
