// The writers of the render and the export: MP3 encoding at 128 and 320 kbps as a multiple of real
// time (one minute of stereo audio at 48 kHz, encoded into memory), and the export of a project of
// 64 loaded boxes (64 WAV files of four seconds each, their metadata and the project file).
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "project/ProjectExport.h"
#include "project/RenderedAudioWriter.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;

// The fixed seed gives the same samples on every run, so timings compare like with like. Sine at
// 0.3 plus noise within 0.025 peaks near 0.325, well below clipping, and using the channel number
// as a phase offset makes left and right differ.
juce::AudioBuffer<float> noise (int frames)
{
    juce::Random random (7);
    juce::AudioBuffer<float> audio (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        for (int f = 0; f < frames; ++f)
            audio.setSample (ch, f, 0.3f * (float) std::sin (f * 0.031 + ch) + 0.05f * (random.nextFloat() - 0.5f));
    return audio;
}

void encodeMp3 (benchmark::State& state)
{
    // 48000 * 60 = 2,880,000 frames per channel, built before the loop so that generating them is
    // not timed.
    const auto audio = noise ((int) rate * 60);
    double seconds = 0.0;
    size_t bytes = 0;
    for (auto _ : state)
    {
        // A fresh stream for each pass keeps the byte count to one encode instead of a running
        // sum.
        juce::MemoryOutputStream out;
        const auto error = RenderedAudio::encodeMp3 (audio, rate, (int) state.range (0), out);
        if (error.isNotEmpty())
            state.SkipWithError (error.toRawUTF8());
        bytes = out.getDataSize();
        seconds += 60.0;
    }
    // kIsRate divides the sum by the elapsed time: 60 seconds of audio encoded in half a second
    // reads as 120.
    state.counters["x realtime"] = benchmark::Counter (seconds, benchmark::Counter::kIsRate);
    state.counters["MB"] = bytes / (1024.0 * 1024.0);
}

void exportProject (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce; // the export runs on the message thread
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velbrook-export-bench", {}, false);
    const auto target = home.getChildFile ("exports");
    target.createDirectory();
    {
        // This inner block destroys the exporter and the processor before the home folder they
        // were given is deleted below.
        KrAudioProcessor processor (home);
        auto& context = processor.getContext();
        const int frames = (int) rate * 4;
        const auto audio = noise (frames);
        {
            // The lock is held while the store and the voices grow together, so a holder of the
            // same lock never meets a half-filled set.
            const juce::ScopedLock sl (context.sampleLock);
            for (int n = 1; n <= 64; ++n)
            {
                auto* box = context.getBoxVar (n).getDynamicObject();
                box->setProperty (IDs::type, n % 2 == 0 ? 6 : 5);
                box->setProperty (IDs::id, n);
                box->setProperty (IDs::name, "Box " + juce::String (n));
                box->setProperty (IDs::filePath, "/bench/box" + juce::String (n) + ".wav");
                box->setProperty (IDs::bpm, 120);
                box->setProperty (IDs::length, 2);

                SampleBuffer buffer;
                // Each box gets its own copy of the audio: 192,000 frames * 2 channels * 4 bytes,
                // about 1.5 MB, or some 98 MB for all 64.
                buffer.audio = audio;
                buffer.sampleRate = rate;
                buffer.length = (juce::uint32) frames;
                buffer.numChannels = 2;
                buffer.filePath = "/bench/box" + juce::String (n) + ".wav";
                context.sampleStore.push_back (std::move (buffer));
                SampleVoice voice;
                voice.boxNo = n;
                // Read after the push, so the last index is the buffer just added.
                voice.bufferIndex = (int) context.sampleStore.size() - 1;
                voice.end = frames;
                context.voices.push_back (voice);
            }
        }

        ProjectExport exporter (processor);
        int run = 0;
        for (auto _ : state)
        {
            exporter.exportProjectToFolder ("Bench " + juce::String (run++), target);
            // Clearing the folder is left out of the timing, and each pass starts with an empty
            // target.
            state.PauseTiming();
            target.deleteRecursively();
            target.createDirectory();
            state.ResumeTiming();
        }
        state.counters["files/s"] = benchmark::Counter (64.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
    }
    home.deleteRecursively();
}
} // namespace

BENCHMARK (encodeMp3)->Arg (128)->Arg (320)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (exportProject)->Unit (benchmark::kMillisecond)->UseRealTime();
