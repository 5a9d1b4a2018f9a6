#pragma once

#include "model/Events.h"
#include <atomic>

// The host's play head as the arrangement's parts follow it: while subscribed to the process-wide
// host-position bus, the last position in quarter notes the host reported while it played. The bus
// calls the handler on the audio thread, which only stores the one atomic; the message thread reads
// it. Unsubscribes at the latest when it goes.
class HostPlayHead
{
public:
    HostPlayHead() = default;
    ~HostPlayHead() { unsubscribe(); }

    void subscribe()
    {
        if (subscription != -1)
            return;
        subscription = hostPositionBus().subscribe ([this] (juce::AudioPlayHead::CurrentPositionInfo& info)
        {
            if (info.isPlaying && info.ppqPosition != position.load (std::memory_order_relaxed))
                position.store (info.ppqPosition, std::memory_order_relaxed);
        });
    }

    void unsubscribe()
    {
        if (subscription == -1)
            return;
        hostPositionBus().unsubscribe (subscription);
        subscription = -1;
    }

    int getSubscriptionId() const noexcept { return subscription; }
    double load() const noexcept { return position.load (std::memory_order_relaxed); }

    std::atomic<double> position { 0.0 };

private:
    int subscription = -1;

    JUCE_DECLARE_NON_COPYABLE (HostPlayHead)
};
