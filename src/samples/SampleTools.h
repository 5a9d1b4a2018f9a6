#pragma once

#include "samples/BoxTools.h"
#include "samples/SampleFile.h"
#include "samples/SampleNameParser.h"
#include "platform/FileChoosers.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class Context;
class SampleLoader;

// One row of the open commands' table.
struct OpenCommand
{
    const char* spinnerTitle;
    const char* chooserTitle;
    const char* filter; // "" for the folder commands
    int flags;          // juce::FileBrowserComponent flags
    int job;            // the SampleLoader job it starts
    const char* statusText;
};

// The sample tools of one owner component (the grid, the box editors, the page editor, ...): the
// four open commands with their choosers, box type conversion between samples and loops, metadata
// writes into box files, and the worker that sorts freshly dropped files into samples and loops.
//
// Threads: everything runs on the message thread except loadSampleFile, detectLoop and the body of
// the dropped-files worker, which run on the worker's own juce::Thread and reach the project
// document only through withProjectDocument, and the file reads and writes of probeFilesAsync and
// writeMetadataAsync, which run as loader jobs on copies of what they need. The object lives as long
// as its owner; the context and the loader outlive it.
class KrAudioProcessor;

class SampleTools
{
public:
    SampleTools (Context& context, SampleLoader& loader);
    // Bound to a processor: its context and loader, its spinner and alert, its sample player.
    explicit SampleTools (KrAudioProcessor& processor);
    // Stops a running worker (it ends after its current box) and joins it; a completion still
    // queued for the message thread is dropped, so it never reaches an owner that is gone.
    ~SampleTools();

    //==============================================================================
    // Hooks into the processor (message thread). The spinner defaults post on the context's modal
    // bus, as the processor's own spinner calls do; alert and stopSampleNow do nothing until set.
    std::function<void (const juce::String& title, const juce::String& message)> showSpinner;
    std::function<void()> hideSpinner;
    std::function<void (const juce::String& title, const juce::String& message)> alert;
    // Silences a box's voice at once, without a fade (the sample player's stopSampleNow).
    std::function<void (int boxNo)> stopSampleNow;

    //==============================================================================
    // Open commands (message thread). Each shows the spinner, asks for files or a folder starting
    // in the last folder, remembers the folder and starts the loader's job for boxNo, the box that
    // gets the first file. onDone is called at most once, on the message thread: with the loader's
    // result, or at once with a default SampleFile (and no boxes) when the user cancelled. When the
    // loader is busy the spinner is hidden, the alert says so and onDone is not called.
    enum class Command
    {
        sampleFiles,
        sampleFolder,
        loopFiles,
        loopFolder
    };
    static const OpenCommand& getOpenCommand (Command command);

    void openSampleFile (int boxNo, std::function<void (SampleFile)> onDone);
    void openSampleDirectory (int boxNo, std::function<void (SampleFile, juce::Array<int>)> onDone);
    void openLoopFile (int boxNo, std::function<void (SampleFile)> onDone);
    void openLoopDirectory (int boxNo, std::function<void (SampleFile)> onDone);

    // The alert an open command shows when the loader is busy.
    static constexpr const char* busyTitle = "Loader busy";
    static constexpr const char* busyMessage = "Files are still being loaded. Please try again when loading has finished.";

    // The folder choosers open in: the stored lastLoopFolder when it is an absolute path of this
    // system (either separator) naming an existing folder; an empty File when it names none. When
    // nothing usable is stored, the Documents folder, which is then stored.
    juce::File getLastFolder();
    // Stores the parent folder of a chosen file or folder as lastLoopFolder.
    void rememberLastFolder (const juce::File& chosen);
    void rememberLastFolderOf (const juce::Array<juce::File>& chosen);

    // SampleLoader::loadSampleFile on the calling thread.
    SampleFile loadSampleFile (const juce::File& file, int boxNo);

    //==============================================================================
    // Box type conversion (message thread).
    enum ConvertResult
    {
        converted = 1,       // or already of that type; nothing to reload
        convertedReload = 2, // became a loop at a changed tempo: reload the box to stretch it again
        notConverted = 3,
        fileToRead = 4       // left as it was: its file must be read first (probeFilesAsync)
    };

