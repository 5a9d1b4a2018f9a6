#include "LoaderFixture.h"
#include "samples/AudioFormats.h"
#include "samples/TimeStretcher.h"
#include <sys/resource.h>

using vbtest::LoaderFixture;

namespace
{
// The process's peak resident memory so far, in megabytes.
double peakMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Overwrites four bytes of a file with a little-endian number.
void patchSize (const juce::File& file, juce::int64 offset, juce::uint32 value)
{
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    out.setPosition (offset);
    out.writeInt ((int) value);
}

// Where the "data" chunk's size field lies in a WAV file.
juce::int64 dataSizeOffset (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    for (size_t i = 12; i + 8 <= bytes.getSize(); ++i)
        if (std::memcmp (static_cast<const char*> (bytes.getData()) + i, "data", 4) == 0)
            return (juce::int64) i + 4;
    return -1;
}

// A decoder whose every read fails the way a refused allocation does.
class ThrowingFormat : public juce::AudioFormat
{
public:
    ThrowingFormat() : juce::AudioFormat ("Throwing file", ".boom") {}

    juce::Array<int> getPossibleSampleRates() override { return { 8000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
    bool canDoStereo() override { return false; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool) override { return new Reader (in); }
    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    struct Reader : juce::AudioFormatReader
    {
        explicit Reader (juce::InputStream* in) : juce::AudioFormatReader (in, "Throwing file")
        {
            sampleRate = 8000.0;
            bitsPerSample = 16;
            numChannels = 1;
            lengthInSamples = 8000;
        }
        bool readSamples (int* const*, int, int, juce::int64, int) override { throw std::bad_alloc(); }
    };
};
} // namespace

struct LoaderRobustness : LoaderFixture
{
    // A one-second stereo 44.1 kHz 16-bit WAV (176 KB of audio) whose header then claims dataBytes.
    juce::File wavClaiming (const juce::String& name, juce::uint32 dataBytes)
    {
        auto file = temp / name;
        EXPECT_TRUE (vbtest::writeAudioFile (file, 44100.0, 2, 44100, vbtest::sine (220.0, 44100.0)));
        const auto offset = dataSizeOffset (file);
        EXPECT_GT (offset, 0);
        patchSize (file, 4, 0xffffffffu); // the RIFF size of a stream that was never finished
        patchSize (file, offset, dataBytes);
        return file;
    }
};

// A file whose decoding throws fails alone: the job ends, posts its completion and leaves the
// loader idle and usable. A header claiming 4 GB loads the second of audio the file really holds.
TEST_F (LoaderRobustness, AFileThatCannotBeDecodedFailsAloneAndTheLoaderStaysUsable)
{
    loader.formatManager.registerFormat (new ThrowingFormat(), false);
    const auto throwing = temp / "broken.boom";
    ASSERT_TRUE (throwing.replaceWithText ("header"));
    const auto crafted = wavClaiming ("crafted.wav", 0xfffffff0u);
    const auto good = audioFile ("good.wav", 0.5);
    const double peakBefore = peakMegabytes();

    int calls = 0;
    juce::Array<int> placed;
    loader.openSampleFilesAsync (1, { throwing, crafted, good }, [&] (SampleFile, juce::Array<int> boxes)
                                 {
                                     ++calls;
                                     placed = boxes;
                                 });
    ASSERT_TRUE (waitUntilIdle (30000)) << "the loader came back to idle";
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return calls > 0; }, 2000));
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (placed, juce::Array<int> ({ 1, 2 })) << "the throwing file's box went to the next file";
    EXPECT_FALSE (context.loaderRunning);
    EXPECT_FALSE (loader.cancelRequested);

    ASSERT_NE (bufferOf (1), nullptr);
    EXPECT_NEAR (bufferOf (1)->duration, 1.0, 0.01) << "the crafted header's file holds one second";
    EXPECT_LT (peakMegabytes() - peakBefore, 256.0);

    // Later loads, on any thread, work as before.
    EXPECT_TRUE (loader.loadFileIntoBox (good.getFullPathName(), 9, {}, false));
    setFileBox (10, good);
    EXPECT_TRUE (loader.loadBoxAsync (box (10), false));
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_NE (voiceOf (10), nullptr);
    EXPECT_FALSE (box (10).hasProperty (IDs::error));
}

