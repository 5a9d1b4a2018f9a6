#include "common/TestSupport.h"
#include "samples/BoxDescriptions.h"
#include "samples/BoxLoadPlan.h"
#include "samples/SampleCache.h"
#include "samples/SampleConverter.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct Loaded
{
    juce::AudioBuffer<float> audio;
    double rate = 0;
    bool fromCache = false;
    juce::File written;
};

// The loader's road through the cache: the copy when a sound one exists, else the source,
// stretched and stored.
Loaded load (const SampleCache& cache, const juce::File& source, const juce::var& b)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    Loaded r;
    auto reader = cache.openCopy (source, b, formats);
    r.fromCache = reader != nullptr;
    if (reader == nullptr)
        reader.reset (formats.createReaderFor (source));
    if (reader == nullptr)
        return r;
    r.rate = reader->sampleRate;
    r.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&r.audio, 0, r.audio.getNumSamples(), 0, true, true);

    const auto request = ConversionRequest::fromBox (b);
    if (! r.fromCache && request.wantsTimeStretch())
    {
        SampleConverter().timeStretch (r.audio, r.rate, request.tempoRatio, (float) request.transpose, 48000.0);
        r.written = cache.writeCacheFile (r.audio, r.rate, source, b);
    }
    return r;
}

int filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFiles);
}

struct CacheFixture : ::testing::Test
{
    vbtest::TempFolder temp;
    juce::File folder = temp / "cache";
    juce::File source = temp / "loop.wav";
    juce::var stretched = vbtest::box ({ { "tempoRatio", 1.5 }, { "lpf", 5000 } });

    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (vbtest::writeAudioFile (source, 44100, 2, 44100, vbtest::sine (440, 44100)));
    }
};
} // namespace

TEST_F (CacheFixture, CopyIsWrittenOnceAndReusedUntilTheSourceChanges)
{
    const SampleCache cache (folder.getFullPathName());
    ASSERT_TRUE (cache.isEnabled());

    const auto first = load (cache, source, stretched);
    EXPECT_FALSE (first.fromCache);
    ASSERT_EQ (first.written, cache.getSampleCacheFile (source, stretched));
    EXPECT_TRUE (SampleCache::isCopyName (first.written.getFileName()));
    EXPECT_EQ (filesIn (folder), 1); // no temporary file left beside it

    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> copy (formats.createReaderFor (first.written));
        ASSERT_NE (copy, nullptr);
        EXPECT_EQ (copy->bitsPerSample, 24u);
        EXPECT_EQ (copy->numChannels, 2u);
        EXPECT_EQ (copy->sampleRate, 44100.0);
        EXPECT_EQ (copy->lengthInSamples, 66150);
        EXPECT_FALSE (copy->metadataValues.containsKey ("ISFT"));
    }

    const auto second = load (cache, source, stretched);
    EXPECT_TRUE (second.fromCache);
    ASSERT_EQ (second.audio.getNumSamples(), 66150);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 66150; ++i)
            ASSERT_NEAR (second.audio.getSample (c, i), first.audio.getSample (c, i), 1e-6) << c << " " << i;

    // A copy is never rewritten in place.
    const auto size = first.written.getSize();
    EXPECT_EQ (cache.writeCacheFile (juce::AudioBuffer<float> (1, 10), 44100, source, stretched), juce::File());
    EXPECT_EQ (first.written.getSize(), size);

    // Another filter shares the copy; another tempo ratio gets its own.
    EXPECT_TRUE (load (cache, source, vbtest::box ({ { "tempoRatio", 1.5 }, { "hpf", 300 } })).fromCache);
    EXPECT_FALSE (load (cache, source, vbtest::box ({ { "tempoRatio", 1.25 } })).fromCache);
    EXPECT_EQ (filesIn (folder), 2);

    // Touching the source gives a new name: converted again, the old copy stays until the cache is cleared.
    ASSERT_TRUE (source.setLastModificationTime (source.getLastModificationTime() + juce::RelativeTime::seconds (10)));
    const auto touched = load (cache, source, stretched);
    EXPECT_FALSE (touched.fromCache);
    EXPECT_NE (touched.written, first.written);
    EXPECT_TRUE (first.written.existsAsFile());
    EXPECT_TRUE (load (cache, source, stretched).fromCache);
}

