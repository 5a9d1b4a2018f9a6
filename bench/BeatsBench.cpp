// The beat library and the beat preview player:
// - makeVariantName for a beat whose name 5,000 user entries share (every variant taken up to the
//   one asked for, so the renaming walks all of them);
// - building the library (parsing the built-in list, normalising it) and normalising it again;
// - the preview player's cost per block with a 12-track beat, and the allocations its audio-thread
//   part makes (the counter "allocations" must stay 0).
#include "beats/BeatLibrary.h"
#include "beats/BeatPreviewPlayer.h"
#include "model/Context.h"
#include "model/Identifiers.h"

#include "model/AllocationCounter.h"
#include <benchmark/benchmark.h>

namespace
{
juce::File benchFolder (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, {}, false);
}
} // namespace

static void MakeVariantNameWith5000SharedNames (benchmark::State& state)
{
    const auto folder = benchFolder ("velbrook-beats-bench");
    Context context (folder);
    BeatLibrary library (context);
    auto* beats = library.getBeats().getArray();
    for (int n = 1; n <= 5000; ++n)
        beats->add (juce::JSON::parse (R"({"y": "Shared", "c": "2", "b": "Verse )" + juce::String (n) + R"(", "g": []})"));
    const auto beat = juce::JSON::parse (R"({"b": "Verse 1"})");
    juce::String name;
    for (auto _ : state)
    {
        name = library.makeVariantName (beat, "Shared", "2");
        benchmark::DoNotOptimize (name);
    }
    state.counters["renames"] = name.getTrailingIntValue() - 1;
    folder.deleteRecursively();
}
BENCHMARK (MakeVariantNameWith5000SharedNames)->Unit (benchmark::kMillisecond);

static void BuildLibrary (benchmark::State& state)
{
    const auto folder = benchFolder ("velbrook-beats-bench");
    Context context (folder);
    for (auto _ : state)
    {
        BeatLibrary library (context);
        benchmark::DoNotOptimize (library.getBeats());
    }
    folder.deleteRecursively();
}
BENCHMARK (BuildLibrary)->Unit (benchmark::kMicrosecond);

static void NormaliseLibrary (benchmark::State& state)
{
    const auto folder = benchFolder ("velbrook-beats-bench");
    Context context (folder);
    BeatLibrary library (context);
    for (auto _ : state)
        library.normalise();
    folder.deleteRecursively();
}
BENCHMARK (NormaliseLibrary)->Unit (benchmark::kMicrosecond);

static void PreviewBlock (benchmark::State& state)
{
    const auto folder = benchFolder ("velbrook-beats-bench");
    Context context (folder);
    BeatPreviewPlayer player (context);
    const int block = (int) state.range (0);
    player.prepareToPlay (44100.0, block);

    // Twelve tracks of sixteenths with humanising and swing: the busiest kind of pattern.
    juce::String tracks;
    for (int t = 0; t < 12; ++t)
        tracks << (t > 0 ? "," : "") << R"({"n": )" << (35 + t) << R"(, "e": 10, "u": 5, "d": [100, 128, 90, 128, 80, 128, 100, 128, 90, 128, 80, 128, 100, 128, 90, 128, 80, 128, 100, 128, 90, 128, 80, 128, 100, 128, 90, 128, 80, 128, 100, 128, 90, 128, 80, 128, 100, 128, 90, 128, 80, 128, 100, 128, 90, 128, 80, 128, 100, 128, 90, 128, 80, 128, 100, 128, 90, 128, 80, 128, 100, 128, 90]})";
    const auto beat = juce::JSON::parse (R"({"w": 30, "g": [)" + tracks + "]}");
    player.loadBeat (beat);
    player.play (140);

    juce::AudioBuffer<float> buffer (32, block);
    juce::MidiBuffer midi;
    midi.ensureSize (256 * 1024);
    long allocations = 0;
    for (auto _ : state)
    {
        buffer.clear();
        midi.clear();
        vbtest::ScopedAllocationCount count;
        player.process (buffer, midi);
        allocations += count.count();
    }
    state.counters["allocations"] = (double) allocations;
    state.SetItemsProcessed (state.iterations() * block);
    player.stop();
    folder.deleteRecursively();
}
BENCHMARK (PreviewBlock)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
