#pragma once

#include "samples/BoxLoadPlan.h"
#include "samples/BoxTools.h"
#include "samples/SampleBuffer.h"
#include "samples/SampleFile.h"
#include "samples/SampleNameParser.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class Context;
class SampleCache;

// The worker thread that puts audio files into boxes. It runs one job per start: a job is started
// on the message thread, runs to its end on this thread and hands its result back to the message
// thread with one posted message. A start while a job runs is refused; nothing is queued.
//
// The jobs that load a list of boxes (all boxes, a box list, the tempo update, the boxes a new
// device rate silenced) decode and convert different files at the same time on worker threads
// (ConversionWorkers); the loader thread installs the results itself, box by box in list order,
// exactly as a lone load would, so what is played, marked and logged does not depend on the number
// of workers (the workers also hold memory against memoryLimit in list order).
//
// Besides the jobs it offers loads that run on the caller's thread (loadBox, loadFileIntoBox,
// loadSampleFile) and a few small synchronous operations.
//
// Threads and the project document. The document and the settings tree belong to the message
// thread: whenever these methods run on another thread they read or write boxes and settings only
// while holding a juce::MessageManagerLock built with the calling juce::Thread, never while
// decoding or converting. When that lock cannot be had the thread is being stopped and the work
// ends. The sample store and the voices are touched only under the context's sampleLock, and only
// for as long as the list or the store changes.
class SampleLoader : public juce::Thread
{
public:
    enum Job
    {
        jobIdle = 1,
        jobAllBoxes = 2,
        jobOneBox = 3,
        jobBoxList = 4,
        jobSampleFiles = 5,
        jobSampleFolder = 6,
        jobLoopFiles = 7,
        jobLoopFolder = 8,
        jobUpdateBpm = 9,
        jobClearCache = 10,
        jobDeviceRate = 11,
        jobTask = 12
    };

    explicit SampleLoader (Context& context);
    ~SampleLoader() override;

    //==============================================================================
    // Starters (message thread). Each refuses while busy; a refused start drops its callback.

    // The start protocol every starter follows after writing the job's inputs.
    void startJob (int jobNumber);

    bool loadBoxAsync (const juce::var& box, bool forceReload);
    // Reloads the listed boxes (numbers 1-512) from their properties, as loadBoxAsync does one.
    bool loadBoxesAsync (juce::Array<int> boxNumbers);
    void openSampleFilesAsync (int boxNo, juce::Array<juce::File> files,
                               std::function<void (SampleFile, juce::Array<int>)> onDone);
    // Converts the listed loop boxes to tempo. With loadableOnly, a box whose file cannot be read
    // (its header, or what its load read) is left as it is; the reads run in the job.
    bool updateBpmAsync (juce::Array<int> boxNumbers, int tempo, std::function<void()> onDone,
                         bool loadableOnly = false);
    // Runs task on this thread as a job of its own: what it reads or writes of a box's file (a header
    // read, a metadata write) never overlaps a load, and never holds the message thread. The task
    // tests shouldStop() between its steps; onDone, when given, is posted to the message thread once
    // it returned, stopped or not (as the other jobs' completions, maybe a moment before the loader
    // counts as idle again). False while busy.
    bool runTaskAsync (std::function<void()> task, std::function<void()> onDone);

    // Asks a running job to stop and waits up to stopWaitMs for the thread; nothing when idle. A job
    // stops within about 100 ms; the thread is never killed, and one that outlasts the wait keeps
    // the loader busy until it ends on its own.
    void stopLoading();
    static constexpr int stopWaitMs = 10000;
    // Asks a running job to stop without waiting for it: an owner going away asks first, so that
    // the job ends while the owner's other parts go, and stopLoading then finds it ended or ending.
    void requestStop();
    void finishJob();

    // The calling thread was asked to exit, or the running job to stop.
    bool shouldStop() const;

    //==============================================================================
    // Loads on the caller's thread.

    // Loads the file of one sample or loop box (with reload, decoding it again even when a buffer of
    // the same file and conversion exists); a failure marks the box with "error" and logs it.
    void loadBox (const juce::var& box, bool reload = false);

    // Binds a file to a box number: reuses a buffer holding the same file and conversion, or has
    // one made, and gives the box a fresh voice. False when the box has no playable voice after it.
    bool loadFileIntoBox (juce::String path, int boxNo, const juce::var& box, bool forceReload);

    // Decodes and converts a planned file into a free entry of the sample store; its index, or -1.
    int loadAudioFile (const BoxLoadPlan& plan, bool forceReload);

    // Loads a file into a box's voice and describes it for the box; an error record on failure.
    SampleFile loadSampleFile (const juce::String& path, int boxNo);

