#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

class Context;

// The on-screen instrument panel's MIDI output: while the panel type is 2 the processor's MIDI
// output carries the notes played on screen (from the process-wide note bus) instead of the
// controller traffic, and the host's incoming MIDI is discarded.
//
// Threads. onNote runs on the thread that emits the note (the message thread) and reads the
// settings there; it adds to `pending` holding `pendingLock`. The audio thread's block step only
// tries that lock: when the message thread holds it, the block goes out without notes and they
// follow in the next block.
class InstrumentPanelProcessor
{
public:
    explicit InstrumentPanelProcessor (Context& context);
    ~InstrumentPanelProcessor();

    // The note bus handler: keeps notes of this instance's group (settings groupNo; 0 takes every
    // group, as does a note of group 0) on the settings' channelNo, only while panelType is 2.
    void onNote (int samplePosition, bool noteOn, int noteNumber, int velocity, int group);

    // Audio thread, once per block while the panel type is 2: the block's MIDI becomes exactly the
    // notes collected since the previous block (buffers are swapped, nothing is copied or allocated).
    void processBlock (juce::MidiBuffer& midi) noexcept;

private:
    void subscribeEvents();

    Context& context;
    juce::ValueTree& settings;
    juce::CriticalSection pendingLock;
    juce::MidiBuffer pending; // under pendingLock
    int noteSubscription = -1;

    JUCE_DECLARE_NON_COPYABLE (InstrumentPanelProcessor)
};
