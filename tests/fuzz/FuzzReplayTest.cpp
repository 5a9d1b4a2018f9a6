#include "FuzzEntries.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// Replays every kept input of the fuzz targets (their seeds and every input that ever crashed, hung
// or blew memory) through the very entry functions the libFuzzer programs call. A fault comes back
// as a crash, an abort or a sanitizer report of this program.
namespace
{
struct Target
{
    const char* name;
    void (*entry) (const uint8_t*, size_t);
};

const Target targets[] = {
    { "hostState", vbfuzz::hostState },   { "projectArchive", vbfuzz::projectArchive },
    { "audioFile", vbfuzz::audioFile },   { "beatJson", vbfuzz::beatJson },
    { "configIni", vbfuzz::configIni },   { "mediaDb", vbfuzz::mediaDb },
    { "controllerMidi", vbfuzz::controllerMidi }, { "samplePath", vbfuzz::samplePath },
    { "updateReply", vbfuzz::updateReply },
};

// The entries' processor and readers go before the test program takes JUCE down.
struct ReleaseEntries : testing::Environment
{
    void TearDown() override { vbfuzz::releaseShared(); }
};
[[maybe_unused]] const auto* const releaseEntries = testing::AddGlobalTestEnvironment (new ReleaseEntries);

juce::File fuzzFolder()
{
    return juce::File (VELBROOK_SOURCE_DIR).getChildFile ("fuzz");
}

class FuzzReplay : public testing::TestWithParam<Target>
{
};

TEST_P (FuzzReplay, KeptInputsRunThrough)
{
    const auto& target = GetParam();
    int replayed = 0;
    for (const auto* kind : { "corpus", "regressions" })
    {
        const auto folder = fuzzFolder().getChildFile (kind).getChildFile (target.name);
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        {
            if (file.getFileName().startsWithChar ('.'))
                continue;
            SCOPED_TRACE (file.getFullPathName().toStdString());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            target.entry (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++replayed;
        }
    }
    // Every target has its seeds: an empty corpus would mean a moved folder, not a clean reader.
    EXPECT_GT (replayed, 0) << "no inputs for " << target.name;
}

INSTANTIATE_TEST_SUITE_P (Readers, FuzzReplay, testing::ValuesIn (targets),
                          [] (const testing::TestParamInfo<Target>& info) { return std::string (info.param.name); });

// Empty and tiny inputs reach every reader's first checks.
TEST (FuzzReplayEdges, EmptyAndOneByteInputs)
{
    const uint8_t bytes[] = { 0, 1, 2, 3, 4, 5 };
    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.name);
        target.entry (bytes, 0);
        for (size_t i = 0; i < std::size (bytes); ++i)
            target.entry (bytes + i, 1);
    }
}
} // namespace
