#pragma once

#include <juce_core/juce_core.h>
#include <functional>

class SamplePlayerProcessor;

// Loads the media explorer's preview off the message thread: opens and decodes one file (and
// time-stretches it when the box description asks) into the scratch box 4608 through the
// processor's sample loader, then reports (success, request number) on the message thread. Every
// preview goes through it: a file slow to read never holds the window.
//
// Threads. startLoad() and the destructor run on the message thread and write the members only
// while the worker is stopped. A stop asks the load to end and waits for it, for a bounded time
// (WorkerStop): the loader tests the calling thread's exit request between its steps, so nothing
// is killed while it holds the context's locks. Only the latest request is ever reported: a result whose number is no longer
// the latest, or that arrives after the loader is gone, is dropped.
class StretchLoader : public juce::Thread
{
public:
    static constexpr int previewBox = 4608;

    StretchLoader();
    ~StretchLoader() override;

    // Stops a running load (its result is dropped), then loads path into the scratch box as the
    // box description asks; onLoaded gets (success, requestId) on the message thread. False, and
    // nothing started, when the running load did not end within stopTimeoutMs.
    bool startLoad (SamplePlayerProcessor* engine, const juce::String& path, const juce::var& boxVar, int requestId,
                    std::function<void (bool, int)> onLoaded);

    // Asks a running load to end and waits until it has, at most timeoutMs (WorkerStop); false
    // (and logged) when it still runs.
    bool stop (int timeoutMs = stopTimeoutMs);

    static constexpr int stopTimeoutMs = 5000;
    static constexpr int destructorTimeoutMs = 3000;

    SamplePlayerProcessor* engine = nullptr;     // message-write while stopped, worker-read
    juce::String path;
    int boxNo = -1;
    juce::var boxVar;
    int requestId = 0;
    std::function<void (bool, int)> onLoaded;

private:
    void run() override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StretchLoader)
    // Made on the message thread at construction, so the worker only ever copies it.
    juce::WeakReference<StretchLoader> self { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StretchLoader)
};
