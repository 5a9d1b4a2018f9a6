#include "mediaexplorer/MediaExplorerParser.h"
#include "mediaexplorer/WorkerStop.h"

#include "model/LaunchpadData.h"
#include "samples/AudioFormats.h"
#include "samples/LoopDetection.h"
#include "samples/SampleCodes.h"
#include "samples/SampleMetadata.h"
#include "samples/VorbisComments.h"

#include <juce_events/juce_events.h>

MediaExplorerParser::Workspace::Workspace()
{
    registerAudioFormats (formats);
}

//==============================================================================
MediaExplorerParser::MediaExplorerParser() : juce::Thread ("MediaExplorerParser") {}

MediaExplorerParser::~MediaExplorerParser()
{
    WorkerStop::stopBeforeDestruction (*this, stopTimeoutMs);
}

bool MediaExplorerParser::start (std::vector<juce::String> newFiles, int bpm, std::vector<MediaExplorerFileData> known,
                                 std::vector<int> indices)
{
    if (! stop())
        return false; // the old run still reads `files`

    files = std::move (newFiles);
    projectBpm = bpm;
    known.resize (files.size());
    const int count = indices.empty() ? (int) files.size() : (int) indices.size();
    {
        const juce::ScopedLock sl (lock);
        results = std::move (known);
        pending = std::move (indices);
    }
    ++runNumber;
    totalCount = count;
    parsedCount = 0;
    running = true;
    if (! startThread())
    {
        running = false;
        postCompletion();
    }
    return true;
}

bool MediaExplorerParser::stop (int timeoutMs)
{
    // The passes test for the request at every segment, so this is normally quick.
    return WorkerStop::stopWithin (*this, timeoutMs);
}

void MediaExplorerParser::getResults (std::vector<MediaExplorerFileData>& out) const
{
    const juce::ScopedLock sl (lock);
    out = results;
}

// A helper of a run: analyses items beside the parser's own thread until the list is done.
class MediaExplorerParser::Helper : public juce::Thread
{
public:
    explicit Helper (std::function<void()> b) : juce::Thread ("MediaExplorerParser helper"), body (std::move (b)) {}
    ~Helper() override { waitForThreadToExit (-1); } // the run has waited for it already

private:
    void run() override { body(); }
    std::function<void()> body;
};

int MediaExplorerParser::workerCount (int limit)
{
    int n = juce::jlimit (1, maxWorkers, juce::SystemStats::getNumCpus());
    if (limit > 0)
        n = juce::jmin (n, limit);
    return n;
}

void MediaExplorerParser::postCompletion()
{
    // The message names the parser only through a weak reference: once the parser (and so the
    // panel that owns it) is gone, the completion does nothing. A completion that arrives after a
    // newer run has started is that older run's: the controls follow the newer run.
    juce::MessageManager::callAsync ([weak = self, number = runNumber]
                                     {
                                         if (auto* parser = weak.get())
                                             if (parser->runNumber == number && parser->onFinished)
                                                 parser->onFinished();
                                     });
}

void MediaExplorerParser::analyseItems (Workspace& workspace, const std::vector<int>& items, std::atomic<int>& next,
                                        std::atomic<bool>& cut)
{
    const int numFiles = (int) files.size();
    const int numItems = items.empty() ? numFiles : (int) items.size();
    // Asked between the passes' segments: the parser was asked to stop, another thread's file was
    // cut short, or this thread was asked to exit.
    workspace.passes.shouldExit = [this, &cut] { return threadShouldExit() || cut || juce::Thread::currentThreadShouldExit(); };

    while (! workspace.passes.shouldExit())
    {
        const int i = next++;
        if (i >= numItems)
            break;
        const int index = items.empty() ? i : items[(size_t) i];
        if (juce::isPositiveAndBelow (index, numFiles))
        {
            MediaExplorerFileData record;
            if (! analyseFile (workspace, files[(size_t) index], projectBpm, record))
            {
                cut = true; // cut short: the file keeps its unanalysed record, and the run ends
                break;
            }
            const juce::ScopedLock sl (lock);
            if ((size_t) index < results.size())
                results[(size_t) index] = std::move (record);
        }
        ++parsedCount;
    }
}

void MediaExplorerParser::run()
{
    {
        std::vector<int> items;
        {
            const juce::ScopedLock sl (lock);
            items = pending;
        }
        const int numItems = items.empty() ? (int) files.size() : (int) items.size();
        std::atomic<int> next { 0 };
        std::atomic<bool> cut { false };

        const auto work = [this, &items, &next, &cut]
        {
            Workspace workspace;
            if (addFormats)
                addFormats (workspace.formats);
            analyseItems (workspace, items, next, cut);
        };

        std::vector<std::unique_ptr<Helper>> helpers;
        for (int h = 1; h < juce::jmin (workerCount (workerLimit), numItems); ++h)
        {
            helpers.push_back (std::make_unique<Helper> (work));
            if (! helpers.back()->startThread())
                helpers.pop_back();
        }
        work();
        // They test the same stop request between files and passes, so they end with this thread;
        // the readers inside a file see only their own thread's, which is passed on to them.
        for (auto& helper : helpers)
            while (! helper->waitForThreadToExit (10))
                if (threadShouldExit())
                    helper->signalThreadShouldExit();
    }
    running = false;
    postCompletion();
}

