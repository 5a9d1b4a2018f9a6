#pragma once

#include "engine/BeatPattern.h"
#include "engine/PackSampler.h"
#include "model/Events.h"
#include "model/LaunchpadData.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <array>
#include <atomic>
#include <bitset>
#include <memory>

class Context;
class MidiMappings;

// Where the transport clock stands for the block being scheduled: the loop player's position (the
// block's first frame), the block's length in beats, and its frames per beat and beats per bar.
// The beat player plays in the same time as the loops by reading this clock.
struct BeatClock
{
    double position = 0.0;
    double beatsPerBlock = 0.0;
    double samplesPerBeat = 0.0;
    double beatsPerBar = 4.0;
};

// The beat boxes' patterns per loop group and the beat transport. Two records per group (records
// 2g - 2 and 2g - 1 belong to group g) let a new pattern wait for the bar line while the old one
// finishes. The transport starts and stops with the loop player's through PlayerEvents; a loop
// started in a group stops the group's beat, and a beat launched in a group stops its loop.
//
// Sound: while the transport runs, `process` plays the steps of every running pattern through a
// drum sampler of the built-in pack per group, sample-accurately into the pattern's output pair,
// and sends the same notes as MIDI on the group's channel (group1ch..group8ch). Like the loop player
// it schedules the block it plays: the steps that fall in a block sound and go out in that block, at
// their frames, with the loops.
//
// Threads. The records are written under `patternLock`: the message thread (launches, stops,
// transport events) takes it; the audio thread (`process`, and the transport starts and group stops
// that reach it through PlayerEvents) only tries it, and what it could not do waits as a pending
// reset or stop for the next holder of the lock. PlayerEvents are never emitted while it is held.
class BeatPlayerProcessor : private juce::ValueTree::Listener
{
public:
    static constexpr int numGroups = LaunchpadData::numLoopGroups;
    static constexpr int numRecords = 2 * numGroups;

    // midiMappings, when given, translates each beat's notes into the group's key map at launch.
    explicit BeatPlayerProcessor (Context& context, MidiMappings* midiMappings = nullptr);
    ~BeatPlayerProcessor() override;

    void prepareToPlay (double sampleRate, int blockSize);

    // Starts the beat transport; nothing while it runs.
    void rebuildSchedule();
    // Stops the group's (1-8) beat at the next bar boundary, and cancels one queued to start there.
    // A stop box names itself (stopBoxPad) in the groupBoxStopping notice; otherwise the notice
    // names the beat's own pad.
    void stopBeatGroup (int group, int stopBoxPad = -1);
    // The next bar boundary in steps after the transport's position: 0 before the first block.
    double getBeatsPerBar() const;
    // The first bar boundary at or after a step (0 for a step at or before 0).
    double barBoundaryAtOrAfter (double step) const;
    // Audio thread: the step of a press `frame` frames into the block being scheduled; -1 while the
    // transport has not scheduled a block.
    double stepAtFrame (int frame) const noexcept;

    // A beat box pressed on pad `pad` of page `page` (message thread): starts its pattern in its
    // group at the next bar boundary (at step 0 when the transport was stopped), ending the group's
    // running pattern there; stops the group's loop. A controller press handed over from the audio
    // thread gives the step it was pressed at: the pattern then takes the bar boundary after that
    // step, even when the transport has passed it meanwhile (it joins in phase).
    void launchBeat (const juce::var& box, int pad, int page, double pressStep = -1.0);

    // Audio thread, once per block after the loop player: schedules the steps of the block at
    // `clock`, then renders them into `output` and `midiOut`.
    void process (juce::AudioBuffer<float>& output, juce::MidiBuffer& midiOut, const BeatClock& clock);

    // Transport and record state; the records are guarded by patternLock.
    std::atomic<double> stepPosition { -1.0 }; // audio-write, any-read: the step up to which notes are scheduled
    std::atomic<double> elapsedSteps { 0.0 }; // audio-write, reset by a transport stop on any thread
    std::array<BeatPattern, numRecords> patterns;
    std::atomic<bool> running { false };
    std::atomic<int> blockSize { 64 }; // audio-write, any-read: the last block's length
    int bpm = 80;
    int playerSubscription = -1;
    double beatsPerBlock = 0.0;
    double stepsPerBlock = 0.0;
    double beatsPerSample = 0.0;
    double sampleRate = 44100.0;
    int stepsPerBar = 16;

    juce::CriticalSection patternLock;

private:
    void stopTransport();
    void scheduleBlock (juce::MidiBuffer& midiOut, const BeatClock& clock);
    int applyPending();
    static bool isMessageThread();
    void schedule (BeatPattern& pattern, double fromStep, double toStep, const BeatClock& clock, bool noteOffs);
    void sendNote (int group, int note, int velocity, double step, const BeatClock& clock);
    int channelOf (int group) const;
    void readSettings();
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeRedirected (juce::ValueTree&) override { readSettings(); }

    Context& context;
    juce::ValueTree& settings;
    MidiMappings* midiMappings;

    // Audio thread only.
    std::array<std::unique_ptr<PackSampler>, numGroups> samplers;
    std::array<int, numGroups> samplerPairs {};
    juce::MidiBuffer pendingMidi;                        // notes of the next block, capacity reserved
    std::array<std::bitset<128>, numGroups> soundingMidi; // note-ons sent without their note-off yet
    double origin = 0.0;         // clock beat of step 0
    bool originPending = true;   // step 0 lies on the first bar line the clock reaches after a start
    double scheduledUpTo = 0.0;  // clock beat up to which steps have been scheduled
    bool wasRunning = false;

    std::array<std::atomic<int>, numGroups> channels; // group1ch..group8ch (message-write, audio-read)

    // Work asked for by threads that could not take patternLock (any-write, applied under the lock).
    std::atomic<bool> resetPending { false };
    std::atomic<int> pendingStops { 0 }; // bit g - 1: stop group g's beat at the next bar boundary
    std::array<PlayerEvent, numGroups> stopping; // the notices applyPending leaves, under patternLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatPlayerProcessor)
};
