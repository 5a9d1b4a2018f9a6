#include "engine/SamplePlayerProcessor.h"

#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"
#include "samples/BoxLoadPlan.h"

#include <cmath>
#include <utility>

namespace
{
constexpr int tailProbeFrames = 32;       // frames before a range end that decide its tail fade
constexpr float loudTailLevel = 0.005f;   // a range ending at this level or above would click
} // namespace

SamplePlayerProcessor::SamplePlayerProcessor (Context& owner) : loader (owner), context (&owner)
{
    // A box whose voice the loader replaces fades out instead of being cut.
    loader.onStopSample = [this] (int boxNo) { stopSample (boxNo); };
}

SamplePlayerProcessor::~SamplePlayerProcessor()
{
    missingLoads.cancel();
    loader.stopLoading();
    loader.onStopSample = nullptr;
}

//==============================================================================
bool SamplePlayerProcessor::loadFileIntoBox (const juce::String& path, int boxNo)
{
    return loader.loadFileIntoBox (path, boxNo, {}, false);
}

void SamplePlayerProcessor::loadMissingBoxes (std::function<void()> onLoaded)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (onLoaded)
        afterMissingLoads.push_back (std::move (onLoaded));
    // Boxes the step took away lose their voices now (nothing while a job runs: its end prunes).
    context->pruneSampleVoices();
    // While the loader runs a job the boxes are only shown waiting; which of them load is decided
    // when the job starts, from the document as it is then.
    if (loader.busy.load())
        showAwaiting (boxesToLoad());
    missingLoads.start ([this] (SampleLoader& l)
                        {
                            showAwaiting (boxesToLoad());
                            const bool taken = ! awaitingAudio.isEmpty() && l.loadBoxesAsync (awaitingAudio);
                            missingLoadRan = missingLoadRan || taken;
                            return taken;
                        },
                        [this] { finishMissingLoads(); });
}

bool SamplePlayerProcessor::isAwaitingAudio (int boxNo) const
{
    return awaitingAudio.contains (boxNo);
}

void SamplePlayerProcessor::showAwaiting (juce::Array<int> boxes)
{
    awaitingAudio = std::move (boxes);
    awaitingShown = awaitingShown || ! awaitingAudio.isEmpty();
}

BoxLoadPlan SamplePlayerProcessor::planFor (const juce::var& box) const
{
    // Resolved as the loader resolves it, so that what is found missing here is what it loads.
    const auto filePath = box.getProperty (IDs::filePath, {}).toString();
    return BoxLoadPlan::make (LaunchpadData::localFilePath (loader.boxTools.resolvePath (filePath)), box);
}

juce::Array<int> SamplePlayerProcessor::boxesToLoad()
{
    juce::Array<int> boxes;
    for (int n = 1; n <= LaunchpadData::numBoxes; ++n)
    {
        const auto box = context->getBoxVar (n);
        const int type = box.getProperty (IDs::type, 0);
        if (type != 5 && type != 6)
            continue;
        const auto filePath = box.getProperty (IDs::filePath, {}).toString();
        if (filePath.isEmpty())
            continue;

        const auto plan = planFor (box);
        bool hasVoice = false, matches = false;
        {
            const juce::ScopedLock sl (context->sampleLock);
            if (const auto* voice = findVoice (n))
            {
                hasVoice = true;
                const auto* buffer = bufferOf (*voice);
                matches = buffer != nullptr && buffer->conversionHash == plan.conversionHash;
            }
        }
        const bool marked = box.getProperty (IDs::error, false);
        if (matches)
        {
            // The audio is the same, the level, pan and output are the document's (a paste over a box
            // of the same file, an undo of a volume change).
            loader.setVolumePan (n, box.getProperty (IDs::vol, 100), box.getProperty (IDs::pan, 0), box.getProperty (IDs::out, 0));
            // A load that ended after the step wrote its mark into the document it had read, which
            // the step had replaced: the box has its audio, whatever its copy in the history said.
            if (marked)
            {
                box.getDynamicObject()->removeProperty (IDs::error);
                errorMarksCleared = true;
            }
            continue;
        }
        // Its load would only fail again and be reported again at every step. (A box that still
        // plays other audio loads, so that its failure takes that audio away.)
        if (marked && ! hasVoice && ! plan.file.existsAsFile())
            continue;
        // A file that is there but failed to load: again only once it (or how it converts) changed.
        if (marked && ! hasVoice && failedLoads[(size_t) n] == plan.conversionHash)
            continue;
        boxes.add (n);
    }
    return boxes;
}

