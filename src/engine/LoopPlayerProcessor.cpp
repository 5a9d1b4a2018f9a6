#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include <cmath>
#include <limits>

namespace
{
constexpr int loopKind = (int) LaunchpadData::BoxType::loop;
constexpr int noTempoSlotBpm = 82; // what a slot records for a box without a tempo

// Rounding to the nearest integer with halves away from zero.
int roundHalfAway (double x)
{
    return (int) std::round (x);
}

bool onMessageThread()
{
    const auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

// What the player keeps of a clip it applied: everything but the texts, so that the audio thread
// never holds the last reference to a string of rows that a rebuild has since swapped out.
TimelineClip withoutTexts (const TimelineClip& clip)
{
    auto copy = clip;
    copy.name = copy.label = copy.errorText = juce::String();
    return copy;
}
} // namespace

namespace LoopTiming
{
double barLineAtOrAfter (double position, double beatsPerBar)
{
    const double m = juce::jmax (1.0, beatsPerBar);
    return std::ceil (position / m) * m;
}

int frameOfBeat (double beat, double position, double samplesPerBeat, int blockSize)
{
    return juce::jlimit (0, blockSize, roundHalfAway ((beat - position) * samplesPerBeat));
}
} // namespace LoopTiming

//==============================================================================
LoopPlayerProcessor::LoopPlayerProcessor (Context& c, SamplePlayerProcessor& player)
    : writeQueue (c.settings), context (c), settings (c.settings), samplePlayer (player)
{
    resetSlots();
    clearGroupClips();
    readSettings();
    updateTiming();
    refreshBoxes();

    writeQueue.onRebuild = [this] { rebuildTimeline(); };
    settings.addListener (this);

    playerSubscription = playerBus().subscribe ([this] (PlayerEvent& e)
    {
        if (hostPlaying) // the host's transport rules
            return;
        if (e.kind != PlayerEvent::play && e.kind != PlayerEvent::stop && e.kind != PlayerEvent::stopLoopInGroup)
            return; // notices only: no lock for them
        if (e.kind == PlayerEvent::play)
            rebuildBeforeStart();
        const juce::ScopedLock tl (context.timelineLock);
        if (e.kind == PlayerEvent::play)
        {
            const int t = getStartTempo();
            if (t != bpm)
            {
                bpm = t;
                setTempo (t);
                updateTiming();
            }
            startPlaying (-1);
        }
        else if (e.kind == PlayerEvent::stop)
        {
            stop();
            elapsedBeats = 0.0;
        }
        else if (e.kind == PlayerEvent::stopLoopInGroup)
        {
            stopGroupLoop (e.group);
        }
    });

    modalSubscription = context.modalBus.subscribe ([this] (ModalTypes type, juce::var)
    {
        if (type == ModalTypes::settingsApplied)
        {
            const juce::ScopedLock tl (context.timelineLock);
            updateTiming();
        }
    });
}

LoopPlayerProcessor::~LoopPlayerProcessor()
{
    if (playerSubscription != -1)
        playerBus().unsubscribe (playerSubscription);
    if (modalSubscription != -1)
        context.modalBus.unsubscribe (modalSubscription);
    playerSubscription = modalSubscription = -1;
    settings.removeListener (this);
}

//==============================================================================
void LoopPlayerProcessor::readSettings()
{
    timelineActive = (bool) settings[IDs::timelineActive];
    timelineStartActive = (bool) settings[IDs::timelineStartActive];
    timelineStart = (int) settings[IDs::timelineStart];
    timelineTempStartActive = (bool) settings[IDs::timelineTempStartActive];
    timelineTempStart = (double) settings[IDs::timelineTempStart];
}

void LoopPlayerProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& key)
{
    if (tree != settings)
        return;
    for (const auto* watched : { &IDs::timelineActive, &IDs::timelineStartActive, &IDs::timelineStart,
                                 &IDs::timelineTempStartActive, &IDs::timelineTempStart })
        if (key == *watched)
            return readSettings();
}

void LoopPlayerProcessor::refreshBoxes()
{
    // Read from the document without the lock; only the copy holds it.
    std::array<LoopBox, (size_t) LaunchpadData::numBoxes + 1> fresh;
    for (int n = 1; n <= LaunchpadData::numBoxes; ++n)
        fresh[(size_t) n] = LoopBox::fromBox (context.getBoxVar (n));
    const juce::ScopedLock tl (context.timelineLock);
    boxes = fresh;
}

