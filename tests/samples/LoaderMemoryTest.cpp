// What the loaded audio of a project takes: one file is loaded once however its path is spelled,
// and the whole project stays within the loader's memory bound, box by box.
#include "BoxDescriptions.h"
#include "LoaderFixture.h"
#include "samples/BoxLoadPlan.h"
#include "samples/SampleCache.h"
#include <set>
#include <unistd.h>

using vbtest::LoaderFixture;

namespace
{
struct LoaderMemory : LoaderFixture
{
    LoaderMemory() { loader.prepared = true; }

    bool loadBoxes (juce::Array<int> boxes)
    {
        return loader.loadBoxesAsync (std::move (boxes)) && waitUntilIdle();
    }

    int usedEntries() const
    {
        int n = 0;
        for (const auto& entry : context.sampleStore)
            n += entry.filePath.isNotEmpty();
        return n;
    }
};

// The same file as "./", "././", doubled separators, "..", a link to the file and a link to its
// folder: each spelling kept as written.
juce::StringArray spellingsOf (const juce::File& file, const juce::File& links)
{
    const auto folder = file.getParentDirectory().getFullPathName();
    const auto name = file.getFileName();
    const auto linkedFile = links.getChildFile ("linked.wav");
    const auto linkedFolder = links.getChildFile ("folder");
    EXPECT_EQ (::symlink (file.getFullPathName().toRawUTF8(), linkedFile.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (::symlink (folder.toRawUTF8(), linkedFolder.getFullPathName().toRawUTF8()), 0);
    return { file.getFullPathName(),
             folder + "/./" + name,
             folder + "/././" + name,
             folder + "//" + name,
             "/" + folder + "/" + name,
             folder + "/../" + file.getParentDirectory().getFileName() + "/" + name,
             linkedFile.getFullPathName(),
             linkedFolder.getFullPathName() + "/" + name };
}
} // namespace

TEST_F (LoaderMemory, OneFileSpelledManyWaysIsLoadedOnce)
{
    const auto file = audioFile ("dir/a.wav", 1.0);
    const auto links = temp / "links";
    ASSERT_TRUE (links.createDirectory());
    const auto spellings = spellingsOf (file, links);

    // A plain box and a stretched one (its converted copy is named after the file too).
    for (const bool stretched : { false, true })
    {
        std::set<juce::String> hashes, copies;
        for (const auto& path : spellings)
        {
            const auto box = stretched ? vbtest::box ({ { "tempoRatio", 1.5 } }) : juce::var();
            const auto plan = BoxLoadPlan::make (path, box);
            EXPECT_EQ (plan.path, path) << "the path stays as written";
            hashes.insert (plan.conversionHash);
            copies.insert (plan.cacheFileName);
        }
        EXPECT_EQ (hashes.size(), 1u) << stretched;
        EXPECT_EQ (copies.size(), 1u) << stretched;
    }

    juce::Array<int> boxes;
    for (int i = 0; i < spellings.size(); ++i)
    {
        setBox (i + 1, { { "type", 5 }, { "id", i + 1 }, { "filePath", spellings[i] } });
        boxes.add (i + 1);
    }
    ASSERT_TRUE (loadBoxes (boxes));
    EXPECT_EQ (usedEntries(), 1) << "one buffer for every spelling";
    for (int i = 0; i < spellings.size(); ++i)
    {
        ASSERT_NE (bufferOf (i + 1), nullptr) << spellings[i];
        EXPECT_EQ (voiceOf (i + 1)->bufferIndex, voiceOf (1)->bufferIndex) << spellings[i];
        EXPECT_EQ (box (i + 1)[IDs::filePath].toString(), spellings[i]);
    }
    EXPECT_TRUE (loader.getLoadLog().isEmpty()) << loader.getLoadLog();
}

// Boxes on one file, each with a speed change of its own: every box makes a buffer, and the ones
// that would take the project past its bound get the load error naming it; the others load. Audio
// freed makes room again.
TEST_F (LoaderMemory, LoadsBeyondTheProjectBoundAreRefusedBoxByBox)
{
    const auto file = audioFile ("one.wav", 1.0); // 8,000 frames: 32,000 bytes decoded
    loader.memoryLimit = 100000;
    juce::Array<int> boxes;
    for (int n = 1; n <= 5; ++n)
    {
        setBox (n, { { "type", 5 }, { "id", n }, { "filePath", file.getFullPathName() }, { "stretch", 1.0 + n / 100.0 } });
        boxes.add (n);
    }
    ASSERT_TRUE (loadBoxes (boxes));

    for (int n = 1; n <= 3; ++n)
        EXPECT_NE (bufferOf (n), nullptr) << n;
    const auto log = loader.takeLoadLog();
    for (int n = 4; n <= 5; ++n)
    {
        EXPECT_EQ (voiceOf (n), nullptr) << n;
        EXPECT_TRUE ((bool) box (n)[IDs::error]) << n;
        EXPECT_TRUE (log.contains ("box: " + juce::String (n) + ", file: " + file.getFullPathName() + " ("
                                   + loader.memoryLimitText() + ")\n"))
            << log;
    }
    EXPECT_EQ (usedEntries(), 3);

    // Box 1 gives up its file: once its buffer is freed, box 4 fits.
    setBox (1, { { "type", 0 }, { "id", 1 } });
    context.pruneSampleVoices();
    ASSERT_TRUE (loadBoxes ({ 4 }));
    EXPECT_NE (bufferOf (4), nullptr);
    EXPECT_FALSE (box (4).hasProperty (IDs::error));
    EXPECT_TRUE (loader.getLoadLog().isEmpty()) << loader.getLoadLog();

    // The open commands name the bound among the reasons of the files they could not load.
    const auto other = audioFile ("other.wav", 1.0);
    loader.openSampleFilesAsync (10, { other }, [] (SampleFile, juce::Array<int>) {});
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (loader.getFailedFiles(), juce::StringArray (other.getFullPathName() + ": " + loader.memoryLimitText()));
}

TEST (LoaderMemoryLimit, ShareOfTheMachineWithinItsFloorAndCeiling)
{
    const auto limit = SampleLoader::defaultMemoryLimit();
    EXPECT_GE (limit, (juce::int64) 512 << 20);
    EXPECT_LE (limit, (juce::int64) 32768 << 20);
    EXPECT_LE (limit, juce::jmax ((juce::int64) 512, (juce::int64) juce::SystemStats::getMemorySizeInMegabytes() / 4) << 20);
}