TEST_F (CacheFixture, DamagedCopiesAreNeverTrusted)
{
    const SampleCache cache (folder.getFullPathName());
    const auto copy = cache.getSampleCacheFile (source, stretched);

    using Damage = std::function<void()>;
    const std::pair<const char*, Damage> cases[] = {
        { "short", [&] { vbtest::writeAudioFile (copy, 44100, 2, 33075, vbtest::sine (440, 44100), 24); } },
        { "cut off after a full header", [&]
          {
              load (cache, source, stretched);
              juce::MemoryBlock bytes;
              copy.loadFileAsData (bytes);
              copy.replaceWithData (bytes.getData(), bytes.getSize() / 2);
          } },
        { "one channel", [&] { vbtest::writeAudioFile (copy, 44100, 1, 66150, vbtest::sine (440, 44100), 24); } },
        { "other rate", [&] { vbtest::writeAudioFile (copy, 48000, 2, 66150, vbtest::sine (440, 48000), 24); } },
        { "not audio", [&] { copy.replaceWithText ("RIFF and nothing else"); } },
        // Neither waits on the open nor reads without end: set aside, and the copy made again.
        { "a named pipe", [&] { ::mkfifo (copy.getFullPathName().toRawUTF8(), 0600); } },
        { "a link to /dev/zero", [&] { ::symlink ("/dev/zero", copy.getFullPathName().toRawUTF8()); } },
    };
    for (auto& [name, damage] : cases)
    {
        SCOPED_TRACE (name);
        copy.deleteFile();
        damage();
        ASSERT_TRUE (copy.existsAsFile());

        const auto reloaded = load (cache, source, stretched);
        EXPECT_FALSE (reloaded.fromCache);
        EXPECT_EQ (reloaded.audio.getNumSamples(), 66150);
        EXPECT_EQ (reloaded.written, copy); // regenerated under the same name
        EXPECT_TRUE (load (cache, source, stretched).fromCache);
    }
}

TEST_F (CacheFixture, NothingIsCachedWithoutAFolderOrATimeStretch)
{
    // An unusable folder setting never falls back to the working folder.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (temp.get().setAsCurrentWorkingDirectory());
    for (const auto& setting : { juce::String(), juce::String ("cache"), source.getFullPathName(),
                                        (temp / "missing").getFullPathName() })
    {
        SCOPED_TRACE (setting);
        const SampleCache cache (setting);
        EXPECT_FALSE (cache.isEnabled());
        EXPECT_EQ (cache.getSampleCacheFile (source, stretched), juce::File());
        const auto r = load (cache, source, stretched);
        EXPECT_EQ (r.audio.getNumSamples(), 66150);
        EXPECT_EQ (r.written, juce::File());
    }
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles), 1); // only the source
    previous.setAsCurrentWorkingDirectory();

    // Boxes that ask for no time-stretch: no copy read or written, whatever else they ask.
    const SampleCache cache (folder.getFullPathName());
    for (const auto& b : { juce::var(), vbtest::box ({ { "stretch", 2.0 }, { "lpf", 640 }, { "hpf", 20 } }),
                           vbtest::box ({ { "tempoRatio", 0 } }), vbtest::box ({ { "tempoRatio", -1.5 }, { "transpose", 12 } }) })
    {
        const auto r = load (cache, source, b);
        EXPECT_FALSE (r.fromCache);
        EXPECT_EQ (r.audio.getNumSamples(), 44100);
        EXPECT_EQ (cache.writeCacheFile (r.audio, r.rate, source, b), juce::File());
    }
    EXPECT_EQ (filesIn (folder), 0);

    // A folder gone after the settings were read: the write fails and leaves nothing behind.
    ASSERT_TRUE (folder.deleteRecursively());
    EXPECT_EQ (load (cache, source, stretched).written, juce::File());
    EXPECT_FALSE (folder.exists());
}

