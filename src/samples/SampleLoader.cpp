#include "samples/SampleLoader.h"
#include "model/Context.h"
#include "model/DocumentAccess.h"
#include "model/Identifiers.h"
#include "samples/ConversionWorkers.h"
#include "samples/SampleCache.h"
#include "samples/SampleCodes.h"
#include "samples/SampleConverter.h"
#include "samples/AudioFormats.h"
#include "samples/SampleMetadata.h"
#include <climits>
#include <cstdlib>
#include <map>

namespace
{
constexpr int sampleType = (int) LaunchpadData::BoxType::sample;
constexpr int loopType = (int) LaunchpadData::BoxType::loop;
constexpr int effectsClass = 22; // the analyser's class of "fx" and "sfx": one-shots, not loops
constexpr int decodeChunk = 65536; // frames read between two stop tests

bool isSampleOrLoop (int type)
{
    return type == sampleType || type == loopType;
}

// Halves away from zero, like the C library's round.
int roundHalfAway (double value)
{
    return (int) std::round (value);
}

// A cache folder that is a filesystem root or the home folder holds the user's own files.
bool isUnsafeCacheFolder (const juce::File& folder)
{
    return folder.getParentDirectory() == folder
           || folder == juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// Bars of a loop: its length over one bar, at least 1; 5 bars are never chosen and a bar more
// than a power of two (3, 9, 13, 17) falls back to the round length below it.
int barsFromLength (double duration, int bpm, int beatsPerBar)
{
    const double bars = duration / ((60.0 / bpm) * beatsPerBar);
    int j = std::isfinite (bars) && bars < (double) INT_MAX ? roundHalfAway (bars) : 1;
    j = juce::jmax (1, j);
    switch (j)
    {
        case 5: return 4;
        case 3: return 2;
        case 9: return 8;
        case 13: return 12;
        case 17: return 16;
        default: return j;
    }
}
} // namespace

//==============================================================================
SampleLoader::SampleLoader (Context& c)
    : juce::Thread ("SampleLoader"),
      context (&c),
      boxTools (&c),
      boxesOffRate ((size_t) LaunchpadData::numBoxes + 1, false),
      boxesRefusedByRate ((size_t) LaunchpadData::numBoxes + 1)
{
    registerAudioFormats (formatManager);
}

SampleLoader::~SampleLoader()
{
    stopLoading();
    // A run that finished on its own may still be returning, and one that outlived stopLoading's wait
    // ends at its next stop test: waited for, never killed.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

//==============================================================================
template <typename Fn>
bool SampleLoader::withDocument (Fn&& fn)
{
    return withProjectDocument (std::forward<Fn> (fn));
}

namespace
{
// What a file's metadata says, kept beside its audio.
void takeFileMetadata (const juce::StringPairArray& values, SampleBuffer& buffer)
{
    const auto metadata = readFileMetadata (values);
    buffer.fileBpm = metadata.tempo;
    buffer.timeSigNumerator = metadata.numerator;
    buffer.timeSigDenominator = metadata.denominator;
    buffer.acidBeats = metadata.beats;
    buffer.acidRootNote = metadata.rootNote;
    buffer.keySignature = metadata.keySignature;
    buffer.metadataJson = metadata.description;
}
} // namespace

void SampleLoader::post (std::function<void()> message)
{
    juce::MessageManager::callAsync (std::move (message));
}

//==============================================================================
void SampleLoader::startJob (int jobNumber)
{
    // finishJob clears busy just before run returns; a start accepted in that window waits for the
    // old run to end so that its own run really starts.
    waitForThreadToExit (-1);
    job = jobNumber;
    cancelRequested = false;
    busy = true;
    startThread (juce::Thread::Priority::normal);
}

bool SampleLoader::loadBoxAsync (const juce::var& box, bool reload)
{
    if (busy)
        return false;
    forceReload = reload;
    boxToLoad = box.getDynamicObject();
    startJob (jobOneBox);
    return true;
}

bool SampleLoader::loadBoxesAsync (juce::Array<int> boxNumbers)
{
    if (busy || boxNumbers.isEmpty())
        return false;
    boxList = std::move (boxNumbers);
    startJob (jobBoxList);
    return true;
}

void SampleLoader::openSampleFilesAsync (int boxNo, juce::Array<juce::File> files,
                                         std::function<void (SampleFile, juce::Array<int>)> onDone)
{
    if (files.isEmpty() || busy)
        return;
    fileList = std::move (files);
    setStatusText ("Opening sample");
    setCurrentFileName (fileList.getFirst().getFileName());
    targetBox = boxNo;
    onSampleDone = std::move (onDone);
    onLoopDone = nullptr;
    startJob (jobSampleFiles);
}

bool SampleLoader::loadAtDeviceRateAsync (std::function<void()> onDone)
{
    if (busy)
        return false;
    onRateDone = std::move (onDone);
    startJob (jobDeviceRate);
    return true;
}

bool SampleLoader::updateBpmAsync (juce::Array<int> boxNumbers, int tempo, std::function<void()> onDone,
                                   bool loadableOnly)
{
    // A tempo of 0 or below would write an infinite tempo ratio into the boxes.
    if (busy || boxNumbers.isEmpty() || tempo <= 0)
        return false;
    bpmBoxList = std::move (boxNumbers);
    newBpm = tempo;
    bpmLoadableOnly = loadableOnly;
    onBpmDone = std::move (onDone);
    startJob (jobUpdateBpm);
    return true;
}

bool SampleLoader::runTaskAsync (std::function<void()> work, std::function<void()> onDone)
{
    if (busy || work == nullptr)
        return false;
    task = std::move (work);
    onTaskDone = std::move (onDone);
    startJob (jobTask);
    return true;
}

void SampleLoader::stopLoading()
{
    if (! busy)
        return;

    // Decoding and conversion test for a stop between pieces of work, so the run ends within a
    // fraction of a second. The thread is never killed: it may hold the sample lock. Should it
    // outlast the wait, it keeps the loader busy until its own end steps run.
    requestStop();
    if (! waitForThreadToExit (stopWaitMs))
        return;

    onBpmDone = nullptr;
    onLoopDone = nullptr;
    onRateDone = nullptr;
    onTaskDone = nullptr;
    task = nullptr;
    // The stopped run could not reach the document to prune; the voices and buffers that no box
    // uses are dropped here instead.
    context->loaderRunning = false;
    withDocument ([this] { context->pruneSampleVoices(); });
    // A stop concerns the job that was running: loads made later on other threads must not see it.
    cancelRequested = false;
    busy = false;
}

void SampleLoader::requestStop()
{
    if (! busy)
        return;
    cancelRequested = true;
    signalThreadShouldExit();
}

void SampleLoader::finishJob()
{
    onLoopDone = nullptr;
    onSampleDone = nullptr;
    onBpmDone = nullptr;
    onRateDone = nullptr;
    onTaskDone = nullptr;
    task = nullptr;
    {
        const juce::ScopedLock sl (listLock);
        overMemoryLimit.clear();
    }
    setCurrentFileName ({});
    setStatusText ({});
    job = jobIdle;
    cancelRequested = false;
    busy = false;
}

bool SampleLoader::shouldStop() const
{
    if (auto* thread = juce::Thread::getCurrentThread())
        if (thread->threadShouldExit())
            return true;
    return cancelRequested;
}

//==============================================================================
void SampleLoader::run()
{
    context->loaderRunning = true;
    // Whatever happens inside a job, the loader returns to idle: an exception escaping here would
    // end the thread silently and leave the loader busy for good.
    try
    {
        runJob();
    }
    catch (...)
    {
        // Files fail one by one inside loadFileIntoBox; what reaches here ends the job early.
    }
    runEndSteps();
}

void SampleLoader::runJob()
{
    switch (job.load())
    {
        case jobAllBoxes: loadAllBoxes(); break;
        case jobOneBox: loadBox (juce::var (boxToLoad.get()), forceReload.exchange (false)); break;
        case jobBoxList: loadBoxList(); break;
        case jobSampleFiles: loadFiles (false); break;
        case jobSampleFolder:
            if (scanFolder())
                loadFiles (false);
            break;
        case jobLoopFiles: loadFiles (true); break;
        case jobLoopFolder:
            if (scanFolder())
                loadFiles (true);
            break;
        case jobUpdateBpm: updateBpm(); break;
        case jobClearCache: clearCache(); break;
        case jobDeviceRate: loadAtDeviceRate(); break;
        case jobTask:
            if (task != nullptr)
                task();
            if (onTaskDone != nullptr)
                post ([done = onTaskDone] { done(); });
            break;
        default: break;
    }
}

void SampleLoader::runEndSteps()
{
    context->loaderRunning = false;
    withDocument ([this] { context->pruneSampleVoices(); });
    finishJob();
}

void SampleLoader::loadAllBoxes()
{
    while (! prepared)
    {
        if (threadShouldExit())
            return;
        wait (20);
    }

    // Every box is loaded anew: what a rate refused earlier is learnt again.
    {
        const juce::ScopedLock sl (context->sampleLock);
        std::fill (boxesRefusedByRate.begin(), boxesRefusedByRate.end(), std::nullopt);
    }

    // One trip to the document reads every box with audio.
    std::vector<BoxLoad> loads;
    if (! withDocument ([&]
                        {
                            for (int n = 1; n <= LaunchpadData::numBoxes; ++n)
                            {
                                BoxLoad load;
                                if (readBoxLoad (boxTools.getBoxVar (n), load))
                                    loads.push_back (std::move (load));
                            }
                        }))
        return;

    if (loadBoxes (loads) && ! shouldStop())
        withDocument ([this] { context->timelineBuilder.rebuild(); });
}

void SampleLoader::loadBoxList()
{
    std::vector<BoxLoad> loads;
    if (! withDocument ([&]
                        {
                            for (int n : boxList)
                            {
                                BoxLoad load;
                                if (readBoxLoad (boxTools.getBoxVar (n), load))
                                    loads.push_back (std::move (load));
                            }
                        }))
        return;

    if (loadBoxes (loads) && ! shouldStop())
        withDocument ([this] { context->timelineBuilder.rebuild(); });
}

bool SampleLoader::isLoadableAudioFile (const juce::File& file)
{
    static const juce::StringArray extensions { ".wav", ".aif", ".aiff", ".mp3", ".ogg", ".oga", ".caf" };
    return extensions.contains (file.getFileExtension().toLowerCase());
}

bool SampleLoader::scanFolder()
{
    if (folderPath.isEmpty() || ! juce::File::isAbsolutePath (folderPath))
        return false;
    const juce::File folder (folderPath);
    if (! folder.isDirectory())
        return false;

    fileList.clear();
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::noCycles))
    {
        if (shouldStop())
            return false;
        if (isLoadableAudioFile (entry.getFile()))
            fileList.add (entry.getFile());
    }

