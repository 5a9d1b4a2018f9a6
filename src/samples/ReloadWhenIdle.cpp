#include "samples/ReloadWhenIdle.h"
#include "samples/SampleLoader.h"
#include <utility>

ReloadWhenIdle::ReloadWhenIdle (SampleLoader& l, int pollIntervalMs) : loader (l), interval (pollIntervalMs) {}

ReloadWhenIdle::~ReloadWhenIdle()
{
    stopTimer();
}

void ReloadWhenIdle::start (std::function<bool (SampleLoader&)> startJob, std::function<void()> onDone)
{
    pendingStart = std::move (startJob);
    done = std::move (onDone);
    running = true;
    startTimer (interval);
    timerCallback(); // an idle loader takes the job now
}

void ReloadWhenIdle::cancel()
{
    stopTimer();
    running = false;
    pendingStart = nullptr;
    done = nullptr;
}

void ReloadWhenIdle::timerCallback()
{
    if (! running || loader.busy.load())
        return;

    if (pendingStart != nullptr)
    {
        const bool taken = pendingStart (loader);
        if (! taken && loader.busy.load())
            return; // another start slipped in between: wait for it in turn
        pendingStart = nullptr;
        if (taken && loader.busy.load())
            return; // ours runs now; its end is the next idle tick
    }

    stopTimer();
    running = false;
    if (auto onDone = std::exchange (done, nullptr))
        onDone();
}