// A streamed WAV keeps a placeholder size: 176 KB of audio claim 24,348 seconds. Its length is the
// file's real content wherever the loader reads it: dropped, probed, or loaded with a project.
TEST_F (LoaderRobustness, AStreamedWavWithAPlaceholderSizeIsItsRealLength)
{
    const auto streamed = wavClaiming ("streamed.wav", 0xffffffffu);
    const double peakBefore = peakMegabytes();

    const auto info = loader.readSampleInfo (streamed.getFullPathName());
    EXPECT_EQ (info.numChannels, 2);
    EXPECT_NEAR (info.duration, 1.0, 0.01);

    int calls = 0;
    loader.openSampleFilesAsync (1, { streamed }, [&] (SampleFile, juce::Array<int>) { ++calls; });
    ASSERT_TRUE (waitUntilIdle (30000));
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return calls > 0; }, 2000));
    EXPECT_TRUE (loader.getSkippedFiles().isEmpty()) << "not taken for a file longer than 32 seconds";
    ASSERT_NE (bufferOf (1), nullptr);
    EXPECT_NEAR (bufferOf (1)->duration, 1.0, 0.01);

    // A project load has no length limit: still only the real second.
    context.settings.setProperty (IDs::relativePaths, false, nullptr);
    setBox (5, { { "type", 6 }, { "id", 5 }, { "filePath", streamed.getFullPathName() }, { "stretch", 1.25 } });
    loader.loadBox (box (5));
    ASSERT_NE (bufferOf (5), nullptr);
    EXPECT_NEAR (bufferOf (5)->duration, 0.8, 0.01);
    EXPECT_LT (peakMegabytes() - peakBefore, 256.0);
}

// Cancelling a long time-stretch takes effect at once: the message thread is not held for seconds,
// the loader thread ends on its own (never killed), nothing half-converted is kept, and the next
// load works.
TEST_F (LoaderRobustness, CancellingALongStretchEndsItPromptlyAndLeavesTheLoaderUsable)
{
    const auto cacheFolder = temp / "cache";
    ASSERT_TRUE (cacheFolder.createDirectory());
    context.appSettings.cacheFolder = cacheFolder;

    const double fileRate = 44100.0;
    const auto loop = temp / "four minutes.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (loop, fileRate, 1, (int) (240 * fileRate), vbtest::sine (110.0, fileRate)));
    const double peakBefore = peakMegabytes();

    setBox (1, { { "type", 6 }, { "id", 1 }, { "filePath", loop.getFullPathName() }, { "tempoRatio", 0.9 } });
    ASSERT_TRUE (loader.loadBoxAsync (box (1), false));
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return loader.getStatusText() == "Converting sample"; }, 30000));
    juce::Thread::sleep (300); // well inside the stretch, which takes many seconds

    const auto start = juce::Time::getMillisecondCounterHiRes();
    loader.stopLoading();
    const auto waited = juce::Time::getMillisecondCounterHiRes() - start;

    // "At once" against what the whole stretch costs on this machine as it is now (a loaded machine
    // or a sanitizer build slows both alike): a twentieth of the file stretched the same way, timed.
    juce::AudioBuffer<float> part (1, (int) (12 * fileRate));
    const auto tone = vbtest::sine (110.0, fileRate);
    for (int i = 0; i < part.getNumSamples(); ++i)
        part.setSample (0, i, tone (i, 0));
    const auto partStart = juce::Time::getMillisecondCounterHiRes();
    TimeStretcher::stretch (part, fileRate, 1.0 / 0.9, 0.0);
    const auto wholeStretch = 20.0 * (juce::Time::getMillisecondCounterHiRes() - partStart);
    EXPECT_LT (waited, juce::jmax (5000.0, wholeStretch / 4.0))
        << "the stop took effect between pieces of work (the whole stretch takes about " << wholeStretch << " ms here)";
    EXPECT_FALSE (loader.isThreadRunning());
    EXPECT_FALSE (loader.busy);
    EXPECT_FALSE (loader.cancelRequested);
    EXPECT_FALSE (context.loaderRunning);
    EXPECT_EQ (voiceOf (1), nullptr);
    EXPECT_EQ (cacheFolder.getNumberOfChildFiles (juce::File::findFiles), 0) << "no half-converted copy";
    EXPECT_LT (peakMegabytes() - peakBefore, 1024.0);

    const auto small = audioFile ("small.wav", 0.5);
    EXPECT_TRUE (loader.loadFileIntoBox (small.getFullPathName(), 2, {}, false));
    setFileBox (3, small);
    ASSERT_TRUE (loader.loadBoxAsync (box (3), false));
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_NE (voiceOf (3), nullptr);
}