    // Describes a file as loadSampleFile does, from its header and metadata alone: nothing is
    // decoded and no voice or store entry is touched (the record's box is 0). An error record when
    // the file cannot be read.
    SampleFile probeSampleFile (const juce::String& path);
    // The same description from what the load of box boxNo read of the file (its header and
    // metadata), when the box holds audio of that file and the file is still there: nothing is
    // opened (message thread). Otherwise the file's header is read, as probeSampleFile does.
    SampleFile probeBoxFile (const juce::String& path, int boxNo);
    // That description when the box holds audio of that file and the file is still there; nothing
    // (and nothing opened) otherwise.
    std::optional<SampleFile> describeLoadedBoxFile (const juce::String& path, int boxNo);

    // The description of a file for box boxNo from what was read of it: loaded's length,
    // duration, tempo, key signature and stored box description.
    SampleFile describeSampleFile (const juce::String& path, int boxNo, const SampleBuffer& loaded);

    // Volume in percent, pan -100 to 100 (linear balance), output pair: on the box's voice and,
    // for a grid box, on the voices of all its timeline aliases.
    void setVolumePan (int boxNo, int volume, int pan, int output);

    // The file's format data and metadata without decoding; a default entry (with the path) when
    // unreadable.
    SampleBuffer readSampleInfo (const juce::String& path);
    // Why a file did not load, for the user: missing, not readable (the system's reason, such as
    // "Permission denied"), no audio file it reads, an unusable sample
    // rate, no audio, more audio than a box can load, or audio data that does not decode.
    juce::String whyUnreadable (const juce::File& file);

    // Deletes the converted copy of the box's buffer (its source changed on disk).
    void deleteBufferFile (int boxNo);

    //==============================================================================
    // Shared texts (any thread).
    juce::String getStatusText() const;
    void setStatusText (const juce::String& text);
    juce::String getCurrentFileName() const;
    void setCurrentFileName (const juce::String& text);
    juce::String getLoadLog() const;
    juce::String takeLoadLog(); // the log, emptied in the same step
    // The log as takeLoadLog gives it, and whether a line of it names a file that may be missing or
    // unreadable: a box refused only by the device rate says so on its line, and loads again once
    // the rate allows it.
    struct LoadErrors
    {
        juce::String lines;
        bool filesToCheck = false;
    };
    LoadErrors takeLoadErrors();
    juce::StringArray getSkippedFiles() const;
    // The files of the last file job that did not load, each "<path>: <why>".
    juce::StringArray getFailedFiles() const;
    // What a box editor shows for them (as a project load reports its files): empty for none.
    static juce::String failedFilesMessage (const juce::StringArray& failed);
    static constexpr const char* failedFilesTitle = "Error loading files";
    juce::StringArray getCacheFiles() const;
    // Forgets the converted copies written so far (a box editor starts a fresh list per box).
    void clearCacheFiles();

    //==============================================================================
    Context* context;

    std::atomic<bool> busy { false };                // a job was accepted and has not finished
    std::atomic<bool> cancelRequested { false };     // the running job is asked to stop
    std::atomic<bool> prepared { false };            // the device was prepared once; job 2 waits for it
    std::atomic<double> sampleRate { 44100.0 };      // the device rate conversion resamples to
    std::atomic<bool> forceReload { false };         // job 3 decodes its box again; consumed by the job
    std::atomic<int> workerLimit { 0 };              // lowers the list jobs' worker count; 0: the cores decide

    // What the decoded and converted audio of the whole project (every entry of the sample store,
    // a buffer shared by boxes counted once, plus the loads under way) may take, in bytes. A load
    // that would pass it is refused like a file too long for a box: the box gets its load error and
    // the others load. The default is a share of the machine's memory; VELBROOK_SAMPLE_MEMORY_MB
    // may lower it (never raise it).
    std::atomic<juce::int64> memoryLimit { defaultMemoryLimit() };
    static juce::int64 defaultMemoryLimit();
    // Why a load was refused at memoryLimit, for the user (names the limit).
    juce::String memoryLimitText() const;

    //==============================================================================
    // A new device rate (any thread, under the context's sampleLock, the way the sample player's
    // prepareToPlay holds it): every voice whose audio is at another rate goes silent at once, and
    // its grid box is remembered for jobDeviceRate, which brings those boxes to the rate as a load
    // does (decoded again at the new rate, within memoryLimit and a box's limits) on this thread.
    // Nothing is resampled here. True when a voice was taken off.
    bool takeVoicesOffRate (double rate);
    // Message thread: starts jobDeviceRate; false while another job runs (the caller tries again).
    // The job also loads again the boxes a higher rate refused (their audio would have passed a
    // load's bounds there) once the rate allows them.
    bool loadAtDeviceRateAsync (std::function<void()> onDone);

