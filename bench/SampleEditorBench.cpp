// What the sample box editor costs.
// BM_SampleEditorPaint: one paint while the sample plays, the waveform drawn from the thumbnail every
//   time (first arg 0) or from the cached image (first arg 1); the editor's own drawing (second arg 0)
//   or the whole editor with its controls (1). The editor repaints every 66 ms tick while playing, so
//   the ratio of the two is what the cache saves.
// BM_UpdateFieldsLongFile: updateFields on a box whose 30-second stereo WAV is not loaded yet (it is
//   decoded on the message thread), with a stand-in audio thread taking the sample lock every
//   millisecond meanwhile; maxLockWaitUs is the longest that thread waited for the lock over the run.
// BM_SetSpectrum: the filter chart's spectrum from a 1.5 M-frame stereo buffer (arg 1) and from the
//   2048 frames the transform reads (arg 0): equal costs show the long buffer is not walked.
#include "BenchSupport.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "launchpad/SampleBoxEditor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include <benchmark/benchmark.h>
#include <atomic>
#include <thread>

namespace
{
struct Rig
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File userData = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("velbrook-bench-sampleeditor-" + juce::Uuid().toDashedString());
    std::unique_ptr<KrAudioProcessor> processor;
    std::unique_ptr<SampleBoxEditor> editor;

    explicit Rig (int seconds)
    {
        userData.createDirectory();
        processor = std::make_unique<KrAudioProcessor> (userData);
        processor->prepareToPlay (44100.0, 512);
        const auto file = userData.getChildFile ("long.wav");
        vbbench::writeSineWav (file, 44100.0, 44100 * seconds, 0.05);
        context().project[IDs::pages][0].getArray()->set (
            0, juce::JSON::parse (R"({"type": 5, "id": 1, "name": "Long", "color": 3, "filePath": )"
                                  + juce::JSON::toString (file.getFullPathName()) + "}"));
        editor = std::make_unique<SampleBoxEditor> (*processor);
        editor->setBounds (0, 0, 474, 615);
        editor->setVisible (true);
    }

    ~Rig()
    {
        editor.reset();
        processor->releaseResources();
        processor.reset();
        userData.deleteRecursively();
    }

    Context& context() { return processor->getContext(); }
    void show() { editor->updateFields (context().project[IDs::pages][0][0], 0, 0); }

    // Drops the box's voice and its decoded audio, so the next updateFields decodes the file again.
    void unload()
    {
        {
            const juce::ScopedLock sl (context().sampleLock);
            context().removeSampleVoice (1);
        }
        context().freeUnusedSampleBuffers();
    }
};

void BM_SampleEditorPaint (benchmark::State& state)
{
    Rig rig (30);
    rig.show();
    vbbench::dispatchMessagesWhile ([&] { rig.editor->timerCallback(); return ! rig.editor->thumbnailReady; });
    rig.processor->getSamplePlayer().playSample (1, 127, 0, 0, 0, false);
    rig.editor->timerCallback();
    const bool cached = state.range (0) != 0;
    const bool whole = state.range (1) != 0;
    juce::Image image (juce::Image::ARGB, 474, 615, true);
    for (auto _ : state)
    {
        rig.editor->playing = cached;
        rig.editor->playPosition = (rig.editor->playPosition + 2911) % 176400;
        juce::Graphics g (image);
        if (whole)
            rig.editor->paintEntireComponent (g, false);
        else
            rig.editor->paint (g);
        benchmark::ClobberMemory();
    }
    state.counters["cacheRedraws"] = rig.editor->waveformCacheRedraws;
}
BENCHMARK (BM_SampleEditorPaint)->ArgsProduct ({ { 0, 1 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);

void BM_UpdateFieldsLongFile (benchmark::State& state)
{
    Rig rig (30);
    std::atomic<bool> running { true };
    std::atomic<double> maxWaitUs { 0.0 };
    std::thread audio ([&]
    {
        while (running)
        {
            const auto start = vbbench::Clock::now();
            {
                const juce::ScopedLock sl (rig.context().sampleLock);
                const auto waited = vbbench::microsecondsSince (start);
                if (waited > maxWaitUs)
                    maxWaitUs = waited;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.unload();
        state.ResumeTiming();
        rig.show();
    }
    running = false;
    audio.join();
    state.counters["maxLockWaitUs"] = maxWaitUs.load();
}
BENCHMARK (BM_UpdateFieldsLongFile)->Unit (benchmark::kMillisecond)->Iterations (5);

void BM_SetSpectrum (benchmark::State& state)
{
    const int frames = state.range (0) != 0 ? 1500000 : 2048;
    juce::AudioBuffer<float> audio (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, 0.3f * (float) std::sin (0.05 * i + c));
    FiltersChart chart (nullptr);
    chart.setSize (149, 20);
    for (auto _ : state)
    {
        chart.setSpectrum (audio, 44100.0);
        benchmark::DoNotOptimize (chart.getSpectrum().data());
    }
}
BENCHMARK (BM_SetSpectrum)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
