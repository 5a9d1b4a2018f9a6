// The dropped-files worker of SampleTools: files dropped on the grid arrive as sample boxes; this
// sorts them into samples and loops off the message thread.

#include "model/Context.h"
#include "model/DocumentAccess.h"
#include "model/Identifiers.h"
#include "samples/LoopDetection.h"
#include "samples/SampleLoader.h"
#include "samples/SampleMetadata.h"
#include "samples/SampleTools.h"

namespace
{
constexpr int sampleType = (int) LaunchpadData::BoxType::sample;
constexpr int loopType = (int) LaunchpadData::BoxType::loop;

// The project tempo when the settings have none, as the processor's default project has it.
constexpr int defaultProjectBpm = 100;

// A name's tempo is trusted for a loop only when the length is this close to whole bars
// (relative to the length in bars): much stricter than the envelope rules, which look at more.
constexpr double nameBarTolerance = 0.0003;

// Frames copied per hold of the sample lock, so that the audio thread is never held up long.
constexpr int copyChunk = 32768;
} // namespace

//==============================================================================
class SampleTools::Worker : public juce::Thread
{
public:
    Worker (SampleTools& t, juce::WeakReference<SampleTools> o, juce::Array<int> b, std::function<void()> d)
        : juce::Thread ("SampleTools"), tools (t), owner (std::move (o)), boxes (std::move (b)), onDone (std::move (d))
    {
    }

    ~Worker() override { stopThread (-1); }

    void run() override
    {
        try
        {
            tools.autoConvertToLoops (boxes);
        }
        catch (...)
        {
            // The run's end must still be reported: busy and the loading count are cleared there.
        }

        // The owner may be gone by the time the message is delivered; then nobody is told.
        juce::MessageManager::callAsync ([o = owner, d = std::move (onDone)]() mutable
                                         {
                                             if (auto* t = o.get())
                                                 t->finishRun (std::move (d));
                                         });
    }

private:
    SampleTools& tools;
    juce::WeakReference<SampleTools> owner; // made on the message thread, read there only
    juce::Array<int> boxes;
    std::function<void()> onDone;
};

//==============================================================================
void SampleTools::autoConvertToLoopsAsync (juce::Array<int> boxes, std::function<void()> onDone)
{
    juce::WeakReference<SampleTools> self (this);

    if (busy.exchange (true))
    {
        // One run at a time and no queue: this request is answered at once and its boxes left alone.
        if (onDone)
            juce::MessageManager::callAsync ([self, onDone]
                                             {
                                                 if (self != nullptr)
                                                     onDone();
                                             });
        return;
    }

    // Counted here, before the thread exists, so no pruning can slip in between.
    ++context.loadingSamples;
    runCounted = true;

    if (worker != nullptr)
    {
        // The previous run has reported its end; its thread may still be returning.
        stopRequested = true;
        worker->waitForThreadToExit (-1);
        worker.reset();
    }
    stopRequested = false;

    worker = std::make_unique<Worker> (*this, self, std::move (boxes), onDone);
    if (! worker->startThread (juce::Thread::Priority::normal))
    {
        worker.reset();
        juce::MessageManager::callAsync ([self, onDone]
                                         {
                                             if (auto* t = self.get())
                                                 t->finishRun (onDone);
                                         });
    }
}

void SampleTools::finishRun (std::function<void()> onDone)
{
    if (runCounted)
    {
        --context.loadingSamples;
        runCounted = false;
    }
    // Voices and buffers the run replaced were kept while it ran.
    context.pruneSampleVoices();
    busy = false;
    if (onDone)
        onDone();
}