// A copy of a long stretch takes a while to write: a stop request ends the write between pieces,
// leaving neither a copy nor its temporary file; unstopped, the pieces make the whole copy.
TEST_F (CacheFixture, AStoppedWriteLeavesNothing)
{
    const SampleCache cache (folder.getFullPathName());
    const auto plan = BoxLoadPlan::make (source, stretched);
    juce::AudioBuffer<float> audio (2, 3 * 65536 + 100);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, 0.25f * (float) std::sin (0.01 * i + c));

    int asked = 0;
    EXPECT_EQ (cache.writeCacheFile (audio, 44100, plan, [&] { return ++asked >= 2; }), juce::File());
    EXPECT_EQ (asked, 2);
    EXPECT_EQ (filesIn (folder), 0);

    asked = 0;
    const auto copy = cache.writeCacheFile (audio, 44100, plan, [&] { ++asked; return false; });
    ASSERT_EQ (copy, cache.getSampleCacheFile (plan));
    EXPECT_GE (asked, 4);
    EXPECT_EQ (filesIn (folder), 1);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (copy));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, audio.getNumSamples());
    juce::AudioBuffer<float> back (2, audio.getNumSamples());
    reader->read (&back, 0, back.getNumSamples(), 0, true, true);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); i += 997)
            ASSERT_NEAR (back.getSample (c, i), audio.getSample (c, i), 1e-6) << c << " " << i;
}

// The copies of a folder stay within a total size: after a write the oldest copies go first, never
// a copy the load at hand (one cache object) wrote or read, nor a file the cache did not write.
TEST_F (CacheFixture, CopiesStayWithinTheTotalSizeOldestFirst)
{
    const auto now = juce::Time::getCurrentTime();
    auto writeAged = [&] (const SampleCache& cache, double ratio, int minutesAgo)
    {
        const auto written = load (cache, source, vbtest::box ({ { "tempoRatio", ratio } })).written;
        EXPECT_TRUE (written.existsAsFile()) << ratio;
        EXPECT_TRUE (written.setLastModificationTime (now - juce::RelativeTime::minutes (minutesAgo)));
        return written;
    };
    // Files the cache did not write, larger than the limit: the database, another WAV.
    const juce::MemoryBlock big (2 << 20, true);
    ASSERT_TRUE (folder.getChildFile ("mediadb.bin").replaceWithData (big.getData(), big.getSize()));
    ASSERT_TRUE (folder.getChildFile ("notes.wav").replaceWithData (big.getData(), big.getSize()));

    // 291, 318 and 344 KB: the third passes 700 KB, and the oldest goes.
    constexpr juce::int64 limit = 700 * 1024;
    const SampleCache earlier (folder.getFullPathName(), limit);
    const auto a = writeAged (earlier, 1.1, 50);
    const auto b = writeAged (earlier, 1.2, 40);
    const SampleCache job (folder.getFullPathName(), limit);
    const auto c = writeAged (job, 1.3, 30);
    EXPECT_FALSE (a.exists());
    EXPECT_TRUE (b.existsAsFile());
    EXPECT_TRUE (c.existsAsFile());

    // The same job reads b and writes a fourth: every copy left is the job's own, and stays.
    EXPECT_TRUE (load (job, source, vbtest::box ({ { "tempoRatio", 1.2 } })).fromCache);
    const auto d = writeAged (job, 1.4, 20);
    EXPECT_TRUE (b.existsAsFile());
    EXPECT_TRUE (c.existsAsFile());
    EXPECT_TRUE (d.existsAsFile());

    // The next job's write makes room from the oldest on.
    const SampleCache next (folder.getFullPathName(), limit);
    const auto e = writeAged (next, 1.5, 10);
    EXPECT_FALSE (b.exists());
    EXPECT_FALSE (c.exists());
    EXPECT_FALSE (d.exists());
    EXPECT_TRUE (e.existsAsFile());
    EXPECT_EQ (folder.getChildFile ("mediadb.bin").getSize(), big.getSize());
    EXPECT_EQ (folder.getChildFile ("notes.wav").getSize(), big.getSize());
}
