#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <vector>

// Note messages on their way to the MIDI output: note-box presses and the note editor's previews.
//
// Bounded and only filled while something drains it: a message arriving when no block has drained
// the queue for a while (the panel type is not the controller panel, or no audio runs) is dropped
// instead of piling up to come out later in a burst.
//
// Threads. Messages from the message thread (or any thread but the audio thread) wait for
// `previewLock`; the audio thread's drain only tries it and leaves them for the next block when it
// is busy. Presses handled on the audio thread itself go into a list of their own that only that
// thread touches, so they never wait and keep their position in the block. Nothing allocates after
// construction.
class NotePreviewQueue
{
public:
    static constexpr int capacity = 256;
    static constexpr int audioCapacity = 64;
    static constexpr juce::uint32 drainTimeoutMs = 250;

    NotePreviewQueue();

    // A three-byte note message: note-on or note-off on channel 1-16 (clamped), the note masked to 7
    // bits, a velocity with bit 7 set sent as 127.
    static juce::MidiMessage makeNote (bool noteOn, int channel, int note, int velocity) noexcept;

    // Any thread but the audio thread.
    void add (const juce::MidiMessage& message);
    // The audio thread, between the input step and the drain of the same block.
    void addFromAudioThread (const juce::MidiMessage& message, int samplePosition) noexcept;

    // Audio thread, every block: the audio thread's own notes at their positions, then the others at
    // `position`, in order.
    void drainInto (juce::MidiBuffer& midi, int position = 0) noexcept;

    int getNumWaiting() const;

private:
    bool drainedRecently() const noexcept;

    juce::CriticalSection previewLock;
    std::vector<juce::MidiMessage> previewMessages; // under previewLock; capacity reserved once

    struct Timed
    {
        juce::uint8 bytes[3];
        int position;
    };
    std::array<Timed, (size_t) audioCapacity> audioMessages {}; // audio thread only
    int numAudioMessages = 0;

    std::atomic<juce::uint32> lastDrainMs { 0 };
    std::atomic<bool> everDrained { false };
};