void LoopPlayerProcessor::rebuildTimeline()
{
    refreshBoxes();
    context.timelineBuilder.rebuild(); // builds without timelineLock, takes it to swap the result in
}

void LoopPlayerProcessor::rebuildBeforeStart()
{
    if (running || hostPlaying)
        return;
    if (onMessageThread())
        rebuildTimeline();
    else
        writeQueue.requestRebuild();
}

LoopBox LoopPlayerProcessor::getLoopBox (int boxNo) const
{
    const int base = LaunchpadData::baseBoxNo (boxNo);
    return base > 0 ? boxes[(size_t) base] : LoopBox {};
}

int LoopPlayerProcessor::boxTempo (int boxNo) const
{
    return juce::jmax (0, getLoopBox (boxNo).bpm);
}

const TimelineClip& LoopPlayerProcessor::clipAt (int bar, int track) const
{
    if (! juce::isPositiveAndBelow (bar, context.timelineRows.size()))
        return noClip;
    const auto& row = context.timelineRows.getReference (bar);
    return juce::isPositiveAndBelow (track, row.size()) ? row.getReference (track) : noClip;
}

//==============================================================================
void LoopPlayerProcessor::prepareToPlay (double rate, int block)
{
    const juce::ScopedLock tl (context.timelineLock);
    if (rate > 0.0)
        sampleRate = rate;
    blockSize = juce::jmax (0, block);
    preparedBlockSize = blockSize;
    updateTiming();
}

void LoopPlayerProcessor::updateTiming()
{
    if (bpm <= 0)
        bpm = 120; // never reached through the guarded setters; a clock without a tempo cannot run
    const double bps = bpm / 60.0;
    beatsPerSample = bps / sampleRate;
    beatsPerBlock = bps * blockSize / sampleRate;
    jumpThreshold = 2.0 * beatsPerBlock;
    blocksPerSecond = blockSize > 0 ? sampleRate / blockSize : 0.0;
    beatsPerBar = juce::jmax (1, context.timeSigNumerator.load());
    beatsPerSecond = bps;
    samplesPerBeat = 1.0 / beatsPerSample;
    barsPerBlock = beatsPerBlock / beatsPerBar;
    latencyCom = context.latencyCom;
    samplesPerBar = beatsPerBar * samplesPerBeat;
    leadIn = std::round (0.01 * samplesPerBeat) / samplesPerBeat;
}

void LoopPlayerProcessor::applyPendingTempo (double hostBeat, bool atBarLine)
{
    if (pendingBpm == bpm || pendingBpm <= 0)
        return;

    // On the own clock the block before the bar line still runs at the old tempo: the bar line
    // keeps its frame, and the block's position is re-anchored so that the new tempo starts there.
    const bool anchor = atBarLine && ! hostPlaying;
    const double framesToBar = (nextBar - position) * samplesPerBeat;

    bpm = pendingBpm;
    updateTiming();
    if (anchor)
        position = nextBar - framesToBar / samplesPerBeat;

    tempoOffset += position - clockPosition (hostBeat);
}

double LoopPlayerProcessor::clockPosition (double hostBeat) const
{
    if (hostPlaying)
        return latencyCom ? hostBeat : hostBeat - preparedBlockSize * beatsPerSample;
    return ownClockBeat() + tempoOffset;
}

