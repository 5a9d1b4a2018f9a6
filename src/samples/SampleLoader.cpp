#include "samples/SampleLoader.h"
#include "model/Context.h"
#include "model/DocumentAccess.h"
#include "model/Identifiers.h"
#include "samples/ConversionKey.h"
#include "samples/ConversionRequest.h"
#include "samples/SampleCache.h"
#include "samples/SampleCodes.h"
#include "samples/SampleConverter.h"
#include "samples/AudioFormats.h"
#include "samples/SampleMetadata.h"
#include <climits>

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
      boxTools (&c)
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

bool SampleLoader::updateBpmAsync (juce::Array<int> boxNumbers, int tempo, std::function<void()> onDone)
{
    // A tempo of 0 or below would write an infinite tempo ratio into the boxes.
    if (busy || boxNumbers.isEmpty() || tempo <= 0)
        return false;
    bpmBoxList = std::move (boxNumbers);
    newBpm = tempo;
    onBpmDone = std::move (onDone);
    startJob (jobUpdateBpm);
    return true;
}

void SampleLoader::stopLoading()
{
    if (! busy)
        return;

    // Decoding and conversion test for a stop between pieces of work, so the run ends within a
    // fraction of a second. The thread is never killed: it may hold the sample lock. Should it
    // outlast the wait, it keeps the loader busy until its own end steps run.
    cancelRequested = true;
    signalThreadShouldExit();
    if (! waitForThreadToExit (stopWaitMs))
        return;

    onBpmDone = nullptr;
    onLoopDone = nullptr;
    // The stopped run could not reach the document to prune; the voices and buffers that no box
    // uses are dropped here instead.
    context->loaderRunning = false;
    withDocument ([this] { context->pruneSampleVoices(); });
    // A stop concerns the job that was running: loads made later on other threads must not see it.
    cancelRequested = false;
    busy = false;
}

void SampleLoader::finishJob()
{
    onLoopDone = nullptr;
    onSampleDone = nullptr;
    onBpmDone = nullptr;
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

    // One trip to the document finds the boxes with audio; each is read again when its turn comes.
    std::vector<juce::var> boxes;
    if (! withDocument ([&]
                        {
                            for (int n = 1; n <= LaunchpadData::numBoxes; ++n)
                            {
                                const auto& box = boxTools.getBoxVar (n);
                                if (isSampleOrLoop (box[IDs::type]) && box[IDs::filePath].toString().isNotEmpty())
                                    boxes.push_back (box);
                            }
                        }))
        return;

    for (const auto& box : boxes)
    {
        if (threadShouldExit() || cancelRequested)
            return;
        loadBox (box);
    }

    if (! shouldStop())
        withDocument ([this] { context->timelineBuilder.rebuild(); });
}

void SampleLoader::loadBoxList()
{
    for (int n : boxList)
    {
        if (shouldStop())
            return;
        juce::var box;
        if (! withDocument ([&] { box = boxTools.getBoxVar (n); }))
            return;
        loadBox (box);
    }

    if (! shouldStop())
        withDocument ([this] { context->timelineBuilder.rebuild(); });
}