//==============================================================================
void SampleTools::autoConvertToLoops (const juce::Array<int>& boxes)
{
    loopBoxes.clear();

    const int projectBpm = readProjectBpm();

    // First pass: which samples are loops.
    for (const int boxNo : boxes)
    {
        if (shouldStop())
            return;
        const auto path = samplePathOf (boxNo);
        if (path.isEmpty())
            continue;

        // The description a box wrote into its file says what the file is.
        const auto description = storedDescriptionOf (boxNo);
        if (auto* d = description.getDynamicObject(); d != nullptr && d->hasProperty (IDs::type))
        {
            const auto type = d->getProperty (IDs::type).toString();
            if (type == "sample")
                continue;
            if (type == "loop")
            {
                convertToLoop (boxNo, path);
                continue;
            }
        }

        // Then what the media explorer learnt of it.
        MediaDatabaseEntry known;
        if (context.mediaDatabase.find (path, known) && known.data.analysed)
        {
            if (known.data.loop)
                convertToLoop (boxNo, path);
            continue;
        }

        // Then its name and length.
        const auto info = nameParser.analyse (path, projectBpm);
        const double duration = durationOf (boxNo);
        if (info.bpm >= 40 && info.bpm <= 200 && duration > 0.0)
        {
            if (fitsWholeBars (duration, info.bpm, nameBarTolerance))
            {
                convertToLoop (boxNo, path);
                continue;
            }
        }
        else if (info.loop && info.bpm == 0 && duration >= minLoopSeconds)
        {
            convertToLoop (boxNo, path);
            continue;
        }

        // Finally the audio itself.
        if (detectLoop (boxNo))
            convertToLoop (boxNo, path);
    }

    // Second pass: the remaining samples are loaded again with their box's settings.
    for (const int boxNo : boxes)
    {
        if (shouldStop())
            return;
        if (samplePathOf (boxNo).isEmpty())
            continue;
        const auto description = storedDescriptionOf (boxNo);
        if (auto* d = description.getDynamicObject(); d != nullptr && d->getProperty (IDs::type).toString() == "sample")
            continue;

        juce::var box;
        if (! withProjectDocument ([&] { box = boxTools.getBoxVar (boxNo); }))
            return;
        loader.loadBox (box);
    }

    // Third pass: new loops follow the project tempo.
    bool autoConvert = true;
    if (! withProjectDocument ([&] { autoConvert = context.settings.getProperty (IDs::autoConvertTempo, true); }))
        return;
    if (! autoConvert)
        return;

    const int tempo = readProjectBpm();
    for (const int boxNo : boxes)
    {
        if (shouldStop())
            return;

        juce::var box;
        bool due = false;
        if (! withProjectDocument ([&]
                                   {
                                       auto& b = boxTools.getBoxVar (boxNo);
                                       const int originalBpm = b[IDs::obpm];
                                       if ((int) b[IDs::type] != loopType || originalBpm <= 0 || originalBpm == tempo)
                                           return;
                                       if (auto* object = b.getDynamicObject())
                                       {
                                           object->setProperty (IDs::tempoRatio, (double) originalBpm / (double) tempo);
                                           object->setProperty (IDs::bpm, tempo);
                                           box = b;
                                           due = true;
                                       }
                                   }))
            return;
        if (due)
            loader.loadBox (box); // stretched to the new tempo
    }
}

bool SampleTools::detectLoop (int boxNo)
{
    const auto path = samplePathOf (boxNo);
    if (path.isEmpty())
        return false;

    const auto info = nameParser.analyse (path, readProjectBpm());
    const auto loaded = loader.loadSampleFile (path, boxNo);
    if (! loaded.ok || loaded.failed)
        return false;

    // A box whose audio went away meanwhile is judged by its name and length alone.
    juce::AudioBuffer<float> audio;
    if (! copyBoxAudio (boxNo, audio))
    {
        if (shouldStop())
            return false;
        audio.setSize (0, 0);
    }

    const bool loop = ::detectLoop (loaded, audio, info.loop, info.bpm);
    if (loop)
        loopBoxes.add (boxNo);
    return loop;
}

//==============================================================================
bool SampleTools::shouldStop() const
{
    if (stopRequested)
        return true;
    auto* thread = juce::Thread::getCurrentThread();
    return thread != nullptr && thread->threadShouldExit();
}

int SampleTools::readProjectBpm()
{
    int bpm = defaultProjectBpm;
    withProjectDocument ([&]
                         {
                             if (context.settings.hasProperty (IDs::bpm))
                                 bpm = LaunchpadData::projectTempo (context.settings[IDs::bpm]);
                         });
    // A tempo of 0 or below measures nothing and would give infinite tempo ratios.
    return bpm > 0 ? bpm : defaultProjectBpm;
}