// A stop request reaches the resampling of a long file to the device rate: the loader ends at once
// instead of after the whole file, the box gets no part of the conversion and keeps playing what it
// played before (nor does it get the load error: its file is sound), and the next load works.
TEST_F (LoaderRobustness, AStopDuringTheResamplingEndsItAndKeepsNoPartOfIt)
{
    const double fileRate = 44100.0;
    const auto longFile = temp / "five minutes.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (longFile, fileRate, 1, (int) (300 * fileRate), vbtest::sine (110.0, fileRate)));
    loader.sampleRate = 192000.0;
    const auto small = audioFile ("small.wav", 0.5);
    setFileBox (1, small);
    ASSERT_TRUE (loader.loadBoxAsync (box (1), false));
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_NE (bufferOf (1), nullptr);

    setFileBox (1, longFile);
    ASSERT_TRUE (loader.loadBoxAsync (box (1), false));
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return loader.getStatusText() == "Resample file"; }, 30000));
    const auto start = juce::Time::getMillisecondCounterHiRes();
    loader.stopLoading();
    const auto waited = juce::Time::getMillisecondCounterHiRes() - start;

    // The stop is seen within one piece of the resampling (half a millisecond of work, a few under
    // a sanitizer); what follows is the release of the file's audio and of the part-made buffer,
    // 300 MB, which a sanitizer's bookkeeping of that memory stretches to seconds on a busy machine.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    EXPECT_LT (waited, 8000.0);
#else
    EXPECT_LT (waited, 2000.0);
#endif
    EXPECT_FALSE (loader.busy);
    ASSERT_NE (bufferOf (1), nullptr) << "the box keeps what it played";
    EXPECT_EQ (bufferOf (1)->filePath, small.getFullPathName()) << "a box plays no part of a conversion";
    for (const auto& b : context.sampleStore)
        EXPECT_TRUE (b.filePath.isEmpty() || b.filePath == small.getFullPathName());
    drainMessages();
    EXPECT_FALSE (box (1).hasProperty ("error"));
    EXPECT_TRUE (loader.takeLoadLog().isEmpty());

    setFileBox (2, small);
    ASSERT_TRUE (loader.loadBoxAsync (box (2), false));
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_NE (bufferOf (2), nullptr);
    EXPECT_EQ (bufferOf (2)->sampleRate, 192000.0);
}

// In a project that stores relative paths, a file whose name holds ':' is found in the project's
// folder like any other.
TEST_F (LoaderRobustness, ARelativePathWithAColonLoads)
{
    const auto project = temp / "project";
    const auto take = audioFile ("project/takes/12:30 take.wav", 0.5);
    context.settings.setProperty (IDs::relativePaths, true, nullptr);
    context.settings.setProperty (IDs::docFolder, project.getFullPathName(), nullptr);

    setBox (4, { { "type", 5 }, { "id", 4 }, { "filePath", "takes/12:30 take.wav" } });
    loader.loadBox (box (4));
    EXPECT_FALSE (box (4).hasProperty (IDs::error));
    ASSERT_NE (bufferOf (4), nullptr);
    EXPECT_EQ (bufferOf (4)->filePath, take.getFullPathName());

    EXPECT_EQ (loader.boxTools.resolvePath ("takes/12:30 take.wav"), take.getFullPathName());
    EXPECT_EQ (loader.boxTools.makeRelativePath (take.getFullPathName()), "takes/12:30 take.wav");
}
