// The transport's audio thread while the 999-bar arrangement is rebuilt over and over: an audio
// thread mixes and runs the loop player at ten times the real-time rate of 128-frame blocks, next
// to a rebuild per iteration on this thread. Arg 0 is the same audio thread without rebuilds, the
// baseline. The counters give the audio thread's longest and mean wait for the timeline lock (a
// probe taken right before each block), its longest block, and the blocks the transport skipped
// (blocks processed minus blocks the clock counted; the target is 0).
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using vbbench::Clock;
using vbbench::microsecondsSince;
constexpr double rate = 44100.0;
constexpr int blockSize = 128;

struct Transport
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("velbrook-transport-bench", {}, false);
    Context context { folder };
    SamplePlayerProcessor samples { context };
    LoopPlayerProcessor loops { context, samples };

    Transport()
    {
        context.masterLevel = 100.0f;
        context.settings.setProperty (IDs::bpm, 120, nullptr);
        context.bpm = 120.0;
        samples.prepareToPlay (rate, blockSize, 2);
        loops.prepareToPlay (rate, blockSize);

        // Loop boxes 1-8, one per group, one bar at 120.
        for (int n = 1; n <= 8; ++n)
        {
            auto* box = context.getBoxVar (n).getDynamicObject();
            box->setProperty (IDs::type, 6);
            box->setProperty (IDs::group, n);
            box->setProperty (IDs::length, 1);
            box->setProperty (IDs::bpm, 120);
            box->setProperty (IDs::id, n);
            box->setProperty (IDs::name, "Loop " + juce::String (n));

            SampleBuffer buffer;
            buffer.audio.setSize (2, 88200);
            buffer.audio.clear();
            buffer.sampleRate = rate;
            buffer.length = 88200;
            buffer.numChannels = 2;
            buffer.duration = 2.0;
            buffer.filePath = "/bench/" + juce::String (n) + ".wav";
            context.sampleStore.push_back (std::move (buffer));

            SampleVoice voice;
            voice.boxNo = n;
            voice.bufferIndex = n - 1;
            voice.end = 88200;
            context.voices.push_back (voice);
        }

        // 999 bars; every group starts a new clip every bar.
        juce::Array<juce::var> bars;
        for (int b = 0; b < LaunchpadData::maxBars; ++b)
        {
            juce::Array<juce::var> l;
            for (int g = 1; g <= 8; ++g)
                l.add (g);
            auto* bar = new juce::DynamicObject();
            bar->setProperty (IDs::l, l);
            bars.add (bar);
        }
        context.project.getDynamicObject()->setProperty (IDs::timeline, bars);
        context.settings.setProperty (IDs::timelineActive, true, nullptr);
        loops.rebuildTimeline();
        loops.play();
    }

    ~Transport() { folder.deleteRecursively(); }
};

void BM_AudioThreadWhileTheArrangementIsRebuilt (benchmark::State& state)
{
    const bool rebuilding = state.range (0) != 0;
    Transport transport;
    auto& context = transport.context;

    std::atomic<bool> running { true };
    double longestWait = 0.0, totalWait = 0.0, longestBlock = 0.0;
    long long blocks = 0;
    const double countedBefore = transport.loops.clockFrames;
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (4, blockSize);
        const auto period = std::chrono::microseconds ((int) (blockSize / rate * 1.0e6 / 10.0));
        auto deadline = Clock::now();
        while (running)
        {
            deadline += period;
            std::this_thread::sleep_until (deadline);
            const auto start = Clock::now();
            {
                const juce::ScopedLock probe (context.timelineLock);
            }
            const double waited = microsecondsSince (start);
            buffer.clear();
            transport.loops.process (buffer, 0.0, nullptr);
            transport.samples.renderNextBlock (buffer);
            longestBlock = std::max (longestBlock, microsecondsSince (start));
            longestWait = std::max (longestWait, waited);
            totalWait += waited;
            ++blocks;
        }
    });

    for (auto _ : state)
    {
        if (rebuilding)
            transport.loops.rebuildTimeline();
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (4)); // about one rebuild's time
    }
    running = false;
    audio.join();

    state.counters["blocks"] = (double) blocks;
    state.counters["skippedBlocks"] = (double) blocks - (transport.loops.clockFrames - countedBefore) / blockSize;
    state.counters["lockMaxWaitUs"] = longestWait;
    state.counters["lockMeanWaitUs"] = blocks > 0 ? totalWait / (double) blocks : 0.0;
    state.counters["blockMaxUs"] = longestBlock;
}
} // namespace

BENCHMARK (BM_AudioThreadWhileTheArrangementIsRebuilt)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (200);