//==============================================================================
void LoopPlayerProcessor::process (juce::AudioBuffer<float>& buffer, double fallbackBeat, juce::AudioPlayHead* playHead)
{
    // Waits, if at all, only for a change of the player's state or the swap of a rebuilt
    // arrangement: nothing holds this lock for longer (see Context).
    const juce::ScopedLock tl (context.timelineLock);
    if (context.audioSuspended) // an offline render has the player
        return;

    const int numSamples = buffer.getNumSamples();
    if (numSamples == 0) // nothing played: the timing stays that of the blocks that are
        return;
    if (numSamples != blockSize)
    {
        blockSize = numSamples;
        updateTiming();
    }

    bool isPlaying = false;
    double hostBeat = 0.0;
    double hostTempo = 0.0;
    if (playHead != nullptr)
    {
        if (const auto pos = playHead->getPosition())
        {
            isPlaying = pos->getIsPlaying();
            if (isPlaying)
                hostBeat = pos->getPpqPosition().orFallback (fallbackBeat);
            hostTempo = pos->getBpm().orFallback (0.0);
        }
    }

    position = clockPosition (hostBeat);

    // A jump of the host's position restarts the transport: the reset clears hostPlaying, so the
    // start below runs once, at the new position. A host that plays on moves by the frames of the
    // last block at its tempo, whatever their number; more than two blocks' worth (this one's or
    // the prepared one's, at the host's tempo) away from that is a jump.
    const double hostBeatsPerSample = (hostTempo > 0.0 ? hostTempo : (double) bpm.load()) / 60.0 / sampleRate;
    const double threshold = 2.0 * juce::jmax (numSamples, preparedBlockSize) * hostBeatsPerSample;
    if (isPlaying && joined && std::abs (hostBeat - expectedHostBeat) > threshold)
        resetTransport();

    bool render = false;
    if (isPlaying != hostPlaying)
    {
        hostPlaying = isPlaying;
        if (isPlaying)
        {
            // A host without a tempo keeps ours.
            hostBpm = hostTempo > 0.0 ? roundHalfAway (hostTempo) : bpm.load();
            tempoDiffers = false;
            running = false;
            start();
            position = clockPosition (hostBeat); // the first block plays where the host stands
            render = true;
        }
        else
        {
            resetTransport();
        }
    }
    else
    {
        render = hostPlaying || running;
    }

    if (render)
    {
        renderBlock (hostBeat);
        clockFrames += numSamples;
        lastHostBeat = hostBeat;
        expectedHostBeat = hostBeat + numSamples * hostBeatsPerSample;
        nextFrameBeat = position + beatsPerBlock;
    }
    else
    {
        numPresses = 0; // a stopped transport has no bar line to wait for
        nextFrameBeat = position.load();
    }
}

void LoopPlayerProcessor::renderBlock (double hostBeat)
{
    const juce::ScopedLock tl (context.timelineLock);

    const double endBeat = position + beatsPerBlock;
    if (running)
        elapsedBeats += beatsPerBlock;
    nextBar = LoopTiming::barLineAtOrAfter (position, beatsPerBar);

    if (timelineMode)
        fireSampleEvents (endBeat);

    // Controller presses of this block that lie at or before its bar line take that bar line; the
    // others wait for the bar-line work below and take the next one.
    const bool barLineInBlock = nextBar <= endBeat;
    applyPresses (barLineInBlock ? nextBar : endBeat);

    if (! barLineInBlock)
    {
        if (timelineMode && ! joined)
            joinStep (hostBeat);
        return;
    }

    applyPendingTempo (hostBeat, true);
    if (timelineMode)
        timelineStep (hostBeat);

    bool anyActive = false;
    groupStep (anyActive);
    if (anyActive)
        elapsedBeats = 0.0;
    barStartStep();

    if (hostPlaying)
        tempoDiffers = bpm != hostBpm;

    // The mixer plays this block's bar line right after: from here on the next bar line is the
    // one after it, for the presses after the line and for what the other threads queue before
    // the next block.
    nextBar = nextBar + juce::jmax (1.0, beatsPerBar);
    applyPresses (std::numeric_limits<double>::max());
}

void LoopPlayerProcessor::pressLoop (const LoopBox& box, int frame)
{
    if (! running && ! hostPlaying)
    {
        // The press starts the transport, whose first bar line comes in the block being scheduled.
        queueLoop (box, 0.0, -1, -1);
        return;
    }
    addPress ({ Press::launch, box, 0, false, frame });
}

void LoopPlayerProcessor::pressStop (int group, bool cancelQueued, int frame)
{
    if (! running && ! hostPlaying)
        stopGroup (group, cancelQueued);
    else
        addPress ({ Press::stop, {}, group, cancelQueued, frame });
}

void LoopPlayerProcessor::stopGroup (int group, bool cancelQueued)
{
    if (cancelQueued)
        stopGroupLoop (group);
    else
        resetGroupSlot (group);
}

void LoopPlayerProcessor::addPress (const Press& press)
{
    if (numPresses < (int) presses.size()) // more presses in one block than the list holds: dropped
        presses[(size_t) numPresses++] = press;
}

