#pragma once

#include <juce_core/juce_core.h>
#include <memory>

// How the media explorer's workers are stopped. A worker is asked to end and waited for, but only
// for a while: one that is still running then (a file system that hangs, a reader that takes far
// longer than its file should) is reported and left to end by itself. It is never killed, since it
// may hold the allocator's, a reader's or the context's locks, and never waited on without end, so
// hiding the panel or starting a new job cannot hang the program.
namespace WorkerStop
{
// Asks the worker to end and waits at most timeoutMs. True when it has ended (or was not running);
// false, after a line in the log naming the worker, when it still runs.
bool stopWithin (juce::Thread& worker, int timeoutMs);

// For a destructor: the worker's thread runs in the object being destroyed, so it must end before
// the object goes. Waits timeoutMs like stopWithin, reports a worker that has not ended by then, and
// only then waits for it.
void stopBeforeDestruction (juce::Thread& worker, int timeoutMs);

// For an owner that goes while its worker still runs (a stuck walk or reader): the worker is kept,
// not killed and not waited for, until its thread ends by itself; it is then deleted on the
// message thread. At shut-down the kept workers get a last bounded wait; one that still runs then
// is left to the end of the process rather than deleted under its thread. Before handing a worker
// off, the owner empties every callback of it that names the owner. Message thread.
void handOff (std::unique_ptr<juce::Thread> worker);

// How many handed-off workers are still kept.
int numHandedOff();

// The text logged for a worker that did not end in time.
juce::String stuckMessage (const juce::Thread& worker, int timeoutMs);
} // namespace WorkerStop
