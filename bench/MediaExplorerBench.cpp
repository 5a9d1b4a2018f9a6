// The media explorer's workers on generated material:
// - the folder scan of 10,000 and 100,000 files in 2,000 nested folders (files per second), and
//   the time from a stop request to the end of the scanner's thread mid-scan;
// - the analysis of one-shots (0.2-2 s) and loops (2-16 s) in files per second, whole and split
//   into its stages (opening and metadata, overview, envelope, name analysis), with the share of
//   overview segments whose band the framework's transform had to decide;
// - the spectrum of one segment: the framework's real transform against the half-size one;
// - MediaDatabase::findMany on the 100,000 scanned paths, all stored and unchanged;
// - the click-to-buffer latency of a stretched 8-bar preview, first and repeated (the converted
//   buffer reused).
#include "BenchSupport.h"
#include "engine/SamplePlayerProcessor.h"
#include "mediaexplorer/FolderScanner.h"
#include "mediaexplorer/MediaExplorerParser.h"
#include "mediaexplorer/StretchLoader.h"
#include "model/Context.h"
#include "samples/MediaDatabase.h"
#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace
{
constexpr int numFolders = 2000;

juce::File makeTempFolder (const juce::String& what)
{
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getChildFile ("velbrook-bench-" + what + "-" + juce::Uuid().toDashedString());
    f.createDirectory();
    return f;
}

// Generated material, made on first use and deleted at exit.
struct Generated
{
    juce::File folder;
    ~Generated() { folder.deleteRecursively(); }
};

// numFiles empty audio-named files spread over 2,000 folders nested five deep (20 top folders of
// 10 of 10), with a text file beside every tenth one that the scan must pass over.
const juce::File& scanTree (int numFiles)
{
    static std::map<int, Generated> trees;
    auto& tree = trees[numFiles];
    if (tree.folder == juce::File())
    {
        tree.folder = makeTempFolder ("scan");
        static const char* extensions[] = { ".wav", ".WAV", ".ogg", ".aif", ".aiff" };
        for (int i = 0; i < numFiles; ++i)
        {
            const int f = i % numFolders;
            const auto folder = tree.folder.getChildFile ("top " + juce::String (f / 100))
                                    .getChildFile ("mid " + juce::String ((f / 10) % 10))
                                    .getChildFile ("kit " + juce::String (f % 10));
            folder.createDirectory();
            folder.getChildFile ("sample " + juce::String (i) + extensions[i % 5]).create();
            if (i % 10 == 0)
                folder.getChildFile ("notes " + juce::String (i) + ".txt").create();
        }
    }
    return tree.folder;
}

void waitForScan (MediaExplorer::FolderScanner& scanner)
{
    while (! scanner.done)
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

void BM_ScanFolderTree (benchmark::State& state)
{
    const int numFiles = (int) state.range (0);
    const auto& root = scanTree (numFiles);
    MediaExplorer::FolderScanner scanner;
    for (auto _ : state)
    {
        scanner.scanFolder (root.getFullPathName());
        waitForScan (scanner);
        if (scanner.getResults().size() != numFiles)
            state.SkipWithError ("the scan missed files");
    }
    state.SetItemsProcessed (state.iterations() * numFiles);
}

// The time stop() takes when asked 20 ms into a scan of the 100,000 files.
void BM_ScanStopLatency (benchmark::State& state)
{
    const auto& root = scanTree (100000);
    MediaExplorer::FolderScanner scanner;
    double longest = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        scanner.scanFolder (root.getFullPathName());
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        if (scanner.done)
            state.SkipWithError ("the scan ended before the stop request");
        state.ResumeTiming();

        const auto t0 = std::chrono::steady_clock::now();
        scanner.stop();
        longest = juce::jmax (longest, std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["longestStop_ms"] = longest * 1000.0;
}

//==============================================================================
// Stereo 16-bit files at 44.1 kHz: 24 one-shots of 0.2 to 2 s (a decaying tone) and 8 loops of 2
// to 16 s (a pulse on every beat at 120 bpm), with tempo words in the loops' names.
struct AnalysisFiles
{
    Generated generated;
    std::vector<juce::String> oneShots, loops;

    AnalysisFiles()
    {
        generated.folder = makeTempFolder ("analysis");
        constexpr double rate = 44100.0;
        for (int i = 0; i < 24; ++i)
        {
            const auto file = generated.folder.getChildFile ("one-shots/Kick " + juce::String (i) + ".wav");
            file.getParentDirectory().createDirectory();
            const int frames = (int) (rate * (0.2 + 1.8 * i / 23.0));
            vbbench::writeSineWav (file, rate, frames, 0.02 + 0.001 * i);
            oneShots.push_back (file.getFullPathName());
        }
        for (int i = 0; i < 8; ++i)
        {
            const auto file = generated.folder.getChildFile ("loops/Drum Loop " + juce::String (i) + " 120bpm.wav");
            file.getParentDirectory().createDirectory();
            const int frames = (int) (rate * 2.0 * (1 << (i % 4))); // 2, 4, 8 and 16 s
            writePulses (file, rate, frames);
            loops.push_back (file.getFullPathName());
        }
    }

    static void writePulses (const juce::File& file, double rate, int frames)
    {
        juce::AudioBuffer<float> audio (2, frames);
        const int beat = (int) (rate / 2.0);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < frames; ++n)
                audio.setSample (c, n, 0.5f * (float) std::exp (-(n % beat) / 2000.0) * (float) std::sin (0.05 * n));
        std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.get(), rate, 2, 16, {}, 0));
        out.release();
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }

    const std::vector<juce::String>& of (int kind) const { return kind == 0 ? oneShots : loops; }
};