void SamplePlayerProcessor::finishMissingLoads()
{
    // The boxes whose load failed (marked, without audio) are not tried again while their file and
    // its conversion stay as they are: each step would only report them again.
    for (const int n : awaitingAudio)
    {
        const auto box = context->getBoxVar (n);
        bool hasVoice = false;
        {
            const juce::ScopedLock sl (context->sampleLock);
            hasVoice = findVoice (n) != nullptr;
        }
        const bool failed = (bool) box.getProperty (IDs::error, false) && ! hasVoice;
        if (juce::isPositiveAndNotGreaterThan (n, LaunchpadData::numBoxes))
            failedLoads[(size_t) n] = failed ? planFor (box).conversionHash : juce::String();
    }
    awaitingAudio.clear();
    auto waiting = std::exchange (afterMissingLoads, {});
    const bool ran = std::exchange (missingLoadRan, false);
    const bool shown = std::exchange (awaitingShown, false);
    const bool cleared = std::exchange (errorMarksCleared, false);
    if (ran)
    {
        // A job cut short leaves its pruning to whoever comes next; the aliases follow their boxes.
        context->pruneSampleVoices();
        context->refreshBoxAliases();
    }
    // The error marks changed and the boxes no longer wait: the grid and the controller read them again.
    if (ran || shown || cleared)
        context->launchpadBus.emit (LaunchpadEvent { LaunchpadEvent::boxesChanged, 0, 0, 0 });
    if (ran)
        for (auto& done : waiting)
            done();
}

//==============================================================================
SampleVoice* SamplePlayerProcessor::findVoice (int boxNo) const
{
    if (! juce::isPositiveAndNotGreaterThan (boxNo, LaunchpadData::previewBoxNo))
        return nullptr;
    const int index = context->indexOfSampleVoice (boxNo);
    return index < 0 ? nullptr : &context->voices[(size_t) index];
}

const SampleBuffer* SamplePlayerProcessor::bufferOf (const SampleVoice& voice) const
{
    if (! juce::isPositiveAndBelow (voice.bufferIndex, (int) context->sampleStore.size()))
        return nullptr;
    return &context->sampleStore[(size_t) voice.bufferIndex];
}

int SamplePlayerProcessor::playableLength (const SampleBuffer& buffer)
{
    return juce::jmin ((int) buffer.length, buffer.audio.getNumSamples());
}

bool SamplePlayerProcessor::outputAvailable (const SampleVoice& voice) const
{
    return juce::isPositiveAndBelow (voice.output, numOutputChannels.load() / 2);
}

// Every start begins a fresh end fade: a ramp left over from an earlier pass would otherwise
// scale (and, pass after pass, silence) a range shorter than the fade.
void SamplePlayerProcessor::beginPlaying (SampleVoice& voice, const SampleBuffer& buffer, float gain, int start,
                                          int end, int blockOffset)
{
    const int length = playableLength (buffer);
    voice.playing = true;
    voice.end = end != 0 ? juce::jlimit (0, length, end) : length;
    voice.position = juce::jlimit (0, voice.end, start);
    voice.gain = gain;
    voice.blockOffset = juce::jmax (0, blockOffset);
    voice.tailRamp = 1.0;
    voice.tailFade = getTailFade (voice, buffer);
}

// The sound that was playing becomes the releasing part. It fades on from the level the playing
// part had reached (below 1 only inside its end fade), so a stop there does not jump up.
void SamplePlayerProcessor::beginRelease (SampleVoice& voice, const SampleBuffer& buffer)
{
    voice.releasing = true;
    voice.releasePosition = voice.position;
    voice.releaseGain = voice.gain;
    voice.releaseEnd = juce::jmin (playableLength (buffer), voice.position + releaseFadeLength);
    voice.releaseRamp = voice.tailRamp;
    voice.releaseHold = 0;
    voice.releaseStep = 0.0;
}

// A release that ends `frames` frames into the next block, where what follows it begins: the
// sound keeps its level, then fades over the last releaseFadeLength of those frames (all of them
// when fewer) from the level it had reached down to nothing at that frame.
void SamplePlayerProcessor::beginReleaseEndingAt (SampleVoice& voice, const SampleBuffer& buffer, int frames)
{
    beginRelease (voice, buffer);
    voice.releaseEnd = juce::jmin (playableLength (buffer), voice.position + juce::jmax (0, frames));
    const int length = juce::jmax (0, voice.releaseEnd - voice.releasePosition);
    const int fade = juce::jmin (length, juce::jmax (1, releaseFadeLength));
    voice.releaseHold = length - fade;
    voice.releaseStep = fade > 0 ? voice.releaseRamp / fade : 0.0;
}

