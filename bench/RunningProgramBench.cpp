// What the running program costs, thread by thread: the real editor in a window on the display, the
// real processor driven at real time by a thread of its own ("VB audio", one processBlock of 256
// frames at 48 kHz, sleeping to keep to the clock, as a device would), the message loop running as
// the program runs it. Beside it a second thread ("VB silence") keeps the same clock and only
// writes silence into its block: what an audio thread costs that has nothing to do. The grid holds 8 loops (one per group) and 24 one-shots, read from audio files
// the benchmark writes and loaded by the program's own loader.
//
// BM_RunningProgram/state: 0 nothing plays; 1 the 8 loops play, no input; 2 the 8 loops play and
// the 24 one-shots are retriggered round the pads, 12 presses a second. Each state is measured over
// VELBROOK_BENCH_SECONDS seconds (10 by default) after it has settled. Counters:
//   messageCpuS, audioCpuS, timerCpuS, otherCpuS: CPU seconds over the window of the message thread,
//     the audio thread, JUCE's timer thread and every other thread (loader, caches, X) together,
//     read from /proc/self/task/*/schedstat (nanoseconds);
// BM_BareWindow: the same counters for an empty window and the silence thread alone.
//   silenceCpuS: the same for the silence thread; blockUs: the mean wall time of one processBlock;
//   messageWakesPerS, timerWakesPerS: how often the message thread and the timer thread gave up the
//     processor (voluntary context switches, /proc/self/task/*/status): their wake-ups, which on a
//     virtual machine cost more than the little work most of them do;
//   paintsPerS, paintedPixelsPerS: the window's paints and the pixels of the regions they covered
//     (counted on a 4 x 4 pixel raster by a transparent probe over the whole window, whose own time
//     is taken out of messageCpuS).
#include "BenchSupport.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "samples/SampleLoader.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <fstream>
#include <map>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace
{
constexpr double deviceRate = 48000.0;
constexpr int deviceBlock = 256;
constexpr int numLoops = 8;
constexpr int numShots = 24;
constexpr const char* audioThreadName = "VB audio";
constexpr const char* silenceThreadName = "VB silence";

double measureSeconds()
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("VELBROOK_BENCH_SECONDS", "10");
    return juce::jmax (1.0, text.getDoubleValue());
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// CPU nanoseconds of every thread of this process, by thread id, with its name.
struct ThreadTimes
{
    struct Entry
    {
        std::string name;
        double seconds = 0.0;
        double switches = 0.0; // times the thread gave up the processor: its wake-ups, near enough
    };
    std::map<int, Entry> threads;

    static ThreadTimes read()
    {
        ThreadTimes t;
        for (const auto& dir : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            std::ifstream comm (dir.getChildFile ("comm").getFullPathName().toStdString());
            std::ifstream sched (dir.getChildFile ("schedstat").getFullPathName().toStdString());
            Entry e;
            std::getline (comm, e.name);
            double ns = 0.0;
            sched >> ns;
            e.seconds = ns * 1.0e-9;
            std::ifstream status (dir.getChildFile ("status").getFullPathName().toStdString());
            for (std::string line; std::getline (status, line);)
                if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                    e.switches = std::stod (line.substr (line.find (':') + 1));
            t.threads[dir.getFileName().getIntValue()] = e;
        }
        return t;
    }
};

struct CpuShares
{
    double message = 0.0, audio = 0.0, silence = 0.0, timer = 0.0, other = 0.0;
    double messageSwitches = 0.0, timerSwitches = 0.0;
};

CpuShares difference (const ThreadTimes& before, const ThreadTimes& after)
{
    CpuShares s;
    const int messageThread = (int) getpid(); // the benchmark's main thread runs the message loop
    for (const auto& [tid, e] : after.threads)
    {
        const auto it = before.threads.find (tid);
        const double used = e.seconds - (it != before.threads.end() ? it->second.seconds : 0.0);
        const double switches = e.switches - (it != before.threads.end() ? it->second.switches : 0.0);
        if (tid == messageThread)
        {
            s.message += used;
            s.messageSwitches += switches;
        }
        else if (e.name == audioThreadName)
            s.audio += used;
        else if (e.name == silenceThreadName)
            s.silence += used;
        else if (e.name == "JUCE Timer")
        {
            s.timer += used;
            s.timerSwitches += switches;
        }
        else
            s.other += used;
    }
    return s;
}

// A transparent component over the whole window: painted whenever any part of the window is. It
// counts the paints and the pixels of the repainted region, and the CPU time it spends doing so.
struct Probe : juce::Component
{
    Probe() { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics& g) override
    {
        const double start = threadCpuSeconds();
        ++paints;
        const auto bounds = g.getClipBounds();
        constexpr int tile = 4;
        for (int y = bounds.getY(); y < bounds.getBottom(); y += tile)
        {
            const juce::Rectangle<int> row (bounds.getX(), y, bounds.getWidth(), juce::jmin (tile, bounds.getBottom() - y));
            if (! g.clipRegionIntersects (row))
                continue;
            for (int x = bounds.getX(); x < bounds.getRight(); x += tile)
            {
                const juce::Rectangle<int> cell (x, y, juce::jmin (tile, bounds.getRight() - x), row.getHeight());
                if (g.clipRegionIntersects (cell))
                    pixels += (double) cell.getWidth() * cell.getHeight();
            }
        }
        ownSeconds += threadCpuSeconds() - start;
    }

    juce::int64 paints = 0;
    double pixels = 0.0;
    double ownSeconds = 0.0;
};

// The device: processBlock every 256 frames of a 48 kHz clock, on a thread named for the counters.
// With no processor it only writes silence into the block: the floor an audio thread costs.
class AudioDriver
{
public:
    explicit AudioDriver (KrAudioProcessor* p) : processor (p), thread ([this] { run(); }) {}

    ~AudioDriver()
    {
        stop = true;
        thread.join();
    }

    // Wall time spent inside processBlock, and the blocks run.
    std::atomic<double> blockSeconds { 0.0 };
    std::atomic<juce::int64> blocks { 0 };

private:
    void run()
    {
        pthread_setname_np (pthread_self(), processor != nullptr ? audioThreadName : silenceThreadName);
        juce::AudioBuffer<float> buffer (2 * KrAudioProcessor::numOutputPairs, deviceBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        const auto period = std::chrono::duration_cast<vbbench::Clock::duration> (std::chrono::duration<double> (deviceBlock / deviceRate));
        auto next = vbbench::Clock::now();
        while (! stop)
        {
            midi.clear();
            const auto start = vbbench::Clock::now();
            if (processor != nullptr)
                processor->processBlock (buffer, midi);
            else
                buffer.clear();
            benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
            blockSeconds = blockSeconds.load() + std::chrono::duration<double> (vbbench::Clock::now() - start).count();
            blocks = blocks.load() + 1;
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    KrAudioProcessor* processor;
    std::atomic<bool> stop { false };
    std::thread thread;
};

void runFor (double seconds)
{
    const auto end = vbbench::Clock::now() + std::chrono::duration_cast<vbbench::Clock::duration> (std::chrono::duration<double> (seconds));
    vbbench::dispatchMessagesWhile ([end] { return vbbench::Clock::now() < end; });
}

struct Rig
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("velbrook-bench-running-" + juce::Uuid().toDashedString());
    std::unique_ptr<KrAudioProcessor> processor;
    std::unique_ptr<AudioDriver> driver, silence;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    vbbench::ProgramWindow window;
    Probe probe;

    Rig()
    {
        home.createDirectory();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<KrAudioProcessor> (home);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor->setRateAndBufferSizeDetails (deviceRate, deviceBlock);
        processor->prepareToPlay (deviceRate, deviceBlock);
        fillGrid();
        driver = std::make_unique<AudioDriver> (processor.get());
        silence = std::make_unique<AudioDriver> (nullptr);

        // The start-up load of every box, as a restored state starts it.
        processor->initModules();
        auto& player = processor->getSamplePlayer();
        const auto end = juce::Time::getMillisecondCounter() + 30000;
        vbbench::dispatchMessagesWhile ([&]
        {
            const bool loading = ! processor->haveModulesStarted() || player.loader.job.load() != SampleLoader::jobIdle
                              || ! player.samplesLoaded.load();
            return loading && juce::Time::getMillisecondCounter() < end;
        });

        editor.reset (processor->createEditorIfNeeded());
        vbbench::showWithProbe (window, *editor, probe);
        runFor (2.0); // the first paint, the start-up polling, the project name
    }

    ~Rig()
    {
        window.removeFromDesktop();
        window.removeAllChildren();
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        driver.reset();
        silence.reset();
        processor->releaseResources();
        processor.reset();
        home.deleteRecursively();
    }

    Context& context() { return processor->getContext(); }

    // Boxes 1-8: two-bar loops at 120 bpm, one per group; boxes 9-32: 1.5 s one-shots, every other
    // one drawn with an icon.
    void fillGrid()
    {
        const auto files = home.getChildFile ("audio");
        files.createDirectory();
        processor->getContext().settings.setProperty (IDs::bpm, 120, nullptr);
        for (int n = 1; n <= numLoops; ++n)
        {
            const auto file = files.getChildFile ("Loop " + juce::String (n) + ".wav");
            vbbench::writeSineWav (file, deviceRate, (int) (deviceRate * 4.0), 0.01 * n);
            context().getBoxVar (n) = juce::JSON::parse (
                R"({"type": 6, "name": "Loop )" + juce::String (n) + R"(", "id": )" + juce::String (n)
                + R"(, "out": 0, "vol": 100, "length": 2, "bpm": 120, "obpm": 120, "loop": true, "color": )"
                + juce::String (1 + n) + R"(, "group": )" + juce::String (n) + R"(, "filePath": )"
                + juce::JSON::toString (file.getFullPathName()) + "}");
        }
        for (int i = 0; i < numShots; ++i)
        {
            const int n = numLoops + 1 + i;
            const auto file = files.getChildFile ("Hit " + juce::String (n) + ".wav");
            vbbench::writeSineWav (file, deviceRate, (int) (deviceRate * 1.5), 0.02 + 0.003 * i);
            context().getBoxVar (n) = juce::JSON::parse (
                R"({"type": 5, "name": "Hit )" + juce::String (n) + R"(", "id": )" + juce::String (n)
                + R"(, "out": 0, "vol": 100, "color": )" + juce::String (10 + i % 20) + R"(, "icon": )"
                + juce::String (i % 2 == 0 ? 0 : 200 + i) + R"(, "filePath": )"
                + juce::JSON::toString (file.getFullPathName()) + "}");
        }
    }

    // A click on a pad of the shown page, as the grid emits it.
    void clickPad (int cell)
    {
        context().launchpadBus.emit (LaunchpadEvent { LaunchpadEvent::padPressed, cell, 127, 0 });
        context().launchpadBus.emit (LaunchpadEvent { LaunchpadEvent::padReleased, cell, 0, 0 });
    }

    bool loopsPlaying()
    {
        auto& player = processor->getSamplePlayer();
        for (int n = 1; n <= numLoops; ++n)
            if (! player.isSamplePlaying (n))
                return false;
        return processor->getLoopPlayer().running.load();
    }
};

void BM_RunningProgram (benchmark::State& state)
{
    const int scenario = (int) state.range (0);
    Rig rig;
    if (scenario > 0)
    {
        for (int cell = 0; cell < numLoops; ++cell)
            rig.clickPad (cell);
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        vbbench::dispatchMessagesWhile ([&] { return ! rig.loopsPlaying() && juce::Time::getMillisecondCounter() < end; });
        if (! rig.loopsPlaying())
        {
            state.SkipWithError ("the loops did not start");
            return;
        }
    }
    runFor (1.0); // past the changes of starting

    const double seconds = measureSeconds();
    juce::Timer* presser = nullptr;
    struct Presser : juce::Timer
    {
        Rig& rig;
        int next = 0;
        explicit Presser (Rig& r) : rig (r) {}
        void timerCallback() override
        {
            rig.clickPad (numLoops + next);
            next = (next + 1) % numShots;
        }
    } pressing (rig);
    if (scenario == 2)
    {
        pressing.startTimer (1000 / 12);
        presser = &pressing;
        runFor (1.0);
    }

    CpuShares used;
    double paints = 0.0, pixels = 0.0, blockMicroseconds = 0.0;
    for (auto _ : state)
    {
        const auto before = ThreadTimes::read();
        const auto paintsBefore = rig.probe.paints;
        const double pixelsBefore = rig.probe.pixels, probeBefore = rig.probe.ownSeconds;
        const double blockBefore = rig.driver->blockSeconds;
        const auto blocksBefore = rig.driver->blocks.load();
        runFor (seconds);
        blockMicroseconds = 1.0e6 * (rig.driver->blockSeconds - blockBefore) / (double) juce::jmax<juce::int64> (1, rig.driver->blocks - blocksBefore);
        used = difference (before, ThreadTimes::read());
        used.message -= rig.probe.ownSeconds - probeBefore;
        paints = (double) (rig.probe.paints - paintsBefore) / seconds;
        pixels = (rig.probe.pixels - pixelsBefore) / seconds;
    }
    if (presser != nullptr)
        presser->stopTimer();

    state.counters["messageCpuS"] = used.message;
    state.counters["audioCpuS"] = used.audio;
    state.counters["silenceCpuS"] = used.silence;
    state.counters["blockUs"] = blockMicroseconds;
    state.counters["timerCpuS"] = used.timer;
    state.counters["otherCpuS"] = used.other;
    state.counters["paintsPerS"] = paints;
    state.counters["paintedPixelsPerS"] = pixels;
    state.counters["messageWakesPerS"] = used.messageSwitches / seconds;
    state.counters["timerWakesPerS"] = used.timerSwitches / seconds;
    state.SetLabel (scenario == 0 ? "idle" : scenario == 1 ? "8 loops" : "8 loops + 24 one-shots");
}
BENCHMARK (BM_RunningProgram)->ArgName ("state")->DenseRange (0, 2)->Iterations (1)->Unit (benchmark::kSecond);

// The floor the framework sets: an empty window of the editor's size and the silence thread, no
// processor: what a window costs that nothing repaints.
void BM_BareWindow (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    vbbench::ProgramWindow window;
    juce::Component empty;
    Probe probe;
    empty.setSize (1000, 700);
    vbbench::showWithProbe (window, empty, probe);
    AudioDriver silence (nullptr);
    runFor (2.0);
    const double seconds = measureSeconds();
    CpuShares used;
    for (auto _ : state)
    {
        const auto before = ThreadTimes::read();
        runFor (seconds);
        used = difference (before, ThreadTimes::read());
    }
    window.removeFromDesktop();
    state.counters["messageCpuS"] = used.message;
    state.counters["silenceCpuS"] = used.silence;
    state.counters["timerCpuS"] = used.timer;
    state.counters["messageWakesPerS"] = used.messageSwitches / seconds;
    state.counters["timerWakesPerS"] = used.timerSwitches / seconds;
}
BENCHMARK (BM_BareWindow)->Iterations (1)->Unit (benchmark::kSecond);
} // namespace
