// What the pad grid costs on screen.
// BM_GridTick: one 50 ms timer step, with the cells and stop-strip repaints it asks for per tick as
//   counters: idle (0 expected), one pulsing cell (1), eight playing samples (8), and a repaint
//   request from a bus handler (64 cells and the strip).
// BM_PaintBox: painting one cell of each box type (microseconds per cell).
// BM_PaintPlayingLoop: one frame of a playing loop's cell (its pulse and ring move every frame).
// BM_PaintPlayingRow: one tick of a row of eight playing loops, the grid painted under the row.
// BM_PaintPage: a full page refresh, the 583 x 583 grid with its 64 cells and page buttons.
// BM_ConstructGrid: building and destroying the grid; the resident memory that one grid adds is
//   reported as the counters rssKiB (resident pages) and heapKiB (heap bytes in use), each the mean over
//   200 grids kept at once.
#include "GridBenchRig.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "launchpad/LaunchpadEditor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace
{
// Resident memory of the process in KiB, from /proc/self/statm.
long residentKiB()
{
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (long) sysconf (_SC_PAGESIZE) / 1024;
}

// Bytes the heap has handed out and not taken back, in KiB.
double heapInUseKiB()
{
    return (double) mallinfo2().uordblks / 1024.0;
}

struct Rig : vbbench::GridBenchRig
{
    // A page with one box of every type in its first eight cells, the rest sample boxes.
    void fillPage()
    {
        const char* types[] = {
            R"({"type": 0})",
            R"({"type": 1, "group": 2, "color": 5, "no": 60, "name": "Kick"})",
            R"({"type": 2, "group": 3, "color": 9, "name": "Beat"})",
            R"({"type": 3, "group": 4})",
            R"({"type": 4, "color": 13, "name": "Prog"})",
            R"({"type": 5, "color": 10, "icon": 228, "name": "Snare"})",
            R"({"type": 6, "group": 1, "color": 1, "name": "Groove", "bpm": 90})",
            R"({"type": 7, "bpm": 128})",
        };
        for (int slot = 0; slot < 64; ++slot)
            setBox (slot, slot < 8 ? types[slot] : R"({"type": 5, "color": 3, "name": "Sample box"})");
        context().boxStateTable.updatePage (context().project[IDs::pages][0]);
        grid->timerCallback();
    }

    // Voices that play for boxes 9 to 8 + n, their positions moving a little every tick.
    void addPlayingVoices (int n)
    {
        const juce::ScopedLock lock (context().sampleLock);
        SampleBuffer entry;
        entry.audio.setSize (2, 44100);
        entry.length = 44100;
        entry.filePath = "/bench/grid.wav";
        context().sampleStore.push_back (std::move (entry));
        for (int i = 0; i < n; ++i)
        {
            SampleVoice voice;
            voice.boxNo = 9 + i;
            voice.bufferIndex = (int) context().sampleStore.size() - 1;
            voice.playing = true;
            voice.end = 44100;
            context().voices.push_back (voice);
        }
    }

    void advanceVoices()
    {
        const juce::ScopedLock lock (context().sampleLock);
        for (auto& voice : context().voices)
            if (voice.playing)
                voice.position = (voice.position + 2205) % 44100;
    }

    int cellRepaints()
    {
        int n = 0;
        for (int cell = 0; cell < LaunchpadEditor::numCells; ++cell)
            n += grid->getCell (cell).repaintRequests;
        return n;
    }
};

void paintInto (juce::Component& c, juce::Image& image)
{
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
}

// Scenario 0 idle, 1 one pulsing cell, 2 eight playing samples, 3 a repaint request every tick.
void BM_GridTick (benchmark::State& state)
{
    Rig rig;
    rig.fillPage();
    const int scenario = (int) state.range (0);
    if (scenario == 1)
        rig.context().boxStateTable.pulsing[2] = true;
    if (scenario == 2)
        rig.addPlayingVoices (8);
    for (int i = 0; i < 10; ++i) // past the changes of setting up
        rig.grid->timerCallback();

    const int cellsBefore = rig.cellRepaints();
    const int stripBefore = rig.grid->stopStripRepaints;
    long ticks = 0;
    for (auto _ : state)
    {
        if (scenario == 2)
            rig.advanceVoices();
        if (scenario == 3)
            rig.context().boxStateTable.notifyListeners();
        rig.grid->timerCallback();
        ++ticks;
    }
    state.counters["cellRepaintsPerTick"] = (double) (rig.cellRepaints() - cellsBefore) / (double) ticks;
    state.counters["stripRepaintsPerTick"] = (double) (rig.grid->stopStripRepaints - stripBefore) / (double) ticks;
}
BENCHMARK (BM_GridTick)->ArgName ("scenario")->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);