    // Time-stretches run since the loader was made: boxes sharing a file and conversion cost one.
    int getStretchCount() const { return stretchCount; }

    BoxTools boxTools;
    SampleNameParser nameParser;
    juce::AudioFormatManager formatManager;

    // Completion callbacks, posted to the message thread at the end of their jobs.
    std::function<void()> onBpmDone;
    std::function<void (SampleFile)> onLoopDone;
    std::function<void (SampleFile, juce::Array<int>)> onSampleDone;
    std::function<void()> onRateDone;
    std::function<void()> onTaskDone;

    // Called with a box number before that box's sounding voice is replaced (set by the sample player).
    std::function<void (int)> onStopSample;

    // Job inputs: written by the starters while the loader is idle, read by the job.
    std::atomic<int> job { jobIdle };
    juce::Array<juce::File> fileList;               // jobs 5 and 7; jobs 6 and 8 fill it from folderPath
    juce::DynamicObject::Ptr boxToLoad;             // job 3 (a counted reference keeps the box alive)
    juce::Array<int> boxList;                       // job 4
    juce::String folderPath;                        // jobs 6 and 8
    int targetBox = 0;                              // jobs 5 to 8: box of the next file
    int newBpm = 0;                                 // job 9
    juce::Array<int> bpmBoxList;                    // job 9
    bool bpmLoadableOnly = false;                   // job 9
    std::function<void()> task;                     // job 12

    // The extensions the folder jobs pick up, compared in any letter case.
    static bool isLoadableAudioFile (const juce::File& file);

private:
    void run() override;
    void runJob();
    void runEndSteps();

    void loadAllBoxes();
    void loadBoxList();
    void loadFiles (bool loops); // the bodies of the sample (5, 6) and loop (7, 8) file jobs
    bool scanFolder();
    void updateBpm();
    void clearCache();
    void loadAtDeviceRate();

    // What a box's load needs, read from the document in one go.
    struct BoxLoad
    {
        juce::var box;         // the document's box: its error mark
        juce::var description; // a copy: the conversion reads it while the document may change
        juce::String path;     // resolved
        int boxNo = 0, volume = 100, pan = 0, output = 0;
        bool hadError = false;
        bool wanted = false;   // a sample or loop box with a file
        // The tempo update writes these into the box right before its load (the description has them).
        bool setsTempo = false;
        juce::var tempoRatio;  // void: the property goes
        int bpm = 0;
        // Derived from path and description once the description is final, outside the document;
        // none for a path that is not absolute.
        std::optional<BoxLoadPlan> plan;

        void applyTempo (const juce::var& target) const;
    };

    // A conversion refused only by the device rate: its audio before the resampling (frames of
    // channels at fileRate) is within a load's bounds, resampled to rate it is not.
    struct RateRefusal
    {
        double rate = 0.0;
        juce::int64 frames = 0;
        int channels = 0;
        double fileRate = 0.0;

        bool allows (double deviceRate) const;
        juce::String reason() const; // for the user: the rate and the bound
    };
    static std::optional<RateRefusal> refusedOnlyByRate (juce::int64 frames, int channels, double fileRate,
                                                         const ConversionRequest& request, bool timeStretches,
                                                         double deviceRate);

    // Fills load from a box; the document is held. False when the box has nothing to load.
    bool readBoxLoad (const juce::var& box, BoxLoad& load);
    // Applies volume and pan, and marks and logs a failure.
    void finishBoxLoad (const BoxLoad& load, bool ok);
    // Loads the list in order, the decoding and conversion spread over the workers. False when the
    // job was stopped: a box whose turn had not come is left as it was.
    bool loadBoxes (std::vector<BoxLoad>& loads);

    // Memory a load under way holds against memoryLimit until its buffer is in the store (or gone).
    class MemoryReservation
    {
    public:
        MemoryReservation() = default;
        MemoryReservation (std::atomic<juce::int64>& counter, juce::int64 bytes) : held (&counter), size (bytes) {}
        MemoryReservation (MemoryReservation&& other) noexcept
            : held (std::exchange (other.held, nullptr)), size (other.size) {}
        MemoryReservation& operator= (MemoryReservation&& other) noexcept
        {
            if (this != &other)
            {
                release();
                held = std::exchange (other.held, nullptr);
                size = other.size;
            }
            return *this;
        }
        ~MemoryReservation() { release(); }
        void release()
        {
            if (held != nullptr)
                held->fetch_sub (size);
            held = nullptr;
        }
        explicit operator bool() const { return held != nullptr; }

