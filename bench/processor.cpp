// The whole processBlock of the processor, block by block, as a share of the block's real-time
// budget (block frames / device rate): its mean and its worst block, at 44.1 kHz with 512 frames and
// 48 kHz with 128 frames, with 0, 16, 64 and 256 sounding voices over the 16 output pairs and the
// loop player's transport running.
// BM_BlockWhileLoading: the worst block, and the worst wait for the sample lock taken as the mixer
// takes it, while the loader fills 64 boxes from generated files.
#include "BenchSupport.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "samples/SampleLoader.h"
#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int numBuffers = 16;
constexpr int numPairs = 16;

struct Rig
{
    juce::File userData = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("velbrook-bench-processor-" + juce::Uuid().toDashedString());
    std::unique_ptr<KrAudioProcessor> processor;
    double rate;
    int block;
    int numVoices;
    int bufferFrames;

    Rig (double sampleRate, int blockSize, int voices)
        : rate (sampleRate), block (blockSize), numVoices (voices), bufferFrames ((int) (3 * sampleRate))
    {
        juce::MessageManager::getInstance(); // this thread is the message thread
        userData.createDirectory();
        processor = std::make_unique<KrAudioProcessor> (userData);
        processor->prepareToPlay (rate, block);

        auto& context = processor->getContext();
        const juce::ScopedLock sl (context.sampleLock);
        for (int b = 0; b < numBuffers; ++b)
        {
            SampleBuffer entry;
            entry.audio.setSize (2, bufferFrames);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < bufferFrames; ++i)
                    entry.audio.setSample (c, i, 0.3f * (float) std::sin (0.01 * (b + 1) * i + c));
            entry.length = (juce::uint32) bufferFrames;
            entry.numChannels = 2;
            entry.sampleRate = rate;
            entry.filePath = "/bench/" + juce::String (b) + ".wav";
            context.sampleStore.push_back (std::move (entry));
        }
        // Sample boxes of their own, so that nothing prunes their voices.
        for (int v = 0; v < numVoices; ++v)
        {
            auto* box = new juce::DynamicObject();
            box->setProperty (IDs::type, 5);
            box->setProperty (IDs::id, v + 1);
            box->setProperty (IDs::filePath, context.sampleStore[(size_t) (v % numBuffers)].filePath);
            context.getBoxVar (v + 1) = juce::var (box);

            SampleVoice voice;
            voice.boxNo = v + 1;
            voice.bufferIndex = v % numBuffers;
            voice.output = v % numPairs;
            voice.end = bufferFrames;
            context.voices.push_back (voice);
        }
    }

    ~Rig()
    {
        processor.reset();
        userData.deleteRecursively();
    }

    void startAll()
    {
        for (int v = 0; v < numVoices; ++v)
            processor->getSamplePlayer().playSample (v + 1, 100, 0, 0, 0, true);
    }

    double budgetSeconds() const { return block / rate; }
};

// Times one processBlock; the buffer holds stale data as a host's would.
double timedBlock (KrAudioProcessor& p, juce::AudioBuffer<float>& out, juce::MidiBuffer& midi)
{
    midi.clear();
    const auto start = Clock::now();
    p.processBlock (out, midi);
    const double seconds = std::chrono::duration<double> (Clock::now() - start).count();
    benchmark::DoNotOptimize (out.getReadPointer (0)[0]);
    return seconds;
}

void BM_ProcessBlock (benchmark::State& state)
{
    Rig rig ((double) state.range (0), (int) state.range (1), (int) state.range (2));
    rig.processor->getLoopPlayer().play (120); // the transport runs on its own clock
    rig.startAll();
    juce::AudioBuffer<float> out (2 * numPairs, rig.block);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    double total = 0.0, worst = 0.0;
    juce::int64 blocks = 0;
    for (auto _ : state)
    {
        const double seconds = timedBlock (*rig.processor, out, midi);
        total += seconds;
        worst = juce::jmax (worst, seconds);
        ++blocks;
    }

    state.counters["meanShare"] = blocks > 0 ? total / (double) blocks / rig.budgetSeconds() : 0.0;
    state.counters["worstShare"] = worst / rig.budgetSeconds();
}

// 64 one-second stereo files.
juce::File makeFiles (const juce::File& folder)
{
    folder.createDirectory();
    for (int i = 0; i < 64; ++i)
        vbbench::writeSineWav (folder.getChildFile ("Sample " + juce::String (i) + ".wav"), 44100.0, 44100, 0.02 * (i + 1));
    return folder;
}

void BM_BlockWhileLoading (benchmark::State& state)
{
    double worst = 0.0, worstWait = 0.0, budget = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Rig rig (48000.0, 128, 0);
        budget = rig.budgetSeconds();
        const auto files = makeFiles (rig.userData.getChildFile ("files"));
        auto& context = rig.processor->getContext();
        for (int n = 1; n <= 64; ++n)
        {
            auto* box = new juce::DynamicObject();
            box->setProperty (IDs::type, 5);
            box->setProperty (IDs::id, n);
            box->setProperty (IDs::filePath, files.getChildFile ("Sample " + juce::String (n - 1) + ".wav").getFullPathName());
            context.getBoxVar (n) = juce::var (box);
        }
        state.ResumeTiming();

        // The audio thread renders at the device's pace while the loader works.
        std::atomic<bool> stop { false }, measuring { false };
        std::atomic<double> worstBlock { 0.0 }, worstLockWait { 0.0 };
        std::thread audio ([&]
                           {
                               juce::AudioBuffer<float> out (2 * numPairs, rig.block);
                               juce::MidiBuffer midi;
                               midi.ensureSize (1024);
                               const auto period = std::chrono::duration<double> (rig.budgetSeconds());
                               while (! stop)
                               {
                                   const auto next = Clock::now() + std::chrono::duration_cast<Clock::duration> (period);
                                   // The lock's wait on its own, as the mixer takes it, then the whole block.
                                   const auto t0 = Clock::now();
                                   {
                                       const juce::ScopedLock sl (context.sampleLock);
                                   }
                                   const double wait = std::chrono::duration<double> (Clock::now() - t0).count();
                                   const double seconds = timedBlock (*rig.processor, out, midi);
                                   if (measuring)
                                   {
                                       worstBlock = juce::jmax (worstBlock.load(), seconds);
                                       worstLockWait = juce::jmax (worstLockWait.load(), wait);
                                   }
                                   std::this_thread::sleep_until (next);
                               }
                           });

        // The first blocks touch every voice's audio for the first time; the load starts after them.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        measuring = true;
        rig.processor->initModules();
        auto& loader = rig.processor->getSampleLoader();
        vbbench::dispatchMessagesWhile ([&loader] { return loader.busy.load(); });
        stop = true;
        audio.join();
        worst = juce::jmax (worst, worstBlock.load());
        worstWait = juce::jmax (worstWait, worstLockWait.load());
    }
    state.counters["worstShare"] = worst / budget;
    state.counters["worstBlock_us"] = worst * 1.0e6;
    state.counters["worstLockWait_us"] = worstWait * 1.0e6;
}
} // namespace

BENCHMARK (BM_ProcessBlock)
    ->ArgsProduct ({ { 44100 }, { 512 }, { 0, 16, 64, 256 } })
    ->ArgsProduct ({ { 48000 }, { 128 }, { 0, 16, 64, 256 } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_BlockWhileLoading)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
