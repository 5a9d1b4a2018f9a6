// Opening a project whose 64 distinct loops (8 s, stereo, 44.1 kHz) all need a time-stretch, with a
// cold cache: the loader's all-boxes job on 1, 2, 4 and 8 workers, into a 48 kHz device.
// Counters:
//   speedup         the 1-worker run's wall time over this one's (the 1-worker run comes first);
//   efficiency      speedup / workers (those really running: the cores less one cap them): the target is at least 0.7 up to the machine's cores;
//   peakRss_MB      the process's resident memory at its highest during the job, above where it
//                   started; store_MB is what the loaded store holds, so the difference is what was
//                   in flight (at most about one converted loop per worker);
//   longestLockWait_us / lockWaitPerBlock   the longest wait for the sample lock of a thread that
//                   takes it once per 128-frame block, as the audio thread does, and its share of
//                   that block: the target is below 0.25.
// BM_StopDuringOpen: the same job on every worker, stopped one second in: how long stopLoading
// takes to end it (every worker included); the target is about 100 ms.
// VELBROOK_BENCH_LOOPS lowers the number of loops for a quick run.
#include "BenchSupport.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/ConversionWorkers.h"
#include "samples/SampleLoader.h"
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace
{
constexpr double fileRate = 44100.0;
constexpr double deviceRate = 48000.0;
constexpr int loopFrames = 8 * 44100;
constexpr int blockFrames = 128;

int numLoops()
{
    if (const char* env = std::getenv ("VELBROOK_BENCH_LOOPS"))
        if (const int n = juce::String (env).getIntValue(); n > 0)
            return juce::jmin (n, 64);
    return 64;
}

struct Loops
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velbrook-bench-workers-" + juce::Uuid().toDashedString());

    Loops()
    {
        folder.createDirectory();
        for (int i = 0; i < numLoops(); ++i)
            vbbench::writeSineWav (file (i), fileRate, loopFrames, 0.01 + 0.0007 * i);
    }
    ~Loops() { folder.deleteRecursively(); }

    juce::File file (int i) const { return folder.getChildFile ("Loop " + juce::String (i) + " 100bpm.wav"); }
};

const Loops& loops()
{
    static Loops l;
    return l;
}

double residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}

// Samples the process's resident memory every few milliseconds and keeps the highest.
struct MemoryWatcher
{
    MemoryWatcher() : start (residentBytes()), thread ([this] { watch(); }) {}
    ~MemoryWatcher()
    {
        stop = true;
        thread.join();
    }

    void watch()
    {
        while (! stop)
        {
            const double now = residentBytes();
            if (now > peak)
                peak = now;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    const double start;
    std::atomic<bool> stop { false };
    std::atomic<double> peak { 0.0 };
    std::thread thread;
};

double oneWorkerSeconds = 0.0;

// Every loop in a box of its own, at 100 bpm in a 120 bpm project.
std::unique_ptr<SampleLoader> makeProject (Context& context, int workers)
{
    auto loader = std::make_unique<SampleLoader> (context);
    loader->sampleRate = deviceRate;
    loader->workerLimit = workers;
    loader->prepared = true;
    for (int i = 0; i < numLoops(); ++i)
    {
        auto* box = new juce::DynamicObject();
        box->setProperty (IDs::type, 6);
        box->setProperty (IDs::id, i + 1);
        box->setProperty (IDs::filePath, loops().file (i).getFullPathName());
        box->setProperty (IDs::obpm, 100);
        box->setProperty (IDs::bpm, 120);
        box->setProperty (IDs::tempoRatio, 100.0 / 120.0);
        context.getBoxVar (i + 1) = juce::var (box);
    }
    return loader;
}

juce::File freshUserFolder()
{
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getChildFile ("velbrook-bench-user-" + juce::Uuid().toDashedString());
    f.createDirectory();
    return f;
}

void BM_OpenStretchedProject (benchmark::State& state)
{
    juce::MessageManager::getInstance(); // this thread is the message thread
    const int workers = (int) state.range (0);
    // What the loader really runs: the cores (less one) cap the request.
    const int running = ConversionWorkers::workerCount (workers);
    for (auto _ : state)
    {
        state.PauseTiming();
        // A fresh user folder: a cold cache.
        const auto userData = freshUserFolder();
        auto context = std::make_unique<Context> (userData);
        auto loader = makeProject (*context, workers);

        double peak = 0.0, start = 0.0, waited = 0.0;
        const auto t0 = vbbench::Clock::now();
        state.ResumeTiming();
        {
            MemoryWatcher memory;
            vbbench::LockWatcher lockWatcher (context->sampleLock,
                                              std::chrono::microseconds ((int) (blockFrames / deviceRate * 1.0e6)));
            loader->startJob (SampleLoader::jobAllBoxes);
            vbbench::dispatchMessagesWhile ([&loader] { return loader->busy.load(); });
            peak = memory.peak;
            start = memory.start;
            waited = lockWatcher.longest;
        }
        state.PauseTiming();
        const double seconds = vbbench::microsecondsSince (t0) * 1.0e-6;
        if (workers == 1)
            oneWorkerSeconds = seconds;

        double storeBytes = 0.0;
        int loaded = 0;
        for (const auto& b : context->sampleStore)
        {
            storeBytes += (double) b.audio.getNumChannels() * b.audio.getNumSamples() * sizeof (float);
            loaded += b.filePath.isNotEmpty() ? 1 : 0;
        }
        if (loaded != numLoops())
            state.SkipWithError ("not every loop was loaded");

        const double block = blockFrames / deviceRate;
        state.counters["workers"] = running;
        state.counters["loops"] = numLoops();
        state.counters["speedup"] = oneWorkerSeconds > 0.0 ? oneWorkerSeconds / seconds : 0.0;
        state.counters["efficiency"] = oneWorkerSeconds > 0.0 ? oneWorkerSeconds / seconds / running : 0.0;
        state.counters["peakRss_MB"] = (peak - start) / 1048576.0;
        state.counters["store_MB"] = storeBytes / 1048576.0;
        state.counters["longestLockWait_us"] = waited * 1.0e6;
        state.counters["lockWaitPerBlock"] = waited / block;

        loader.reset();
        context.reset();
        userData.deleteRecursively();
        state.ResumeTiming();
    }
}
void BM_StopDuringOpen (benchmark::State& state)
{
    juce::MessageManager::getInstance();
    const int running = ConversionWorkers::workerCount (0);
    double longest = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const auto userData = freshUserFolder();
        auto context = std::make_unique<Context> (userData);
        auto loader = makeProject (*context, 0);
        loader->startJob (SampleLoader::jobAllBoxes);
        const auto started = vbbench::Clock::now();
        while (vbbench::microsecondsSince (started) < 1.0e6)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        state.ResumeTiming();

        const auto t0 = vbbench::Clock::now();
        loader->stopLoading();
        const double stopMs = vbbench::microsecondsSince (t0) * 1.0e-3;
        longest = juce::jmax (longest, stopMs);

        state.PauseTiming();
        if (loader->busy)
            state.SkipWithError ("the job did not stop");
        loader.reset();
        context.reset();
        userData.deleteRecursively();
        state.ResumeTiming();
    }
    state.counters["workers"] = running;
    state.counters["longestStop_ms"] = longest;
}
} // namespace

BENCHMARK (BM_OpenStretchedProject)->Arg (1)->Arg (2)->Arg (4)->Arg (8)->Iterations (1)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (BM_StopDuringOpen)->Iterations (5)->UseRealTime()->Unit (benchmark::kMillisecond);
