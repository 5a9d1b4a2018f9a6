/*
 * Carries settings changes and rebuild requests to the message thread: calls made there act at
 * once, while others leave a fifo entry or set a flag that drain, run by the timer or a woken
 * owner, picks up.
 */
#include "engine/SettingsWriteQueue.h"

#include "platform/MessageThreadWake.h"

SettingsWriteQueue::SettingsWriteQueue (juce::ValueTree& s) : settings (s)
{
    startTimer (drainIntervalMs);
}

void SettingsWriteQueue::drainedByOwner (platform::MessageThreadWake* wake)
{
    ownerWake = wake;
    if (wake != nullptr)
        stopTimer();
    else
        startTimer (drainIntervalMs);
}

void SettingsWriteQueue::wakeOwner() noexcept
{
    // Loaded once, so the null test and the call use the same pointer.
    if (auto* wake = ownerWake.load())
        wake->wake();
}

SettingsWriteQueue::~SettingsWriteQueue()
{
    stopTimer();
}

bool SettingsWriteQueue::onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

void SettingsWriteQueue::write (const juce::Identifier& key, const juce::var& value)
{
    if (onMessageThread())
    {
        settings.setProperty (key, value, nullptr);
        return;
    }

    {
        const auto scope = fifo.write (1);
        jassert (scope.blockSize1 == 1); // the message thread has not drained for a long time
        // The fifo keeps one slot free, so at most 63 writes wait; when full, blockSize1 is 0.
        if (scope.blockSize1 == 1)
            writes[(size_t) scope.startIndex1] = { &key, value };
    }
    wakeOwner(); // once the write is visible to the reader
}

void SettingsWriteQueue::requestRebuild()
{
    if (onMessageThread())
    {
        if (onRebuild)
            onRebuild();
        return;
    }
    rebuildRequested = true;
    wakeOwner();
}

void SettingsWriteQueue::drain()
{
    jassert (onMessageThread());
    while (fifo.getNumReady() > 0)
    {
        Write w;
        {
            const auto scope = fifo.read (1);
            // The swap leaves an empty Write behind, so the old value is not released by the
            // producer's next assignment.
            std::swap (w, writes[(size_t) scope.startIndex1]);
        }
        settings.setProperty (*w.key, w.value, nullptr);
    }

    // Cleared before the callback, so a request arriving during the rebuild survives for the next
    // drain; several earlier ones merge into one.
    if (rebuildRequested.exchange (false) && onRebuild)
        onRebuild();
}
