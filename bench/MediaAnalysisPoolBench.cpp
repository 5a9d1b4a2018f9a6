// The media explorer's analysis of a sample library on a pool of threads: a generated tree of
// 2,000 short stereo files (0.1 to 1.5 s, 44.1 kHz, 16 bit, in 40 kit folders, one-shots and
// loops by name) analysed by one MediaExplorerParser run on 1 thread and on every core, in files
// per second; the records of every run are compared with those of the run on one thread. Beside it
// the same files only decoded (every frame read into memory), on one thread: the per-file cost of
// the analysis is reported against it. Arguments: the number of threads (0: every core).
#include "BenchSupport.h"
#include "mediaexplorer/MediaExplorerParser.h"
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <thread>
#include <vector>

namespace
{
constexpr int numFiles = 2000;

struct Library
{
    juce::File folder;
    std::vector<juce::String> paths;
    double audioSeconds = 0.0;

    Library()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("velbrook-bench-library-" + juce::Uuid().toDashedString());
        const char* names[] = { "Kick", "Snare", "Hat Closed", "Clap", "Perc Loop 120bpm", "Bass C#m", "Tom", "Shaker Loop 100 bpm" };
        constexpr double rate = 44100.0;
        for (int i = 0; i < numFiles; ++i)
        {
            const auto file = folder.getChildFile ("Kit " + juce::String (i % 40))
                                  .getChildFile (juce::String (names[i % 8]) + " " + juce::String (i) + ".wav");
            file.getParentDirectory().createDirectory();
            const double seconds = 0.1 + 1.4 * (double) ((i * 37) % 100) / 99.0;
            vbbench::writeSineWav (file, rate, (int) (seconds * rate), 0.01 + 0.0005 * (i % 50));
            paths.push_back (file.getFullPathName());
            audioSeconds += seconds;
        }
    }

    ~Library() { folder.deleteRecursively(); }
};

Library& library()
{
    static Library lib;
    return lib;
}

std::vector<MediaExplorerFileData> analyse (int threads)
{
    MediaExplorerParser parser;
    parser.workerLimit = threads;
    parser.start (library().paths, 120, {}, {});
    parser.waitForThreadToExit (-1);
    std::vector<MediaExplorerFileData> out;
    parser.getResults (out);
    return out;
}

bool sameRecords (const std::vector<MediaExplorerFileData>& a, const std::vector<MediaExplorerFileData>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].analysed != b[i].analysed || a[i].bpm != b[i].bpm || a[i].key != b[i].key || a[i].loop != b[i].loop
            || a[i].instrumentClass != b[i].instrumentClass || a[i].duration != b[i].duration || a[i].overview != b[i].overview
            || a[i].warningText != b[i].warningText)
            return false;
    return true;
}

void BM_AnalyseLibrary (benchmark::State& state)
{
    juce::MessageManager::getInstance(); // the runs post their completions here
    const int threads = state.range (0) > 0 ? (int) state.range (0) : MediaExplorerParser::workerCount (0);
    static const auto reference = analyse (1);
    for (auto _ : state)
    {
        const auto records = analyse (threads);
        state.PauseTiming();
        if (! sameRecords (records, reference))
            state.SkipWithError ("the records differ from those of one thread");
        state.ResumeTiming();
    }
    state.SetItemsProcessed (state.iterations() * numFiles);
    state.counters["threads"] = threads;
    state.counters["audioSeconds"] = library().audioSeconds;
    // Drop the completions posted meanwhile.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

// Every frame of every file read into memory, on one thread.
void BM_DecodeLibrary (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioBuffer<float> buffer (2, 44100 * 2);
    for (auto _ : state)
        for (const auto& path : library().paths)
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
            reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
            benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
        }
    state.SetItemsProcessed (state.iterations() * numFiles);
}
} // namespace

BENCHMARK (BM_DecodeLibrary)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (BM_AnalyseLibrary)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