AnalysisFiles& analysisFiles()
{
    static AnalysisFiles files;
    return files;
}

double totalSeconds (const std::vector<juce::String>& paths)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    double sum = 0.0;
    for (const auto& p : paths)
        if (std::unique_ptr<juce::AudioFormatReader> r { formats.createReaderFor (juce::File (p)) })
            sum += (double) r->lengthInSamples / r->sampleRate;
    return sum;
}

// Arg 0: one-shots, 1: loops.
void BM_AnalyseFiles (benchmark::State& state)
{
    const auto& paths = analysisFiles().of ((int) state.range (0));
    MediaExplorerParser::Workspace workspace;
    for (auto _ : state)
        for (const auto& path : paths)
        {
            MediaExplorerFileData record;
            MediaExplorerParser::analyseFile (workspace, path, 120, record);
            benchmark::DoNotOptimize (record.bpm);
        }
    state.SetItemsProcessed (state.iterations() * (int64_t) paths.size());
    state.counters["audioSeconds"] = totalSeconds (paths);
}

// The stages one by one. Arg 0: kind as above; arg 1: 0 open and read the metadata, 1 overview,
// 2 envelope, 3 name analysis.
void BM_AnalysisStage (benchmark::State& state)
{
    const auto& paths = analysisFiles().of ((int) state.range (0));
    const int stage = (int) state.range (1);
    MediaExplorerParser::Workspace workspace;
    MediaSignalPasses::Overview overview;
    for (auto _ : state)
        for (const auto& path : paths)
        {
            if (stage == 3)
            {
                benchmark::DoNotOptimize (workspace.names.analyse (path, 120).bpm);
                continue;
            }
            std::unique_ptr<juce::AudioFormatReader> reader (workspace.formats.createReaderFor (juce::File (path)));
            if (stage == 0)
                benchmark::DoNotOptimize (reader->metadataValues.size());
            else if (stage == 1)
                workspace.passes.computeOverview (*reader, overview);
            else
                benchmark::DoNotOptimize (workspace.passes.measureEnvelope (*reader).valid);
        }
    state.SetItemsProcessed (state.iterations() * (int64_t) paths.size());
    if (stage == 1)
        state.counters["exactShare"] = (double) workspace.passes.exactDecisions
                                       / (double) (state.iterations() * (int64_t) paths.size() * MediaSignalPasses::numSegments);
}