void BM_PaintBox (benchmark::State& state)
{
    Rig rig;
    rig.fillPage();
    auto& cell = rig.grid->getCell ((int) state.range (0));
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    for (auto _ : state)
        paintInto (cell, image);
    state.SetLabel (juce::String ("type " + juce::String (rig.grid->getBoxState ((int) state.range (0)).kind)).toStdString());
}
BENCHMARK (BM_PaintBox)->ArgName ("type")->DenseRange (0, 7)->Unit (benchmark::kMicrosecond);

void BM_PaintPage (benchmark::State& state)
{
    Rig rig;
    rig.fillPage();
    juce::Image image (juce::Image::ARGB, 583, 583, true);
    for (auto _ : state)
        paintInto (*rig.grid, image);
}
BENCHMARK (BM_PaintPage)->Unit (benchmark::kMicrosecond);

// One frame of a playing loop's cell (slot 6): the pulse and the ring move between frames, as they
// do at every tick while the loop plays.
void BM_PaintPlayingLoop (benchmark::State& state)
{
    Rig rig;
    rig.fillPage();
    auto& cell = rig.grid->getCell (6);
    CellDisplayState shown;
    shown.pulsing = true;
    shown.progress = { true, 0, 44100 };
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    int frame = 0;
    for (auto _ : state)
    {
        shown.pulseLevel = 0.075f * (float) (frame % 10);
        shown.progress.position = (frame * 2205) % 44100;
        cell.setState (shown);
        paintInto (cell, image);
        ++frame;
    }
}
BENCHMARK (BM_PaintPlayingLoop)->Unit (benchmark::kMicrosecond);

// One tick of a row of eight playing loops as the screen gets it: the grid's timer step, then the
// grid painted under the row's area (the one rectangle the tick repaints), the pulse and the rings
// moving as they do while the loops play.
void BM_PaintPlayingRow (benchmark::State& state)
{
    Rig rig;
    rig.fillPage();
    for (int slot = 8; slot < 16; ++slot)
        rig.setBox (slot, R"({"type": 6, "color": )" + juce::String (slot) + R"(, "name": "Loop )" + juce::String (slot)
                              + R"(", "group": )" + juce::String (slot - 7) + "}");
    rig.context().boxStateTable.updatePage (rig.context().project[IDs::pages][0]);
    for (int slot = 8; slot < 16; ++slot)
        rig.context().boxStateTable.pulsing[(size_t) slot] = true;
    rig.addPlayingVoices (8);
    for (int i = 0; i < 3; ++i)
        rig.grid->timerCallback();

    const auto row = rig.grid->getCell (8).getBounds().getUnion (rig.grid->getCell (15).getBounds());
    juce::Image image (juce::Image::ARGB, rig.grid->getWidth(), rig.grid->getHeight(), true);
    for (auto _ : state)
    {
        rig.advanceVoices();
        rig.grid->timerCallback();
        juce::Graphics g (image);
        g.reduceClipRegion (row);
        rig.grid->paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_PaintPlayingRow)->Unit (benchmark::kMicrosecond);

void BM_ConstructGrid (benchmark::State& state)
{
    Rig rig;
    rig.grid.reset();
    {
        // One grid first, so that shared fonts and icons are not counted as the grid's own.
        LaunchpadEditor warmUp (*rig.processor);
    }
    // Several grids kept at once, so that what one adds shows above the allocator's free pages.
    constexpr int numKept = 200;
    const long before = residentKiB();
    const double heapBefore = heapInUseKiB();
    std::vector<std::unique_ptr<LaunchpadEditor>> kept;
    for (int i = 0; i < numKept; ++i)
        kept.push_back (std::make_unique<LaunchpadEditor> (*rig.processor));
    const long with = residentKiB();
    const double heapWith = heapInUseKiB();
    kept.clear();

    for (auto _ : state)
    {
        LaunchpadEditor grid (*rig.processor);
        benchmark::DoNotOptimize (&grid);
    }
    state.counters["rssKiB"] = (double) (with - before) / numKept;
    state.counters["heapKiB"] = (heapWith - heapBefore) / numKept;
}
BENCHMARK (BM_ConstructGrid)->Unit (benchmark::kMicrosecond);
} // namespace
