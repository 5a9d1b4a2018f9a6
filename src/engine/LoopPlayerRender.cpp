// The offline render of the arrangement: LoopPlayerProcessor::getRenderRange.
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include <cmath>

// Runs on the message thread (or a thread holding the MessageManagerLock): it rebuilds the timeline
// from the document and switches timelineActive for its duration. Before it touches a player it
// waits until no audio block that missed audioSuspended still runs; from then on every block is
// silent and leaves the players and the voices to the render. At the end the flag is cleared only
// after the last write to them, so a block that sees it clear sees the players as the render left
// them: the way back needs no wait. The render holds the timeline lock block by block.
juce::AudioBuffer<float> LoopPlayerProcessor::getRenderRange()
{
    jassert (juce::MessageManager::existsAndIsLockedByCurrentThread());

    context.suspendAudioAndWait();
    // The clips are rebuilt before the range is measured, so that the length follows the document
    // as it is now (and before the timeline lock: a rebuild never runs under it).
    rebuildTimeline();

    juce::ScopedLock tl (context.timelineLock);
    rendering = true;

    // The render runs on its own clock: a host's transport would place the blocks, and the
    // arrangement's loop switch would start it over at its end. Both come back afterwards (the
    // host's with its next block, which starts the live transport again).
    hostPlaying = false;
    const bool loopWasOn = context.timelineLoop;
    context.timelineLoop = false;
    // Blocks of the device's prepared size (512 before there is a device): any size renders the
    // same audio, but the last live block may have been a host's single frame.
    blockSize = preparedBlockSize > 0 ? preparedBlockSize : 512;
    updateTiming();

    samplePlayer.stopAllSamples();
    clearGroupClips();
    context.nextSampleEvent = 0;

    const int rows = context.timelineRows.size();
    const int s = timelineStartActive ? juce::jmax (0, timelineStart.load()) : 0;
    const int e = context.timelineEndActive ? juce::jmin (rows, context.timelineEnd.load()) : rows;
    const int bars = juce::jmax (0, e - s);

    // The clip logic and the start tempo read timelineActive: on for the render.
    const bool wasActive = timelineActive;
    if (! wasActive)
    {
        settings.setProperty (IDs::timelineActive, true, nullptr);
        timelineActive = true;
    }

    position = s * beatsPerBar;
    joined = false;
    tempoOffset = 0.0;
    running = true;
    timelineMode = true;
    resetSlots();
    clearGroupClips();
    tempStartUsed = false;
    const int startTempo = getStartTempo();
    bpm = pendingBpm = startTempo;
    updateTiming();

    // The slowest tempo the range can run at sizes the buffer: the player's tempo at the start and
    // every tempo a clip can switch it to (the clip's and its box's). Boxes without a tempo (most
    // sample boxes) change nothing. Should the render still run longer, the buffer grows: the
    // result always holds the whole range.
    int slowest = juce::jmax (1, startTempo);
    for (int b = s; b < e; ++b)
        for (const auto& clip : context.timelineRows.getReference (b))
            if (clip.boxId > 0)
                for (const int t : { clip.bpm, boxTempo (clip.boxId) })
                    if (t > 0)
                        slowest = juce::jmin (slowest, t);

    const auto capacity = (int) std::ceil (sampleRate * 60.0 / slowest * beatsPerBar * bars);
    juce::AudioBuffer<float> result (2, capacity);
    result.clear();

    juce::AudioBuffer<float> scratch (2, juce::jmax (1, blockSize));
    const double endBeat = e * beatsPerBar;
    int written = 0;
    while (position < endBeat)
    {
        {
            const juce::ScopedUnlock between (context.timelineLock);
        }
        scratch.clear();
        renderBlock (0.0);
        samplePlayer.renderNextBlock (scratch);
        // The last block ends on the end bar line, not on a block boundary.
        const auto framesToEnd = (int) std::ceil ((endBeat - position) * samplesPerBeat - 1.0e-6);
        const int n = juce::jlimit (0, scratch.getNumSamples(), framesToEnd);
        if (written + n > result.getNumSamples())
            result.setSize (2, juce::jmax (written + n, result.getNumSamples() + result.getNumSamples() / 2), true, true);
        for (int ch = 0; ch < 2; ++ch)
            result.addFrom (ch, written, scratch, ch, 0, n);
        written += n;
        position = position + beatsPerBlock;
    }

    if (written != result.getNumSamples())
        result.setSize (2, written, true);

    samplePlayer.stopAllSamples();
    resetSlots();
    clearGroupClips();
    updateTiming();
    running = false;
    joined = false;
    timelineMode = wasActive;
    rendering = false;

    auto& table = context.boxStateTable;
    for (auto& flag : table.flashing)
        flag = false;
    for (auto& flag : table.pulsing)
        flag = false;
    for (auto& state : table.groupStates)
        state = 0;
    table.notifyListeners();

    if (! wasActive)
    {
        settings.setProperty (IDs::timelineActive, false, nullptr);
        timelineActive = false;
    }
    context.timelineLoop = loopWasOn;
    context.audioSuspended = false;
    return result;
}