    // Turns sample box boxNo into a loop box (newType 6) or back (newType 5). A sample becomes a
    // loop only when its file could be read, which its load tells when the box holds the file's
    // audio; the box is left as it was when it cannot. A box whose audio is not loaded gives
    // fileToRead: nothing is opened here.
    int convertBoxType (int boxNo, int newType);
    // Sample to loop with what probeFilesAsync read of the box's file; notConverted when the probe
    // failed or is of another file than the box now has.
    int convertBoxType (int boxNo, int newType, const SampleFile& probe);

    // The descriptions of box files probeFilesAsync reads, by box number.
    using Probes = std::map<int, SampleFile>;
    // Reads the files of the listed boxes as a conversion to loops needs them (SampleLoader::
    // probeBoxFile) in a job of the loader. The job fills `into`, which may be read once the loader
    // is idle again. False while the loader is busy, or when no box has a file.
    bool probeFilesAsync (const juce::Array<int>& boxes, std::shared_ptr<Probes> into);

    //==============================================================================
    // Metadata writes: each box description into its file, in a job of the loader (no load reads or
    // replaces the file meanwhile, and the message thread never touches it).
    struct MetadataWrite
    {
        juce::File file;
        juce::var box;      // the box whose description is written (copied as the write starts)
        bool isLoop = false;
        juce::String error; // after the write: empty when it was written, else why not
    };
    // Starts the writes; onDone gets them back with their errors, on the message thread, after the
    // last one (a stopped job's remaining ones say writeStoppedError). While the loader is busy the
    // alert says so, nothing is written and onDone is not called: false. Message thread.
    bool writeMetadataAsync (std::vector<MetadataWrite> writes, std::function<void (std::vector<MetadataWrite>)> onDone);

    //==============================================================================
    // The dropped-files worker.

    // Sorts the listed sample boxes into samples and loops on a worker thread, converts the new
    // loops to the project tempo when autoConvertTempo is on, and calls onDone exactly once on the
    // message thread: after the run, or at once when a run is already in progress (those boxes are
    // left alone). Message thread.
    void autoConvertToLoopsAsync (juce::Array<int> boxes, std::function<void()> onDone);

    // The worker's body, on the calling juce::Thread (or the message thread).
    void autoConvertToLoops (const juce::Array<int>& boxes);

    // Loads the box's file into it and decides from its name, length and envelope whether it is a
    // loop; a loop's number is added to loopBoxes.
    bool detectLoop (int boxNo);

    bool isWorkerBusy() const { return busy; }

    // The boxes detectLoop took for loops in the current or last run (written by the run only).
    juce::Array<int> loopBoxes;

    // Asks a running worker to end after its current box.
    std::atomic<bool> stopRequested { false };

private:
    class Worker; // the dropped-files worker's thread

    void startOpenCommand (Command command, std::function<void (juce::Array<juce::File>)> onChosen);
    void startFolderJob (Command command, int boxNo, const juce::File& folder);
    bool reportIfLoaderBusy();
    // The loop a sample box becomes, from what was read of its file.
    int applyLoopProbe (juce::DynamicObject& box, int boxNo, const SampleFile& probe);
    // The common part of every command's answer: remembers where the user looked, answers a cancel
    // at once through onCancel, and refuses while the loader is busy. True when the job may start.
    bool acceptAnswer (Command command, const juce::Array<juce::File>& chosen, const std::function<void()>& onCancel);

    // A stop was asked of the run, or of the thread it runs on.
    bool shouldStop() const;
    int readProjectBpm();
    juce::String samplePathOf (int boxNo); // resolved filePath of a type 5 box, else empty
    juce::var storedDescriptionOf (int boxNo);
    double durationOf (int boxNo);
    // A copy of the audio the box plays; false when it has none or the copy was stopped.
    bool copyBoxAudio (int boxNo, juce::AudioBuffer<float>& audio);
    void convertToLoop (int boxNo, const juce::String& path);
    void finishRun (std::function<void()> onDone);

    Context& context;
    SampleLoader& loader;
    SampleNameParser nameParser;
    BoxTools boxTools;

    std::unique_ptr<juce::Thread> worker; // a Worker
    std::atomic<bool> busy { false };
    bool runCounted = false; // this object's run is counted in the context's loadingSamples (message thread)


    JUCE_DECLARE_WEAK_REFERENCEABLE (SampleTools)
    JUCE_DECLARE_NON_COPYABLE (SampleTools)
};
