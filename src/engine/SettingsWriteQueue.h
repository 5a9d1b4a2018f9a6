#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <array>
#include <atomic>
#include <functional>

namespace platform { class MessageThreadWake; }

// How the audio thread changes the settings tree and asks for a timeline rebuild without touching
// either: it posts the write into a fixed lock-free queue, and the message thread carries it out
// (every 10 ms, or when drain is called there). Called on the message thread, a write happens at once.
// An owner that drains the queue itself when woken (drainedByOwner) stops the queue's timer: a post
// off the message thread then wakes the owner instead, so nothing polls while nothing is posted.
//
// One producer at a time off the message thread: the audio thread, or an offline render while the
// audio thread stands aside. Values are plain numbers and flags, so posting never allocates; a full
// queue drops the write (asserted in debug builds).
class SettingsWriteQueue : private juce::Timer
{
public:
    explicit SettingsWriteQueue (juce::ValueTree& settings);
    ~SettingsWriteQueue() override;

    // key must outlive the queue (the IDs constants do).
    void write (const juce::Identifier& key, const juce::var& value);

    // Runs onRebuild on the message thread: now when called there, otherwise at the next drain.
    void requestRebuild();

    // Message thread: carries out every posted write in order, then a requested rebuild.
    void drain();

    // Message thread: from now on the owner drains the queue when `wake` calls it back (the queue
    // wakes it after every post off the message thread), or, with no wake, the queue's own timer
    // does again. The wake must outlive the queue or be replaced first.
    void drainedByOwner (platform::MessageThreadWake* wake);
    static constexpr int drainIntervalMs = 10;

    std::function<void()> onRebuild;

private:
    void timerCallback() override { drain(); }
    static bool onMessageThread();
    void wakeOwner() noexcept;

    struct Write
    {
        const juce::Identifier* key = nullptr;
        juce::var value;
    };

    static constexpr int capacity = 64;
    juce::ValueTree& settings;
    juce::AbstractFifo fifo { capacity };
    std::array<Write, capacity> writes;      // producer-write, message-read, through fifo
    std::atomic<bool> rebuildRequested { false };
    std::atomic<platform::MessageThreadWake*> ownerWake { nullptr }; // message-write, any-read
};