    // Directory order is arbitrary here; users expect the order a file browser shows.
    std::sort (fileList.begin(), fileList.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareNatural (b.getFullPathName()) < 0; });
    return true;
}

void SampleLoader::loadFiles (bool loops)
{
    // Loops differ in what the user sees: no stop tests (a stop makes the remaining files fail
    // quickly inside the decoding, and the completion is still posted) and the boxes become loop
    // boxes. A file that fails leaves the next one its box: the files fill consecutive boxes.
    setStatusText (loops ? "Loading loops" : "Loading samples");
    auto stopped = [this, loops] { return ! loops && shouldStop(); };
    const int first = targetBox;
    juce::Array<int> boxes;
    SampleFile result;
    {
        const juce::ScopedLock sl (listLock);
        skippedFiles.clear();
        failedFiles.clear();
    }

    // Boxes whose voice a file replaced without the box being written get their own audio back.
    juce::SortedSet<int> toRestore;

    for (const auto& file : fileList)
    {
        if (stopped())
            return;
        if (targetBox < 1 || targetBox > LaunchpadData::numBoxes)
            break;
        setCurrentFileName (file.getFileName());
        if (stopped())
            return;

        const auto sf = loadSampleFile (file.getFullPathName(), targetBox);
        if (stopped())
            return;

        if (sf.failed)
        {
            {
                const auto why = whyUnreadable (file);
                const juce::ScopedLock sl (listLock);
                failedFiles.add (file.getFullPathName() + ": " + why);
            }
            toRestore.add (targetBox);
            continue;
        }
        if (sf.duration > context->maxSampleSeconds)
        {
            toRestore.add (targetBox);
            const juce::ScopedLock sl (listLock);
            skippedFiles.add (file.getFileNameWithoutExtension());
            continue;
        }

        const int placed = targetBox;
        if (! withDocument ([&]
                            {
                                boxTools.applySampleFile (placed, sf, loops ? loopType : sampleType, false);
                                targetBox = boxTools.nextEmptyBox (placed);
                            }))
        {
            if (! loops)
                return;
            break; // the thread is being stopped: nothing more can be written
        }
        toRestore.removeValue (placed);
        boxes.add (placed);
        if (placed == first)
            result = sf;
    }

    if (! toRestore.isEmpty() && ! shouldStop())
    {
        std::vector<BoxLoad> loads;
        if (withDocument ([&]
                          {
                              for (int n : toRestore)
                              {
                                  BoxLoad load;
                                  if (readBoxLoad (boxTools.getBoxVar (n), load))
                                      loads.push_back (std::move (load));
                              }
                          }))
            loadBoxes (loads);
    }

    if (loops)
    {
        if (onLoopDone)
            post ([done = onLoopDone, result] { done (result); });
        return;
    }
    if (! shouldStop() && onSampleDone)
        post ([done = onSampleDone, result, boxes] { done (result, boxes); });
}

