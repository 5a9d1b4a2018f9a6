// mediadb.bin with 100,000 records: save and load, next to a plain read of the same file (the I/O
// floor); findMany over 10,000 stored files, next to reading their modification times alone.
#include "samples/MediaDatabase.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int numRecords = 100000;
constexpr int numLookups = 10000;

// Each field is computed from n alone, so repeated calls with one n give equal records while
// neighbouring ones differ. For n = 5: icon 48, bpm 85, key F#, group 6, loop true (5 % 4 is 1)
// and duration 5.5.
MediaExplorerFileData sampleRecord (int n)
{
    MediaExplorerFileData d;
    d.analysed = true;
    d.icon = 43 + n % 200;
    d.color = n % 53;
    d.bpm = 80 + n % 100;
    d.key = n % 3 == 0 ? "Am" : "F#";
    d.group = n % 8 + 1;
    d.loop = n % 4 != 0;
    d.duration = 0.5 + n % 30;
    d.label = "Loop " + juce::String (n);
    d.instrumentClass = n % 107;
    // The mask keeps the sum within one byte: n = 5 and i = 10 give 315, stored as 59.
    for (size_t i = 0; i < d.overview.size(); ++i)
        d.overview[i] = (std::uint8_t) ((i * 31 + (size_t) n) & 0xff);
    return d;
}

// The fixtures live in one temporary folder for the whole run.
struct Fixture
{
    // Must stay declared before cache and media, whose initialisers build on it.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("velbrook-bench", {}, false);
    juce::File cache = folder.getChildFile ("cache");
    juce::File media = folder.getChildFile ("media");
    MediaDatabase full;                   // 100,000 records, saved in cache
    MediaDatabase stored;                 // the 10,000 files of media, with their times
    std::vector<juce::String> mediaPaths;

    Fixture()
    {
        cache.createDirectory();
        media.createDirectory();

        // save() takes no folder, so this load on the still empty folder is the only call here
        // that names one for full.
        full.load (cache);
        for (int n = 0; n < numRecords; ++n)
            full.put ("/home/user/Samples/Pack " + juce::String (n / 1000) + "/Loops/loop_" + juce::String (n) + "_120bpm_Am.wav",
                      sampleRecord (n), 1700000000000LL + n);
        // The same 100 pack folders that n / 1000 yields above, 0 to 99.
        for (int n = 0; n < 100; ++n)
            full.addKnownFile ("/home/user/Samples/Pack " + juce::String (n));
        // Puts the file on disk up front, so the load and plain read benchmarks work even when run
        // alone through a filter.
        full.save();

        for (int n = 0; n < numLookups; ++n)
        {
            auto file = media.getChildFile ("kick_" + juce::String (n) + ".wav");
            file.create();
            mediaPaths.push_back (file.getFullPathName());
            // The time is read back from the file just created, because findMany must see these
            // files as unchanged; an invented time would not match.
            stored.put (file.getFullPathName(), sampleRecord (n), file.getLastModificationTime().toMilliseconds());
        }
    }

    ~Fixture() { folder.deleteRecursively(); }

    juce::int64 fileSize() const { return cache.getChildFile (MediaDatabase::fileName).getSize(); }
};

Fixture& fixture()
{
    // Built on the first call, which each benchmark makes ahead of its timed loop, and destroyed
    // at exit, when the folder is deleted.
    static Fixture f;
    return f;
}

void MediaDbSave100k (benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
    {
        f.full.put ("/home/user/changed.wav", sampleRecord (0), 1); // something to write
        if (! f.full.save())
            state.SkipWithError ("save failed");
    }
    // The size is taken after the loop, so it is that of the file as last saved.
    state.SetBytesProcessed (state.iterations() * f.fileSize());
}

void MediaDbLoad100k (benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
    {
        MediaDatabase db;
        db.load (f.cache);
        // Not an equality test: the save benchmark also puts changed.wav, so the file can hold
        // more than numRecords.
        if (db.getNumRecords() < numRecords)
            state.SkipWithError ("records missing");
    }
    state.SetBytesProcessed (state.iterations() * f.fileSize());
}

void PlainReadOfTheSameFile (benchmark::State& state)
{
    auto& f = fixture();
    const auto file = f.cache.getChildFile (MediaDatabase::fileName);
    for (auto _ : state)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        benchmark::DoNotOptimize (bytes.getData());
    }
    state.SetBytesProcessed (state.iterations() * f.fileSize());
}

void MediaDbFindMany10k (benchmark::State& state)
{
    auto& f = fixture();
    // Kept outside the loop so that its storage can be reused between iterations.
    std::vector<MediaExplorerFileData> results;
    for (auto _ : state)
    {
        const auto toAnalyse = f.stored.findMany (f.mediaPaths, results);
        if (! toAnalyse.empty())
            state.SkipWithError ("stored files reported as changed");
    }
    state.SetItemsProcessed (state.iterations() * numLookups);
}

void ModificationTimesAlone10k (benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
    {
        // Summing gives every time read a use, so none can be dropped. Building the juce::File
        // from its path is timed too.
        juce::int64 sum = 0;
        for (const auto& path : f.mediaPaths)
            sum += juce::File (path).getLastModificationTime().toMilliseconds();
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * numLookups);
}
} // namespace

BENCHMARK (MediaDbSave100k)->Unit (benchmark::kMillisecond);
BENCHMARK (MediaDbLoad100k)->Unit (benchmark::kMillisecond);
BENCHMARK (PlainReadOfTheSameFile)->Unit (benchmark::kMillisecond);
BENCHMARK (MediaDbFindMany10k)->Unit (benchmark::kMillisecond);
BENCHMARK (ModificationTimesAlone10k)->Unit (benchmark::kMillisecond);