bool SampleLoader::isLoadableAudioFile (const juce::File& file)
{
    static const juce::StringArray extensions { ".wav", ".aif", ".aiff", ".mp3", ".ogg", ".caf" };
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
    // quickly inside the decoding, and the completion is still posted), a failed file leaves the
    // next one the same box, and the boxes become loop boxes.
    setStatusText (loops ? "Loading loops" : "Loading samples");
    auto stopped = [this, loops] { return ! loops && shouldStop(); };
    const int first = targetBox;
    juce::Array<int> boxes;
    SampleFile result;
    {
        const juce::ScopedLock sl (listLock);
        skippedFiles.clear();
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
            toRestore.add (targetBox);
            if (! loops && ! withDocument ([&] { targetBox = boxTools.nextEmptyBox (targetBox); }))
                return;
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

    for (int n : toRestore)
    {
        juce::var box;
        if (shouldStop() || ! withDocument ([&] { box = boxTools.getBoxVar (n); }))
            break;
        loadBox (box);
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
    for (int n : bpmBoxList)
    {
        if (shouldStop())
            return;

        juce::var box;
        bool convert = false;
        if (! withDocument ([&]
                            {
                                box = boxTools.getBoxVar (n);
                                auto* object = box.getDynamicObject();
                                if (object == nullptr || ! isSampleOrLoop (object->getProperty (IDs::type)))
                                    return;
                                const int bpm = object->hasProperty (IDs::bpm) ? (int) object->getProperty (IDs::bpm) : 120;
                                const int obpm = object->hasProperty (IDs::obpm) ? (int) object->getProperty (IDs::obpm) : bpm;
                                if (obpm == newBpm)
                                    object->removeProperty (IDs::tempoRatio);
                                else
                                    object->setProperty (IDs::tempoRatio, (double) obpm / newBpm);
                                object->setProperty (IDs::bpm, newBpm);
                                convert = true;
                            }))
            return;

        if (! convert)
            continue;
        if (shouldStop())
            return;
        loadBox (box);
    }

    if (! shouldStop() && onBpmDone)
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

//==============================================================================
void SampleLoader::loadBox (const juce::var& box, bool reload)
{
    juce::String path;
    juce::var description;
    int boxNo = 0, volume = 100, pan = 0, output = 0;
    bool wanted = false, hadError = false;

    if (! withDocument ([&]
                        {
                            auto* object = box.getDynamicObject();
                            if (object == nullptr)
                                return;
                            const auto filePath = object->getProperty (IDs::filePath).toString();
                            if (filePath.isEmpty() || ! isSampleOrLoop (object->getProperty (IDs::type)))
                                return;
                            boxNo = object->getProperty (IDs::id);
                            output = object->getProperty (IDs::out);
                            volume = object->hasProperty (IDs::vol) ? (int) object->getProperty (IDs::vol) : 100;
                            pan = object->getProperty (IDs::pan);
                            path = boxTools.resolvePath (filePath.replaceCharacter ('\\', '/'));
                            // The conversion reads the description while the document may change.
                            description = box.clone();
                            hadError = object->hasProperty (IDs::error);
                            wanted = true;
                        }))
        return;
    if (! wanted)
        return;

    const bool ok = loadFileIntoBox (path, boxNo, description, reload);
    setVolumePan (boxNo, volume, pan, output);

    if (! ok || hadError)
        withDocument ([&]
                      {
                          if (auto* object = box.getDynamicObject())
                          {
                              if (! ok)
                                  object->setProperty (IDs::error, true);
                              else
                                  object->removeProperty (IDs::error);
                          }
                      });

    if (! ok)
    {
        const int page = LaunchpadData::pageOfBox (boxNo);
        const int cell = LaunchpadData::slotOfBox (boxNo) + 1;
        const auto shown = path.replaceCharacter ('\\', '/');
        loadLog.append ("Page: " + juce::String (page + 1) + ", box: " + juce::String (cell) + ", file: "
                        + (shown.isEmpty() ? juce::String ("No file selected") : shown) + "\n");
    }
}

bool SampleLoader::loadFileIntoBox (juce::String path, int boxNo, const juce::var& box, bool reload)
{
    path = path.replaceCharacter ('\\', '/');
    if (! LaunchpadData::isAbsoluteFilePath (path))
        return false;

    int index = -1;
    if (! reload)
    {
        const auto hash = getConversionHash (path, box);
        const juce::ScopedLock sl (context->sampleLock);
        for (size_t i = 0; i < context->sampleStore.size(); ++i)
        {
            const auto& b = context->sampleStore[i];
            if (b.filePath.isNotEmpty() && b.length != 0 && b.audio.getNumSamples() > 0 && b.conversionHash == hash)
            {
                index = (int) i;
                break;
            }
        }
    }

    bool hadVoice;
    {
        const juce::ScopedLock sl (context->sampleLock);
        hadVoice = context->hasSampleVoice (boxNo);
    }
    if (hadVoice)
    {
        // The sample player's stop takes the lock itself.
        if (onStopSample)
            onStopSample (boxNo);
        const juce::ScopedLock sl (context->sampleLock);
        context->removeSampleVoice (boxNo);
    }

    if (index == -1)
    {
        // A file that cannot be decoded (a failed allocation included) is an error on that file alone.
        try
        {
            index = loadAudioFile (path, box, reload);
        }
        catch (...)
        {
            index = -1;
        }
        if (index == -1)
            return false;
    }

    {
        const juce::ScopedLock sl (context->sampleLock);
        if (! juce::isPositiveAndBelow (index, (int) context->sampleStore.size()))
            return false;
        const auto& buffer = context->sampleStore[(size_t) index];
        if (buffer.audio.getNumSamples() < 1)
            return false;
        SampleVoice voice;
        voice.bufferIndex = index;
        voice.boxNo = boxNo;
        voice.end = (int) buffer.length;
        context->voices.push_back (voice);
    }

    // Inside a loader job pruning waits for the job's end; skip the trip to the document then.
    if (hadVoice && ! context->isLoadingSamples())
        withDocument ([this] { context->pruneSampleVoices(); });
    return true;
}

int SampleLoader::loadAudioFile (juce::String path, const juce::var& box, bool reload)
{
    if (shouldStop())
        return -1;

    path = path.replaceCharacter ('\\', '/');
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return -1;
    const juce::File file (path);
    if (! file.existsAsFile())
        return -1;

    setCurrentFileName (file.getFileName());
    setStatusText ("Loading file");

    const auto request = ConversionRequest::fromBox (box);
    const bool convertible = request.hasTranspose || request.hasTempoRatio;

    juce::String cacheFolder;
    withDocument ([&] { cacheFolder = context->appSettings.cacheFolder.getFullPathName(); });
    const SampleCache cache (cacheFolder);

    std::unique_ptr<juce::AudioFormatReader> reader;
    bool fromCache = false;
    if (convertible)
    {
        if (reload)
            cache.getSampleCacheFile (file, box).deleteFile();
        reader = cache.openCopy (file, box, formatManager);
        fromCache = reader != nullptr;
    }
    if (reader == nullptr)
        reader.reset (formatManager.createReaderFor (file));
    if (reader == nullptr || ! isPlausibleSampleRate (reader->sampleRate))
        return -1;
    // The header's length only once checked against the bytes the file holds.
    const auto readable = readableLength (*reader, (fromCache ? cache.getSampleCacheFile (file, box) : file).getSize());
    if (readable <= 0 || readable > INT_MAX)
        return -1;
    if (shouldStop())
        return -1;

    SampleBuffer buffer;
    buffer.fromCache = fromCache;
    buffer.conversionHash = getConversionHash (path, box);
    buffer.numChannels = (int) reader->numChannels;
    takeFileMetadata (reader->metadataValues, buffer);

    buffer.filePath = path;
    buffer.sampleRate = reader->sampleRate;
    const int length = (int) readable;
    buffer.audio.setSize (buffer.numChannels, length);
    // Read in pieces so that a stop request does not wait for a long file to be decoded.
    for (int start = 0; start < length; start += decodeChunk)
    {
        if (shouldStop())
            return -1;
        const int count = juce::jmin (decodeChunk, length - start);
        if (! reader->read (&buffer.audio, start, count, start, true, true))
            return -1;
    }

    const double deviceRate = sampleRate;
    const bool needsResample = deviceRate != reader->sampleRate;
    if (shouldStop())
        return -1;

    SampleConverter converter;
    converter.onStatus = [this] (const juce::String& text) { setStatusText (text); };
    converter.shouldStop = [this] { return shouldStop(); };

    if (! fromCache && convertible)
    {
        if (shouldStop())
            return -1;
        converter.timeStretch (buffer.audio, buffer.sampleRate, request.tempoRatio, (float) request.transpose, deviceRate);
        if (shouldStop())
            return -1;
        const auto written = cache.writeCacheFile (buffer.audio, buffer.sampleRate, file, box);
        if (written != juce::File())
        {
            const juce::ScopedLock sl (listLock);
            cacheFiles.add (written.getFullPathName());
        }
    }

    if (request.hasStretch)
        converter.changeSpeed (buffer.audio, request.stretch);
    converter.applyFilters (buffer.audio, buffer.sampleRate, request);
    if (needsResample)
    {
        setStatusText ("Resample file");
        SampleConverter::resample (buffer.audio, buffer.sampleRate, deviceRate);
    }

    buffer.length = (juce::uint32) buffer.audio.getNumSamples();
    buffer.duration = buffer.length / deviceRate;
    if (convertible)
    {
        const auto copy = cache.getSampleCacheFile (juce::File (buffer.filePath), box);
        buffer.cacheFile = copy == juce::File() ? juce::String() : copy.getFullPathName();
    }

    const juce::ScopedLock sl (context->sampleLock);
    auto& store = context->sampleStore;
    for (size_t i = 0; i < store.size(); ++i)
    {
        if (store[i].filePath.isEmpty())
        {
            store[i] = std::move (buffer);
            return (int) i;
        }
    }
    store.push_back (std::move (buffer));
    return (int) store.size() - 1;
}

//==============================================================================
SampleFile SampleLoader::loadSampleFile (const juce::String& path, int boxNo)
{
    const auto p = path.replaceCharacter ('\\', '/');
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

SampleFile SampleLoader::describeSampleFile (const juce::String& path, int boxNo, const SampleBuffer& loaded)
{
    // Names split at either separator: Windows-made paths and this system's paths alike.
    const auto p = path.replaceCharacter ('\\', '/');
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
    info.filePath = path.replaceCharacter ('\\', '/');
    if (info.filePath.isEmpty() || ! juce::File::isAbsolutePath (info.filePath) || ! juce::File (info.filePath).existsAsFile())
        return info;

    const juce::File file (info.filePath);
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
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
juce::String SampleLoader::takeLoadLog() { return loadLog.take(); }

juce::StringArray SampleLoader::getSkippedFiles() const
{
    const juce::ScopedLock sl (listLock);
    return skippedFiles;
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
