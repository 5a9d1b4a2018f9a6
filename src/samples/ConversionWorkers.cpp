#include "samples/ConversionWorkers.h"
#include <cstdlib>

namespace
{
constexpr int pollMs = 10; // how often a waiting loader looks for a stop request
} // namespace

class ConversionWorkers::Job : public juce::ThreadPoolJob
{
public:
    // The entry is looked up here, on the loader thread: the queue may grow while the job runs.
    Job (ConversionWorkers& o, Entry& e) : juce::ThreadPoolJob ("Conversion"), owner (o), entry (e) {}

    JobStatus runJob() override
    {
        const StopTest stop = [this] { return owner.abandoned || shouldExit() || owner.jobStopped(); };
        // A failure (a failed allocation included) leaves the task without a result: a failed file.
        try
        {
            if (! stop())
                entry.task (stop);
        }
        catch (...)
        {
        }
        entry.done.store (true, std::memory_order_release);
        owner.finished.signal();
        return jobHasFinished;
    }

private:
    ConversionWorkers& owner;
    Entry& entry;
};

ConversionWorkers::ConversionWorkers (int w, StopTest stopped)
    : workers (juce::jmax (1, w)), jobStopped (std::move (stopped)), pool (workers)
{
}

ConversionWorkers::~ConversionWorkers()
{
    stopAll();
}

int ConversionWorkers::add (Task task, int after)
{
    auto& entry = entries.emplace_back();
    entry.task = std::move (task);
    entry.after = after;
    return (int) entries.size() - 1;
}

void ConversionWorkers::startWhatFits()
{
    while (nextToStart < (int) entries.size() && open < workers)
    {
        auto& entry = entries[(size_t) nextToStart];
        if (entry.after >= 0 && ! entries[(size_t) entry.after].done.load (std::memory_order_acquire))
            return; // in queue order: later tasks wait as well
        entry.started = true;
        ++open;
        pool.addJob (new Job (*this, entry), true);
        ++nextToStart;
    }
}

bool ConversionWorkers::waitFor (int t)
{
    jassert (juce::isPositiveAndBelow (t, (int) entries.size()));
    for (;;)
    {
        if (jobStopped())
        {
            stopAll();
            return false;
        }
        startWhatFits();
        if (entries[(size_t) t].done.load (std::memory_order_acquire))
            return true;
        finished.wait (pollMs);
    }
}

void ConversionWorkers::release (int t)
{
    auto& entry = entries[(size_t) t];
    if (entry.started && ! entry.released)
    {
        entry.released = true;
        --open;
    }
}

void ConversionWorkers::stopAll()
{
    abandoned = true;
    // A stopped task ends within one block of work, and is waited for however long that takes: the
    // pool, once destroyed, would kill a thread still running after a short wait.
    pool.removeAllJobs (true, -1);
}

int ConversionWorkers::workerCount (int limit)
{
    int n = juce::jlimit (1, maxWorkers, juce::SystemStats::getNumCpus() - 1);
    if (limit > 0)
        n = juce::jmin (n, limit);
    if (const char* env = std::getenv ("VELBROOK_LOADER_WORKERS"))
    {
        const int fromEnv = juce::String (env).getIntValue();
        if (fromEnv > 0)
            n = juce::jmin (n, fromEnv);
    }
    return n;
}