//==============================================================================
bool SamplePlayerProcessor::playSample (int boxNo, juce::uint8 velocity, int start, int end, int blockOffset, bool repeat)
{
    const juce::ScopedLock sl (context->sampleLock);
    auto* voice = findVoice (boxNo);
    if (voice == nullptr)
        return false;

    voice->repeat = repeat;
    const auto* buffer = bufferOf (*voice);
    if (! outputAvailable (*voice) || buffer == nullptr || playableLength (*buffer) == 0)
        return false;

    if (voice->playing)
    {
        beginRelease (*voice, *buffer);
        voice->releaseRampEnabled = true;
    }

    beginPlaying (*voice, *buffer, (float) velocity / 127.0f, start, end, blockOffset);
    voiceStarted.store (true, std::memory_order_relaxed);
    return true;
}

void SamplePlayerProcessor::stopSample (int boxNo)
{
    const juce::ScopedLock sl (context->sampleLock);
    if (auto* voice = findVoice (boxNo))
        releaseVoice (*voice);
}

void SamplePlayerProcessor::releaseVoice (SampleVoice& voice)
{
    releaseVoiceAt (voice, 0);
}

void SamplePlayerProcessor::releaseVoiceAt (SampleVoice& voice, int frame)
{
    if (! voice.playing)
        return;

    voice.playing = false;
    voice.fadeMode = 0;
    voice.releaseRampEnabled = true;
    if (const auto* buffer = bufferOf (voice))
    {
        if (frame > 0)
            beginReleaseEndingAt (voice, *buffer, frame);
        else
            beginRelease (voice, *buffer);
    }
}

void SamplePlayerProcessor::playLoopVoice (int boxNo, int start, int end, int blockOffset, bool restart)
{
    const juce::ScopedLock sl (context->sampleLock);
    auto* voice = findVoice (boxNo);
    if (voice == nullptr || ! outputAvailable (*voice))
        return;
    const auto* buffer = bufferOf (*voice);
    if (buffer == nullptr || playableLength (*buffer) == 0)
        return;

    // A pass that enters inside the block lets the old pass sound up to that frame, fading out
    // there; ending the old pass at the block start instead would cut it off with a click, and a
    // fade counted from the block start would leave the frames up to a late bar line silent. A
    // restart of the same box at a bar line inside the block is no different.
    juce::ignoreUnused (restart);
    if (voice->playing && blockOffset != 0)
        beginReleaseEndingAt (*voice, *buffer, blockOffset);

    voice->releaseRampEnabled = true;
    beginPlaying (*voice, *buffer, 1.0f, start, end, blockOffset);
}

void SamplePlayerProcessor::stopVoice (int boxNo, int fade)
{
    // The loop player calls this on the audio thread between blocks, but the message thread may
    // be starting the same voice: the lock (already the audio thread's) keeps them apart.
    const juce::ScopedLock sl (context->sampleLock);
    auto* voice = findVoice (boxNo);
    if (voice == nullptr)
        return;

    const bool wasPlaying = voice->playing;
    voice->playing = false;
    if (fade == 0 || ! wasPlaying)
        return;

    voice->fadeMode = fade;
    if (const auto* buffer = bufferOf (*voice))
        beginReleaseEndingAt (*voice, *buffer, fade);
}

void SamplePlayerProcessor::stopSampleNow (int boxNo)
{
    const juce::ScopedLock sl (context->sampleLock);
    if (auto* voice = findVoice (boxNo))
        voice->playing = voice->releasing = false;
}

void SamplePlayerProcessor::stopAllSamples()
{
    const juce::ScopedLock sl (context->sampleLock);
    for (auto& voice : context->voices)
        voice.playing = voice.releasing = false;
}

//==============================================================================
int SamplePlayerProcessor::getTailFade (const SampleVoice& voice, const SampleBuffer& buffer) const
{
    const int end = voice.end;
    if (end <= 0 || end >= playableLength (buffer))
        return 0;

    const int frames = juce::jmin (end, tailProbeFrames);
    return buffer.audio.getMagnitude (end - frames, frames) >= loudTailLevel ? tailFadeLength : 0;
}

