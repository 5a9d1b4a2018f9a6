#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <functional>

class SampleLoader;

namespace LoopConversion
{
// For a sample box that has just become a loop: when automatic tempo conversion is on (the
// settings' autoConvertTempo, on when missing) and the loop's original tempo (obpm) differs from the
// project's (bpm, 100 when missing), the box is set to play at the project tempo: tempoRatio =
// obpm / bpm and bpm = the project's. True when it was changed, so that its audio must be reloaded.
bool stretchToProjectTempo (juce::DynamicObject& box, const juce::ValueTree& settings);
} // namespace LoopConversion

// Runs one reload job on the sample loader for a conversion, and tells its owner when the job has
// ended. A loader busy with another job never refuses the reload: the reload waits for it, polling
// the busy flag, and starts as soon as the loader is idle. Message thread only.
class ReloadWhenIdle : private juce::Timer
{
public:
    ReloadWhenIdle (SampleLoader& loader, int pollIntervalMs);
    ~ReloadWhenIdle() override;

    // startJob tries to start the job and says whether the loader took it; onDone runs once after
    // the job ended, or as soon as the loader, idle, refuses the job (nothing to reload).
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
