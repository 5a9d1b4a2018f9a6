#include "mediaexplorer/WorkerStop.h"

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
    worker.notify();
    if (worker.waitForThreadToExit (timeoutMs))
        return true;
    juce::Logger::writeToLog (stuckMessage (worker, timeoutMs));
    return false;
}

void stopBeforeDestruction (juce::Thread& worker, int timeoutMs)
{
    if (! stopWithin (worker, timeoutMs))
        worker.waitForThreadToExit (-1);
}
} // namespace WorkerStop
