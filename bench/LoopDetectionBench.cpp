// The envelope of a 30-second stereo sample, next to a plain pass that only sums the same frames
// (the memory floor), and the loop decision on a finished envelope.
#include "samples/LoopDetection.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int numFrames = 30 * 44100;

const juce::AudioBuffer<float>& sample()
{
    static const juce::AudioBuffer<float> audio = []
    {
        juce::AudioBuffer<float> b (2, numFrames);
        juce::Random random (7);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numFrames; ++i)
                b.setSample (c, i, (random.nextFloat() - 0.5f) * std::exp (-(float) (i % 22050) / 4000.0f));
        return b;
    }();
    return audio;
}

void envelope (benchmark::State& state)
{
    const auto& audio = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize (computeEnvelope (audio));
    state.SetItemsProcessed (state.iterations() * numFrames);
}

void plainSum (benchmark::State& state)
{
    const auto& audio = sample();
    for (auto _ : state)
    {
        double sum = 0.0;
        for (int i = 0; i < numFrames; ++i)
            sum += audio.getSample (0, i) + audio.getSample (1, i);
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * numFrames);
}

void classify (benchmark::State& state)
{
    const auto e = computeEnvelope (sample());
    for (auto _ : state)
        benchmark::DoNotOptimize (classifyLoop (e, false, 0, 123, 30.1, "/home/user/Samples/take.wav", 0));
}
} // namespace

BENCHMARK (envelope);
BENCHMARK (plainSum);
BENCHMARK (classify);
