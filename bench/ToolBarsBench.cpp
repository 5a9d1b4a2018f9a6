// What the tool bars cost while the program runs: the tempo bar's count of mismatched loops over a
// project of 512 loop boxes (it runs at every tick that repaints and at every edit of the field), the
// master volume's 33 ms meter: the time to paint what one tick asks to repaint, and how many
// repaint requests and pixels a second of ticks produces, while silent and while playing; and the
// transport ring's arc, drawn for each of its 180 steps into a picture of its own as the player bar
// makes them: stroked from the arc (0) against filled from its outline (1), side by side.
#include "editor/MasterVolEditor.h"
#include "editor/PlayerEditor.h"
#include "editor/TempoEditor.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"
#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
struct Rig
{
    juce::File userData = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("velbrook-bench-toolbars-" + juce::Uuid().toDashedString());
    std::unique_ptr<KrAudioProcessor> processor;

    Rig()
    {
        juce::MessageManager::getInstance(); // this thread is the message thread
        userData.createDirectory();
        processor = std::make_unique<KrAudioProcessor> (userData);
    }
    ~Rig()
    {
        processor.reset();
        userData.deleteRecursively();
    }
};

void BM_CountMismatchedLoops (benchmark::State& state)
{
    Rig rig;
    auto& context = rig.processor->getContext();
    for (int n = 1; n <= LaunchpadData::numBoxes; ++n)
    {
        auto box = juce::var (new juce::DynamicObject());
        box.getDynamicObject()->setProperty (IDs::type, (int) LaunchpadData::BoxType::loop);
        box.getDynamicObject()->setProperty (IDs::bpm, n % 2 == 0 ? 120 : 90);
        box.getDynamicObject()->setProperty (IDs::filePath, "/loops/" + juce::String (n) + ".wav");
        box.getDynamicObject()->setProperty (IDs::error, false);
        context.project[IDs::pages][(n - 1) / 64].getArray()->set ((n - 1) % 64, box);
    }
    TempoEditor bar (*rig.processor);
    bar.stopTimer();
    int count = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize (count = bar.countMismatchedLoops (120));
    if (count != LaunchpadData::numBoxes / 2)
        state.SkipWithError ("wrong count");
}
BENCHMARK (BM_CountMismatchedLoops)->Unit (benchmark::kMicrosecond);

// One second of meter ticks (30 at 33 ms): each tick followed by painting exactly what it asked to
// repaint, as the window would. Arg 0: silence; arg 1: a playing signal whose peaks move every tick.
void BM_MasterVolumeSecond (benchmark::State& state)
{
    Rig rig;
    MasterVolEditor bar (*rig.processor);
    bar.stopTimer();
    bar.setBounds (0, 0, 100, 34);
    bar.setVisible (true);
    const bool playing = state.range (0) == 1;
    int tick = 0;
    bar.readPeaks = [&]
    {
        if (! playing)
            return std::make_pair (0.0f, 0.0f);
        const float p = 0.5f + 0.45f * (float) std::sin (tick * 0.7);
        return std::make_pair (p, 1.0f - p);
    };
    juce::Image image (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
    double requests = 0, pixels = 0, seconds = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 30; ++i, ++tick)
        {
            bar.timerCallback();
            const auto& areas = bar.getLastTickRepaint();
            for (const auto& r : areas)
            {
                juce::Graphics g (image);
                g.reduceClipRegion (r);
                bar.paintEntireComponent (g, false);
                pixels += r.getWidth() * r.getHeight();
            }
            requests += areas.getNumRectangles();
        }
        seconds += 1.0;
    }
    state.counters["repaintsPerSecond"] = requests / seconds;
    state.counters["pixelsPerSecond"] = pixels / seconds;
}
BENCHMARK (BM_MasterVolumeSecond)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

// One full paint of the master volume (knob, labels, meters), for comparison with a tick's share.
void BM_MasterVolumeFullPaint (benchmark::State& state)
{
    Rig rig;
    MasterVolEditor bar (*rig.processor);
    bar.stopTimer();
    bar.setBounds (0, 0, 100, 34);
    juce::Image image (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        bar.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_MasterVolumeFullPaint)->Unit (benchmark::kMicrosecond);

void BM_TransportRingArcs (benchmark::State& state)
{
    const bool fromOutline = state.range (0) == 1;
    const juce::Point<float> centre (15.5f, 14.5f);
    const float radius = 11.0f, width = 4.07f;
    for (auto _ : state)
        for (int step = 1; step <= 180; ++step)
        {
            const float fraction = (float) step / 180.0f;
            juce::Image picture (juce::Image::ARGB, 32, 30, true);
            juce::Graphics g (picture);
            g.setColour (juce::Colours::orange);
            if (fromOutline)
            {
                g.fillPath (PlayerEditor::arcOutline (centre, radius, width, fraction));
            }
            else
            {
                juce::Path arc;
                arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.0f, fraction * juce::MathConstants<float>::twoPi, true);
                g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::square));
            }
            benchmark::DoNotOptimize (picture.getPixelData());
        }
}
BENCHMARK (BM_TransportRingArcs)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
