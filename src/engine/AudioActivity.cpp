#include "engine/AudioActivity.h"

#include "platform/MessageThreadWake.h"

AudioActivity::AudioActivity()
    : wake (std::make_unique<platform::MessageThreadWake> ([this] { announce(); }))
{
}

AudioActivity::~AudioActivity() = default;

void AudioActivity::blockEnded (bool busy) noexcept
{
    // Only a change is written: a quiet or busy stretch costs one relaxed load per block.
    if (active.load (std::memory_order_relaxed) == busy)
        return;
    active.store (busy, std::memory_order_release);
    if (busy)
        wake->wake();
}

void AudioActivity::announce()
{
    started.emit();
}
