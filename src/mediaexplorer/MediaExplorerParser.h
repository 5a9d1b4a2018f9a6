#pragma once

#include "mediaexplorer/MediaSignalPasses.h"
#include "samples/MediaExplorerFileData.h"
#include "samples/SampleNameParser.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <vector>

// The media explorer's analysis worker: for each listed file that the media database does not
// know, reads the file once and fills its record (tempo, key, instrument class, loop or one-shot,
// length, display name, colour, icon, group, overview, warning).
//
// What a record says comes from, in rising priority: the file name, the signal (overview, loop
// decision, tempo from the length) and the file's metadata ("acid tempo", "tempo", "key signature"
// and the box description written into the file).
//
// Threads. start() and stop() run on the message thread and write the inputs only while the worker
// is stopped. A run spreads its files over a pool of threads, one per core (workerCount): the
// parser's own thread and helpers that the run starts and joins before it ends, so stopping the
// parser stops them all. Each file is analysed on its own, with the analysing thread's own readers,
// name analyser and passes, so the records do not depend on the number of threads. `results` and
// `pending` are touched only under `lock`; the counters are worker-write, message-read. Every run,
// finished or stopped, ends with exactly one call of onFinished on the message thread, unless the
// parser is gone by then or a newer run has started meanwhile (its controls belong to that run).
class MediaExplorerParser : public juce::Thread
{
public:
    MediaExplorerParser();
    ~MediaExplorerParser() override;

    // Stops a running run, then analyses the entries of indices (in order) among files. known holds
    // one record per file (the database's, or defaults); an empty indices list analyses every file.
    // False, and nothing started, when the running run did not end within stopTimeoutMs.
    bool start (std::vector<juce::String> files, int projectBpm, std::vector<MediaExplorerFileData> known,
                std::vector<int> indices);

    // Asks the run to end and waits until it has, at most timeoutMs (WorkerStop); false (and logged)
    // when it still runs. To cancel without waiting, signalThreadShouldExit().
    bool stop (int timeoutMs = stopTimeoutMs);

    static constexpr int stopTimeoutMs = 2000;

    // How many threads a run uses: one per core, at most maxWorkers; limit (when above 0) can
    // only lower it.
    static int workerCount (int limit);
    static constexpr int maxWorkers = 16;
    int workerLimit = 0; // message-write while stopped; 0: one per core

    // The number of the latest run, counted by start() (message thread).
    int getRunNumber() const noexcept { return runNumber; }

    // A copy of the records, taken under the lock.
    void getResults (std::vector<MediaExplorerFileData>& out) const;

    // What one run builds once and uses for every file: the readers, the name analyser and the
    // signal passes' FFT and buffers. Belongs to one thread.
    struct Workspace
    {
        Workspace();
        juce::AudioFormatManager formats;
        SampleNameParser names;
        MediaSignalPasses passes;
    };

    // Analyses one file into record (which starts from the defaults, marked analysed). False when
    // the thread was asked to exit while the signal passes ran: the record is then incomplete and
    // must not be kept, so the file is analysed again next time.
    static bool analyseFile (Workspace& workspace, const juce::String& path, int projectBpm, MediaExplorerFileData& record);

    // Texts of the record's warnings.
    static constexpr const char* unreadableWarning = "Unable to read file. The format may be unsupported or the file may be corrupted.";
    // A file that cannot even be opened (the user may not read it, it went away) is neither of
    // those: its warning gives the system's reason, as a load into a box does.
    static juce::String openFailureWarning (const juce::String& reason) { return openFailureStart + reason + ")."; }
    static constexpr const char* openFailureStart = "Unable to read file (";
    static constexpr const char* emptyWarning = "File contains no audio data (0 samples).";
    static constexpr const char* invalidRateWarning = "File has an invalid sample rate.";
    static constexpr const char* tooLongWarning = "File exceeds the 32-second limit and cannot be loaded.";
    static constexpr double maxSeconds = 32.0;

    // Whether record says no reader could open its file: it may be readable later (its permissions
    // change, a share comes back) without a new modification time, so such a record is never final.
    static bool isReadFailure (const MediaExplorerFileData& record);
    // Whether record says its file could not even be opened (what openFailureWarning writes).
    static bool isOpenFailure (const MediaExplorerFileData& record);

    std::function<void()> onFinished;            // message thread; set once by the owner
    // Registers readers besides the program's own into each run's format manager (tests use it).
    std::function<void (juce::AudioFormatManager&)> addFormats;

    std::vector<juce::String> files;             // message-write while stopped, worker-read
    int projectBpm = 120;                        // likewise
    mutable juce::CriticalSection lock;          // guards results and pending
    std::vector<MediaExplorerFileData> results;  // one per entry of files
    std::vector<int> pending;                    // indices still to analyse
    std::atomic<int> totalCount { 0 };           // entries of pending at the start
    std::atomic<int> parsedCount { 0 };          // entries of pending done so far
    std::atomic<bool> running { false };         // from start() until run() ends

private:
    class Helper;

    void run() override;
    void postCompletion();
    // Takes items off the shared list until it is empty, the run is stopped or a file is cut short.
    void analyseItems (Workspace&, const std::vector<int>& items, std::atomic<int>& next, std::atomic<bool>& cut);

    int runNumber = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MediaExplorerParser)
    // Made on the message thread at construction, so the worker only ever copies it.
    juce::WeakReference<MediaExplorerParser> self { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaExplorerParser)
};
