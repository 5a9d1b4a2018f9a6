// How soon a time-stretch ends once asked to stop (the target: about 100 ms): the time from the
// request, made 200 ms into the stretch of a 60-second stereo loop at ratio 0.9, to the stretch's
// return, for both stretcher engines. The same for the resampling of a 5-minute mono file from
// 44.1 kHz to 192 kHz (the target: well under 100 ms).
#include "samples/SampleConverter.h"
#include "samples/TimeStretcher.h"
#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
juce::AudioBuffer<float> sineLoop (double rate, double seconds)
{
    // At 44.1 kHz, 60 seconds gives 2,646,000 frames per channel; the `+ c` below shifts the
    // second channel by one radian, so the two channels differ.
    juce::AudioBuffer<float> audio (2, (int) (rate * seconds));
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < audio.getNumSamples(); ++n)
            audio.setSample (c, n, 0.3f * (float) std::sin (0.05 * n + c));
    return audio;
}

void StretchStopLatency (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const double rate = 44100.0;
    const auto input = sineLoop (rate, 60.0);
    const auto engine = state.range (0) == 0 ? TimeStretcher::Engine::finer : TimeStretcher::Engine::faster;

    for (auto _ : state)
    {
        // Made anew for each iteration, so a stop raised in the previous one cannot end this one
        // early.
        std::atomic<bool> stop { false };
        Clock::time_point requested;
        std::thread requester ([&]
                               {
                                   std::this_thread::sleep_for (std::chrono::milliseconds (200));
                                   // Noted before the flag is raised, so the measured time
                                   // includes the flag's way to the stretch. A plain time_point is
                                   // enough, as it is read only after join().
                                   requested = Clock::now();
                                   stop = true;
                               });
        auto output = TimeStretcher::stretch (input, rate, 0.9, 0.0, engine, [&stop] { return stop.load(); });
        // Taken before join(), so waiting for the requester thread does not add to the latency.
        const auto returned = Clock::now();
        requester.join();
        benchmark::DoNotOptimize (output);
        state.SetIterationTime (stop ? std::chrono::duration<double> (returned - requested).count() : 0.0);
    }
    state.SetLabel (engine == TimeStretcher::Engine::finer ? "finer" : "faster");
}

void ResampleStopLatency (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const double rate = 44100.0;
    juce::AudioBuffer<float> input (1, (int) (rate * 300.0));
    for (int n = 0; n < input.getNumSamples(); ++n)
        input.setSample (0, n, 0.3f * (float) std::sin (0.05 * n));

    for (auto _ : state)
    {
        std::atomic<bool> stop { false };
        SampleConverter converter;
        // The callback holds a reference to `stop`, which is declared before the converter and
        // therefore outlives it.
        converter.shouldStop = [&stop] { return stop.load(); };
        Clock::time_point requested;
        std::thread requester ([&]
                               {
                                   std::this_thread::sleep_for (std::chrono::milliseconds (200));
                                   requested = Clock::now();
                                   stop = true;
                               });
        // A fresh copy and rate give each iteration the same 44.1 kHz input. Copying the
        // 13,230,000 samples happens after the requester has started, so it uses up part of the
        // 200 ms.
        auto audio = input;
        double audioRate = rate;
        const bool finished = converter.resample (audio, audioRate, 192000.0);
        const auto returned = Clock::now();
        requester.join();
        benchmark::DoNotOptimize (audio);
        // Manual time is in seconds: a request at 200 ms and a return at 230 ms record 0.03, shown
        // as 30 ms. A true result from resample records 0 instead.
        state.SetIterationTime (finished ? 0.0 : std::chrono::duration<double> (returned - requested).count());
    }
}
} // namespace

// Manual time keeps the 200 ms lead-in out of the result. The count is fixed because the library
// would otherwise choose it from the short recorded times, though each pass lasts at least 200 ms.
BENCHMARK (ResampleStopLatency)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (StretchStopLatency)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