void SampleLoader::updateBpm()
{
    setStatusText ("Updating BPM");

    // Files that cannot be read are left out when asked, read here with the document let go: the
    // path a box had when its file was read, so that a box given another file meanwhile is read anew
    // by its load.
    std::map<int, juce::String> unreadable;
    if (bpmLoadableOnly)
    {
        struct Stored
        {
            int box;
            juce::String path, resolved;
        };
        std::vector<Stored> paths;
        if (! withDocument ([&]
                            {
                                for (int n : bpmBoxList)
                                {
                                    const auto stored = boxTools.getBoxVar (n)[IDs::filePath].toString();
                                    paths.push_back ({ n, stored, boxTools.resolvePath (stored) });
                                }
                            }))
            return;
        for (const auto& p : paths)
        {
            if (shouldStop())
                return;
            if (probeBoxFile (p.resolved, p.box).failed)
                unreadable[p.box] = p.path;
        }
    }

    // Each box gets its new ratio right before its own load, so a stop leaves the boxes whose turn
    // had not come as they were; the conversion starts earlier from a copy that has it already.
    std::vector<BoxLoad> loads;
    if (! withDocument ([&]
                        {
                            for (int n : bpmBoxList)
                            {
                                const auto box = boxTools.getBoxVar (n);
                                auto* object = box.getDynamicObject();
                                if (object == nullptr || ! isSampleOrLoop (object->getProperty (IDs::type)))
                                    continue;
                                if (const auto u = unreadable.find (n);
                                    u != unreadable.end() && u->second == object->getProperty (IDs::filePath).toString())
                                    continue;
                                const int bpm = object->hasProperty (IDs::bpm) ? (int) object->getProperty (IDs::bpm) : 120;
                                const int obpm = object->hasProperty (IDs::obpm) ? (int) object->getProperty (IDs::obpm) : bpm;
                                BoxLoad load;
                                readBoxLoad (box, load);
                                load.box = box;
                                load.setsTempo = true;
                                if (obpm != newBpm)
                                    load.tempoRatio = (double) obpm / newBpm;
                                load.bpm = newBpm;
                                load.applyTempo (load.description);
                                loads.push_back (std::move (load));
                            }
                        }))
        return;

    if (! loadBoxes (loads) || shouldStop())
        return;
    if (onBpmDone)
        post ([done = onBpmDone] { done(); });
}

void SampleLoader::clearCache()
{
    setStatusText ("Clearing sample cache");
    if (shouldStop())
        return;

    juce::File folder;
    if (! withDocument ([&] { folder = context->appSettings.cacheFolder; }))
        return;
    if (folder == juce::File() || ! folder.isDirectory() || isUnsafeCacheFolder (folder))
        return;

    // Only the converted copies the cache wrote go; mediadb.bin and anything the user put there stay.
    juce::Array<juce::File> copies;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (SampleCache::isCopyName (entry.getFile().getFileName()))
            copies.add (entry.getFile());

    for (const auto& copy : copies)
    {
        if (shouldStop())
            return;
        copy.deleteFile();
    }
}

bool SampleLoader::takeVoicesOffRate (double rate)
{
    const juce::ScopedLock sl (context->sampleLock);
    const auto& store = context->sampleStore;
    auto offRate = [&] (const SampleVoice& voice)
    {
        if (! juce::isPositiveAndBelow (voice.bufferIndex, (int) store.size()))
            return false;
        const auto& buffer = store[(size_t) voice.bufferIndex];
        return buffer.filePath.isNotEmpty() && buffer.sampleRate > 0.0 && buffer.sampleRate != rate;
    };

    auto& voices = context->voices;
    bool any = false;
    for (const auto& voice : voices)
    {
        if (! offRate (voice))
            continue;
        any = true;
        // A timeline alias plays its grid box's audio: loading the box brings it back. The media
        // explorer's preview is loaded anew by its next use.
        if (const int box = LaunchpadData::baseBoxNo (voice.boxNo); LaunchpadData::isGridBox (box))
            boxesOffRate[(size_t) box] = true;
    }
    if (any)
        voices.erase (std::remove_if (voices.begin(), voices.end(), offRate), voices.end());
    return any;
}

void SampleLoader::loadAtDeviceRate()
{
    setStatusText ("Resample file");
    const double rate = sampleRate;
    std::vector<int> boxes;
    std::vector<SampleBuffer> unused; // released after the lock: the audio thread waits for it
    {
        const juce::ScopedLock sl (context->sampleLock);
        // A load that ran at the old rate may have given boxes voices since the rate changed.
        takeVoicesOffRate (rate);
        // Besides them, the boxes a higher rate refused whose audio this rate allows.
        for (int n = 1; n <= LaunchpadData::numBoxes; ++n)
        {
            auto& refused = boxesRefusedByRate[(size_t) n];
            const bool allowedNow = refused && refused->allows (rate);
            if (boxesOffRate[(size_t) n] || allowedNow)
            {
                boxesOffRate[(size_t) n] = false;
                boxes.push_back (n);
            }
        }

        // Audio at another rate is of no use any more: it goes before the boxes load again, so that
        // the old and the new audio of the project never take memory together.
        auto& store = context->sampleStore;
        std::vector<bool> used (store.size(), false);
        for (const auto& voice : context->voices)
            if (juce::isPositiveAndBelow (voice.bufferIndex, (int) store.size()))
                used[(size_t) voice.bufferIndex] = true;
        for (size_t i = 0; i < store.size(); ++i)
            if (! used[i] && store[i].filePath.isNotEmpty() && store[i].sampleRate != rate)
            {
                unused.push_back (std::exchange (store[i], SampleBuffer()));
                store[i].sampleRate = 0.0;
            }
    }
    unused.clear();
    if (boxes.empty())
        return;

    std::vector<BoxLoad> loads;
    if (! withDocument ([&]
                        {
                            for (int n : boxes)
                            {
                                BoxLoad load;
                                if (readBoxLoad (boxTools.getBoxVar (n), load))
                                    loads.push_back (std::move (load));
                            }
                        }))
        return;

    if (! loadBoxes (loads) || shouldStop())
        return;
    withDocument ([this] { context->timelineBuilder.rebuild(); });
    if (onRateDone)
        post ([done = onRateDone] { done(); });
}

