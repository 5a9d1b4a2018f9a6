// Loading a full 512-box project (the loader's start-up job): wall time, the wall time per box
// (perBox_us), and the longest wait for the sample lock seen by a thread that takes it the way the
// audio thread does, every block. Its target is far below one block of 128 frames at 48 kHz.
// Arg 0: plain sample and loop boxes of 64 distinct files; arg 1: the same boxes time-stretched,
// read from a warm cache; arg 2: 512 distinct very short files, every box time-stretched and read
// from a warm cache into a device at the files' rate, so that nothing is converted and little is
// decoded: what is left is the loader's own work per box.
#include "BenchSupport.h"
#include "model/Context.h"
#include "samples/SampleLoader.h"
#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <atomic>
#include <thread>

namespace
{
constexpr int numFiles = 64;
constexpr double fileRate = 44100.0;
constexpr double deviceRate = 48000.0;
constexpr int shortFrames = 256;

enum Project
{
    plainBoxes = 0,
    stretchedBoxes = 1,
    shortStretchedBoxes = 2
};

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
        for (int i = 0; i < numFiles; ++i) // one second each, stereo
            vbbench::writeSineWav (f.getChildFile ("Loop " + juce::String (i) + " 120bpm.wav"), fileRate,
                                   (int) fileRate, 0.01 * (i + 1));
        generated.folder = f;
    }
    return generated.folder;
}

// One short file per box, made on first use in the same folder.
juce::File shortFile (int n)
{
    const auto file = fileFolder().getChildFile ("Hit " + juce::String (n) + ".wav");
    if (! file.existsAsFile())
        vbbench::writeSineWav (file, fileRate, shortFrames, 0.001 * n);
    return file;
}

void fillProject (Context& context, Project project)
{
    const bool stretched = project != plainBoxes;
    for (int n = 1; n <= LaunchpadData::numBoxes; ++n)
    {
        auto* box = new juce::DynamicObject();
        box->setProperty (IDs::type, n % 2 == 0 ? 6 : 5);
        box->setProperty (IDs::id, n);
        const auto file = project == shortStretchedBoxes
                              ? shortFile (n)
                              : fileFolder().getChildFile ("Loop " + juce::String (n % numFiles) + " 120bpm.wav");
        box->setProperty (IDs::filePath, file.getFullPathName());
        box->setProperty (IDs::vol, 90);
        box->setProperty (IDs::pan, 0);
        box->setProperty (IDs::out, 0);
        if (stretched)
            box->setProperty (IDs::tempoRatio, 1.25);
        context.getBoxVar (n) = juce::var (box);
    }
}

// The message loop as the program runs it: this thread sleeps until a message arrives (the
// loader's document accesses), and is woken once more when the job has ended.
void runAllBoxes (SampleLoader& loader)
{
    loader.prepared = true;
    loader.startJob (SampleLoader::jobAllBoxes);
    vbbench::dispatchMessagesWhile ([&loader] { return loader.busy.load(); });
}

void BM_LoadAllBoxes (benchmark::State& state)
{
    juce::MessageManager::getInstance(); // this thread is the message thread
    const auto project = (Project) state.range (0);
    const bool stretched = project != plainBoxes;
    const double rate = project == shortStretchedBoxes ? fileRate : deviceRate;
    const auto userData = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("velbrook-bench-user-" + juce::Uuid().toDashedString());
    userData.createDirectory();

    double longestWait = 0.0, seconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto context = std::make_unique<Context> (userData);
        auto loader = std::make_unique<SampleLoader> (*context);
        loader->sampleRate = rate;
        fillProject (*context, project);
        if (stretched && ! context->appSettings.cacheFolder.getChildFile ("warm").exists())
        {
            runAllBoxes (*loader); // fills the cache once, untimed
            context->appSettings.cacheFolder.getChildFile ("warm").create();
            loader = std::make_unique<SampleLoader> (*context);
            loader->sampleRate = rate;
            const juce::ScopedLock sl (context->sampleLock);
            context->voices.clear();
            context->sampleStore.clear();
        }
        state.ResumeTiming();

        {
            vbbench::LockWatcher watcher (context->sampleLock);
            const auto start = vbbench::Clock::now();
            runAllBoxes (*loader);
            seconds += vbbench::microsecondsSince (start) * 1.0e-6;
            longestWait = juce::jmax (longestWait, watcher.longest.load());
        }
        if (stretched && loader->getStretchCount() != 0)
        {
            state.SkipWithError ("a box was converted instead of read from the cache");
            break;
        }

        state.PauseTiming();
        loader.reset();
        context.reset();
        state.ResumeTiming();
    }

    state.counters["perBox_us"] = seconds / (double) state.iterations() / LaunchpadData::numBoxes * 1.0e6;
    state.counters["longestLockWait_us"] = longestWait * 1.0e6;
    state.counters["block128_us"] = 128.0 / deviceRate * 1.0e6;
    userData.deleteRecursively();
}
} // namespace

BENCHMARK (BM_LoadAllBoxes)->Arg (plainBoxes)->Arg (stretchedBoxes)->Arg (shortStretchedBoxes)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
