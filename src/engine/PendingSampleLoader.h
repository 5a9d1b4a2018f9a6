#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>

// Stands in for the sample player's loader until that module joins the processor: the members and
// calls the processor uses, under the loader's own names, so that wiring the real loader in only
// changes where the processor finds them. Nothing here loads or converts anything.
class PendingSampleLoader
{
public:
    static constexpr int jobLoadAll = 2;

    std::atomic<bool> busy { false };     // a job runs
    juce::String statusText;               // what the loader does; empty while idle
    juce::String currentFileName;          // the file it works on; empty while idle
    juce::String loadLog;                  // files that did not load during the last jobs
    double sampleRate = 44100.0;           // the device rate conversions use
    int blockSize = 512;
    std::atomic<bool> prepared { false };  // sampleRate holds the device's rate
    int jobsStarted = 0;                   // how many jobs were started (the load of all boxes only)

    // The loader's tempo job, until the loader provides it: empty refuses every conversion.
    std::function<bool (juce::Array<int>, int, std::function<void()>)> tempoJob;

    // Starts the tempo job for the listed boxes unless a job runs or the list is empty; onDone is
    // called (on the loader's thread) when the job ends, and never when the start was refused.
    bool updateBpmAsync (juce::Array<int> boxes, int bpm, std::function<void()> onDone)
    {
        if (busy || boxes.isEmpty() || ! tempoJob)
            return false;
        return tempoJob (std::move (boxes), bpm, std::move (onDone));
    }

    void startJob (int)
    {
        ++jobsStarted;
    }
};

// Stands in for the sample player until it joins the processor: what prepareToPlay keeps in it.
struct PendingSamplePlayer
{
    bool samplesLoaded = false; // the load of all boxes has ended once
    double sampleRate = 0.0;    // the device rate the sample store is at
    int blockSize = 0;
};