void SamplePlayerProcessor::renderNextBlock (juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;
    const juce::ScopedLock sl (context->sampleLock);

    const float level = context->masterLevel.load() / 100.0f;
    const int channels = buffer.getNumChannels();
    bool sounding = false;

    for (auto& voice : context->voices)
    {
        if (! voice.playing && ! voice.releasing)
            continue;

        const auto* source = bufferOf (voice);
        if (source == nullptr || source->audio.getNumChannels() == 0)
            continue;

        // A pair the host left disabled (or an offline mix with fewer channels) silences the voice.
        const int left = 2 * voice.output;
        if (left < 0 || left + 1 >= channels)
        {
            voice.playing = voice.releasing = false;
            continue;
        }

        sounding = true;
        renderVoice (voice, *source, buffer, level);
    }

    anySounding = sounding;

    const int numSamples = buffer.getNumSamples();
    const float peakLeft = channels > 0 ? buffer.getMagnitude (0, 0, numSamples) : 0.0f;
    const float peakRight = channels > 1 ? buffer.getMagnitude (1, 0, numSamples) : peakLeft;
    context->peakLeft = peakLeft;
    context->peakRight = peakRight;

    if (blockCounter % juce::jmax (1, checkPeriod) == 0)
        checkLoadCompletion();
    ++blockCounter;
}

void SamplePlayerProcessor::renderVoice (SampleVoice& voice, const SampleBuffer& source,
                                         juce::AudioBuffer<float>& buffer, float level)
{
    const int numSamples = buffer.getNumSamples();
    const int length = playableLength (source);
    const int outLeft = 2 * voice.output;
    const int outRight = outLeft + 1;

    // A mono file feeds both sides; a file with more channels maps output channels onto its own.
    const int sourceChannels = juce::jlimit (1, source.audio.getNumChannels(),
                                             source.numChannels > 0 ? source.numChannels : source.audio.getNumChannels());
    const float* inLeft = source.audio.getReadPointer (outLeft % sourceChannels);
    const float* inRight = source.audio.getReadPointer (outRight % sourceChannels);

    const int offset = juce::jlimit (0, numSamples, voice.blockOffset);
    voice.blockOffset = 0;

    if (voice.playing)
    {
        const float velocityGain = voice.velocitySensitive ? voice.gain : 1.0f;
        const float gainLeft = level * voice.leftGain * velocityGain;
        const float gainRight = level * voice.rightGain * velocityGain;

        // The store entry may have been swapped for a shorter one since the start.
        voice.end = juce::jlimit (0, length, voice.end);
        voice.position = juce::jlimit (0, voice.end, voice.position);

        const int available = numSamples - offset;
        const int framesLeft = voice.end - voice.position;
        const int frames = juce::jmin (framesLeft, available);
        const int fadeLength = juce::jmax (1, releaseFadeLength, voice.tailFade);

        int full = frames;
        int fade = 0;
        if (framesLeft - available < fadeLength)
        {
            if (framesLeft < fadeLength)
            {
                full = 0;
                fade = frames;
            }
            else
            {
                full = framesLeft - fadeLength;
                fade = frames - full;
                voice.tailRamp = 1.0;
            }
        }

        if (full > 0)
        {
            buffer.addFrom (outLeft, offset, inLeft + voice.position, full, gainLeft);
            buffer.addFrom (outRight, offset, inRight + voice.position, full, gainRight);
        }

        if (fade > 0)
        {
            const double g0 = voice.tailRamp;
            const double g1 = juce::jmax (0.0, g0 - (double) fade / fadeLength);
            buffer.addFromWithRamp (outLeft, offset + full, inLeft + voice.position + full, fade,
                                    (float) (gainLeft * g0), (float) (gainLeft * g1));
            buffer.addFromWithRamp (outRight, offset + full, inRight + voice.position + full, fade,
                                    (float) (gainRight * g0), (float) (gainRight * g1));
            voice.tailRamp = g1;
        }

        voice.position += frames;
        if (voice.position == voice.end)
        {
            voice.playing = false;
            // The range starts again from its beginning at full velocity, sounding from the next
            // block. It restarts this voice itself: the voice is in hand, no lookup needed.
            if (voice.repeat && outputAvailable (voice) && length > 0)
                beginPlaying (voice, source, 1.0f, 0, voice.end, 0);
        }
    }

    if (voice.releasing)
    {
        const float velocityGain = voice.velocitySensitive ? voice.releaseGain : 1.0f;
        const float gainLeft = level * voice.leftGain * velocityGain;
        const float gainRight = level * voice.rightGain * velocityGain;

        voice.releaseEnd = juce::jmin (voice.releaseEnd, length);
        const int frames = voice.releasePosition < 0 ? 0 : juce::jmin (voice.releaseEnd - voice.releasePosition, numSamples);
        if (frames <= 0)
        {
            voice.releasing = false;
            return;
        }

        // A release timed to end where the next pass begins keeps its level until its fade.
        const double g0 = voice.releaseRamp;
        const int hold = juce::jlimit (0, frames, voice.releaseHold);
        if (hold > 0)
        {
            buffer.addFrom (outLeft, 0, inLeft + voice.releasePosition, hold, (float) (gainLeft * g0));
            buffer.addFrom (outRight, 0, inRight + voice.releasePosition, hold, (float) (gainRight * g0));
            voice.releaseHold -= hold;
        }
        const int fading = frames - hold;
        if (fading > 0)
        {
            const double step = voice.releaseStep > 0.0 ? voice.releaseStep : 1.0 / juce::jmax (1, releaseFadeLength);
            const double g1 = voice.releaseRampEnabled ? juce::jmax (0.0, g0 - fading * step) : g0;
            buffer.addFromWithRamp (outLeft, hold, inLeft + voice.releasePosition + hold, fading,
                                    (float) (gainLeft * g0), (float) (gainLeft * g1));
            buffer.addFromWithRamp (outRight, hold, inRight + voice.releasePosition + hold, fading,
                                    (float) (gainRight * g0), (float) (gainRight * g1));
            voice.releaseRamp = g1;
        }
        voice.releasePosition += frames;
        if (voice.releasePosition == voice.releaseEnd)
            voice.releasing = false;
    }
}