void LoopPlayerProcessor::applyPresses (double upToBeat)
{
    int kept = 0;
    for (int i = 0; i < numPresses; ++i)
    {
        const auto press = presses[(size_t) i];
        const double beat = position + juce::jmax (0, press.frame) * beatsPerSample;
        if (beat > upToBeat)
        {
            presses[(size_t) kept++] = press;
            continue;
        }
        if (press.kind == Press::launch)
            queueLoop (press.box, 0.0, -1, -1);
        else
            stopGroup (press.group, press.cancelQueued);
    }
    numPresses = kept;
}

void LoopPlayerProcessor::fireSampleEvents (double endBeat)
{
    const auto& events = context.timelineSampleEvents;
    const int count = juce::jmin (context.sampleEventCount, events.size());
    while (context.nextSampleEvent < count)
    {
        const auto& event = events.getReference (context.nextSampleEvent);
        if (event.position > endBeat)
            break;
        if (event.position >= position)
            samplePlayer.playSample (event.boxId, event.velocity, 0, 0,
                                     LoopTiming::frameOfBeat (event.position, position, samplesPerBeat, blockSize), false);
        ++context.nextSampleEvent;
    }
}

void LoopPlayerProcessor::timelineStep (double hostBeat)
{
    const int b = (int) std::floor (nextBar / beatsPerBar);
    const int timelineEnd = context.timelineEnd;

    if (b >= context.timelineRows.size()
        || (running && context.timelineEndActive && ! hostPlaying && loopStartBar < timelineEnd && b >= timelineEnd))
    {
        tempStartUsed = false;
        if (running)
        {
            // What plays ends on the end bar line, where a looping arrangement begins again.
            stopAt (LoopTiming::frameOfBeat (nextBar, position, samplesPerBeat, blockSize));
            if (context.timelineLoop && ! rendering)
                loopAround();
        }
    }
    else
    {
        applyClips (b);
    }

    applyPendingTempo (hostBeat, true);
}

void LoopPlayerProcessor::applyClips (int b)
{
    for (int i = 0; i < numGroups; ++i)
    {
        if (! context.trackAudible[(size_t) i])
            continue;
        const auto& c = clipAt (b, i);
        const auto& old = currentClips[(size_t) i];
        if (c.boxId == old.boxId && c.startBar == old.startBar)
            continue;

        if (c.boxId == 0)
        {
            if (old.boxId != 0 && ! c.error)
                resetGroupSlot (i + 1);
        }
        else if (c.boxId > 0)
        {
            if (c.error)
                resetGroupSlot (i + 1);
            else
            {
                // The phase the arrangement demands: bars since the clip began, within its length.
                const int phase = c.lengthBars > 0 ? (((b - c.startBar) % c.lengthBars) + c.lengthBars) % c.lengthBars : 0;
                queueLoop (LoopBox::fromClip (c), phase, context.strictMode ? -1 : i + 1, c.boxId);
            }
        }
        currentClips[(size_t) i] = withoutTexts (c);
    }
    tempStartUsed = false;
}

// The end bar line of a looping arrangement is its start bar line: the transport starts again as
// the play button starts it, but with the start bar placed on the frame where the end bar line
// falls in this block, and that bar's clips and sample events are taken up right here, so the
// arrangement goes round without losing its downbeat.
void LoopPlayerProcessor::loopAround()
{
    const double framesToBar = (nextBar - position) * samplesPerBeat;
    if (! onMessageThread())
        writeQueue.requestRebuild();
    startPlaying (-1);

    // start() placed the start bar line (nextBar) a bar ahead of the clock: bring it to the frame.
    position = nextBar - framesToBar / samplesPerBeat;
    // The own clock continues from here: the next block's position is this one's plus its frames.
    tempoOffset = position - ownClockBeat();
    joined = true; // on the bar line itself nothing is left to join

    fireSampleEvents (position + beatsPerBlock);
    const int b = (int) std::floor (nextBar / beatsPerBar);
    if (juce::isPositiveAndBelow (b, context.timelineRows.size()))
        applyClips (b);
}

void LoopPlayerProcessor::armBarStart (int boxNo, bool repeat, double bar)
{
    barStartBox.store (boxNo, std::memory_order_relaxed);
    barStartRepeat.store (repeat, std::memory_order_relaxed);
    barStartBar.store (bar, std::memory_order_relaxed);
    barStartState.store ((int) BarStart::armed, std::memory_order_release);
}

