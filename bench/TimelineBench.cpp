// Rebuilding the arrangement's clips for 16, 256 and 999 bars with all twelve tracks filled, next to
// a plain copy of the clips it publishes (the floor of touching every clip once). The counters give
// the longest rebuild (the timeline lock is held only for the swap at its end; TransportBench
// measures the loop player's wait for it), and the longest and mean wait of a mixer-like thread for
// the sample lock while rebuilds run.
#include "model/Context.h"
#include "model/TimelineBuilder.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace
{
using vbbench::Clock;
using vbbench::microsecondsSince;

struct Arrangement
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("velbrook-timeline-bench", {}, false);
    Context context { folder };
    juce::Array<TimelineRow> rows;
    juce::Array<TimelineSampleEvent> events;
    TimelineBuilder builder { context, rows, events };

    explicit Arrangement (int numBars)
    {
        // Loop boxes 1-16 (two per group), sample boxes 17-20; every fourth loop box plays in a
        // group not its own, so the rebuild keeps alias voices too.
        for (int n = 1; n <= 20; ++n)
        {
            auto* box = context.getBoxVar (n).getDynamicObject();
            const bool loop = n <= 16;
            box->setProperty (IDs::type, loop ? 6 : 5);
            box->setProperty (IDs::name, (loop ? "Breakbeat Loop " : "Snare Hit ") + juce::String (n));
            box->setProperty (IDs::group, (n - 1) % 8 + 1);
            box->setProperty (IDs::length, 4);
            box->setProperty (IDs::bpm, 120);
            box->setProperty (IDs::off, n % 2 == 0);
            box->setProperty (IDs::id, n);

            SampleBuffer buffer;
            buffer.length = 44100;
            buffer.sampleRate = 44100.0;
            buffer.filePath = "/samples/" + juce::String (n) + ".wav";
            context.sampleStore.push_back (std::move (buffer));
            SampleVoice voice;
            voice.boxNo = n;
            voice.bufferIndex = n - 1;
            context.voices.push_back (voice);
        }

        juce::Array<juce::var> bars;
        for (int b = 0; b < numBars; ++b)
        {
            juce::Array<juce::var> loops, samples;
            for (int g = 0; g < 8; ++g)
            {
                const int box = (b / 4 + g) % 4 == 3 ? (g + 1) % 8 + 1 : g + 1 + 8 * (b / 4 % 2);
                loops.add (b % 4 == 0 ? box : 0);
            }
            for (int t = 0; t < 4; ++t)
            {
                auto* cell = new juce::DynamicObject();
                cell->setProperty (IDs::i, 17 + t);
                cell->setProperty (IDs::v, 90 + t);
                if (t % 2 == 1)
                    cell->setProperty (IDs::s, 0.25 * t);
                samples.add (cell);
            }
            auto* bar = new juce::DynamicObject();
            bar->setProperty (IDs::l, loops);
            bar->setProperty (IDs::s, samples);
            bars.add (bar);
        }
        context.project.getDynamicObject()->setProperty (IDs::timeline, bars);
        context.settings.setProperty (IDs::bpm, 120, nullptr);
        context.settings.setProperty (IDs::timelineActive, true, nullptr);
    }

    ~Arrangement() { folder.deleteRecursively(); }
};

void BM_Rebuild (benchmark::State& state)
{
    Arrangement arrangement ((int) state.range (0));
    arrangement.builder.rebuild();

    // A stand-in for the mixer: takes the sample lock once a block (every half millisecond here)
    // and notes how long it waits for it.
    std::atomic<bool> running { true };
    double longestSampleWait = 0.0, totalSampleWait = 0.0;
    int blocks = 0;
    std::thread mixer ([&]
    {
        while (running)
        {
            const auto start = Clock::now();
            {
                const juce::ScopedLock sl (arrangement.context.sampleLock);
                const double waited = microsecondsSince (start);
                longestSampleWait = std::max (longestSampleWait, waited);
                totalSampleWait += waited;
                ++blocks;
            }
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    double longestRebuild = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        arrangement.builder.rebuild();
        longestRebuild = std::max (longestRebuild, microsecondsSince (start));
        benchmark::DoNotOptimize (arrangement.rows.size());
    }
    running = false;
    mixer.join();

    state.counters["clips"] = (double) arrangement.rows.size() * 12;
    state.counters["events"] = (double) arrangement.events.size();
    state.counters["rebuildMaxUs"] = longestRebuild;
    state.counters["sampleLockMaxWaitUs"] = longestSampleWait;
    state.counters["sampleLockMeanWaitUs"] = blocks > 0 ? totalSampleWait / blocks : 0.0;
}

// The floor: every published clip assigned once into rows of the same shape made beforehand.
void BM_CopyRows (benchmark::State& state)
{
    Arrangement arrangement ((int) state.range (0));
    arrangement.builder.rebuild();
    juce::Array<TimelineRow> copy (arrangement.rows);
    for (auto _ : state)
    {
        for (int b = 0; b < copy.size(); ++b)
            for (int t = 0; t < 12; ++t)
                copy.getReference (b).getReference (t) = arrangement.rows.getReference (b).getReference (t);
        benchmark::DoNotOptimize (copy.getReference (0).getReference (0).boxId);
    }
}
} // namespace

BENCHMARK (BM_Rebuild)->Arg (16)->Arg (256)->Arg (999)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_CopyRows)->Arg (16)->Arg (256)->Arg (999)->Unit (benchmark::kMicrosecond);