//==============================================================================
bool SamplePlayerProcessor::prepareToPlay (double newSampleRate, int newBlockSize, int totalOutputChannels)
{
    const juce::ScopedLock sl (context->sampleLock);

    // Audio made at another rate would play at the wrong pitch and speed: its boxes fall silent
    // here and the loader brings them to the new rate on its own thread, within a load's limits
    // (a long file at a high rate takes seconds and gigabytes, which the host's thread must not wait
    // for). The rate is also the loader's from now on, so a load under way that made audio at the
    // old one is caught by the same job.
    const bool offRate = newSampleRate > 0.0 && loader.takeVoicesOffRate (newSampleRate);

    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;
    if (newBlockSize > 0)
        blockSize = newBlockSize;

    releaseFadeLength = (int) std::lround (sampleRate * releaseFadeSeconds);
    tailFadeLength = (int) std::lround (sampleRate * tailFadeSeconds);
    checkPeriod = juce::jmax (1, (int) (sampleRate / 10.0 / blockSize));
    numOutputChannels = totalOutputChannels;
    return offRate;
}

void SamplePlayerProcessor::checkLoadCompletion()
{
    if (loadPending && ! loader.busy)
    {
        loadPending = false;
        samplesLoaded = true;
    }
}

//==============================================================================
bool SamplePlayerProcessor::isSamplePlaying (int boxNo) const
{
    const juce::ScopedLock sl (context->sampleLock);
    const auto* voice = findVoice (boxNo);
    return voice != nullptr && voice->playing;
}

int SamplePlayerProcessor::getSamplePosition (int boxNo) const
{
    const juce::ScopedLock sl (context->sampleLock);
    const auto* voice = findVoice (boxNo);
    return voice != nullptr ? voice->position : 0;
}

double SamplePlayerProcessor::getSampleLength (int boxNo) const
{
    const juce::ScopedLock sl (context->sampleLock);
    const auto* voice = findVoice (boxNo);
    const auto* buffer = voice != nullptr ? bufferOf (*voice) : nullptr;
    return buffer != nullptr ? (double) buffer->length : 0.0;
}

double SamplePlayerProcessor::getSampleDuration (int boxNo) const
{
    const juce::ScopedLock sl (context->sampleLock);
    const auto* voice = findVoice (boxNo);
    const auto* buffer = voice != nullptr ? bufferOf (*voice) : nullptr;
    return buffer != nullptr ? buffer->duration : 0.0;
}

double SamplePlayerProcessor::getSourceDuration (int boxNo) const
{
    const juce::ScopedLock sl (context->sampleLock);
    const auto* voice = findVoice (boxNo);
    const auto* buffer = voice != nullptr ? bufferOf (*voice) : nullptr;
    return buffer != nullptr ? buffer->sourceDuration : 0.0;
}

SampleBuffer& SamplePlayerProcessor::getSampleBuffer (int index)
{
    const juce::ScopedLock sl (context->sampleLock);
    if (juce::isPositiveAndBelow (index, (int) context->sampleStore.size()))
        return context->sampleStore[(size_t) index];
    noSample = {};
    return noSample;
}

SampleBuffer& SamplePlayerProcessor::getBoxSampleBuffer (int boxNo)
{
    const juce::ScopedLock sl (context->sampleLock);
    const auto* voice = findVoice (boxNo);
    return getSampleBuffer (voice != nullptr ? voice->bufferIndex : -1);
}
