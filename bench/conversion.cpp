// Conversion throughput as a multiple of real time, measured side by side in one run: the
// time-stretch of a 30-second stereo loop with both stretcher engines (with the peak memory each
// run adds), the filters, the speed change and the resampling to the device rate.
#include "samples/SampleConverter.h"
#include <benchmark/benchmark.h>
#include <atomic>
#include <malloc.h>

// Heap accounting for the peak-memory figures: this program's malloc family forwards to glibc's
// and counts the usable size of every block, including those the stretching library allocates.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace
{
std::atomic<long long> heapBytes { 0 }, heapPeak { 0 };

void* counted (void* p)
{
    if (p != nullptr)
    {
        const auto now = heapBytes += (long long) malloc_usable_size (p);
        for (auto peak = heapPeak.load(); now > peak && ! heapPeak.compare_exchange_weak (peak, now);)
        {
        }
    }
    return p;
}

void uncount (void* p)
{
    if (p != nullptr)
        heapBytes -= (long long) malloc_usable_size (p);
}
} // namespace

extern "C"
{
void* malloc (size_t size) { return counted (__libc_malloc (size)); }
void* calloc (size_t n, size_t size) { return counted (__libc_calloc (n, size)); }
void free (void* p)
{
    uncount (p);
    __libc_free (p);
}
void* realloc (void* p, size_t size)
{
    uncount (p);
    return counted (__libc_realloc (p, size));
}
void* memalign (size_t alignment, size_t size) { return counted (__libc_memalign (alignment, size)); }
void* aligned_alloc (size_t alignment, size_t size) { return memalign (alignment, size); }
int posix_memalign (void** out, size_t alignment, size_t size)
{
    *out = memalign (alignment, size);
    return *out != nullptr || size == 0 ? 0 : ENOMEM;
}
}

namespace
{
constexpr double loopRate = 44100.0;
constexpr double loopSeconds = 30.0;

// A drum-like loop: a kick and a hat pattern over a held chord, so the stretcher meets both
// transients and tones.
const juce::AudioBuffer<float>& loop()
{
    static const juce::AudioBuffer<float> buffer = []
    {
        const int length = (int) (loopRate * loopSeconds);
        juce::AudioBuffer<float> b (2, length);
        juce::Random random (7);
        const int beat = (int) (loopRate * 60.0 / 120.0);
        for (int i = 0; i < length; ++i)
        {
            const double t = i / loopRate;
            const int inBeat = i % beat, inHalf = i % (beat / 2);
            const float kick = 0.6f * std::exp (-inBeat / 2000.0f) * (float) std::sin (juce::MathConstants<double>::twoPi * 55.0 * inBeat / loopRate);
            const float hat = 0.2f * std::exp (-inHalf / 300.0f) * (random.nextFloat() * 2.0f - 1.0f);
            float chord = 0.0f;
            for (double f : { 220.0, 277.18, 329.63 })
                chord += 0.08f * (float) std::sin (juce::MathConstants<double>::twoPi * f * t);
            b.setSample (0, i, kick + hat + chord);
            b.setSample (1, i, kick + 0.7f * hat + chord);
        }
        return b;
    }();
    return buffer;
}

void setRealTimeCounter (benchmark::State& state)
{
    state.counters["xRealTime"] = benchmark::Counter (loopSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

// Args: engine (0 finer, 1 faster), tempo ratio in thousandths, transposition in semitones.
void BM_TimeStretch (benchmark::State& state)
{
    const auto engine = state.range (0) == 0 ? TimeStretcher::Engine::finer : TimeStretcher::Engine::faster;
    const double ratio = (double) state.range (1) / 1000.0;
    const double semitones = (double) state.range (2);
    state.SetLabel (engine == TimeStretcher::Engine::finer ? "finer" : "faster");
    const auto& input = loop();

    long long peak = 0;
    for (auto _ : state)
    {
        const auto before = heapBytes.load();
        heapPeak = before;
        auto out = TimeStretcher::stretch (input, loopRate, ratio, semitones, engine);
        benchmark::DoNotOptimize (out.getReadPointer (0));
        peak = std::max (peak, heapPeak.load() - before);
    }
    setRealTimeCounter (state);
    // Heap the stretch holds at its peak, its 10 MB result included (the input is 10 MB too).
    state.counters["peakMB"] = (double) peak / (1024.0 * 1024.0);
}
BENCHMARK (BM_TimeStretch)
    ->ArgNames ({ "engine", "ratio_x1000", "semitones" })
    ->ArgsProduct ({ { 0, 1 }, { 750, 1000, 1333 }, { -12, 0, 12 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

// Arg: filter mode 1 to 4.
void BM_Filters (benchmark::State& state)
{
    ConversionRequest request;
    request.hasLpf = state.range (0) != 2;
    request.hasHpf = state.range (0) >= 2;
    request.lpf = state.range (0) == 4 ? 200 : 5000;
    request.hpf = state.range (0) == 4 ? 5000 : 200;
    request.lpfHz = (float) request.lpf;
    request.hpfHz = (float) request.hpf;
    const SampleConverter converter;
    for (auto _ : state)
    {
        auto audio = loop();
        converter.applyFilters (audio, loopRate, request);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
    setRealTimeCounter (state);
}
BENCHMARK (BM_Filters)->ArgName ("mode")->DenseRange (1, 4)->Unit (benchmark::kMillisecond);

void BM_SpeedChange (benchmark::State& state)
{
    const SampleConverter converter;
    for (auto _ : state)
    {
        auto audio = loop();
        converter.changeSpeed (audio, 1.5);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
    setRealTimeCounter (state);
}
BENCHMARK (BM_SpeedChange)->Unit (benchmark::kMillisecond);

// Arg: device rate.
void BM_Resample (benchmark::State& state)
{
    const SampleConverter converter;
    for (auto _ : state)
    {
        auto audio = loop();
        double rate = loopRate;
        converter.resample (audio, rate, (double) state.range (0));
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
    setRealTimeCounter (state);
}
BENCHMARK (BM_Resample)->ArgName ("device")->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
} // namespace
