/*
 * Ends worker threads with a request and a bounded wait, and looks after those that outlast their
 * owner. handOff passes such a worker to a single Keeper, whose timer deletes it once its thread
 * has ended.
 */
#include "mediaexplorer/WorkerStop.h"

#include <juce_events/juce_events.h>
#include <algorithm>
#include <vector>

namespace
{
// The workers whose owners have gone, until their threads end.
class Keeper : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    static Keeper& get()
    {
        if (instance == nullptr)
            instance = new Keeper();
        return *instance;
    }

    // Does not create the Keeper, so asking for the count has no side effect.
    static Keeper* find() { return instance; }

    void keep (std::unique_ptr<juce::Thread> worker)
    {
        kept.push_back (std::move (worker));
        startTimer (250);
    }

    int size() const { return (int) kept.size(); }

    ~Keeper() override
    {
        stopTimer();
        // The wait applies to each worker in turn, so three stuck ones can hold shut-down for 15
        // seconds.
        for (auto& worker : kept)
            if (! worker->waitForThreadToExit (shutdownWaitMs))
                juce::ignoreUnused (worker.release()); // still running: deleting it would pull the object from under its thread
        kept.clear();
        instance = nullptr;
    }

private:
    static constexpr int shutdownWaitMs = 5000;

    void timerCallback() override
    {
        // Erasing the unique_ptr deletes the worker, here in the timer callback and so on the
        // message thread.
        kept.erase (std::remove_if (kept.begin(), kept.end(), [] (const auto& w) { return ! w->isThreadRunning(); }), kept.end());
        if (kept.empty())
            stopTimer();
    }

    std::vector<std::unique_ptr<juce::Thread>> kept;
    static inline Keeper* instance = nullptr;
};
} // namespace

namespace WorkerStop
{
juce::String stuckMessage (const juce::Thread& worker, int timeoutMs)
{
    return "The worker \"" + worker.getThreadName() + "\" did not end within " + juce::String (timeoutMs)
           + " ms of being asked to; it is left to end by itself.";
}

bool stopWithin (juce::Thread& worker, int timeoutMs)
{
    if (! worker.isThreadRunning())
        return true;
    worker.signalThreadShouldExit();
    // Wakes a worker sleeping in wait(), which would otherwise see the exit request only when its
    // sleep ends.
    worker.notify();
    if (worker.waitForThreadToExit (timeoutMs))
        return true;
    juce::Logger::writeToLog (stuckMessage (worker, timeoutMs));
    return false;
}

void handOff (std::unique_ptr<juce::Thread> worker)
{
    if (worker == nullptr)
        return;
    worker->signalThreadShouldExit();
    if (! worker->isThreadRunning())
        return; // ended meanwhile: deleted here
    Keeper::get().keep (std::move (worker));
}

int numHandedOff()
{
    auto* keeper = Keeper::find();
    return keeper != nullptr ? keeper->size() : 0;
}

void stopBeforeDestruction (juce::Thread& worker, int timeoutMs)
{
    if (! stopWithin (worker, timeoutMs))
        worker.waitForThreadToExit (-1);
}
} // namespace WorkerStop
