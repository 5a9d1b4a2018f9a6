// The sample mixer's cost per voice-frame with 8, 64 and 256 voices spread over the 16 output
// pairs, timed block by block beside a plain add-with-gain kernel over the same audio into the same
// output buffer (the memory-bound floor of mixing). The counter "ratio" is mixer time over kernel
// time in the same run; the target is 3 or less.
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int blockSize = 512;
constexpr int numPairs = 16;
constexpr int numBuffers = 16;
constexpr int bufferFrames = 3 * 44100;
constexpr int blocksPerPass = 200; // voices restart before their ranges reach the end fade

struct Mix
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("velbrook-mixer-bench", {}, false);
    Context context { folder };
    SamplePlayerProcessor player { context };
    juce::AudioBuffer<float> out { 2 * numPairs, blockSize };
    int numVoices;

    explicit Mix (int voices) : numVoices (voices)
    {
        context.masterLevel = 100.0f;
        player.prepareToPlay (44100.0, blockSize, 2 * numPairs);

        for (int b = 0; b < numBuffers; ++b)
        {
            SampleBuffer entry;
            entry.audio.setSize (2, bufferFrames);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < bufferFrames; ++i)
                    entry.audio.setSample (c, i, 0.5f * (float) std::sin (0.01 * (b + 1) * i + c));
            entry.length = (juce::uint32) bufferFrames;
            entry.numChannels = 2;
            entry.sampleRate = 44100.0;
            entry.filePath = "/samples/" + juce::String (b) + ".wav";
            context.sampleStore.push_back (std::move (entry));
        }

        for (int v = 0; v < numVoices; ++v)
        {
            SampleVoice voice;
            voice.boxNo = v + 1;
            voice.bufferIndex = v % numBuffers;
            voice.output = v % numPairs;
            voice.leftGain = 0.8f;
            voice.rightGain = 0.6f;
            voice.end = bufferFrames;
            context.voices.push_back (voice);
        }
    }

    ~Mix() { folder.deleteRecursively(); }

    void startAll()
    {
        for (int v = 0; v < numVoices; ++v)
            player.playSample (v + 1, 100, 0, 0, 0, false);
        player.renderNextBlock (out); // the retrigger releases end inside this block
    }

    // The floor: each voice's two source channels added with their gains into its pair.
    void kernel (int position)
    {
        const float gain = 100.0f / 127.0f;
        for (int v = 0; v < numVoices; ++v)
        {
            const auto& source = context.sampleStore[(size_t) (v % numBuffers)].audio;
            const int pair = v % numPairs;
            juce::FloatVectorOperations::addWithMultiply (out.getWritePointer (2 * pair),
                                                          source.getReadPointer (0, position), 0.8f * gain, blockSize);
            juce::FloatVectorOperations::addWithMultiply (out.getWritePointer (2 * pair + 1),
                                                          source.getReadPointer (1, position), 0.6f * gain, blockSize);
        }
    }
};

void BM_MixVoices (benchmark::State& state)
{
    Mix mix ((int) state.range (0));
    mix.startAll();

    double mixerSeconds = 0.0, kernelSeconds = 0.0;
    juce::int64 blocks = 0;
    int block = 0;
    for (auto _ : state)
    {
        if (++block == blocksPerPass)
        {
            block = 0;
            mix.startAll();
        }

        mix.out.clear();
        auto start = Clock::now();
        mix.player.renderNextBlock (mix.out);
        mixerSeconds += std::chrono::duration<double> (Clock::now() - start).count();
        benchmark::DoNotOptimize (mix.out.getReadPointer (0)[0]);

        mix.out.clear();
        start = Clock::now();
        mix.kernel (block * blockSize);
        kernelSeconds += std::chrono::duration<double> (Clock::now() - start).count();
        benchmark::DoNotOptimize (mix.out.getReadPointer (0)[0]);
        ++blocks;
    }

    const double voiceFrames = (double) blocks * mix.numVoices * blockSize;
    state.SetItemsProcessed ((juce::int64) voiceFrames);
    state.counters["mixerNsPerVoiceFrame"] = 1.0e9 * mixerSeconds / voiceFrames;
    state.counters["kernelNsPerVoiceFrame"] = 1.0e9 * kernelSeconds / voiceFrames;
    state.counters["ratio"] = kernelSeconds > 0.0 ? mixerSeconds / kernelSeconds : 0.0;
}
} // namespace

BENCHMARK (BM_MixVoices)->Arg (8)->Arg (64)->Arg (256)->Unit (benchmark::kMicrosecond);