    private:
        std::atomic<juce::int64>* held = nullptr;
        juce::int64 size = 0;
    };

    // Reserves bytes when the store, the loads under way and they stay within memoryLimit; an empty
    // reservation otherwise.
    MemoryReservation reserveMemory (juce::int64 bytes);
    // Bytes of audio the store holds; the caller holds the context's sampleLock.
    juce::int64 storeBytes() const;
    std::atomic<juce::int64> reservedBytes { 0 };

    // A file decoded and converted, not yet in the store.
    struct PreparedSample
    {
        SampleBuffer buffer;
        juce::String writtenCopy; // the converted copy this conversion wrote to the cache, if any
        MemoryReservation memory; // released as the buffer enters the store
    };

    // Everything a load does before the store: decoding, metadata, conversion, the cache copy.
    // Runs on any thread; touches neither the document nor the store.
    // reserve holds the load's memory against memoryLimit (reserveMemory when none is given).
    using Reserve = std::function<MemoryReservation (juce::int64)>;
    std::optional<PreparedSample> prepareSample (const BoxLoadPlan& plan, bool reload, const SampleCache& cache,
                                                 juce::AudioFormatManager& formats, const std::function<bool()>& stop,
                                                 const Reserve& reserve = {});
    // Puts a prepared buffer into the first free entry of the store; its index.
    int storeSample (PreparedSample&& prepared);

    // The body of loadFileIntoBox, for a plan of an absolute path; makeBuffer gives the store index
    // of the box's new buffer, or -1, when the store holds none of the same file and conversion.
    bool bindToBox (const BoxLoadPlan& plan, int boxNo, bool reload, const std::function<int()>& makeBuffer);
    // The store entry a load of hash shares at the device rate, or -1; the caller holds sampleLock.
    int findShared (const juce::String& hash) const;

    juce::String readCacheFolder();

    // Runs fn with the project document held for this thread (directly on the message thread, under
    // a MessageManagerLock elsewhere). False, without running fn, when this thread is being stopped.
    template <typename Fn>
    bool withDocument (Fn&& fn);

    // Posts a completion to the message thread. The message holds its own copies, so emptying the
    // members or destroying the loader does not cancel it, and it never touches the loader.
    static void post (std::function<void()> message);

    // A text written on one thread and read on another.
    class SharedText
    {
    public:
        juce::String get() const
        {
            const juce::ScopedLock sl (lock);
            return text;
        }
        void set (const juce::String& newText)
        {
            const juce::ScopedLock sl (lock);
            text = newText;
        }
        void append (const juce::String& more)
        {
            const juce::ScopedLock sl (lock);
            text += more;
        }
        juce::String take()
        {
            const juce::ScopedLock sl (lock);
            return std::exchange (text, {});
        }

    private:
        juce::CriticalSection lock;
        juce::String text;
    };

    SharedText statusText;      // progress title of the busy spinner
    SharedText currentFileName; // the file being worked on, shown under the title

    // One line per box whose file failed to load, and whether a line names a file to check.
    class LoadLog
    {
    public:
        juce::String get() const
        {
            const juce::ScopedLock sl (lock);
            return errors.lines;
        }
        void append (const juce::String& line, bool fileToCheck)
        {
            const juce::ScopedLock sl (lock);
            errors.lines += line;
            errors.filesToCheck = errors.filesToCheck || fileToCheck;
        }
        LoadErrors take()
        {
            const juce::ScopedLock sl (lock);
            return std::exchange (errors, {});
        }

    private:
        juce::CriticalSection lock;
        LoadErrors errors;
    };
    LoadLog loadLog;

    mutable juce::CriticalSection listLock; // guards the lists below
    juce::StringArray skippedFiles;         // files of the last file job that were too long
    juce::StringArray failedFiles;          // files of the last file job that did not load, with why
    juce::StringArray cacheFiles;           // converted copies written, oldest first
    juce::StringArray overMemoryLimit;      // conversion hashes refused at memoryLimit during this job
    std::map<juce::String, RateRefusal> refusedByRate; // conversion hashes whose last load the rate refused
    std::atomic<int> stretchCount { 0 };
    // Grid boxes whose voice takeVoicesOffRate took off, for jobDeviceRate (under sampleLock).
    std::vector<bool> boxesOffRate;
    // Grid boxes whose last load the device rate alone refused, for jobDeviceRate (under sampleLock).
    std::vector<std::optional<RateRefusal>> boxesRefusedByRate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleLoader)
};