bool LoopPlayerProcessor::takeBarStart()
{
    int expected = (int) BarStart::armed;
    return barStartState.compare_exchange_strong (expected, (int) BarStart::none, std::memory_order_acq_rel);
}

void LoopPlayerProcessor::cancelBarStart()
{
    barStartState.store ((int) BarStart::none, std::memory_order_release);
}

void LoopPlayerProcessor::barStartStep()
{
    // An offline render's bar lines are not the ones the user hears.
    if (rendering || barStartState.load (std::memory_order_acquire) != (int) BarStart::armed)
        return;
    // nextBar is this block's bar line; the start waits for one of another bar than the armed one.
    if (std::round (nextBar / beatsPerBar) == barStartBar.load (std::memory_order_relaxed))
        return;

    const int offset = LoopTiming::frameOfBeat (nextBar, position, samplesPerBeat, blockSize);
    // The message thread takes the start back under this lock: it comes wholly before this (and
    // nothing starts here) or after (and finds the start taken).
    const juce::ScopedLock sl (context.sampleLock);
    if (barStartState.load (std::memory_order_acquire) != (int) BarStart::armed)
        return;
    const bool ok = samplePlayer.playSample (barStartBox.load (std::memory_order_relaxed), 127, 0, 0, offset,
                                             barStartRepeat.load (std::memory_order_relaxed));
    int expected = (int) BarStart::armed;
    barStartState.compare_exchange_strong (expected, (int) (ok ? BarStart::started : BarStart::failed), std::memory_order_acq_rel);
}

void LoopPlayerProcessor::groupStep (bool& anyActive)
{
    // Where the bar line falls in the block, and the frames up to it.
    const int offset = LoopTiming::frameOfBeat (nextBar, position, samplesPerBeat, blockSize);

    for (int g = 0; g < numGroups; ++g)
    {
        auto& p = pendingSlots[(size_t) g];
        auto& c = currentSlots[(size_t) g];

        if (p.state == LoopSlot::idle && (c.state == LoopSlot::idle || c.state == LoopSlot::stopping))
            continue;
        anyActive = true;

        if (p.state == LoopSlot::idle && c.state == LoopSlot::start)
        {
            if (c.startBeat > nextBar)
            {
                samplePlayer.stopVoice (c.boxNo, 0);
                c = LoopSlot::reset (LoopSlot::idle);
                p = LoopSlot::reset (LoopSlot::idle);
                continue;
            }
            if (c.endBeat > nextBar)
                continue;

            if (c.loop)
            {
                // The next pass starts from the loop's first frame on the bar line; the old pass
                // fades out under it.
                const double len = std::trunc (c.endBeat - c.startBeat);
                samplePlayer.playLoopVoice (c.boxNo, 0, (int) (len * samplesPerBeat), offset, false);
                c.startBeat = nextBar;
                c.endBeat = nextBar + len;
            }
            else
            {
                samplePlayer.stopVoice (c.boxNo, offset);
                c.state = LoopSlot::idle;
            }
        }

        if (p.state == LoopSlot::start)
        {
            if (c.state == LoopSlot::start && c.boxNo != p.boxNo)
                samplePlayer.stopVoice (c.boxNo, offset);
            const double len = std::trunc (p.endBeat - p.startBeat);
            samplePlayer.playLoopVoice (p.boxNo, roundHalfAway ((nextBar - p.startBeat) * samplesPerBeat),
                                        (int) (len * samplesPerBeat), offset, true);
            c = p;
            p.state = LoopSlot::idle;
        }
        else if (p.state == LoopSlot::stopping)
        {
            // An idle slot still names box 1: stopping it must not wake that box's voice.
            const bool wasPlaying = c.state == LoopSlot::start;
            const int boxNo = c.boxNo;
            c = LoopSlot::reset (LoopSlot::idle);
            p = LoopSlot::reset (LoopSlot::idle);
            if (wasPlaying)
                samplePlayer.stopVoice (boxNo, offset);
        }
    }
}

