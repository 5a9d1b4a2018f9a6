#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <deque>
#include <functional>

// The worker threads a list job of the sample loader spreads its decoding and conversion over.
// The loader thread stays in charge: it queues one task per distinct conversion, then takes the
// results in its own order and installs them itself. Tasks start in the order they were queued,
// and only while fewer than `workers` of them are running or holding a result nobody has
// released: memory holds at most one converted file per worker beyond the sample store, however
// long the list.
//
// add, waitFor and release belong to the thread that made the object (the loader thread).
class ConversionWorkers
{
public:
    // Asked between pieces of work, on every thread.
    using StopTest = std::function<bool()>;
    using Task = std::function<void (const StopTest&)>;

    // jobStopped: the job that owns the workers was asked to stop.
    ConversionWorkers (int workers, StopTest jobStopped);

    // Stops whatever still runs and waits for it.
    ~ConversionWorkers();

    // Queues a task that starts once task `after` (-1: none) has finished: tasks that write the same
    // converted copy run one after the other, so the later one finds the copy as a lone load would.
    // Returns the task's number. The task's stop test answers true once the job is stopped; its
    // result then goes unused.
    int add (Task task, int after = -1);

    // Waits until task t has finished, starting queued tasks as the window allows meanwhile. False
    // when the job was stopped first: every task has then been told to stop and none runs any more.
    bool waitFor (int t);

    // The result of task t has been taken: its place in the window goes to the next task.
    void release (int t);

    // How many worker threads a list job gets: one per core beyond the one the audio and message
    // threads keep, at most maxWorkers; limit (when above 0) and the environment variable
    // VELBROOK_LOADER_WORKERS (when a positive number) can only lower it.
    static int workerCount (int limit);
    static constexpr int maxWorkers = 8;

private:
    class Job;

    struct Entry
    {
        Task task;
        int after = -1;
        bool started = false, released = false;
        std::atomic<bool> done { false };
    };

    void startWhatFits();
    void stopAll();

    const int workers;
    StopTest jobStopped;
    std::atomic<bool> abandoned { false };
    std::deque<Entry> entries; // a deque: entries keep their place while more are added
    int nextToStart = 0;
    int open = 0; // started and not released
    juce::WaitableEvent finished;
    juce::ThreadPool pool;

    JUCE_DECLARE_NON_COPYABLE (ConversionWorkers)
};
