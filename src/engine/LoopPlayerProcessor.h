#pragma once

#include "engine/LoopSlot.h"
#include "engine/SettingsWriteQueue.h"
#include "model/LaunchpadData.h"
#include "model/TimelineClip.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <array>
#include <atomic>

class Context;
class SamplePlayerProcessor;

// Bar-line arithmetic of the loop player, as pure functions of beat positions.
namespace LoopTiming
{
// The first bar line at or after `position` (a bar is beatsPerBar beats, at least 1).
double barLineAtOrAfter (double position, double beatsPerBar);
// The frame of beat `beat` inside a block starting at beat `position`: the nearest frame, at most blockSize.
int frameOfBeat (double beat, double position, double samplesPerBeat, int blockSize);
} // namespace LoopTiming

// The transport and tempo clock: keeps a beat position, and at every bar line starts, restarts and
// stops the loops of the eight groups through the sample player's voices, so that a loop launched
// at any moment enters in time at the next bar. With the arrangement active it walks the timeline
// clips bar by bar and fires the sample events at their beats. In a host it follows the host's play
// state and position; otherwise it runs its own clock. Each block it handles the beats of that very
// block (the mixer runs after it, so what it starts sounds at its frame in the same block), and its
// own clock counts the frames it has played: blocks of any size, changing between any two blocks,
// keep every bar line on its frame.
//
// Threads. `process` runs on the audio thread and takes the Context's timelineLock in every block,
// so the clock advances and the bar-line work runs whatever the other threads do. Every other
// operation that changes the player's state takes timelineLock too (it is re-entrant, so they call
// one another freely), but only for the change itself: the arrangement is rebuilt outside it (the
// timeline builder swaps the result in under it), and the message thread rebuilds before it takes
// the lock, never while it holds it. The audio thread never touches the settings tree or the
// project document: the settings it reads are atomics (the Context's mirrors, and the few below
// that this player keeps itself), the arrangement's boxes come with its validated clips, other
// loop boxes from the `boxes` table copied on the message thread, and the writes it would make (the
// project tempo, the one-shot start bar) and timeline rebuilds go through `writeQueue` to the
// message thread.
class LoopPlayerProcessor : private juce::ValueTree::Listener
{
public:
    static constexpr int numGroups = LaunchpadData::numLoopGroups;

    LoopPlayerProcessor (Context& context, SamplePlayerProcessor& samplePlayer);
    ~LoopPlayerProcessor() override;

    // One block of transport (audio thread). fallbackBeat is the position used when the host plays
    // without reporting one; a null play head, or one that reports nothing, leaves the player on its
    // own clock.
    void process (juce::AudioBuffer<float>& buffer, double fallbackBeat, juce::AudioPlayHead* playHead);
    // The bar-line work of the block that starts at `position`.
    void renderBlock (double hostBeat);

    void prepareToPlay (double sampleRate, int blockSize); // then updateTiming
    void updateTiming();
    void start();
    void play (int tempo = -1); // -1 keeps the tempo
    void stop();
    void resetTransport();
    // A stopped transport's clock back to the first bar (the arrangement's Stop): the position
    // reads 0 until the next start places it. Nothing while it runs or a host plays.
    void rewind();
    // boxNo -1 plays through the box's own voice (its id); group -1 is the box's own group.
    void queueLoop (const LoopBox& box, double barOffset, int group, int boxNo);
    void queueLoop (const juce::var& box, double barOffset, int group, int boxNo);
    void setTempo (int tempo);
    // Audio thread, from the controller's input step before `process`: a loop launch or a group stop
    // pressed `frame` frames into the block that `process` schedules next. Each takes the first bar
    // line at or after the press, wherever that falls in the block (a launch while the transport is
    // stopped starts it at once). cancelQueued: the stop button, which cancels a queued start too.
    void pressLoop (const LoopBox& box, int frame);
    void pressStop (int group, bool cancelQueued, int frame);
    void resetGroupSlot (int group);
    void stopGroupLoop (int group);
    void endAtBar (int boxNo);
    void updateLoopLength (int boxNo, int lengthBars, int group, bool loop);
    int getStartTempo();
    void resetSlots();
    void clearGroupClips();

    //==============================================================================
    // A start held for the next bar line: the media explorer's looped preview, which must begin on
    // a bar line as a loop does. The message thread arms it with the bar the transport is in; the
    // audio thread then starts the box's voice (velocity 127, from its first frame) on the frame of
    // the first bar line of another bar, where it places the loops. The start is taken once, by one
    // side: by the audio thread at that line (the state becomes started, or failed when the voice
    // could not start), or by the message thread, which takes back a start still armed to start
    // the voice itself (the transport stopped) or to cancel it. The audio thread takes it and
    // starts the voice under the Context's sampleLock; the message thread takes it back or cancels
    // it under the same lock (with the removal of the voice, for a cancel), so the two never both
    // take it and a cancelled start never sounds.
    enum class BarStart { none, armed, started, failed };
    void armBarStart (int boxNo, bool repeat, double bar); // message thread
    bool takeBarStart();   // message thread, holding sampleLock: armed -> none; false when not armed
    void cancelBarStart(); // message thread, holding sampleLock: any state -> none
    BarStart getBarStart() const noexcept { return (BarStart) barStartState.load (std::memory_order_acquire); }

    // The arrangement rendered offline between its markers into two channels (message thread, or a
    // thread holding the MessageManagerLock; see the .cpp).
    juce::AudioBuffer<float> getRenderRange();

    // Message thread: copies the loop boxes of the document into `boxes` (call it after boxes were
    // edited, for callers of getLoopBox off the message thread); rebuildTimeline does so, then
    // rebuilds the timeline.
    void refreshBoxes();
    void rebuildTimeline();
    // The copy of box n (aliases read their base box); an empty record for numbers naming no box.
    // For the audio thread, which may not read the document.
    LoopBox getLoopBox (int boxNo) const;

