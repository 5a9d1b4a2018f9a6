// What the loop box editor costs on screen while a 30-second stereo loop plays.
// BM_LoopEditorPaintPlaying/0: one paint of the whole editor drawing the waveform directly from the
//   thumbnail (microseconds per paint); /1: the same through the cached waveform picture. The ratio
//   of the two is the saving of the cache.
// BM_LoopEditorIdleRenders: one minute of 66 ms timer ticks, each followed by the paint it asks for,
//   while the loop plays and nothing else changes; the counter rendersPerMinute is how often the
//   cached picture was drawn again (target 0).
#include "BenchSupport.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "engine/ThumbnailCacheHolder.h"
#include "launchpad/LoopBoxEditor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct Rig
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File userData = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("velbrook-bench-loopeditor-" + juce::Uuid().toDashedString());
    std::unique_ptr<KrAudioProcessor> processor;
    std::unique_ptr<LoopBoxEditor> editor;
    juce::Image canvas { juce::Image::ARGB, 465, 640, true };

    Rig()
    {
        userData.createDirectory();
        processor = std::make_unique<KrAudioProcessor> (userData);
        processor->prepareToPlay (44100.0, 512);
        const auto file = userData.getChildFile ("loop30.wav");
        vbbench::writeSineWav (file, 44100.0, 30 * 44100, 0.03);

        auto& context = processor->getContext();
        context.project[IDs::pages][0].getArray()->set (
            0, juce::JSON::parse (R"({"type": 6, "id": 1, "name": "Bench", "bpm": 120, "obpm": 120, "length": 15, "group": 1, "vol": 100, "filePath": ")"
                                  + file.getFullPathName() + "\"}"));
        editor = std::make_unique<LoopBoxEditor> (*processor);
        editor->setBounds (0, 0, 465, 640);
        editor->setVisible (true);
        editor->updateFields (context.getBoxVar (1), 0, 0);

        // The thumbnail reads the file on the cache's thread; wait until the whole overview is there.
        auto& overviews = processor->getThumbnailCache();
        const auto start = juce::Time::getMillisecondCounter();
        while (overviews.isReading() && juce::Time::getMillisecondCounter() - start < 20000)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        editor->timerCallback();
        processor->getSamplePlayer().playSample (1, 127, 0, 0, 0, true);
        editor->timerCallback();
    }

    ~Rig()
    {
        editor.reset();
        processor->releaseResources();
        processor.reset();
        userData.deleteRecursively();
    }

    void paint()
    {
        juce::Graphics g (canvas);
        editor->paintEntireComponent (g, true);
    }
};

void BM_LoopEditorPaintPlaying (benchmark::State& state)
{
    Rig rig;
    rig.editor->useImageCache = state.range (0) != 0;
    rig.paint();
    for (auto _ : state)
    {
        rig.editor->playPosition += 512;
        rig.paint();
    }
    state.SetLabel (state.range (0) != 0 ? "cached waveform" : "direct waveform");
}
BENCHMARK (BM_LoopEditorPaintPlaying)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

void BM_LoopEditorIdleRenders (benchmark::State& state)
{
    Rig rig;
    rig.paint();
    constexpr int ticksPerMinute = 60000 / LoopBoxEditor::timerIntervalMs;
    double renders = 0.0, minutes = 0.0;
    for (auto _ : state)
    {
        const int before = rig.editor->waveformRenders;
        for (int i = 0; i < ticksPerMinute; ++i)
        {
            rig.editor->timerCallback();
            rig.paint();
        }
        renders += rig.editor->waveformRenders - before;
        minutes += 1.0;
    }
    state.counters["rendersPerMinute"] = renders / minutes;
}
BENCHMARK (BM_LoopEditorIdleRenders)->Unit (benchmark::kMillisecond)->Iterations (2);
} // namespace