void LoopPlayerProcessor::joinStep (double hostBeat)
{
    applyPendingTempo (hostBeat, false);
    const int cb = (int) std::floor (position / beatsPerBar);

    for (int i = 0; i < numGroups; ++i)
    {
        if (! context.trackAudible[(size_t) i])
            continue;
        const auto& c = clipAt (cb, i);
        const auto& current = currentClips[(size_t) i];
        if ((c.boxId == current.boxId && c.startBar == current.startBar) || c.boxId <= 0 || c.error || c.lengthBars <= 0)
            continue;
        // The loop sounds from where the arrangement is inside it up to the next bar line, where
        // the timeline step takes over.
        const double loopBeats = c.lengthBars * beatsPerBar;
        const double since = position - c.startBar * beatsPerBar;
        const double into = since - std::floor (since / loopBeats) * loopBeats;
        samplePlayer.playSample (c.boxId, 127, roundHalfAway (into * samplesPerBeat),
                                 roundHalfAway (std::ceil (into / beatsPerBar) * beatsPerBar * samplesPerBeat), 0, false);
    }

    const double bar = position / beatsPerBar;
    for (int j = 0; j <= cb && j < context.timelineRows.size(); ++j)
    {
        for (int t = 0; t < LaunchpadData::numSampleTracks; ++t)
        {
            const int track = numGroups + t;
            if (! context.trackAudible[(size_t) track])
                continue;
            const auto& c = clipAt (j, track);
            if (c.boxId <= 0 || c.error) // invalid clips are never played
                continue;
            const double from = j + c.shift;
            if (from <= bar && bar <= from + c.lengthInBars)
                samplePlayer.playSample (c.boxId, (juce::uint8) juce::jlimit (0, 127, c.velocity),
                                         roundHalfAway (juce::jmax (0.0, bar - from) * samplesPerBar), 0, 0, false);
        }
    }
    joined = true;
}

//==============================================================================
void LoopPlayerProcessor::start()
{
    const juce::ScopedLock tl (context.timelineLock);

    bpm = pendingBpm = getStartTempo();
    updateTiming(); // the start bar below is placed at the new tempo
    tempoDiffers = false;
    running = true;
    timelineMode = timelineActive;
    context.nextSampleEvent = 0;
    resetSlots();
    clearGroupClips();

    playerBus().emit (PlayerEvent::play, 1, 0, 0, 0);

    tempStartUsed = false;
    double s = 0.0;
    if (timelineMode)
    {
        if (timelineTempStartActive)
        {
            // A one-shot start bar (the arrangement editor plays from a clicked bar).
            s = timelineTempStart;
            tempStartUsed = true;
            timelineTempStartActive = false;
            writeQueue.write (IDs::timelineTempStartActive, false);
        }
        else if (timelineStartActive)
        {
            s = timelineStart;
        }
        clockFrames = s * beatsPerBar * samplesPerBeat;
    }
    else
    {
        clockFrames = 0.0;
    }

    loopStartBar = roundHalfAway (s);
    position = beatsPerBar * s - beatsPerBar;
    nextFrameBeat = position.load();
    nextBar = beatsPerBar * s;
    tempoOffset = 0.0;
    updateTiming();
    joined = false;
}

void LoopPlayerProcessor::play (int tempo)
{
    rebuildBeforeStart();
    const juce::ScopedLock tl (context.timelineLock);
    startPlaying (tempo);
}

void LoopPlayerProcessor::startPlaying (int tempo)
{
    const juce::ScopedLock tl (context.timelineLock);
    if (running)
        return;

    if (tempo > 0 && tempo != LaunchpadData::projectTempo (context.bpm.load()))
    {
        context.bpm = tempo;
        writeQueue.write (IDs::bpm, tempo);
        bpm = tempo;
        updateTiming();
    }
    start();
    playerBus().emit (PlayerEvent::started, 1, 0, 0, 0);
}

void LoopPlayerProcessor::stop()
{
    stopAt (0);
}

void LoopPlayerProcessor::stopAt (int frame)
{
    const juce::ScopedLock tl (context.timelineLock);
    if (! running)
        return;

    context.nextSampleEvent = 0;
    resetSlots();
    running = false;
    playerBus().emit (PlayerEvent::stop, 1, 0, 0, 0);
    playerBus().emit (PlayerEvent::stopped, 1, 0, 0, 0);
    releaseAllVoices (frame);
    clearGroupClips();
    context.nextSampleEvent = 0;
}