juce::String SampleTools::samplePathOf (int boxNo)
{
    juce::String path;
    withProjectDocument ([&]
                         {
                             const auto& box = boxTools.getBoxVar (boxNo);
                             if ((int) box[IDs::type] == sampleType)
                                 path = boxTools.resolvePath (box[IDs::filePath].toString());
                         });
    return path;
}

juce::var SampleTools::storedDescriptionOf (int boxNo)
{
    juce::String text;
    {
        const juce::ScopedLock sl (context.sampleLock);
        const auto& voice = context.getSampleVoice (boxNo);
        if (voice.boxNo == boxNo && juce::isPositiveAndBelow (voice.bufferIndex, (int) context.sampleStore.size()))
            text = context.sampleStore[(size_t) voice.bufferIndex].metadataJson;
    }
    return parseMetadataJson (text);
}

double SampleTools::durationOf (int boxNo)
{
    const juce::ScopedLock sl (context.sampleLock);
    const auto& voice = context.getSampleVoice (boxNo);
    if (voice.boxNo != boxNo || ! juce::isPositiveAndBelow (voice.bufferIndex, (int) context.sampleStore.size()))
        return 0.0;
    const auto& entry = context.sampleStore[(size_t) voice.bufferIndex];
    return entry.sampleRate > 0.0 ? (double) entry.length / entry.sampleRate : 0.0;
}

bool SampleTools::copyBoxAudio (int boxNo, juce::AudioBuffer<float>& audio)
{
    // The store may change between two holds of the lock (another load, a new device rate): the
    // voice must still play the same entry with the same audio, or the copy is abandoned.
    juce::String filePath;
    int index = -1, numChannels = 0, numSamples = 0;
    const auto sameAudio = [&]() -> const SampleBuffer*
    {
        const auto& voice = context.getSampleVoice (boxNo);
        if (voice.boxNo != boxNo || voice.bufferIndex != index
            || ! juce::isPositiveAndBelow (index, (int) context.sampleStore.size()))
            return nullptr;
        const auto& entry = context.sampleStore[(size_t) index];
        if (entry.filePath != filePath || entry.audio.getNumChannels() != numChannels
            || entry.audio.getNumSamples() != numSamples)
            return nullptr;
        return &entry;
    };

    {
        const juce::ScopedLock sl (context.sampleLock);
        const auto& voice = context.getSampleVoice (boxNo);
        if (voice.boxNo != boxNo || ! juce::isPositiveAndBelow (voice.bufferIndex, (int) context.sampleStore.size()))
            return false;
        index = voice.bufferIndex;
        const auto& entry = context.sampleStore[(size_t) index];
        filePath = entry.filePath;
        numChannels = entry.audio.getNumChannels();
        numSamples = entry.audio.getNumSamples();
    }
    if (numChannels <= 0 || numSamples <= 0)
        return false;

    audio.setSize (numChannels, numSamples, false, false, false);
    for (int start = 0; start < numSamples; start += copyChunk)
    {
        if (shouldStop())
            return false;
        const int n = juce::jmin (copyChunk, numSamples - start);
        const juce::ScopedLock sl (context.sampleLock);
        const auto* entry = sameAudio();
        if (entry == nullptr)
            return false;
        for (int ch = 0; ch < numChannels; ++ch)
            audio.copyFrom (ch, start, entry->audio, ch, start, n);
    }
    return true;
}

void SampleTools::convertToLoop (int boxNo, const juce::String& path)
{
    const auto loaded = loader.loadSampleFile (path, boxNo);
    if (! loaded.ok || loaded.failed)
        return; // a file that cannot be loaded stays a sample

    withProjectDocument ([&]
                         {
                             // The user may have changed the box while the file loaded.
                             if (samplePathOf (boxNo) == path)
                                 boxTools.applySampleFile (boxNo, loaded, loopType, true);
                         });
}
