// The list jobs decode and convert on several workers; what they install must not depend on how many.
#include "LoaderFixture.h"
#include "samples/SampleCache.h"

using vbtest::LoaderFixture;

namespace
{
using Properties = std::initializer_list<std::pair<const char*, juce::var>>;

// A project of its own: a context on its own user folder (so its own, cold cache) and a loader.
struct Session
{
    vbtest::TempFolder user;
    Context context { user.get() };
    SampleLoader loader { context };

    explicit Session (int workers)
    {
        loader.sampleRate = LoaderFixture::rate;
        loader.workerLimit = workers;
        loader.prepared = true;
    }

    ~Session()
    {
        loader.stopLoading();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    void setBox (int boxNo, const juce::String& path, Properties extra)
    {
        auto* object = new juce::DynamicObject();
        for (auto& [name, value] : Properties { { "type", 6 }, { "id", boxNo }, { "filePath", path },
                                                { "vol", 80 }, { "pan", 0 }, { "out", 0 } })
            object->setProperty (name, value);
        for (auto& [name, value] : extra)
            object->setProperty (name, value);
        context.getBoxVar (boxNo) = juce::var (object);
    }

    bool run (int job, int timeoutMs = 120000)
    {
        loader.startJob (job);
        return vbtest::runMessageLoopUntil ([this] { return ! loader.busy; }, timeoutMs);
    }

    const SampleBuffer* bufferOf (int boxNo) const
    {
        const int v = context.indexOfSampleVoice (boxNo);
        if (v < 0)
            return nullptr;
        const int index = context.voices[(size_t) v].bufferIndex;
        return juce::isPositiveAndBelow (index, (int) context.sampleStore.size()) ? &context.sampleStore[(size_t) index]
                                                                                 : nullptr;
    }

    int bufferIndexOf (int boxNo) const
    {
        const int v = context.indexOfSampleVoice (boxNo);
        return v < 0 ? -1 : context.voices[(size_t) v].bufferIndex;
    }

    juce::StringArray cacheFileNames() const
    {
        juce::StringArray names;
        for (const auto& path : loader.getCacheFiles())
            names.add (juce::File (path).getFileName());
        return names;
    }
};

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int n = 0; n < a.getNumSamples(); ++n)
            largest = std::max (largest, std::abs (a.getSample (c, n) - b.getSample (c, n)));
    return largest;
}
} // namespace

struct LoaderWorkers : LoaderFixture
{
    // A stereo file of distinct content per name.
    juce::File stereoFile (const juce::String& name, double seconds, double fileRate, double frequency)
    {
        auto file = temp / name;
        EXPECT_TRUE (vbtest::writeAudioFile (file, fileRate, 2, (int) std::lround (seconds * fileRate),
                                             vbtest::sine (frequency, fileRate)));
        return file;
    }
};