void LoopPlayerProcessor::releaseAllVoices (int frame)
{
    const juce::ScopedLock sl (context.sampleLock);
    for (auto& voice : context.voices)
        if (voice.boxNo != LaunchpadData::previewBoxNo)
            samplePlayer.releaseVoiceAt (voice, frame);
}

void LoopPlayerProcessor::resetTransport()
{
    const juce::ScopedLock tl (context.timelineLock);
    hostPlaying = false;
    position = 0.0;
    nextFrameBeat = position.load();
    context.nextSampleEvent = 0;
    timelineMode = timelineActive;
    resetSlots();
    clearGroupClips();
    stop();
}

void LoopPlayerProcessor::rewind()
{
    const juce::ScopedLock tl (context.timelineLock);
    if (running || hostPlaying)
        return;
    clockFrames = 0.0;
    tempoOffset = 0.0;
    position = 0.0;
    nextFrameBeat = position.load();
}

int LoopPlayerProcessor::getStartTempo()
{
    const juce::ScopedLock tl (context.timelineLock);
    const int projectBpm = LaunchpadData::projectTempo (context.bpm.load());
    const int r = projectBpm > 0 ? projectBpm : 100;
    if (! timelineActive)
        return r;

    const int startBar = timelineStartActive ? juce::jmax (0, timelineStart.load()) : 0;
    for (int b = startBar; b < context.timelineRows.size(); ++b)
    {
        for (int g = 0; g < numGroups; ++g)
        {
            const auto& clip = clipAt (b, g);
            if (clip.kind == loopKind && clip.active)
                return clip.bpm > 0 ? clip.bpm : r;
        }
    }
    return r;
}

//==============================================================================
void LoopPlayerProcessor::queueLoop (const juce::var& box, double barOffset, int group, int boxNo)
{
    queueLoop (LoopBox::fromBox (box), barOffset, group, boxNo);
}

void LoopPlayerProcessor::queueLoop (const LoopBox& box, double barOffset, int group, int boxNo)
{
    if (box.error)
        return;
    rebuildBeforeStart(); // when the launch starts the transport
    const juce::ScopedLock tl (context.timelineLock);

    if (boxNo == -1)
        boxNo = box.id;
    elapsedBeats = 0.0;
    const int t = box.bpm > 0 ? box.bpm : 0; // a tempo of 0 or less states none

    if (t > 0 && t != pendingBpm)
        setTempo (t);
    if (! running && ! hostPlaying)
        startPlaying (t > 0 ? t : -1); // launching a loop starts the transport at the loop's tempo

    const int g = group == -1 ? box.group : group;
    if (g < 1 || g > numGroups)
        return;

    LoopSlot p;
    p.state = LoopSlot::start;
    p.boxNo = boxNo;
    p.startBeat = nextBar - beatsPerBar * barOffset;
    p.endBeat = p.startBeat + box.lengthBars * beatsPerBar;
    p.loop = box.loop;
    p.page = juce::jmax (0, LaunchpadData::pageOfBox (boxNo));
    p.slot = juce::jmax (0, LaunchpadData::slotOfBox (boxNo));
    p.bpm = t > 0 ? t : noTempoSlotBpm;
    pendingSlots[(size_t) g - 1] = p;

    if (currentSlots[(size_t) g - 1].state == LoopSlot::start)
        endAtBar (currentSlots[(size_t) g - 1].boxNo);

    playerBus().emit (PlayerEvent::stopBeatInGroup, g, 0, 0, 0);
}

void LoopPlayerProcessor::setTempo (int tempo)
{
    if (tempo <= 0)
        return;
    const juce::ScopedLock tl (context.timelineLock);
    pendingBpm = tempo;
    for (int g = 0; g < numGroups; ++g)
    {
        const auto& c = currentSlots[(size_t) g];
        if (c.state == LoopSlot::start && c.bpm != tempo)
        {
            pendingSlots[(size_t) g] = LoopSlot::reset (LoopSlot::stopping);
            endAtBar (c.boxNo);
        }
    }
}

void LoopPlayerProcessor::resetGroupSlot (int group)
{
    if (group < 1 || group > numGroups)
        return;
    const juce::ScopedLock tl (context.timelineLock);
    pendingSlots[(size_t) group - 1] = LoopSlot::reset (LoopSlot::stopping);
    if (currentSlots[(size_t) group - 1].state == LoopSlot::start)
        endAtBar (currentSlots[(size_t) group - 1].boxNo);
}

