// The icon set's costs: decoding it (done once per process), what every further Icons object costs
// now that they share the decoded set, turning one icon into a painted path, and how many decoded
// sets a built processor and editor keep alive (the goal is one: the shared set, which the benchmarks
// before it have already built and which lives until exit).
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "engine/KrAudioProcessor.h"
#include "tqgui/Icons.h"

namespace
{
void BM_DecodeIconSet (benchmark::State& state)
{
    int64_t bytes = 0;
    for (auto& e : tq::iconSet)
        bytes += (int64_t) e.byteSize;
    for (auto _ : state)
    {
        tq::Icons::DecodedSet set (tq::iconSet);
        benchmark::DoNotOptimize (set.getPaths().data());
    }
    state.SetBytesProcessed (bytes * state.iterations());
}
BENCHMARK (BM_DecodeIconSet)->Unit (benchmark::kMillisecond);

// What a widget, editor, box state table or name parser pays for deriving from tq::Icons.
void BM_ConstructIconsUser (benchmark::State& state)
{
    struct IconUser : tq::Icons {};
    tq::Icons::getShared();
    for (auto _ : state)
    {
        IconUser user;
        benchmark::DoNotOptimize (&user);
    }
}
BENCHMARK (BM_ConstructIconsUser);

void BM_ScaledIcon (benchmark::State& state)
{
    auto& icons = tq::Icons::getShared();
    const int icon = (int) state.range (0);
    for (auto _ : state)
        benchmark::DoNotOptimize (icons.getScaledIcon (icon, 2.0f, 2.0f, 28.0f, 28.0f));
}
BENCHMARK (BM_ScaledIcon)->Arg (25)->Arg (44)->Arg (235);

void BM_DecodedSetsAliveAfterBuildingProcessor (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        KrAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        state.counters["decodedSetsAlive"] = tq::Icons::DecodedSet::getNumAlive();
        processor.editorBeingDeleted (editor.get());
    }
}
BENCHMARK (BM_DecodedSetsAliveAfterBuildingProcessor)->Iterations (3)->Unit (benchmark::kMillisecond);
} // namespace
