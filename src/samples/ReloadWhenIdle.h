#pragma once

#include <juce_events/juce_events.h>
#include <functional>

class SampleLoader;

// Runs one job on the sample loader for its owner, and tells the owner when the job has ended. A
// loader busy with another job never refuses it: the job waits, polling the busy flag, and starts as
// soon as the loader is idle. Message thread only.
class ReloadWhenIdle : private juce::Timer
{
public:
    ReloadWhenIdle (SampleLoader& loader, int pollIntervalMs);
    ~ReloadWhenIdle() override;

    // startJob tries to start the job and says whether the loader took it; onDone runs once after
    // the job ended, or as soon as the loader, idle, refuses the job (nothing to reload). A start
    // while an earlier job of this object still runs replaces what was still to come: the new job
    // starts once that one has ended, and only the new onDone runs.
    void start (std::function<bool (SampleLoader&)> startJob, std::function<void()> onDone);
    bool isRunning() const noexcept { return running; }
    // Forgets the job without calling onDone.
    void cancel();

private:
    void timerCallback() override;

    SampleLoader& loader;
    const int interval;
    std::function<bool (SampleLoader&)> pendingStart; // empty once the job has started
    std::function<void()> done;
    bool running = false;
};