std::optional<SampleLoader::RateRefusal> SampleLoader::refusedOnlyByRate (juce::int64 frames, int channels, double fileRate,
                                                                        const ConversionRequest& request,
                                                                        bool timeStretches, double deviceRate)
{
    // At the file's own rate nothing is resampled: what passes there, the rate alone refuses.
    if (deviceRate == fileRate)
        return {};
    const auto atFileRate = SampleConverter::convertedLength (frames, channels, fileRate, request, timeStretches, fileRate);
    if (! atFileRate)
        return {};
    return RateRefusal { deviceRate, *atFileRate, channels, fileRate };
}

bool SampleLoader::RateRefusal::allows (double deviceRate) const
{
    return SampleConverter::convertedLength (frames, channels, fileRate, {}, false, deviceRate).has_value();
}

juce::String SampleLoader::RateRefusal::reason() const
{
    // The bound shown is rounded down, so that it never promises more than a box holds.
    const auto longest = std::floor (SampleConverter::longestLoadSeconds (channels, rate) / 6.0) / 10.0;
    const auto hz = juce::String (juce::roundToInt (rate)) + " Hz";
    return "at " + hz + " it would hold more audio than a box can load (" + juce::String (frames / fileRate / 60.0, 1)
           + " minutes of " + juce::String (channels) + (channels == 1 ? " channel" : " channels") + "; at most "
           + juce::String (longest, 1) + " minutes at " + hz + "); it loads once the device runs at a lower rate";
}

//==============================================================================
void SampleLoader::BoxLoad::applyTempo (const juce::var& target) const
{
    if (auto* object = target.getDynamicObject())
    {
        if (tempoRatio.isVoid())
            object->removeProperty (IDs::tempoRatio);
        else
            object->setProperty (IDs::tempoRatio, tempoRatio);
        object->setProperty (IDs::bpm, bpm);
    }
}

bool SampleLoader::readBoxLoad (const juce::var& box, BoxLoad& load)
{
    auto* object = box.getDynamicObject();
    if (object == nullptr)
        return false;
    const auto filePath = object->getProperty (IDs::filePath).toString();
    if (filePath.isEmpty() || ! isSampleOrLoop (object->getProperty (IDs::type)))
        return false;
    load.box = box;
    load.boxNo = object->getProperty (IDs::id);
    load.output = object->getProperty (IDs::out);
    load.volume = object->hasProperty (IDs::vol) ? (int) object->getProperty (IDs::vol) : 100;
    load.pan = object->getProperty (IDs::pan);
    load.path = LaunchpadData::localFilePath (boxTools.resolvePath (filePath));
    load.description = box.clone();
    load.hadError = object->hasProperty (IDs::error);
    load.wanted = true;
    return true;
}

void SampleLoader::finishBoxLoad (const BoxLoad& load, bool ok)
{
    setVolumePan (load.boxNo, load.volume, load.pan, load.output);

    // A box the device rate alone refused is remembered, and loaded again when the rate allows it.
    std::optional<RateRefusal> refusal;
    if (! ok && load.plan)
    {
        const juce::ScopedLock sl (listLock);
        if (const auto found = refusedByRate.find (load.plan->conversionHash); found != refusedByRate.end())
            refusal = found->second;
    }
    if (LaunchpadData::isGridBox (load.boxNo))
    {
        const juce::ScopedLock sl (context->sampleLock);
        boxesRefusedByRate[(size_t) load.boxNo] = refusal;
    }

    if (! ok || load.hadError)
        withDocument ([&]
                      {
                          if (auto* object = load.box.getDynamicObject())
                          {
                              if (! ok)
                                  object->setProperty (IDs::error, true);
                              else
                                  object->removeProperty (IDs::error);
                          }
                      });

    if (! ok)
    {
        const int page = LaunchpadData::pageOfBox (load.boxNo);
        const int cell = LaunchpadData::slotOfBox (load.boxNo) + 1;
        const auto& shown = load.path;
        bool overLimit = false;
        if (load.plan)
        {
            const juce::ScopedLock sl (listLock);
            overLimit = overMemoryLimit.contains (load.plan->conversionHash);
        }
        const auto reason = overLimit                ? memoryLimitText()
                            : refusal                ? refusal->reason()
                            : juce::File::isAbsolutePath (shown) ? refusalReason (juce::File (shown))
                                                                 : juce::String();
        loadLog.append ("Page: " + juce::String (page + 1) + ", box: " + juce::String (cell) + ", file: "
                            + (shown.isEmpty() ? juce::String ("No file selected") : shown)
                            + (reason.isNotEmpty() ? " (" + reason + ")" : juce::String()) + "\n",
                        ! refusal);
    }
}

void SampleLoader::loadBox (const juce::var& box, bool reload)
{
    BoxLoad load;
    if (! withDocument ([&] { readBoxLoad (box, load); }) || ! load.wanted)
        return;
    const bool ok = loadFileIntoBox (load.path, load.boxNo, load.description, reload);
    // A load the stop cut short failed for no fault of its file.
    if (! ok && shouldStop())
        return;
    finishBoxLoad (load, ok);
}

juce::String SampleLoader::readCacheFolder()
{
    juce::String folder;
    withDocument ([&] { folder = context->appSettings.cacheFolder.getFullPathName(); });
    return folder;
}

