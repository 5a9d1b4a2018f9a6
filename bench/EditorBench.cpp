// What the whole editor costs:
// BM_ConstructEditor: building and destroying the editor on a running processor (as a host opening
//   and closing it).
// BM_PaintEditor/100 and /500: one full paint of the editor into an image at 100 % and 500 % scale
//   (the largest UI scale), so the two can be compared side by side.
// BM_IdleEditorPaints: the editor on the desktop after its start-up load, left alone for a second;
//   counter paintsPerSecond counts the paints that reached the screen (target 0: an idle editor
//   repaints nothing). A transparent probe over the whole editor is painted whenever any part of
//   the editor is.
#include "BenchSupport.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "samples/SampleLoader.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
struct Rig
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::TemporaryFile home { "velbrook-bench" };
    std::unique_ptr<KrAudioProcessor> processor;

    Rig()
    {
        home.getFile().createDirectory();
        processor = std::make_unique<KrAudioProcessor> (home.getFile());
        processor->setRateAndBufferSizeDetails (44100.0, 512);
        processor->prepareToPlay (44100.0, 512);
        processor->initModules();
        auto& loader = processor->getSampleLoader();
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        vbbench::dispatchMessagesWhile ([&] { return (loader.busy.load() || ! processor->haveModulesStarted())
                                                     && juce::Time::getMillisecondCounter() < end; });
    }

    ~Rig()
    {
        processor->releaseResources();
        processor.reset();
        home.getFile().deleteRecursively();
    }

    std::unique_ptr<juce::AudioProcessorEditor> openEditor()
    {
        return std::unique_ptr<juce::AudioProcessorEditor> (processor->createEditorIfNeeded());
    }

    void closeEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor)
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }
};

void BM_ConstructEditor (benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
    {
        auto editor = rig.openEditor();
        benchmark::DoNotOptimize (editor.get());
        rig.closeEditor (editor);
    }
}
BENCHMARK (BM_ConstructEditor)->Unit (benchmark::kMillisecond);

void BM_PaintEditor (benchmark::State& state)
{
    Rig rig;
    auto editor = rig.openEditor();
    editor->setVisible (true);
    const float scale = (float) state.range (0) / 100.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) editor->getWidth() * scale),
                       juce::roundToInt ((float) editor->getHeight() * scale), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor->paintEntireComponent (g, false);
    }
    state.counters["pixels"] = (double) image.getWidth() * image.getHeight();
    rig.closeEditor (editor);
}
BENCHMARK (BM_PaintEditor)->Arg (100)->Arg (500)->Unit (benchmark::kMicrosecond);

struct Probe : juce::Component
{
    Probe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

void BM_IdleEditorPaints (benchmark::State& state)
{
    Rig rig;
    auto editor = rig.openEditor();
    juce::Component window;
    Probe probe;
    vbbench::showWithProbe (window, *editor, probe);

    auto runFor = [] (int ms)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        vbbench::dispatchMessagesWhile ([end] { return juce::Time::getMillisecondCounter() < end; });
    };
    runFor (1000); // first paint, start-up polling, the project name
    double paintsPerSecond = 0.0;
    for (auto _ : state)
    {
        const int before = probe.paints;
        runFor (1000);
        paintsPerSecond = probe.paints - before;
    }
    state.counters["paintsPerSecond"] = paintsPerSecond;
    window.removeFromDesktop();
    window.removeAllChildren();
    rig.closeEditor (editor);
}
BENCHMARK (BM_IdleEditorPaints)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
