// The offline render of the arrangement: LoopPlayerProcessor::getRenderRange.
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include <cmath>

// Runs on the message thread (or a thread holding the MessageManagerLock): it rebuilds the timeline
// from the document and switches timelineActive for its duration. While it runs the live audio path
// stands aside: audioSuspended silences processBlock, and the loop player's `process` finds it set
// once it has the timeline lock. The render takes that lock block by block, so an audio block that
// got past the flag just before the render began waits for one rendered block at most.
juce::AudioBuffer<float> LoopPlayerProcessor::getRenderRange()
{
    jassert (juce::MessageManager::existsAndIsLockedByCurrentThread());

    context.audioSuspended = true;
    // The clips are rebuilt before the range is measured, so that the length follows the document
    // as it is now (and before the timeline lock: a rebuild never runs under it).
    rebuildTimeline();

    juce::ScopedLock tl (context.timelineLock);
    rendering = true;
    if (blockSize <= 0)
    {
        blockSize = 512; // no device block yet: any size renders the same audio
        updateTiming();
    }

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

    // The slowest tempo the range can run at sizes the buffer: the start tempo and every clip box's
    // own. Boxes without a tempo (most sample boxes) change nothing.
    int slowest = startTempo;
    for (int b = s; b < e; ++b)
        for (const auto& clip : context.timelineRows.getReference (b))
            if (clip.boxId > 0 && boxTempo (clip.boxId) > 0)
                slowest = juce::jmin (slowest, boxTempo (clip.boxId));

    const auto length = (int) std::ceil (sampleRate * 60.0 / slowest * beatsPerBar * bars);
    juce::AudioBuffer<float> result (2, length);
    result.clear();

    juce::AudioBuffer<float> scratch (2, juce::jmax (1, blockSize));
    const double endBeat = e * beatsPerBar;
    int written = 0;
    while (position < endBeat && written < length)
    {
        {
            const juce::ScopedUnlock between (context.timelineLock);
        }
        scratch.clear();
        renderBlock (0.0);
        samplePlayer.renderNextBlock (scratch);
        // The last block ends on the end bar line, not on a block boundary.
        const auto framesToEnd = (int) std::ceil ((endBeat - position) * samplesPerBeat - 1.0e-6);
        const int n = juce::jmin (length - written, scratch.getNumSamples(), framesToEnd);
        for (int ch = 0; ch < 2; ++ch)
            result.addFrom (ch, written, scratch, ch, 0, n);
        written += n;
        position += beatsPerBlock;
    }

    if (written != length)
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
    context.audioSuspended = false;
    return result;
}