    //==============================================================================
    // Player state, guarded by the Context's timelineLock. What the user interface polls without the
    // lock (the tool bars, the grid, the loop editor) is atomic: the tempo, the host-tempo mismatch,
    // the transport flags and the position (audio-write, any-read).
    std::atomic<int> bpm { 120 };
    int hostBpm = 120;
    std::atomic<bool> tempoDiffers { false };
    std::atomic<bool> hostPlaying { false };
    std::atomic<bool> running { false };
    double elapsedBeats = 0.0;
    std::atomic<double> position { -1.0 };
    // The beat of the frame the mixer plays next (audio-write, any-read): the player handles a
    // block before the mixer plays it, so once a block has been played, `position` names the
    // beat of a block already heard, and whatever is placed from the message thread between two
    // blocks (a loop joined at the bar's phase, a restart from where the transport stands) takes
    // this one.
    std::atomic<double> nextFrameBeat { 0.0 };
    bool timelineMode = false;
    std::array<LoopSlot, numGroups> pendingSlots;
    std::array<LoopSlot, numGroups> currentSlots;
    std::array<TimelineClip, numGroups> currentClips;
    bool tempStartUsed = false;
    bool joined = false;
    double tempoOffset = 0.0;
    int loopStartBar = 0;
    int modalSubscription = -1;
    int playerSubscription = -1;
    bool latencyCom = true;
    double blocksPerSecond = 64.0;
    double beatsPerBar = 4.0;
    double beatsPerSecond = 2.0;
    double beatsPerSample = 0.0, beatsPerBlock = 0.0, jumpThreshold = 0.0, barsPerBlock = 0.0,
           samplesPerBeat = 0.0, samplesPerBar = 0.0;
    double nextBar = 0.0;
    double lastHostBeat = -9999.0;
    // Where the host's position should be in the next block when it plays on without a jump: the
    // last block's position plus that block's frames at the host's tempo.
    double expectedHostBeat = -9999.0;
    // The own clock: frames played since the last start (a start bar later than the first counts
    // the frames before it as played). The position is the frames' beats at the tempo in force,
    // with tempoOffset keeping it continuous where the tempo changed.
    double clockFrames = 0.0;
    // Beats by which the own clock starts before the start bar, so that the first block holds the
    // start bar line; updateTiming makes it a whole number of frames (about 0.01 beats), so bar
    // lines never fall on half a frame and the rounding of their frames cannot waver.
    double leadIn = 0.01;
    int blockSize = 64;         // the current block's length (from each block)
    int preparedBlockSize = 64; // the device's block size from prepareToPlay
    int pendingBpm = 80;
    double sampleRate = 44100.0;

    SettingsWriteQueue writeQueue;

private:
    void applyPendingTempo (double hostBeat, bool atBarLine);
    // The beat of the block's first frame: the host's (latency compensation off: a prepared block
    // later, as a player scheduling for the next block would sound), or the own clock's.
    double clockPosition (double hostBeat) const;
    // The own clock's beat with no tempo offset.
    double ownClockBeat() const { return beatsPerSample * clockFrames - leadIn; }
    void timelineStep (double hostBeat);
    void groupStep (bool& anyActive);
    void joinStep (double hostBeat);
    void fireSampleEvents (double endBeat);
    void releaseAllVoices (int frame); // each fades out so that it ends `frame` frames into the block the mixer plays next
    void stopAt (int frame);
    void startPlaying (int tempo); // play without the rebuild (the caller did it before the lock)
    void rebuildBeforeStart();     // when the transport is about to start: message thread now, else posted
    void applyClips (int bar);
    void barStartStep(); // at the block's bar line, after the loops
    void loopAround();
    void stopGroup (int group, bool cancelQueued); // stopGroupLoop or resetGroupSlot

    struct Press
    {
        enum Kind { launch, stop } kind = launch;
        LoopBox box;
        int group = 0;
        bool cancelQueued = false;
        int frame = 0;
    };
    void addPress (const Press& press);
    void applyPresses (double upToBeat); // the presses whose beat is at most upToBeat
    void setPendingSlot (int group, int state); // group 0-7
    const TimelineClip& clipAt (int bar, int track) const;
    int boxTempo (int boxNo) const; // the box's tempo, 0 when it states none

    void readSettings();
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeRedirected (juce::ValueTree&) override { readSettings(); }

    Context& context;
    juce::ValueTree& settings;
    SamplePlayerProcessor& samplePlayer;

    // Settings the Context does not mirror (message-write, any-read).
    std::atomic<bool> timelineActive { false };
    std::atomic<bool> timelineStartActive { false };
    std::atomic<int> timelineStart { 0 };
    std::atomic<bool> timelineTempStartActive { false };
    std::atomic<double> timelineTempStart { 0.0 };

    // Loop boxes 1-512 (index 0 unused), under timelineLock: written by refreshBoxes.
    std::array<LoopBox, (size_t) LaunchpadData::numBoxes + 1> boxes;
    TimelineClip noClip;

    // The held start (message-write while none, audio-read; the state is taken by compare-exchange).
    std::atomic<int> barStartState { (int) BarStart::none };
    std::atomic<int> barStartBox { 0 };
    std::atomic<bool> barStartRepeat { false };
    std::atomic<double> barStartBar { 0.0 };

    // Controller presses waiting for their block's bar-line work (audio thread only).
    std::array<Press, 32> presses;
    int numPresses = 0;
    // Set while getRenderRange drives the player (message thread, under timelineLock).
    bool rendering = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopPlayerProcessor)
};
