// The offline render of an arrangement of 16, 64 and 256 bars with all eight loop groups and the four
// sample tracks busy, as a multiple of real time (rendered audio seconds per wall-clock second).
// The counters give the size of the rendered buffer and the process's peak resident memory after
// the run (the render holds the whole result in memory).
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <sys/resource.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

double peakResidentMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

struct Arrangement
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("velbrook-render-bench", {}, false);
    Context context { folder };
    SamplePlayerProcessor samples { context };
    LoopPlayerProcessor loops { context, samples };

    explicit Arrangement (int numBars)
    {
        context.masterLevel = 100.0f;
        context.settings.setProperty (IDs::bpm, 120, nullptr);
        context.bpm = 120.0;
        samples.prepareToPlay (rate, blockSize, 2);
        loops.prepareToPlay (rate, blockSize);

        // Loop boxes 1-8, one per group, four bars at 120; sample boxes 9-12 of half a second.
        juce::Random random (42);
        for (int n = 1; n <= 12; ++n)
        {
            const bool loop = n <= 8;
            auto* box = context.getBoxVar (n).getDynamicObject();
            box->setProperty (IDs::type, loop ? 6 : 5);
            box->setProperty (IDs::group, loop ? n : 1);
            box->setProperty (IDs::length, 4);
            box->setProperty (IDs::bpm, loop ? 120 : 0);
            box->setProperty (IDs::loop, true);
            box->setProperty (IDs::id, n);
            box->setProperty (IDs::name, "Box " + juce::String (n));

            SampleBuffer buffer;
            const int frames = loop ? (int) (4 * 2 * rate) : (int) (rate / 2); // 4 bars at 120, half a second
            buffer.audio.setSize (2, frames);
            for (int ch = 0; ch < 2; ++ch)
                for (int f = 0; f < frames; ++f)
                    buffer.audio.setSample (ch, f, random.nextFloat() * 0.2f - 0.1f);
            buffer.sampleRate = rate;
            buffer.length = (juce::uint32) frames;
            buffer.numChannels = 2;
            buffer.duration = frames / rate;
            buffer.filePath = "/bench/" + juce::String (n) + ".wav";
            context.sampleStore.push_back (std::move (buffer));

            SampleVoice voice;
            voice.boxNo = n;
            voice.bufferIndex = n - 1;
            voice.end = frames;
            context.voices.push_back (voice);
        }

        juce::Array<juce::var> bars;
        for (int b = 0; b < numBars; ++b)
        {
            juce::Array<juce::var> l, s;
            for (int g = 1; g <= 8; ++g)
                l.add (b == 0 ? g : 0);
            for (int t = 0; t < 4; ++t)
            {
                auto* cell = new juce::DynamicObject();
                cell->setProperty (IDs::i, 9 + t);
                cell->setProperty (IDs::v, 100);
                cell->setProperty (IDs::s, 0.25 * t);
                s.add (cell);
            }
            auto* bar = new juce::DynamicObject();
            bar->setProperty (IDs::l, l);
            bar->setProperty (IDs::s, s);
            bars.add (bar);
        }
        context.project.getDynamicObject()->setProperty (IDs::timeline, bars);
    }

    ~Arrangement() { folder.deleteRecursively(); }
};

void renderArrangement (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce; // the render runs on the message thread
    Arrangement arrangement ((int) state.range (0));
    double renderedSeconds = 0.0;
    int frames = 0;
    for (auto _ : state)
    {
        const auto result = arrangement.loops.getRenderRange();
        frames = result.getNumSamples();
        renderedSeconds += frames / rate;
        benchmark::DoNotOptimize (result.getReadPointer (0));
    }
    state.counters["x realtime"] = benchmark::Counter (renderedSeconds, benchmark::Counter::kIsRate);
    state.counters["result MB"] = frames * 2.0 * sizeof (float) / (1024.0 * 1024.0);
    state.counters["peak RSS MB"] = peakResidentMegabytes();
}
} // namespace

BENCHMARK (renderArrangement)->Arg (16)->Arg (64)->Arg (256)->Unit (benchmark::kMillisecond)->UseRealTime();
