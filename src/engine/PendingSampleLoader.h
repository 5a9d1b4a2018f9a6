#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <utility>

// Stands in for the sample player's loader until that module joins the processor: the members and
// calls the processor uses, under the loader's own names, so that wiring the real loader in only
// changes where the processor finds them. Nothing here loads or converts anything.
class PendingSampleLoader
{
public:
    static constexpr int jobLoadAll = 2;

    std::atomic<bool> busy { false };              // a job runs
    std::atomic<double> sampleRate { 44100.0 };     // the device rate conversions use
    std::atomic<bool> prepared { false };           // sampleRate holds the device's rate
    int jobsStarted = 0;                            // how many jobs were started (the load of all boxes only)

    // What the loader does and the file it works on (both empty while idle), and the files that did
    // not load during the last jobs.
    juce::String getStatusText() const { return statusText; }
    void setStatusText (const juce::String& text) { statusText = text; }
    juce::String getCurrentFileName() const { return currentFileName; }
    void setCurrentFileName (const juce::String& text) { currentFileName = text; }
    juce::String getLoadLog() const { return loadLog; }
    juce::String takeLoadLog() { return std::exchange (loadLog, {}); }
    void addToLoadLog (const juce::String& line) { loadLog << line; }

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

private:
    juce::String statusText, currentFileName, loadLog;
};