bool SampleLoader::loadBoxes (std::vector<BoxLoad>& loads)
{
    const SampleCache cache (readCacheFolder());
    auto jobStopped = [this] { return cancelRequested || threadShouldExit(); };
    // Declared before the workers, so that the workers have ended before the results go.
    std::vector<std::optional<PreparedSample>> results;
    // The tasks hold memory against the bound in list order, as lone loads one after the other
    // would: which boxes of a full project are refused does not depend on the workers' timing.
    // Tasks start in list order, so the earliest task still to reserve is always running.
    std::atomic<int> reservationTurn { 0 };
    std::vector<int> taskOf (loads.size(), -1);

    // One task per conversion the store does not hold yet, in list order; boxes of one file and
    // conversion share it, as a lone load would share the buffer the first of them made.
    std::vector<const BoxLoadPlan*> planned;
    std::map<juce::String, int> taskOfHash, lastTaskOfCopy;
    std::vector<int> after;
    for (size_t i = 0; i < loads.size(); ++i)
    {
        auto& load = loads[i];
        if (! load.wanted)
            continue;
        const auto path = LaunchpadData::localFilePath (load.path);
        if (! LaunchpadData::isAbsoluteFilePath (path))
            continue;
        const auto& plan = load.plan.emplace (BoxLoadPlan::make (path, load.description));
        const auto& hash = plan.conversionHash;
        if (const auto found = taskOfHash.find (hash); found != taskOfHash.end())
        {
            taskOf[i] = found->second;
            continue;
        }
        bool inStore = false;
        {
            const juce::ScopedLock sl (context->sampleLock);
            inStore = findShared (hash) >= 0;
        }
        if (inStore)
            continue;

        const int t = (int) planned.size();
        taskOf[i] = taskOfHash[hash] = t;
        planned.push_back (&plan);
        // Conversions writing one converted copy run in list order: the later ones read the copy.
        int previous = -1;
        if (plan.usesCacheCopy())
        {
            const auto copy = cache.getSampleCacheFile (plan).getFullPathName();
            if (copy.isNotEmpty())
            {
                if (const auto last = lastTaskOfCopy.find (copy); last != lastTaskOfCopy.end())
                    previous = last->second;
                lastTaskOfCopy[copy] = t;
            }
        }
        after.push_back (previous);
    }

    results.resize (planned.size());
    std::optional<ConversionWorkers> workers;
    if (! planned.empty())
    {
        workers.emplace (juce::jmin ((int) planned.size(), ConversionWorkers::workerCount (workerLimit)), jobStopped);
        for (size_t t = 0; t < planned.size(); ++t)
            workers->add ([this, &planned, &results, &cache, &reservationTurn, t] (const ConversionWorkers::StopTest& stop)
                          {
                              juce::AudioFormatManager formats; // the shared one is the loader thread's
                              registerAudioFormats (formats);
                              // A task that ends without reserving (a missing file, a failure)
                              // still passes the turn on.
                              struct Turn
                              {
                                  std::atomic<int>& turn;
                                  const int task;
                                  const ConversionWorkers::StopTest& stop;
                                  bool taken = false;

                                  bool wait() const
                                  {
                                      while (turn.load() != task)
                                      {
                                          if (stop())
                                              return false;
                                          juce::Thread::sleep (1);
                                      }
                                      return true;
                                  }
                                  ~Turn()
                                  {
                                      if (! taken && wait())
                                          turn = task + 1;
                                  }
                              } turn { reservationTurn, (int) t, stop };
                              results[t] = prepareSample (*planned[t], false, cache, formats, stop,
                                                          [this, &turn] (juce::int64 bytes)
                                                          {
                                                              turn.taken = true;
                                                              if (! turn.wait())
                                                                  return MemoryReservation();
                                                              auto reserved = reserveMemory (bytes);
                                                              turn.turn = turn.task + 1;
                                                              return reserved;
                                                          });
                          },
                          after[t]);
    }
    std::vector<bool> taken (planned.size(), false);

    for (size_t i = 0; i < loads.size(); ++i)
    {
        if (shouldStop())
            return false;
        const auto& load = loads[i];
        if (load.setsTempo)
        {
            if (! withDocument ([&] { load.applyTempo (load.box); }))
                return false;
            if (shouldStop())
                return false;
        }
        if (! load.wanted)
            continue;

        // The box keeps sounding until its new buffer is ready.
        std::optional<PreparedSample> prepared;
        const int t = taskOf[i];
        const bool hasTask = t >= 0;
        if (hasTask && ! taken[(size_t) t])
        {
            if (! workers->waitFor (t))
                return false;
            prepared = std::move (results[(size_t) t]);
            results[(size_t) t].reset();
            taken[(size_t) t] = true;
            workers->release (t);
        }

        const bool ok = load.plan && bindToBox (*load.plan, load.boxNo, false, [&]
                                                {
                                                    if (! prepared)
                                                        // Gone from the store since the plan was made: a lone load.
                                                        return hasTask ? -1 : loadAudioFile (*load.plan, false);
                                                    if (shouldStop())
                                                        return -1;
                                                    return storeSample (std::move (*prepared));
                                                });
        // A box whose load the stop cut short failed for no fault of its file.
        if (! ok && shouldStop())
            return false;
        finishBoxLoad (load, ok);
    }
    return true;
}

int SampleLoader::findShared (const juce::String& hash) const
{
    // Audio made at an earlier device rate is not shared: the box is brought to the rate instead.
    const double rate = sampleRate;
    const auto& store = context->sampleStore;
    for (size_t i = 0; i < store.size(); ++i)
    {
        const auto& b = store[i];
        if (b.filePath.isNotEmpty() && b.length != 0 && b.audio.getNumSamples() > 0 && b.conversionHash == hash
            && b.sampleRate == rate)
            return (int) i;
    }
    return -1;
}

bool SampleLoader::loadFileIntoBox (juce::String path, int boxNo, const juce::var& box, bool reload)
{
    path = LaunchpadData::localFilePath (path);
    if (! LaunchpadData::isAbsoluteFilePath (path))
        return false;
    const auto plan = BoxLoadPlan::make (path, box);
    return bindToBox (plan, boxNo, reload, [&] { return loadAudioFile (plan, reload); });
}

bool SampleLoader::bindToBox (const BoxLoadPlan& plan, int boxNo, bool reload, const std::function<int()>& makeBuffer)
{
    int index = -1;
    if (! reload)
    {
        const juce::ScopedLock sl (context->sampleLock);
        index = findShared (plan.conversionHash);
    }

    // The box keeps its old voice while the new audio is made, so that nothing sees it without one
    // and loads it a second time meanwhile.
    if (index == -1)
    {
        // A file that cannot be decoded (a failed allocation included) is an error on that file alone.
        try
        {
            index = makeBuffer();
        }
        catch (...)
        {
            index = -1;
        }
        // A load its stop cut short leaves the box as it was, playing what it played: the job that
        // asked is being abandoned, and nothing about the file is known.
        if (index < 0 && shouldStop())
            return false;
    }

    bool hadVoice;
    {
        const juce::ScopedLock sl (context->sampleLock);
        hadVoice = context->hasSampleVoice (boxNo);
    }
    // The sample player's stop takes the lock itself.
    if (hadVoice && onStopSample)
        onStopSample (boxNo);

    bool installed = false;
    {
        // One box, one voice: every voice the box has goes, in the same step that installs the new one.
        const juce::ScopedLock sl (context->sampleLock);
        while (context->hasSampleVoice (boxNo))
            context->removeSampleVoice (boxNo);
        if (juce::isPositiveAndBelow (index, (int) context->sampleStore.size()))
        {
            const auto& buffer = context->sampleStore[(size_t) index];
            if (buffer.audio.getNumSamples() > 0)
            {
                SampleVoice voice;
                voice.bufferIndex = index;
                voice.boxNo = boxNo;
                voice.end = (int) buffer.length;
                context->voices.push_back (voice);
                installed = true;
            }
        }
    }

    // Inside a loader job pruning waits for the job's end; skip the trip to the document then.
    if (hadVoice && ! context->isLoadingSamples())
        withDocument ([this] { context->pruneSampleVoices(); });
    return installed;
}

int SampleLoader::loadAudioFile (const BoxLoadPlan& plan, bool reload)
{
    if (shouldStop())
        return -1;
    const SampleCache cache (readCacheFolder());
    auto prepared = prepareSample (plan, reload, cache, formatManager, [this] { return shouldStop(); });
    if (! prepared)
        return -1;
    return storeSample (std::move (*prepared));
}