TEST_F (LoaderWorkers, ListJobsInstallTheSameOnOneAndOnFourWorkers)
{
    const auto a = stereoFile ("a.wav", 1.0, rate, 330.0);
    const auto b = stereoFile ("b.wav", 0.8, rate, 550.0);
    const auto c = audioFile ("c.wav", 0.6);
    const auto fast = stereoFile ("fast.wav", 0.7, 11025.0, 440.0); // resampled to the device rate
    const auto broken = brokenFile ("broken.wav");
    const auto missing = temp / "missing.wav";

    // Shared buffers (1, 2), a shared converted copy with other filters (3), transposition,
    // speed change, filters without conversion, resampling, and failures among good boxes.
    auto fill = [&] (Session& s)
    {
        s.setBox (1, a.getFullPathName(), { { "tempoRatio", 1.25 }, { "obpm", 100 } });
        s.setBox (2, a.getFullPathName(), { { "tempoRatio", 1.25 }, { "obpm", 100 } });
        s.setBox (3, a.getFullPathName(), { { "tempoRatio", 1.25 }, { "obpm", 100 }, { "lpf", 1500 } });
        s.setBox (4, b.getFullPathName(), { { "transpose", 3.0 }, { "obpm", 90 } });
        s.setBox (5, broken.getFullPathName(), { { "tempoRatio", 1.1 }, { "obpm", 110 } });
        s.setBox (9, c.getFullPathName(), { { "hpf", 300 }, { "stretch", 1.5 }, { "obpm", 120 } });
        s.setBox (70, missing.getFullPathName(), { { "obpm", 120 } });
        s.setBox (71, fast.getFullPathName(), { { "tempoRatio", 0.8 }, { "obpm", 96 } });
        s.setBox (72, "relative.wav", { { "obpm", 120 } });
        s.setBox (130, b.getFullPathName(), { { "tempoRatio", 0.75 }, { "transpose", -2.0 }, { "obpm", 80 } });
    };
    const std::vector<int> boxes { 1, 2, 3, 4, 5, 9, 70, 71, 72, 130 };

    struct Case
    {
        const char* what;
        int job;
    };
    for (const auto& job : { Case { "all boxes", SampleLoader::jobAllBoxes }, Case { "tempo update", SampleLoader::jobUpdateBpm } })
    {
        SCOPED_TRACE (job.what);
        Session one (1), four (4);
        for (auto* s : { &one, &four })
        {
            fill (*s);
            s->loader.bpmBoxList = juce::Array<int> (boxes.data(), (int) boxes.size());
            s->loader.newBpm = 96;
            ASSERT_TRUE (s->run (job.job));
        }

        for (int n : boxes)
        {
            SCOPED_TRACE (n);
            const auto* x = one.bufferOf (n);
            const auto* y = four.bufferOf (n);
            ASSERT_EQ (x == nullptr, y == nullptr);
            EXPECT_EQ (one.bufferIndexOf (n), four.bufferIndexOf (n));
            EXPECT_EQ (one.context.getBoxVar (n)[IDs::error], four.context.getBoxVar (n)[IDs::error]);
            EXPECT_EQ (one.context.getBoxVar (n)[IDs::tempoRatio], four.context.getBoxVar (n)[IDs::tempoRatio]);
            if (x == nullptr)
                continue;
            EXPECT_EQ (largestDifference (x->audio, y->audio), 0.0f);
            EXPECT_EQ (x->length, y->length);
            EXPECT_EQ (x->conversionHash, y->conversionHash);
            EXPECT_EQ (x->fromCache, y->fromCache);
            EXPECT_EQ (juce::File (x->cacheFile).getFileName(), juce::File (y->cacheFile).getFileName());
        }
        EXPECT_EQ (one.loader.getLoadLog(), four.loader.getLoadLog());
        EXPECT_EQ (one.cacheFileNames(), four.cacheFileNames());
        EXPECT_EQ (one.loader.getSkippedFiles(), four.loader.getSkippedFiles());
        EXPECT_EQ (one.loader.getStretchCount(), four.loader.getStretchCount());

        // What a lone load would have made of the same boxes: the failing boxes alone are marked
        // and logged, the first two share one buffer, the third reads the copy the first wrote.
        for (int n : boxes)
            EXPECT_EQ ((bool) four.context.getBoxVar (n)[IDs::error], n == 5 || n == 70 || n == 72) << n;
        EXPECT_EQ (four.loader.getLoadLog(), "Page: 1, box: 5, file: " + broken.getFullPathName() + "\n"
                                                 + "Page: 2, box: 6, file: " + missing.getFullPathName() + "\n"
                                                 + "Page: 2, box: 8, file: relative.wav\n");
        EXPECT_EQ (four.bufferIndexOf (1), four.bufferIndexOf (2));
        ASSERT_NE (four.bufferOf (3), nullptr);
        EXPECT_TRUE (four.bufferOf (3)->fromCache);
        EXPECT_NE (four.bufferIndexOf (3), four.bufferIndexOf (1));
        EXPECT_EQ (four.bufferOf (71)->sampleRate, rate);
        EXPECT_FLOAT_EQ (four.context.voices[(size_t) four.context.indexOfSampleVoice (4)].leftGain, 0.8f);
    }
}

