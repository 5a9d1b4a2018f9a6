// Loading a full 512-box project (the loader's start-up job) from 64 distinct generated files:
// wall time, and the longest wait for the sample lock seen by a thread that takes it the way the
// audio thread does, every block. Its target is far below one block of 128 frames at 48 kHz.
// Arg 0: plain sample and loop boxes; arg 1: every box time-stretched, read from a warm cache.
#include "model/Context.h"
#include "samples/SampleLoader.h"
#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <atomic>
#include <thread>

namespace juce
{
// The framework's own message dispatch: waits for the next message and handles it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int numFiles = 64;
constexpr double fileRate = 44100.0;
constexpr double deviceRate = 48000.0;

// The generated files, made on first use and deleted at exit.
struct GeneratedFiles
{
    juce::File folder;
    ~GeneratedFiles() { folder.deleteRecursively(); }
} generated;

const juce::File& fileFolder()
{
    if (generated.folder == juce::File())
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("velbrook-bench-loader-" + juce::Uuid().toDashedString());
        f.createDirectory();
        for (int i = 0; i < numFiles; ++i)
        {
            const int frames = (int) fileRate; // one second, stereo
            juce::AudioBuffer<float> audio (2, frames);
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < frames; ++n)
                    audio.setSample (c, n, 0.3f * (float) std::sin (0.01 * (i + 1) * n + c));
            const auto file = f.getChildFile ("Loop " + juce::String (i) + " 120bpm.wav");
            std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::WavAudioFormat().createWriterFor (out.get(), fileRate, 2, 16, {}, 0));
            out.release();
            writer->writeFromAudioSampleBuffer (audio, 0, frames);
        }
        generated.folder = f;
    }
    return generated.folder;
}

void fillProject (Context& context, bool stretched)
{
    for (int n = 1; n <= LaunchpadData::numBoxes; ++n)
    {
        auto* box = new juce::DynamicObject();
        box->setProperty (IDs::type, n % 2 == 0 ? 6 : 5);
        box->setProperty (IDs::id, n);
        box->setProperty (IDs::filePath,
                          fileFolder().getChildFile ("Loop " + juce::String (n % numFiles) + " 120bpm.wav").getFullPathName());
        box->setProperty (IDs::vol, 90);
        box->setProperty (IDs::pan, 0);
        box->setProperty (IDs::out, 0);
        if (stretched)
            box->setProperty (IDs::tempoRatio, 1.25);
        context.getBoxVar (n) = juce::var (box);
    }
}

// Takes the sample lock like the audio thread, about every 100 microseconds, and keeps the
// longest wait.
struct LockWatcher
{
    explicit LockWatcher (juce::CriticalSection& l) : lock (l), thread ([this] { watch(); }) {}
    ~LockWatcher()
    {
        stop = true;
        thread.join();
    }

    void watch()
    {
        while (! stop)
        {
            const auto t0 = juce::Time::getHighResolutionTicks();
            {
                const juce::ScopedLock sl (lock);
            }
            const auto waited = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - t0);
            for (auto m = longest.load(); waited > m && ! longest.compare_exchange_weak (m, waited);)
            {
            }
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    }

    juce::CriticalSection& lock;
    std::atomic<bool> stop { false };
    std::atomic<double> longest { 0.0 };
    std::thread thread;
};

// The message loop as the program runs it: this thread sleeps until a message arrives (the
// loader's document accesses), and is woken once more when the job has ended.
void runAllBoxes (SampleLoader& loader)
{
    loader.prepared = true;
    loader.startJob (SampleLoader::jobAllBoxes);
    std::thread waker ([&loader]
                       {
                           while (loader.busy)
                               std::this_thread::sleep_for (std::chrono::milliseconds (1));
                           juce::MessageManager::callAsync ([] {});
                       });
    while (loader.busy)
        juce::dispatchNextMessageOnSystemQueue (false);
    waker.join();
}

void BM_LoadAllBoxes (benchmark::State& state)
{
    juce::MessageManager::getInstance(); // this thread is the message thread
    const bool stretched = state.range (0) != 0;
    const auto userData = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("velbrook-bench-user-" + juce::Uuid().toDashedString());
    userData.createDirectory();

    double longestWait = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto context = std::make_unique<Context> (userData);
        auto loader = std::make_unique<SampleLoader> (*context);
        loader->sampleRate = deviceRate;
        fillProject (*context, stretched);
        if (stretched && ! context->appSettings.cacheFolder.getChildFile ("warm").exists())
        {
            runAllBoxes (*loader); // fills the cache once, untimed
            context->appSettings.cacheFolder.getChildFile ("warm").create();
            loader = std::make_unique<SampleLoader> (*context);
            loader->sampleRate = deviceRate;
            const juce::ScopedLock sl (context->sampleLock);
            context->voices.clear();
            context->sampleStore.clear();
        }
        state.ResumeTiming();

        {
            LockWatcher watcher (context->sampleLock);
            runAllBoxes (*loader);
            longestWait = juce::jmax (longestWait, watcher.longest.load());
        }

        state.PauseTiming();
        loader.reset();
        context.reset();
        state.ResumeTiming();
    }

    state.counters["longestLockWait_us"] = longestWait * 1.0e6;
    state.counters["block128_us"] = 128.0 / deviceRate * 1.0e6;
    userData.deleteRecursively();
}
} // namespace

BENCHMARK (BM_LoadAllBoxes)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
