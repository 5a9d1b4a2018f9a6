// A block's MIDI from a host, as the built VST3 plug-in takes it: the host's events of one block
// (note-ons spread over a 512-frame block at 44.1 kHz, 11.6 ms) handed to the plug-in's
// IAudioProcessor::process as a host's audio thread hands them, with 1,000, 10,000 and 100,000 events,
// in time order and in reverse. The events become the block's MIDI in time proportional to their
// number (out of order, with a sort on top), so the cost per event (items_per_second) stays about
// level as the count grows; block_share is the whole process() call as a share of the block's
// real-time budget. Beyond the block's room (some 29,000 note-ons) the rest of a flood is cut, which
// costs only reading it.
#include "HostEventBlock.h"
#include "HostFixtures.h"
#include <benchmark/benchmark.h>
#include <chrono>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

struct Rig
{
    vbtest::Host host;
    std::unique_ptr<juce::AudioPluginInstance> plugin = host.create (rate, blockSize);
    std::unique_ptr<vbtest::HostBlocks> blocks;

    Rig()
    {
        if (plugin == nullptr)
            return;
        plugin->enableAllBuses();
        plugin->setRateAndBufferSizeDetails (rate, blockSize);
        plugin->prepareToPlay (rate, blockSize);
        blocks = std::make_unique<vbtest::HostBlocks> (*plugin, blockSize);
    }

    ~Rig()
    {
        blocks.reset();
        if (plugin != nullptr)
            plugin->releaseResources();
    }
};

Rig* rig = nullptr; // made in main, on the message thread

void BM_HostEventsPerBlock (benchmark::State& state)
{
    if (rig == nullptr || rig->blocks == nullptr || ! rig->blocks->isReady())
    {
        state.SkipWithError ("the VST3 bundle did not load");
        return;
    }
    const auto count = (int) state.range (0);
    const bool reversed = state.range (1) != 0;
    vbtest::HostEvents events;
    events.events.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const int n = reversed ? count - 1 - i : i;
        events.noteOn (0, (int) ((juce::int64) n * blockSize / count)); // a note no pad of the controller has
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (! rig->blocks->process (events))
            state.SkipWithError ("the plug-in refused the block");
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    state.SetItemsProcessed ((int64_t) state.iterations() * count);
    state.counters["block_share"] = spent.count() / ((double) state.iterations() * blockSize / rate);
}
BENCHMARK (BM_HostEventsPerBlock)
    ->ArgsProduct ({ { 1000, 10000, 100000 }, { 0, 1 } })
    ->ArgNames ({ "events", "reversed" })
    ->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    {
        Rig made;
        rig = &made;
        benchmark::RunSpecifiedBenchmarks();
        rig = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