TEST_F (LoaderWorkers, BoxesSharingAFileAndSettingsAreConvertedOnce)
{
    const auto loop = stereoFile ("Loop 100bpm.wav", 1.0, rate, 220.0);
    Session s (4);
    for (int n = 1; n <= 8; ++n)
        s.setBox (n, loop.getFullPathName(), { { "tempoRatio", 1.2 } });
    // Another filter on the same stretch: a buffer of its own, from the one converted copy.
    for (int n = 9; n <= 12; ++n)
        s.setBox (n, loop.getFullPathName(), { { "tempoRatio", 1.2 }, { "hpf", 200 } });
    ASSERT_TRUE (s.run (SampleLoader::jobAllBoxes));

    EXPECT_EQ (s.loader.getStretchCount(), 1);
    EXPECT_EQ (s.loader.getCacheFiles().size(), 1);
    for (int n = 2; n <= 8; ++n)
        EXPECT_EQ (s.bufferIndexOf (n), s.bufferIndexOf (1)) << n;
    for (int n = 10; n <= 12; ++n)
        EXPECT_EQ (s.bufferIndexOf (n), s.bufferIndexOf (9)) << n;
    ASSERT_NE (s.bufferOf (9), nullptr);
    EXPECT_NE (s.bufferIndexOf (9), s.bufferIndexOf (1));
    EXPECT_TRUE (s.bufferOf (9)->fromCache);
    EXPECT_EQ (s.bufferOf (1)->length, 9600u);
}

TEST_F (LoaderWorkers, ACancelMidJobInstallsNoPartialBoxAndLeavesTheLoaderUsable)
{
    constexpr int numBoxes = 12;
    std::vector<juce::File> files;
    for (int i = 0; i < numBoxes; ++i)
        files.push_back (stereoFile ("Loop " + juce::String (i) + ".wav", 1.0, 44100.0, 200.0 + 37.0 * i));
    auto fill = [&] (Session& s)
    {
        for (int i = 0; i < numBoxes; ++i)
            s.setBox (i + 1, files[(size_t) i].getFullPathName(), { { "tempoRatio", 1.1 } });
    };

    Session reference (1);
    fill (reference);
    ASSERT_TRUE (reference.run (SampleLoader::jobAllBoxes));

    Session s (4);
    fill (s);
    s.loader.startJob (SampleLoader::jobAllBoxes);
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return s.loader.getStatusText() == "Converting sample"; }, 60000));
    s.loader.stopLoading();
    ASSERT_FALSE (s.loader.busy);

    // Every worker has ended: nothing finishes a stretch after the stop returned.
    const int stretches = s.loader.getStretchCount();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (s.loader.getStretchCount(), stretches);

    int installed = 0;
    for (int n = 1; n <= numBoxes; ++n)
    {
        if (const auto* buffer = s.bufferOf (n))
        {
            ++installed;
            EXPECT_EQ (largestDifference (buffer->audio, reference.bufferOf (n)->audio), 0.0f) << n;
        }
        EXPECT_FALSE (s.context.getBoxVar (n).hasProperty (IDs::error)) << "a stopped box is no failed box " << n;
    }
    EXPECT_LT (installed, numBoxes) << "the stop came in the middle of the job";
    EXPECT_EQ (s.loader.getLoadLog(), "");

    // Usable again: the next job completes, reading the copies the stopped one finished (24-bit,
    // hence the tolerance) and converting the rest; a stretch cut short left no copy behind.
    ASSERT_TRUE (s.run (SampleLoader::jobAllBoxes));
    for (int n = 1; n <= numBoxes; ++n)
    {
        ASSERT_NE (s.bufferOf (n), nullptr) << n;
        EXPECT_LT (largestDifference (s.bufferOf (n)->audio, reference.bufferOf (n)->audio), 1.0e-5f) << n;
    }
    EXPECT_EQ (s.loader.getLoadLog(), "");
}
