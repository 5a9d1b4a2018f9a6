// Loading audio into boxes.
// BM_Decode: the loader's whole-file decode of a 10 s stereo 44.1 kHz file per reader format
//   (through the formats the loader registers), as a multiple of real time.
// BM_LoadBox: one box's load on the caller's thread into a 48 kHz device, for a time-stretched box:
//   arg 0 the full conversion (decode, stretch, resample, cache copy written), arg 1 a buffer already
//   in the store with the same file and conversion (shared), arg 2 the converted copy read back from
//   the cache folder with an empty store.
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/AudioFormats.h"
#include "samples/SampleLoader.h"
#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <sndfile.h>
#include <cmath>
#include <vector>

namespace
{
constexpr double fileRate = 44100.0;
constexpr int fileFrames = 10 * 44100;
constexpr double deviceRate = 48000.0;

struct Format
{
    const char* extension;
    int sndfileFormat;
};

// Every file is written by libsndfile, which speaks all the formats the loader reads.
const Format formats[] = {
    { ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 },           { ".aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 },
    { ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16 },         { ".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS },
    { ".mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III }, { ".caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16 },
};

struct BenchFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velbrook-bench-loading-" + juce::Uuid().toDashedString());
    BenchFolder() { folder.createDirectory(); }
    ~BenchFolder() { folder.deleteRecursively(); }
};

BenchFolder& benchFolder()
{
    static BenchFolder f;
    return f;
}

juce::File generatedFile (const Format& format)
{
    const auto file = benchFolder().folder.getChildFile (juce::String ("Loop 120bpm") + format.extension);
    if (file.existsAsFile())
        return file;

    std::vector<float> frames ((size_t) fileFrames * 2);
    for (int n = 0; n < fileFrames; ++n)
        for (int c = 0; c < 2; ++c)
            frames[(size_t) (2 * n + c)] = 0.3f * (float) std::sin (0.02 * n + c);

    SF_INFO info {};
    info.samplerate = (int) fileRate;
    info.channels = 2;
    info.format = format.sndfileFormat;
    if (SNDFILE* sf = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info))
    {
        sf_writef_float (sf, frames.data(), fileFrames);
        sf_close (sf);
    }
    return file;
}

void BM_Decode (benchmark::State& state)
{
    const auto& format = formats[state.range (0)];
    const auto file = generatedFile (format);
    juce::AudioFormatManager manager;
    registerAudioFormats (manager);
    state.SetLabel (format.extension);

    juce::int64 frames = 0;
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));
        if (reader == nullptr)
        {
            state.SkipWithError ("no reader for the generated file");
            return;
        }
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
        frames = reader->lengthInSamples;
    }
    state.counters["xRealTime"] = benchmark::Counter ((double) frames / fileRate * (double) state.iterations(),
                                                      benchmark::Counter::kIsRate);
}

void BM_LoadBox (benchmark::State& state)
{
    juce::MessageManager::getInstance(); // this thread plays the message thread
    const int mode = (int) state.range (0);
    const auto file = generatedFile (formats[0]);
    const auto userData = benchFolder().folder.getChildFile ("user-" + juce::String (mode));
    userData.createDirectory();

    Context context (userData);
    SampleLoader loader (context);
    loader.sampleRate = deviceRate;

    auto* object = new juce::DynamicObject();
    object->setProperty (IDs::type, 6);
    object->setProperty (IDs::id, 1);
    object->setProperty (IDs::tempoRatio, 1.25);
    const juce::var box (object);
    const auto path = file.getFullPathName();
    static const char* const labels[] = { "full conversion", "shared buffer", "cached copy" };
    state.SetLabel (labels[mode]);

    auto emptyStore = [&context]
    {
        const juce::ScopedLock sl (context.sampleLock);
        context.voices.clear();
        context.sampleStore.clear();
    };
    auto clearCache = [&context]
    {
        for (const auto& f : context.appSettings.cacheFolder.findChildFiles (juce::File::findFiles, false, "*.wav"))
            f.deleteFile();
    };

    if (mode != 0 && ! loader.loadFileIntoBox (path, 1, box, false)) // the buffer or copy to reuse
    {
        state.SkipWithError ("first load failed");
        return;
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        if (mode == 0)
        {
            emptyStore();
            clearCache();
        }
        else if (mode == 2)
        {
            emptyStore();
        }
        state.ResumeTiming();

        // Shared: a second box binds to the same buffer.
        benchmark::DoNotOptimize (loader.loadFileIntoBox (path, mode == 1 ? 2 : 1, box, false));

        if (mode == 1)
        {
            state.PauseTiming();
            const juce::ScopedLock sl (context.sampleLock);
            context.removeSampleVoice (2);
            state.ResumeTiming();
        }
    }
}
} // namespace

BENCHMARK (BM_Decode)->DenseRange (0, 5)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoadBox)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