// The spectrum of one 1024-frame segment: arg 0 the framework's real transform, 1 the half-size
// transform the overview takes (its power spectrum included).
void BM_SegmentSpectrum (benchmark::State& state)
{
    constexpr int n = MediaSignalPasses::fftSize;
    juce::Random random (3);
    std::vector<float> input (n), work (2 * n), power (n / 2);
    for (auto& x : input)
        x = random.nextFloat() - 0.5f;
    juce::dsp::FFT framework (MediaSignalPasses::fftOrder);
    MediaSignalPasses::HalfSizeFFT fast;
    for (auto _ : state)
    {
        if (state.range (0) == 0)
        {
            std::copy (input.begin(), input.end(), work.begin());
            framework.performRealOnlyForwardTransform (work.data(), true);
            benchmark::DoNotOptimize (work[7]);
        }
        else
        {
            fast.powerSpectrum (input.data(), power.data());
            benchmark::DoNotOptimize (power[7]);
        }
    }
    state.SetItemsProcessed (state.iterations());
}

//==============================================================================
void BM_FindMany100k (benchmark::State& state)
{
    const auto& root = scanTree (100000);
    MediaExplorer::FolderScanner scanner;
    scanner.scanFolder (root.getFullPathName());
    waitForScan (scanner);
    const auto scanned = scanner.getResults();

    std::vector<juce::String> paths (scanned.begin(), scanned.end());
    MediaDatabase db;
    MediaExplorerFileData record;
    record.analysed = true;
    for (const auto& p : paths)
        db.put (p, record, juce::File (p).getLastModificationTime().toMilliseconds());

    std::vector<MediaExplorerFileData> results;
    for (auto _ : state)
        if (! db.findMany (paths, results).empty())
            state.SkipWithError ("stored files reported as changed");
    state.SetItemsProcessed (state.iterations() * (int64_t) paths.size());
}

//==============================================================================
// 8 bars at 120 bpm (16 s, stereo, 44.1 kHz) previewed at 100 bpm on a 48 kHz device. Arg 0: a
// new preview each time (the buffer and the cached copy dropped first); 1: the same preview again.
void BM_StretchedPreview (benchmark::State& state)
{
    juce::MessageManager::getInstance(); // this thread is the message thread
    static Generated material;
    if (material.folder == juce::File())
    {
        material.folder = makeTempFolder ("preview");
        AnalysisFiles::writePulses (material.folder.getChildFile ("Loop 120bpm.wav"), 44100.0, 16 * 44100);
    }
    const auto path = material.folder.getChildFile ("Loop 120bpm.wav").getFullPathName();
    const bool repeated = state.range (0) != 0;

    const auto userData = makeTempFolder ("preview-user");
    {
        Context context (userData);
        SamplePlayerProcessor engine (context);
        engine.loader.sampleRate = 48000.0;
        StretchLoader stretch;
        auto* box = new juce::DynamicObject();
        box->setProperty ("tempoRatio", 1.2);
        const juce::var boxVar (box);

        int id = 0;
        bool loaded = false;
        std::atomic<bool> answered { false };
        const auto preview = [&]
        {
            loaded = false;
            answered = false;
            stretch.startLoad (&engine, path, boxVar, ++id, [&] (bool ok, int)
                               {
                                   loaded = ok;
                                   answered = true;
                               });
            const auto until = juce::Time::getMillisecondCounter() + 60000;
            vbbench::dispatchMessagesWhile ([&] { return ! answered && juce::Time::getMillisecondCounter() < until; });
        };
        if (repeated)
            preview();

        for (auto _ : state)
        {
            if (! repeated)
            {
                state.PauseTiming();
                {
                    const juce::ScopedLock sl (context.sampleLock);
                    context.voices.clear();
                    context.sampleStore.clear();
                }
                for (const auto& f : engine.loader.getCacheFiles())
                    juce::File (f).deleteFile();
                state.ResumeTiming();
            }
            preview();
            if (! loaded)
                state.SkipWithError ("the preview did not load");
        }
    }
    userData.deleteRecursively();
}
} // namespace

BENCHMARK (BM_ScanFolderTree)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (BM_ScanStopLatency)->Unit (benchmark::kMicrosecond)->UseRealTime()->Iterations (5);
BENCHMARK (BM_AnalyseFiles)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AnalysisStage)->ArgsProduct ({ { 0, 1 }, { 0, 1, 2, 3 } })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SegmentSpectrum)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FindMany100k)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StretchedPreview)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
