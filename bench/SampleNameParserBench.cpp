#include <benchmark/benchmark.h>

#include "samples/SampleNameParser.h"

// analyse() over the whole reference table, reported per path.
static void analyseReferencePaths (benchmark::State& state)
{
    SampleNameParser parser;
    const auto& cases = SampleNameParser::referenceCases();

    for (auto _ : state)
        for (auto& c : cases)
            benchmark::DoNotOptimize (parser.analyse (c.path, 120));

    state.SetItemsProcessed (state.iterations() * cases.size());
    state.counters["per path"] = benchmark::Counter ((double) state.iterations() * cases.size(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (analyseReferencePaths)->Unit (benchmark::kMillisecond);

// What an owner pays for its own parser once the shared tables exist.
static void constructParser (benchmark::State& state)
{
    SampleNameParser warm;
    benchmark::DoNotOptimize (&warm);

    for (auto _ : state)
    {
        SampleNameParser parser;
        benchmark::DoNotOptimize (&parser);
    }
}
BENCHMARK (constructParser);