std::optional<SampleLoader::PreparedSample> SampleLoader::prepareSample (const BoxLoadPlan& plan, bool reload,
                                                                          const SampleCache& cache,
                                                                          juce::AudioFormatManager& formats,
                                                                          const std::function<bool()>& stop,
                                                                          const Reserve& reserve)
{
    {
        // What the last load of this conversion met says nothing about this one.
        const juce::ScopedLock sl (listLock);
        refusedByRate.erase (plan.conversionHash);
    }
    if (stop())
        return {};

    const auto& path = plan.path;
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};
    const auto& file = plan.file;
    if (! file.existsAsFile())
        return {};

    setCurrentFileName (file.getFileName());
    setStatusText ("Loading file");

    const auto& request = plan.request;
    const bool convertible = plan.usesCacheCopy();
    const auto copy = convertible ? cache.getSampleCacheFile (plan) : juce::File();

    std::unique_ptr<juce::AudioFormatReader> reader;
    bool fromCache = false;
    SampleCache::SourceHeader source;
    if (convertible)
    {
        if (reload)
            copy.deleteFile();
        reader = cache.openCopy (plan, formats, &source);
        fromCache = reader != nullptr;
    }
    if (reader == nullptr)
        reader.reset (createAudioReader (formats, file));
    if (reader == nullptr || ! isPlausibleSampleRate (reader->sampleRate))
        return {};
    // The header's length only once checked against the bytes the file holds.
    const auto readable = readableLength (*reader, (fromCache ? copy : file).getSize());
    if (readable <= 0 || readable > INT_MAX)
        return {};
    // Every buffer the conversion will make is sized before the first one is allocated.
    const double deviceRate = sampleRate;
    const bool stretches = ! fromCache && convertible;
    const auto converted = SampleConverter::convertedLength (readable, (int) reader->numChannels, reader->sampleRate,
                                                             request, stretches, deviceRate);
    if (! converted)
    {
        if (const auto refusal = refusedOnlyByRate (readable, (int) reader->numChannels, reader->sampleRate, request,
                                                    stretches, deviceRate))
        {
            const juce::ScopedLock sl (listLock);
            refusedByRate[plan.conversionHash] = *refusal;
        }
        return {};
    }
    // The whole project's audio stays within memoryLimit: the decoded file or its converted result,
    // whichever is larger, is held against it before either is allocated.
    const auto bytes = juce::jmax (readable, *converted) * juce::jmax (1, (int) reader->numChannels) * (juce::int64) sizeof (float);
    auto memory = reserve ? reserve (bytes) : reserveMemory (bytes);
    if (! memory)
    {
        const juce::ScopedLock sl (listLock);
        overMemoryLimit.addIfNotAlreadyThere (plan.conversionHash);
        return {};
    }
    if (stop())
        return {};

    PreparedSample prepared;
    prepared.memory = std::move (memory);
    auto& buffer = prepared.buffer;
    buffer.fromCache = fromCache;
    buffer.conversionHash = plan.conversionHash;
    buffer.numChannels = (int) reader->numChannels;
    // The source's header as readSampleInfo gives it (a copy has the source's rate): what the box
    // editors and a conversion to a loop learn of the file without opening it again.
    takeFileMetadata (fromCache ? source.metadata : reader->metadataValues, buffer);
    buffer.sourceLength = (juce::uint32) juce::jmin (fromCache ? source.length : readable, (juce::int64) INT_MAX);
    buffer.sourceDuration = buffer.sourceLength / reader->sampleRate;

    buffer.filePath = path;
    buffer.sampleRate = reader->sampleRate;
    const int length = (int) readable;
    buffer.audio.setSize (buffer.numChannels, length);
    // Read in pieces so that a stop request does not wait for a long file to be decoded.
    for (int start = 0; start < length; start += decodeChunk)
    {
        if (stop())
            return {};
        const int count = juce::jmin (decodeChunk, length - start);
        if (! reader->read (&buffer.audio, start, count, start, true, true))
            return {};
    }

    const bool needsResample = deviceRate != reader->sampleRate;
    if (stop())
        return {};

    SampleConverter converter;
    converter.onStatus = [this] (const juce::String& text) { setStatusText (text); };
    converter.shouldStop = stop;

    if (! fromCache && convertible)
    {
        if (stop())
            return {};
        const bool stretched = converter.timeStretch (buffer.audio, buffer.sampleRate, request.tempoRatio,
                                                      (float) request.transpose, deviceRate);
        ++stretchCount;
        // A stretch cut short is incomplete: neither cached nor kept.
        if (! stretched)
            return {};
        const auto written = cache.writeCacheFile (buffer.audio, buffer.sampleRate, plan, stop);
        if (written != juce::File())
            prepared.writtenCopy = written.getFullPathName();
    }

    // Every step below ends at a stop request with its audio unfinished: the load is then dropped,
    // and no box plays part of a conversion.
    if (request.hasStretch && ! converter.changeSpeed (buffer.audio, request.stretch))
        return {};
    if (! converter.applyFilters (buffer.audio, buffer.sampleRate, request))
        return {};
    if (needsResample)
    {
        setStatusText ("Resample file");
        if (! converter.resample (buffer.audio, buffer.sampleRate, deviceRate))
            return {};
    }

    buffer.length = (juce::uint32) buffer.audio.getNumSamples();
    buffer.duration = buffer.length / deviceRate;
    if (convertible)
        buffer.cacheFile = copy == juce::File() ? juce::String() : copy.getFullPathName();
    return prepared;
}

int SampleLoader::storeSample (PreparedSample&& prepared)
{
    if (prepared.writtenCopy.isNotEmpty())
    {
        const juce::ScopedLock sl (listLock);
        cacheFiles.add (prepared.writtenCopy);
    }

    // The reservation ends in the same step the store takes the buffer: counted once, never twice
    // nor not at all.
    const juce::ScopedLock sl (context->sampleLock);
    auto& store = context->sampleStore;
    for (size_t i = 0; i < store.size(); ++i)
    {
        if (store[i].filePath.isEmpty())
        {
            store[i] = std::move (prepared.buffer);
            prepared.memory.release();
            return (int) i;
        }
    }
    store.push_back (std::move (prepared.buffer));
    prepared.memory.release();
    return (int) store.size() - 1;
}

juce::int64 SampleLoader::storeBytes() const
{
    juce::int64 bytes = 0;
    for (const auto& b : context->sampleStore)
        if (b.filePath.isNotEmpty())
            bytes += (juce::int64) b.audio.getNumChannels() * b.audio.getNumSamples() * (juce::int64) sizeof (float);
    return bytes;
}

