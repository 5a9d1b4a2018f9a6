// How long the grid's editing holds up the message thread (the user interface stalls that long).
// BM_PasteLoopBlock: pasting an 8 x 8 block of loops of one file onto an empty page (the paste loads
//   the boxes on the message thread, reusing the decoded audio).
// BM_ConvertSelectedLoops: converting 64 selected loops to another tempo: the command's own time, and
//   as the counter stallMs the longest single message-thread task until the conversion has ended.
// BM_UndoAfterDeletingPage: undo after deleting 64 boxes.
// BM_DropFolderTree: dropping a folder tree of 10,000 files (65 of them audio) on the grid; the
//   counter stallMs is the longest single message-thread task from the drop to the end of the
//   analysis, the time is the whole drop; boxesFilled the boxes of the page the drop filled (64).
#include "BenchSupport.h"
#include "GridBenchRig.h"
#include "engine/KrAudioProcessor.h"
#include "launchpad/LaunchpadEditor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/SampleLoader.h"
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using vbbench::Clock;

struct Rig : vbbench::GridBenchRig
{
    juce::File loopFile = userData.getChildFile ("loop.wav");

    Rig()
    {
        processor->alert = [] (juce::String, juce::String) {};
        vbbench::writeSineWav (loopFile, 44100.0, 11025, 0.05);
    }

    juce::Array<juce::var>& page (int p) { return *context().project[IDs::pages][p].getArray(); }

    void select (int left, int top, int right, int bottom)
    {
        context().selectionActive = true;
        context().selectionLeft = left;
        context().selectionTop = top;
        context().selectionRight = right;
        context().selectionBottom = bottom;
    }

    // Page 0 full of loops at 100 BPM on the one file, loaded.
    void fillWithLoops()
    {
        for (int cell = 0; cell < 64; ++cell)
        {
            auto box = juce::JSON::parse (R"({"type": 6, "bpm": 100, "obpm": 100, "group": 1})");
            box.getDynamicObject()->setProperty (IDs::id, cell + 1);
            box.getDynamicObject()->setProperty (IDs::filePath, loopFile.getFullPathName());
            page (0).set (cell, box);
            processor->getSampleLoader().loadBox (box);
        }
    }

    void emptyPage (int p)
    {
        for (int cell = 0; cell < 64; ++cell)
            page (p).set (cell, juce::JSON::parse (R"({"type": 0})"));
    }
};

// Runs the message loop while `busy` holds; the longest single dispatch in milliseconds.
double longestStallWhile (const std::function<bool()>& busy)
{
    double longest = 0.0;
    while (busy())
    {
        const auto start = Clock::now();
        if (juce::dispatchNextMessageOnSystemQueue (true))
            longest = std::max (longest, vbbench::microsecondsSince (start) / 1000.0);
        else
            juce::Thread::sleep (1);
    }
    return longest;
}

void BM_PasteLoopBlock (benchmark::State& state)
{
    Rig rig;
    rig.fillWithLoops();
    rig.select (0, 0, 7, 7);
    rig.grid->runCommand ((int) LaunchpadCommand::copy);

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.context().settings.setProperty (IDs::pageNo, 1, nullptr);
        rig.emptyPage (1);
        rig.select (0, 0, 0, 0);
        state.ResumeTiming();
        rig.grid->runCommand ((int) LaunchpadCommand::paste);
    }
    rig.context().settings.setProperty (IDs::pageNo, 0, nullptr);
}

void BM_ConvertSelectedLoops (benchmark::State& state)
{
    Rig rig;
    rig.fillWithLoops();
    double stall = 0.0;
    int tempo = 100;

    for (auto _ : state)
    {
        tempo = tempo == 120 ? 90 : 120;
        rig.context().settings.setProperty (IDs::tmp, tempo, nullptr);
        rig.select (0, 0, 7, 7);
        rig.grid->runCommand ((int) LaunchpadCommand::convertSelectedTempo);
        state.PauseTiming();
        stall = std::max (stall, longestStallWhile ([&] { return ! rig.grid->conversionFinished.load(); }));
        rig.grid->timerCallback();
        state.ResumeTiming();
    }
    state.counters["stallMs"] = stall;
}

void BM_UndoAfterDeletingPage (benchmark::State& state)
{
    Rig rig;
    rig.fillWithLoops();

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.select (0, 0, 7, 7);
        rig.grid->runCommand ((int) LaunchpadCommand::deleteBoxes);
        state.ResumeTiming();
        rig.context().undo();
    }
}

void BM_DropFolderTree (benchmark::State& state)
{
    Rig rig;
    // 100 folders of 100 files, every 156th file a short WAV (64 in all), the rest text.
    const auto tree = rig.userData.getChildFile ("tree");
    juce::MemoryBlock wav;
    rig.loopFile.loadFileAsData (wav);
    for (int n = 0; n < 10000; ++n)
    {
        const auto folder = tree.getChildFile ("f" + juce::String (n / 100)).getChildFile ("g");
        if (n % 100 == 0)
            folder.createDirectory();
        if (n % 156 == 0)
            folder.getChildFile ("s" + juce::String (n) + ".wav").replaceWithData (wav.getData(), wav.getSize());
        else
            folder.getChildFile ("t" + juce::String (n) + ".txt").replaceWithText ("x");
    }

    int hides = 0;
    const int sub = rig.context().modalBus.subscribe ([&] (ModalTypes type, juce::var) { hides += type == ModalTypes::hideSpinner; });
    double stall = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.emptyPage (0);
        const int before = hides;
        state.ResumeTiming();
        rig.grid->filesDropped ({ tree.getFullPathName() }, 38, 104);
        stall = std::max (stall, longestStallWhile ([&] { return hides == before; }));
    }
    state.counters["stallMs"] = stall;
    int filled = 0;
    for (const auto& box : rig.page (0))
        filled += (int) box[IDs::type] != 0 ? 1 : 0;
    state.counters["boxesFilled"] = filled;
    rig.context().modalBus.unsubscribe (sub);
}
} // namespace

BENCHMARK (BM_PasteLoopBlock)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (BM_ConvertSelectedLoops)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_UndoAfterDeletingPage)->Unit (benchmark::kMillisecond)->Iterations (50);
BENCHMARK (BM_DropFolderTree)->Unit (benchmark::kMillisecond)->Iterations (3);
