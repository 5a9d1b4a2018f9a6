// What the arrangement grid costs.
// BM_GridPaint/<scale>/<cached>: one paint of 16 full bars (every lane holding clips) while the
//   transport runs, as the play head moves: with the cache only the image and the overlay are drawn;
//   direct paints everything each time.
// BM_EditOneClip: one clip moved by the mouse (press, drag, release) in a 999-bar x 12-track
//   arrangement of 512 boxes, from the gesture to the audio thread's swap of the rebuilt clips
//   (undo snapshot, the document edit, the rebuild and the tempo verdict included).
// BM_AudioWaitDuringRebuild: 999-bar rebuilds back to back while a stand-in for the audio thread
//   takes the timeline lock every 100 us, as the loop player does each block; the counter
//   audioMaxWaitUs is its longest wait (the rebuild holds the lock only for the swap).
#include "BenchSupport.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "timeline/TimelineDnD.h"
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct Rig
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File userData = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("velbrook-bench-timeline-" + juce::Uuid().toDashedString());
    std::unique_ptr<KrAudioProcessor> processor;
    std::unique_ptr<TimelineDnD> grid;
    TransportView transport;

    explicit Rig (int numBars)
    {
        userData.createDirectory();
        processor = std::make_unique<KrAudioProcessor> (userData);
        processor->prepareToPlay (44100.0, 512);
        auto& c = context();
        c.settings.setProperty (IDs::timelineActive, true, nullptr);
        c.settings.setProperty (IDs::bpm, 120, nullptr);

        // 512 boxes: loops 1-384 (group (n - 1) mod 8 + 1) and samples 385-512, each with a voice on
        // one shared buffer.
        {
            const juce::ScopedLock sl (c.sampleLock);
            SampleBuffer buffer;
            buffer.length = 88200;
            buffer.sampleRate = 44100.0;
            buffer.filePath = "/bench/loop.wav";
            c.sampleStore.push_back (std::move (buffer));
        }
        for (int n = 1; n <= 512; ++n)
        {
            auto* box = c.getBoxVar (n).getDynamicObject();
            const bool loop = n <= 384;
            box->setProperty (IDs::type, loop ? 6 : 5);
            box->setProperty (IDs::name, (loop ? "Groove " : "Hit ") + juce::String (n));
            box->setProperty (IDs::group, (n - 1) % 8 + 1);
            box->setProperty (IDs::length, 2);
            box->setProperty (IDs::bpm, 120);
            box->setProperty (IDs::color, n % 52 + 1);
            box->setProperty (IDs::icon, n % 300 + 1);
            box->setProperty (IDs::id, n);
            const juce::ScopedLock sl (c.sampleLock);
            SampleVoice voice;
            voice.boxNo = n;
            voice.bufferIndex = 0;
            voice.end = 88200;
            c.voices.push_back (voice);
        }

        // Every group starts a clip of one of its boxes every other bar; every sample lane holds a
        // sample box in every bar. Around bar 500 group 1 holds a single two-bar clip with free bars
        // around it, for the edit benchmark.
        juce::Array<juce::var> bars;
        for (int b = 0; b < numBars; ++b)
        {
            juce::Array<juce::var> loops, samples;
            for (int g = 0; g < 8; ++g)
                loops.add (b % 2 == 0 ? g + 1 + 8 * ((b / 2) % 48) : 0);
            if (b >= 498 && b <= 510)
                loops.set (0, b == 498 || b == 502 ? -1 : b == 500 ? 1 : 0);
            for (int t = 0; t < 4; ++t)
            {
                auto* cell = new juce::DynamicObject();
                cell->setProperty (IDs::i, 385 + (b * 4 + t) % 128);
                samples.add (cell);
            }
            auto* bar = new juce::DynamicObject();
            bar->setProperty (IDs::l, loops);
            bar->setProperty (IDs::s, samples);
            bars.add (bar);
        }
        c.project.getDynamicObject()->setProperty (IDs::timeline, bars);

        grid = std::make_unique<TimelineDnD> (*processor);
        grid->setBounds (0, 0, TimelineDnD::designWidth, TimelineDnD::designHeight);
        grid->setVisible (true);
        grid->transport = [this] { return transport; };
        grid->reinitialise();
        grid->stopTimer();
    }

    ~Rig()
    {
        grid.reset();
        processor->releaseResources();
        processor.reset();
        userData.deleteRecursively();
    }

    Context& context() { return processor->getContext(); }

    juce::MouseEvent event (juce::Point<float> at, juce::Point<float> down, bool dragged) const
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, grid.get(),
                                 grid.get(), juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, dragged);
    }
};

juce::Point<float> cellCentre (int row, int column)
{
    return { 33.0f * (float) column + 23.0f, 33.0f * (float) row + 16.0f };
}

void BM_GridPaint (benchmark::State& state)
{
    Rig rig (16);
    const float scale = (float) state.range (0);
    rig.grid->useCache = state.range (1) != 0;
    rig.transport.running = true;
    rig.grid->timerCallback();

    juce::Image image (juce::Image::ARGB, juce::roundToInt (TimelineDnD::designWidth * scale),
                       juce::roundToInt (TimelineDnD::designHeight * scale), true);
    double beat = 0.0;
    for (auto _ : state)
    {
        beat += 0.4;
        rig.grid->playPosition = std::fmod (beat, 64.0) / 4.0;
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        rig.grid->paintEntireComponent (g, false);
    }
    state.counters["imageRedraws"] = rig.grid->cachedPaints;
}

void BM_EditOneClip (benchmark::State& state)
{
    Rig rig (999);
    auto& grid = *rig.grid;
    // The clip of group 1 at bar 500, moved one bar down and back again, alternately.
    grid.scrollTo (500 * 33.0f);
    int row = 0;
    for (auto _ : state)
    {
        const int to = 1 - row;
        const auto down = cellCentre (row, 1), up = cellCentre (to, 1);
        grid.mouseMove (rig.event (down, down, false));
        grid.mouseDown (rig.event (down, down, false));
        grid.mouseDrag (rig.event ((down + up) / 2.0f, down, true));
        grid.mouseDrag (rig.event (up, down, true));
        grid.mouseUp (rig.event (up, down, true));
        row = to;
        benchmark::DoNotOptimize (rig.context().timelineRows.size());
    }
    if (rig.context().project[IDs::timeline][500 + row][IDs::l][0] != juce::var (1))
        state.SkipWithError ("the clip did not move");
    state.counters["bars"] = (double) rig.context().timelineRows.size();
    state.counters["undoSteps"] = (double) rig.context().undoStack.size();
}

void BM_AudioWaitDuringRebuild (benchmark::State& state)
{
    Rig rig (999);
    vbbench::LockWatcher audio (rig.context().timelineLock);
    for (auto _ : state)
        rig.context().timelineBuilder.rebuild();
    state.counters["audioMaxWaitUs"] = audio.longest.load() * 1.0e6;
}
} // namespace

BENCHMARK (BM_GridPaint)->Args ({ 1, 1 })->Args ({ 1, 0 })->Args ({ 2, 1 })->Args ({ 2, 0 })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EditOneClip)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AudioWaitDuringRebuild)->Unit (benchmark::kMillisecond);
