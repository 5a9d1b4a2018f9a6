#pragma once

#include "model/EventBus.h"
#include <atomic>
#include <memory>

namespace platform { class MessageThreadWake; }

// Whether the audio thread has anything to play: a voice sounds, the loop transport runs or follows
// a running host, or the beat transport runs. The displays that only move while something plays
// (the meters, the transport ring, the tool bars' lights) slow down or stop once it is quiet, and
// `started` brings them back.
//
// Threads. blockEnded runs on the audio thread once per block: it only stores a flag, and at the
// change from quiet to busy writes one wake to the message thread (an eventfd, no lock, no
// allocation), whatever thread started the sound (a pad click, controller or host MIDI, the
// arrangement, a preview). The message thread then emits `started`. Built and destroyed on the
// message thread; isActive may be read anywhere.
class AudioActivity
{
public:
    AudioActivity();
    ~AudioActivity();

    // Audio thread: what the block just played left sounding or running.
    void blockEnded (bool busy) noexcept;

    // The last block's answer (audio-write, any-read).
    bool isActive() const noexcept { return active.load (std::memory_order_acquire); }

    // Message thread: emitted after each change from quiet to busy.
    EventBus<> started;

private:
    void announce();

    std::atomic<bool> active { false };
    std::unique_ptr<platform::MessageThreadWake> wake;
};