SampleLoader::MemoryReservation SampleLoader::reserveMemory (juce::int64 bytes)
{
    // Under the sample lock the store cannot change between the sum and the reservation, and two
    // loads reserving at once see each other's share.
    const juce::ScopedLock sl (context->sampleLock);
    if (storeBytes() + reservedBytes.load() + bytes > memoryLimit.load())
        return {};
    reservedBytes += bytes;
    return MemoryReservation (reservedBytes, bytes);
}

juce::int64 SampleLoader::defaultMemoryLimit()
{
    // A quarter of the machine's memory leaves the rest to the host, its other plug-ins and the
    // system; the floor lets a small machine still load a project, the ceiling keeps a very large
    // one from lending a project more than it could want.
    constexpr juce::int64 floorMb = 512, ceilingMb = 32768;
    juce::int64 limitMb = juce::jlimit (floorMb, ceilingMb, (juce::int64) juce::SystemStats::getMemorySizeInMegabytes() / 4);
    if (const char* env = std::getenv ("VELBROOK_SAMPLE_MEMORY_MB"))
    {
        const auto fromEnv = juce::String (env).getLargeIntValue();
        if (fromEnv > 0)
            limitMb = juce::jmin (limitMb, fromEnv);
    }
    return limitMb << 20;
}

juce::String SampleLoader::memoryLimitText() const
{
    return "the samples of the project would take more memory than they may use (at most "
           + juce::String (memoryLimit.load() >> 20) + " MB)";
}

//==============================================================================
SampleFile SampleLoader::loadSampleFile (const juce::String& path, int boxNo)
{
    const auto p = LaunchpadData::localFilePath (path);
    if (! loadFileIntoBox (p, boxNo, {}, false))
        return SampleFile ("The file '" + p + "' cannot be loaded.");

    SampleBuffer loaded; // the fields describeSampleFile reads; the audio stays in the store
    {
        const juce::ScopedLock sl (context->sampleLock);
        if (! context->hasSampleVoice (boxNo))
            return SampleFile ("The file '" + p + "' was loaded but the sample record was not found.");
        const int index = context->getSampleVoice (boxNo).bufferIndex;
        if (! juce::isPositiveAndBelow (index, (int) context->sampleStore.size()))
            return SampleFile ("The file '" + p + "' was loaded but its bufferID is invalid.");
        const auto& b = context->sampleStore[(size_t) index];
        if (b.filePath.isEmpty() || b.length == 0)
            return SampleFile ("The file '" + p + "' was loaded but the buffer is empty.");
        loaded.length = b.length;
        loaded.duration = b.duration;
        loaded.fileBpm = b.fileBpm;
        loaded.keySignature = b.keySignature;
        loaded.metadataJson = b.metadataJson;
    }
    return describeSampleFile (path, boxNo, loaded);
}

SampleFile SampleLoader::probeSampleFile (const juce::String& path)
{
    const auto info = readSampleInfo (path);
    if (info.length == 0)
        return SampleFile ("The file '" + info.filePath + "' cannot be loaded.");
    return describeSampleFile (path, 0, info);
}

SampleFile SampleLoader::probeBoxFile (const juce::String& path, int boxNo)
{
    if (auto loaded = describeLoadedBoxFile (path, boxNo))
        return std::move (*loaded);
    return probeSampleFile (path);
}

std::optional<SampleFile> SampleLoader::describeLoadedBoxFile (const juce::String& path, int boxNo)
{
    const auto p = LaunchpadData::localFilePath (path);
    SampleBuffer info; // the fields describeSampleFile reads, without the audio
    {
        const juce::ScopedLock sl (context->sampleLock);
        const int index = context->hasSampleVoice (boxNo) ? context->getSampleVoice (boxNo).bufferIndex : -1;
        if (juce::isPositiveAndBelow (index, (int) context->sampleStore.size()))
        {
            const auto& b = context->sampleStore[(size_t) index];
            if (b.filePath == p && b.sourceLength > 0)
            {
                info.length = b.sourceLength;
                info.duration = b.sourceDuration;
                info.fileBpm = b.fileBpm;
                info.keySignature = b.keySignature;
                info.metadataJson = b.metadataJson;
            }
        }
    }
    if (info.length == 0 || ! juce::File::isAbsolutePath (p) || ! juce::File (p).existsAsFile())
        return std::nullopt;
    return describeSampleFile (path, 0, info);
}

SampleFile SampleLoader::describeSampleFile (const juce::String& path, int boxNo, const SampleBuffer& loaded)
{
    // Names split at either separator (Windows-made paths and this system's paths alike), unless
    // the path names a file as written, where a '\\' is part of its name.
    const auto p = LaunchpadData::localFilePath (path);
    const int lastSeparator = p.lastIndexOfChar ('/');
    const int lastDot = p.lastIndexOfChar ('.');

    SampleFile sf;
    sf.name = lastDot > lastSeparator + 1 ? p.substring (lastSeparator + 1, lastDot) : p.substring (lastSeparator + 1);
    sf.format = lastDot > lastSeparator ? p.substring (lastDot) : juce::String();
    if (juce::File::isAbsolutePath (p))
        sf.fileSize = juce::jmax ((juce::int64) 0, juce::File (p).getSize());
    sf.sizeText = juce::File::descriptionOfSizeInBytes (sf.fileSize);

    int projectBpm = 100, beatsPerBar = 4;
    withDocument ([&]
                  {
                      projectBpm = LaunchpadData::projectTempo (context->settings.getProperty (IDs::bpm, 100));
                      beatsPerBar = context->settings.getProperty (IDs::timeSigNumerator, 4);
                  });

    sf.ok = true;
    sf.boxNo = boxNo;
    sf.path = path;
    sf.lengthInSamples = (double) loaded.length;
    sf.duration = loaded.duration;
    sf.fileBpm = loaded.fileBpm;
    sf.bpm = sf.obpm = (int) nameParser.detectBpm (path, sf.duration, sf.fileBpm, projectBpm);
    sf.length = barsFromLength (sf.duration, sf.bpm, beatsPerBar);

    const auto info = nameParser.analyse (path, projectBpm);
    sf.label = info.label;
    sf.group = info.group;
    sf.color = info.color;
    sf.icon = info.icon;
    sf.instrument = mapInstrumentCode (info.instrumentClass);
    sf.loop = info.instrumentClass != effectsClass;

    // A key written in the name wins over the file's key signature.
    if (info.key.isNotEmpty() && getKeyCode (info.key) != 0)
        sf.key = getKeyCode (info.key);
    else if (loaded.keySignature.isNotEmpty())
        sf.key = parseKeyName (loaded.keySignature);

    // A description an earlier save wrote into the file wins over the estimates; it arrives
    // validated, holding only known keys with usable values.
    const auto description = parseMetadataJson (loaded.metadataJson);
    if (auto* stored = description.getDynamicObject())
    {
        auto has = [stored] (const juce::Identifier& id) { return stored->hasProperty (id); };
        if (has (IDs::name) && stored->getProperty (IDs::name).toString().isNotEmpty())
            sf.label = stored->getProperty (IDs::name).toString();
        if (has (IDs::icon))
            sf.icon = stored->getProperty (IDs::icon);
        if (has (IDs::color))
            sf.color = stored->getProperty (IDs::color);
        if (has (IDs::instrument))
            sf.instrument = stored->getProperty (IDs::instrument);
        if (has (IDs::key))
            sf.key = stored->getProperty (IDs::key);
        if (has (IDs::group))
            sf.group = stored->getProperty (IDs::group);
        if (has (IDs::length))
            sf.length = stored->getProperty (IDs::length);
        if (has (IDs::obpm))
            sf.bpm = sf.obpm = stored->getProperty (IDs::obpm);
        if (has (IDs::loop))
            sf.loop = stored->getProperty (IDs::loop);
    }

    sf.badLoopLength = ! BoxTools::loopLengthMatches (beatsPerBar, sf.bpm, sf.length, sf.duration);
    return sf;
}

