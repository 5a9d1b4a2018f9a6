// The media explorer's file list on 100,000 files:
// - setFiles then a filter (none, search words, words plus tempo and loop conditions), in
//   milliseconds per run, without and with handing the analysis records over in between (moved
//   in, as the panel hands over the analysis results); the list should be ready within 100 ms;
// - one frame while wheel-scrolling: a wheel step of three rows, then painting the whole list
//   (600 pixels high, 20 rows) as the screen would, in microseconds per frame;
// - filtering again as the user types a search (the files unchanged).
#include "mediaexplorer/MediaExplorerFileList.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr int numFiles = 100000;

juce::Array<juce::File> makeFiles()
{
    static const char* words[] = { "Kick", "Snare", "Hat", "Pad", "Bass", "Lead", "Loop", "Shaker" };
    juce::Array<juce::File> files;
    files.ensureStorageAllocated (numFiles);
    for (int i = 0; i < numFiles; ++i)
        files.add (juce::File ("/home/me/Samples/Library " + juce::String (i / 1000) + "/" + words[i % 8] + " "
                               + juce::String (80 + i % 90) + " take " + juce::String (i) + ".wav"));
    return files;
}

std::vector<MediaExplorerFileData> makeRecords()
{
    std::vector<MediaExplorerFileData> records ((size_t) numFiles);
    for (int i = 0; i < numFiles; ++i)
    {
        auto& r = records[(size_t) i];
        r.analysed = i % 10 != 0;
        r.loop = i % 3 != 0;
        r.bpm = 80 + i % 90;
        r.key = i % 4 == 0 ? "Am" : "C";
        r.instrumentClass = i % 50;
        r.duration = 0.5 + (double) (i % 20);
        r.color = i % 53;
        r.icon = 17 + i % 30;
        for (size_t b = 0; b < r.overview.size(); ++b)
            r.overview[b] = (std::uint8_t) (((b + (size_t) i) % 16) << 4 | (b % 16));
    }
    return records;
}

// A list of 600 x 460 pixels holding the generated files and their records.
struct LoadedList
{
    LoadedList()
    {
        list.setSize (460, 600);
        list.setFiles (makeFiles());
        list.setFileData (makeRecords());
    }
    juce::ScopedJuceInitialiser_GUI gui;
    MediaExplorerFileList list { nullptr };
};

void BM_SetFilesAndFilter (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto files = makeFiles();
    const auto records = makeRecords();
    MediaExplorerFileList list (nullptr);
    list.setSize (460, 600);
    MediaExplorerFilterState filter;
    if (state.range (0) >= 1)
        filter.searchText = "kick 12";
    if (state.range (0) >= 2)
    {
        filter.bpmMin = 90;
        filter.loopsOnly = true;
    }
    const bool withRecords = state.range (1) != 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto handedOver = withRecords ? records : std::vector<MediaExplorerFileData>();
        state.ResumeTiming();
        list.setFiles (files);
        if (withRecords)
            list.setFileData (std::move (handedOver));
        list.applyFilter (filter);
        benchmark::DoNotOptimize (list.getVisibleRows().size());
    }
    state.counters["shown"] = (double) list.getVisibleRows().size();
}
BENCHMARK (BM_SetFilesAndFilter)->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 } })->Unit (benchmark::kMillisecond);

// Typing into the search field: the files stay, the filter runs again at every key.
void BM_Refilter (benchmark::State& state)
{
    LoadedList loaded;
    auto& list = loaded.list;
    MediaExplorerFilterState filter;
    filter.searchText = "kick";
    list.applyFilter (filter);
    int key = 0;
    for (auto _ : state)
    {
        filter.searchText = juce::String ("kick ") + juce::String (1 + key++ % 9);
        list.applyFilter (filter);
        benchmark::DoNotOptimize (list.getVisibleRows().size());
    }
}
BENCHMARK (BM_Refilter)->Unit (benchmark::kMillisecond);

void BM_WheelScrollFrame (benchmark::State& state)
{
    LoadedList loaded;
    auto& list = loaded.list;
    juce::Image frame (juce::Image::ARGB, list.getWidth(), list.getHeight(), true);
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent event (source, { 200.0f, 200.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &list, &list,
                                  juce::Time(), { 200.0f, 200.0f }, juce::Time(), 1, false);
    juce::MouseWheelDetails down {};
    down.deltaY = -1.0f;
    juce::MouseWheelDetails top {};
    top.deltaY = (float) numFiles;
    for (auto _ : state)
    {
        if (list.getScrollOffset() >= numFiles * MediaExplorerFileList::rowHeight - list.getHeight())
            list.mouseWheelMove (event, top);
        list.mouseWheelMove (event, down);
        juce::Graphics g (frame);
        list.paintEntireComponent (g, false);
    }
    state.counters["rowComponents"] = list.getNumRowComponents();
}
BENCHMARK (BM_WheelScrollFrame)->Unit (benchmark::kMicrosecond);
} // namespace
