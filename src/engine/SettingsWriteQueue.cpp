#include "engine/SettingsWriteQueue.h"

SettingsWriteQueue::SettingsWriteQueue (juce::ValueTree& s) : settings (s)
{
    startTimer (drainIntervalMs);
}

void SettingsWriteQueue::drainedByOwner (bool byOwner)
{
    if (byOwner)
        stopTimer();
    else
        startTimer (drainIntervalMs);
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

    const auto scope = fifo.write (1);
    jassert (scope.blockSize1 == 1); // the message thread has not drained for a long time
    if (scope.blockSize1 == 1)
        writes[(size_t) scope.startIndex1] = { &key, value };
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
}

void SettingsWriteQueue::drain()
{
    jassert (onMessageThread());
    while (fifo.getNumReady() > 0)
    {
        Write w;
        {
            const auto scope = fifo.read (1);
            std::swap (w, writes[(size_t) scope.startIndex1]);
        }
        settings.setProperty (*w.key, w.value, nullptr);
    }

    if (rebuildRequested.exchange (false) && onRebuild)
        onRebuild();
}