void SampleLoader::setVolumePan (int boxNo, int volume, int pan, int output)
{
    const float g = (float) volume / 100.0f;
    float left = g, right = g;
    if (pan > 0)
        left = (float) (100 - pan) * g / 100.0f;
    else if (pan < 0)
        right = (float) (pan + 100) * g / 100.0f;

    const juce::ScopedLock sl (context->sampleLock);
    auto apply = [&] (int n)
    {
        const int index = context->indexOfSampleVoice (n);
        if (index < 0)
            return;
        auto& voice = context->voices[(size_t) index];
        voice.leftGain = left;
        voice.rightGain = right;
        voice.output = output;
        voice.velocitySensitive = true;
    };

    apply (boxNo);
    if (LaunchpadData::isGridBox (boxNo))
        for (int k = 1; k <= 8; ++k)
            apply (boxNo + LaunchpadData::numBoxes * k);
}

SampleBuffer SampleLoader::readSampleInfo (const juce::String& path)
{
    SampleBuffer info;
    info.filePath = LaunchpadData::localFilePath (path);
    if (info.filePath.isEmpty() || ! juce::File::isAbsolutePath (info.filePath) || ! juce::File (info.filePath).existsAsFile())
        return info;

    const juce::File file (info.filePath);
    std::unique_ptr<juce::AudioFormatReader> reader (createAudioReader (formatManager, file));
    if (reader == nullptr || ! isPlausibleSampleRate (reader->sampleRate))
        return info;
    const auto readable = readableLength (*reader, file.getSize());
    if (readable <= 0)
        return info;
    info.numChannels = (int) reader->numChannels;
    info.sampleRate = reader->sampleRate;
    info.length = (juce::uint32) juce::jmin (readable, (juce::int64) INT_MAX);
    info.duration = info.sampleRate > 0.0 ? info.length / info.sampleRate : 0.0;
    takeFileMetadata (reader->metadataValues, info);
    return info;
}

void SampleLoader::deleteBufferFile (int boxNo)
{
    juce::String copy;
    {
        const juce::ScopedLock sl (context->sampleLock);
        if (! context->hasSampleVoice (boxNo))
            return;
        const int index = context->getSampleVoice (boxNo).bufferIndex;
        if (! juce::isPositiveAndBelow (index, (int) context->sampleStore.size()))
            return;
        auto& buffer = context->sampleStore[(size_t) index];
        copy = buffer.cacheFile;
        buffer.cacheFile.clear();
    }
    if (copy.isNotEmpty() && juce::File::isAbsolutePath (copy))
    {
        const juce::File file (copy);
        if (file.existsAsFile())
            file.deleteFile();
    }
}

//==============================================================================
juce::String SampleLoader::getStatusText() const { return statusText.get(); }
void SampleLoader::setStatusText (const juce::String& text) { statusText.set (text); }
juce::String SampleLoader::getCurrentFileName() const { return currentFileName.get(); }
void SampleLoader::setCurrentFileName (const juce::String& text) { currentFileName.set (text); }
juce::String SampleLoader::getLoadLog() const { return loadLog.get(); }
juce::String SampleLoader::takeLoadLog() { return loadLog.take().lines; }
SampleLoader::LoadErrors SampleLoader::takeLoadErrors() { return loadLog.take(); }

juce::StringArray SampleLoader::getSkippedFiles() const
{
    const juce::ScopedLock sl (listLock);
    return skippedFiles;
}

juce::StringArray SampleLoader::getFailedFiles() const
{
    const juce::ScopedLock sl (listLock);
    return failedFiles;
}

juce::String SampleLoader::failedFilesMessage (const juce::StringArray& failed)
{
    if (failed.isEmpty())
        return {};
    return "Warning! Some files were not loaded properly.\n\n" + failed.joinIntoString ("\n") + "\n";
}

juce::String SampleLoader::whyUnreadable (const juce::File& file)
{
    if (! file.existsAsFile())
        return "the file does not exist";
    if (const auto reason = openFailure (file); reason.isNotEmpty())
        return "it cannot be read (" + reason + ")";
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr)
    {
        const auto refused = refusalReason (file);
        return refused.isNotEmpty() ? refused : "it is not an audio file in a format this program reads, or it is damaged";
    }
    if (! isPlausibleSampleRate (reader->sampleRate))
        return "its sample rate (" + juce::String (reader->sampleRate) + " Hz) is not usable";
    const auto readable = readableLength (*reader, file.getSize());
    if (readable <= 0)
        return "it holds no audio";
    if (! SampleConverter::convertedLength (readable, (int) reader->numChannels, reader->sampleRate, {}, false, sampleRate))
    {
        if (const auto refusal = refusedOnlyByRate (readable, (int) reader->numChannels, reader->sampleRate, {}, false, sampleRate))
            return refusal->reason();
        return "it holds more audio than a box can load (" + juce::String (readable / reader->sampleRate / 60.0, 1)
               + " minutes at " + juce::String (juce::roundToInt (reader->sampleRate)) + " Hz; at most "
               + juce::String (SampleConverter::maxLoadSeconds / 60.0, 0) + " minutes)";
    }
    {
        const auto hash = BoxLoadPlan::make (file.getFullPathName(), {}).conversionHash;
        const juce::ScopedLock sl (listLock);
        if (overMemoryLimit.contains (hash))
            return memoryLimitText();
    }
    return "its audio data could not be decoded (the file is damaged)";
}

juce::StringArray SampleLoader::getCacheFiles() const
{
    const juce::ScopedLock sl (listLock);
    return cacheFiles;
}

void SampleLoader::clearCacheFiles()
{
    const juce::ScopedLock sl (listLock);
    cacheFiles.clear();
}