bool MediaExplorerParser::isReadFailure (const MediaExplorerFileData& record)
{
    return record.analysed && record.warning
           && (record.warningText == unreadableWarning || record.warningText.startsWith (openFailureStart));
}

bool MediaExplorerParser::isOpenFailure (const MediaExplorerFileData& record)
{
    return isReadFailure (record) && record.warningText.startsWith (openFailureStart);
}

//==============================================================================
bool MediaExplorerParser::analyseFile (Workspace& workspace, const juce::String& path, int projectBpm,
                                       MediaExplorerFileData& record)
{
    record = {};
    record.analysed = true;

    const auto warn = [&record] (const char* text)
    {
        record.warning = true;
        record.warningText = text;
    };

    double duration = 0.0;
    FileMetadata metadata;
    EnvelopeFeatures envelope;
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        if (juce::File::isAbsolutePath (path))
            reader.reset (createAudioReader (workspace.formats, juce::File (path)));

        // The header's length only as far as the file's bytes can hold it: a damaged or crafted
        // header may claim days of audio, which the passes below would read (and time) in full.
        if (reader != nullptr)
            reader->lengthInSamples = readableLength (*reader, juce::File (path).getSize());

        if (reader == nullptr)
        {
            const auto reason = juce::File::isAbsolutePath (path) ? openFailure (juce::File (path)) : juce::String();
            record.warning = true;
            record.warningText = reason.isNotEmpty() ? openFailureWarning (reason) : juce::String (unreadableWarning);
        }
        else if (reader->lengthInSamples <= 0)
            warn (emptyWarning);
        else if (! (reader->sampleRate > 0.0))
            warn (invalidRateWarning);
        else
        {
            duration = (double) reader->lengthInSamples / reader->sampleRate;
            auto values = reader->metadataValues;
            values.addArray (readVorbisComments (juce::File (path)));
            metadata = readFileMetadata (values);

            auto& passes = workspace.passes;
            // A file over the length limit shows no overview: its pass would only be thrown away.
            if (reader->numChannels >= 1 && duration <= maxSeconds)
                passes.computeOverview (*reader, record.overview);
            if (passes.shouldExit())
                return false;
            envelope = passes.measureEnvelope (*reader);
            if (passes.shouldExit())
                return false;
        }
    }

    const auto& names = workspace.names;
    const auto nameInfo = names.analyse (path, projectBpm);
    record.label = nameInfo.label;
    record.instrumentClass = nameInfo.instrumentClass;
    record.icon = nameInfo.icon;
    record.color = nameInfo.color;
    record.group = nameInfo.group;
    record.key = nameInfo.key;

    record.bpm = (int) names.detectBpm (path, duration, metadata.tempo, projectBpm);
    record.duration = duration;

    if (! record.warning && duration > maxSeconds)
    {
        warn (tooLongWarning);
        record.overview.fill (0);
    }

    record.loop = classifyLoop (envelope, nameInfo.loop, nameInfo.bpm, record.bpm, duration, path, metadata.tempo);

    // The file's key signature only fills a key the name did not give.
    if (record.key.isEmpty() && metadata.keySignature.isNotEmpty())
        if (const int code = parseKeyName (metadata.keySignature); code != 0)
            record.key = getKeyName (code);

    // The description a box wrote into the file beats everything above. Icons and colours outside
    // their tables show the defaults rather than the nearest entry.
    const auto description = parseMetadataJson (metadata.description, MediaExplorerFileData().icon);
    if (auto* object = description.getDynamicObject())
    {
        const auto has = [object] (const char* key) { return object->hasProperty (key); };
        const auto get = [object] (const char* key) { return object->getProperty (key); };

        if (has ("name") && get ("name").toString().isNotEmpty())
            record.label = get ("name").toString();
        if (has ("icon"))
            record.icon = (int) get ("icon");
        if (has ("color"))
            record.color = (int) get ("color");
        // A tempo the program could not have written is not taken.
        if (has ("obpm"))
            if (const double obpm = get ("obpm"); obpm >= 1.0 && obpm <= LaunchpadData::maxBoxTempo)
                record.bpm = (int) obpm;
        if (has ("key") && (int) get ("key") > 0)
            record.key = getKeyName ((int) get ("key"));
        if (has ("group"))
            record.group = (int) get ("group");
        if (has ("loop"))
            record.loop = (bool) get ("loop");
        if (has ("type") && get ("type").toString() == "loop")
            record.loop = true;
    }
    return true;
}