void LoopPlayerProcessor::stopGroupLoop (int group)
{
    if (group < 1 || group > numGroups)
        return;
    const juce::ScopedLock tl (context.timelineLock);
    auto& p = pendingSlots[(size_t) group - 1];
    const auto& c = currentSlots[(size_t) group - 1];
    if (c.state == LoopSlot::start && p.state != LoopSlot::stopping)
        p = LoopSlot::reset (LoopSlot::stopping);
    if (p.state == LoopSlot::start)
        p = LoopSlot::reset (LoopSlot::idle); // a queued start is cancelled
    if (c.state == LoopSlot::start)
        endAtBar (c.boxNo);
}

void LoopPlayerProcessor::endAtBar (int boxNo)
{
    const juce::ScopedLock sl (context.sampleLock);
    auto& voice = context.getSampleVoice (boxNo);
    if (voice.boxNo != boxNo || ! juce::isPositiveAndBelow (voice.bufferIndex, (int) context.sampleStore.size()))
        return;

    const auto& buffer = context.sampleStore[(size_t) voice.bufferIndex];
    const int length = (int) buffer.length;
    if (voice.end != 0 && length != 0 && samplesPerBar > 0.0)
    {
        // The bar the voice is in ends at the first bar boundary of its audio strictly after its
        // position: a pass that the last bar line has just started (position 0, or a whole bar
        // into a clip) has its bar still ahead of it and must not be cut before its first frame.
        const int e = roundHalfAway ((std::floor ((voice.position + 0.5) / samplesPerBar) + 1.0) * samplesPerBar);
        const int newEnd = juce::jmin (length, e);
        if (newEnd != 0)
        {
            voice.end = newEnd;
            voice.tailFade = samplePlayer.getTailFade (voice, buffer);
            return;
        }
    }
    voice.playing = false;
}

void LoopPlayerProcessor::updateLoopLength (int boxNo, int lengthBars, int group, bool loop)
{
    if (group < 1 || group > numGroups)
        return;
    const juce::ScopedLock tl (context.timelineLock);
    const size_t g = (size_t) group - 1;

    if (currentSlots[g].state == LoopSlot::start)
        samplePlayer.stopSample (currentSlots[g].boxNo);
    elapsedBeats = 0.0;

    const double now = nextFrameBeat;
    const double barStart = std::floor (now / beatsPerBar) * beatsPerBar;
    {
        const juce::ScopedLock sl (context.sampleLock);
        auto& voice = context.getSampleVoice (boxNo);
        if (voice.boxNo == boxNo && juce::isPositiveAndBelow (voice.bufferIndex, (int) context.sampleStore.size()))
        {
            const auto& buffer = context.sampleStore[(size_t) voice.bufferIndex];
            // Rounded rather than truncated: a whole number of frames computed in beats may come out a
            // hair below itself, which would put the loop a frame behind the bar.
            const int intoBar = roundHalfAway ((now - barStart) * samplesPerBeat);
            voice.position = intoBar;
            voice.playing = intoBar < voice.end;
            voice.end = (int) juce::jmin ((double) buffer.length, lengthBars * samplesPerBar);
            voice.tailFade = samplePlayer.getTailFade (voice, buffer);
        }
    }

    LoopSlot slot;
    slot.state = LoopSlot::idle;
    slot.boxNo = boxNo;
    slot.startBeat = barStart;
    slot.endBeat = slot.startBeat + lengthBars * beatsPerBar;
    slot.loop = loop;
    slot.page = juce::jmax (0, LaunchpadData::pageOfBox (boxNo));
    slot.slot = juce::jmax (0, LaunchpadData::slotOfBox (boxNo));
    slot.bpm = bpm;
    pendingSlots[g] = slot;
    slot.state = LoopSlot::start;
    currentSlots[g] = slot;
}

void LoopPlayerProcessor::resetSlots()
{
    for (int g = 0; g < numGroups; ++g)
    {
        pendingSlots[(size_t) g] = LoopSlot::reset (LoopSlot::idle);
        currentSlots[(size_t) g] = LoopSlot::reset (LoopSlot::idle);
    }
}

void LoopPlayerProcessor::clearGroupClips()
{
    for (int g = 0; g < numGroups; ++g)
        currentClips[(size_t) g] = TimelineClip::empty (0, g);
}
