#pragma once

#include <juce_core/juce_core.h>
#include <vector>

class SampleLoader;

// The rebuilds of box samples a box editor asks the sample loader for: one loader job per box, in
// the order asked. The loader runs one job at a time and refuses a start while it is busy, so the
// requests wait here and start one by one as it becomes idle. Each box keeps its own place: asking
// again for a box that waits only makes its request a forced reload when the new one is, and never
// drops the request of another box. A box asked for again while its own job runs gets a new
// request, since the job may have read its settings before the change.
//
// Message thread only; the owner polls it from its timer.
class BoxRebuildQueue
{
public:
    explicit BoxRebuildQueue (SampleLoader& loader);

    // Asks for the box's sample to be rebuilt from its object's properties (box number boxNo);
    // starts it at once when nothing waits before it and the loader is idle.
    void request (int boxNo, const juce::var& box, bool forceReload);
    // Notices the end of the running job and starts the next request once the loader is idle.
    void poll();
    // A rebuild of the box waits or runs.
    bool isPending (int boxNo) const;
    bool isEmpty() const { return running == 0 && waiting.empty(); }

private:
    struct Request
    {
        int boxNo = 0;
        juce::var box;
        bool forceReload = false;
    };

    SampleLoader& loader;
    std::vector<Request> waiting;
    int running = 0; // the box whose job the loader runs for this queue; 0 for none
};
