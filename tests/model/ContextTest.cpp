#include "common/TestSupport.h"
#include "model/AllocationCounter.h"
#include "model/Context.h"
#include "tqgui/IconSet.h"
#include <gtest/gtest.h>

namespace
{
void setBox (Context& context, int boxNo, const juce::String& json)
{
    context.getBoxVar (boxNo) = juce::JSON::parse (json);
}

SampleVoice makeVoice (int boxNo, int bufferIndex, int end = 100)
{
    SampleVoice voice;
    voice.boxNo = boxNo;
    voice.bufferIndex = bufferIndex;
    voice.end = end;
    return voice;
}

// A store entry that holds a little audio from the given path.
SampleBuffer makeBuffer (const juce::String& path)
{
    SampleBuffer buffer;
    buffer.audio.setSize (2, 64);
    buffer.audio.clear();
    buffer.filePath = path;
    buffer.conversionHash = "hash of " + path;
    buffer.length = 64;
    buffer.duration = 64.0 / 44100.0;
    buffer.numChannels = 2;
    buffer.fileBpm = 120;
    return buffer;
}

std::vector<int> voiceNumbers (const Context& context)
{
    std::vector<int> numbers;
    for (const auto& v : context.voices)
        numbers.push_back (v.boxNo);
    return numbers;
}

juce::File cacheFolderOf (const vbtest::TempFolder& temp)
{
    return temp / "Velbrook/cache";
}

// A mediadb.bin with many records, so that loading it takes a while.
void writeLargeMediaDatabase (const juce::File& cacheFolder, int numRecords)
{
    ASSERT_TRUE (cacheFolder.createDirectory());
    MediaDatabase db;
    db.load (cacheFolder);
    MediaExplorerFileData data;
    data.analysed = true;
    data.label = "a label of some length for every record";
    for (int i = 0; i < numRecords; ++i)
        db.put ("/samples/folder/loop number " + juce::String (i) + ".wav", data, 1000 + i);
    ASSERT_TRUE (db.save());
}
} // namespace

TEST (ContextLifecycle, StartsWithTheDocumentedState)
{
    vbtest::TempFolder temp;
    Context context (temp.get());

    EXPECT_TRUE (context.voices.empty());
    EXPECT_EQ (context.defaultVoice.boxNo, 0);
    EXPECT_EQ (context.defaultVoice.bufferIndex, -1);
    EXPECT_FALSE (context.hasSelection());
    EXPECT_EQ (context.clipboardColumns, -1);
    EXPECT_EQ (context.trackAudible.size(), 12u);
    for (const auto& audible : context.trackAudible)
        EXPECT_TRUE (audible);
    EXPECT_EQ (context.maxUndo, 10);
    EXPECT_EQ (context.signingKey.length(), 21);
    EXPECT_TRUE (context.appSettings.iniOk);
    EXPECT_EQ ((int) context.project[IDs::pages].size(), 8);

    // The edit-box dialog's icons: "Blank", then 40-125, then 264, then 126-263.
    std::vector<int> expected { 0 };
    for (int i = 40; i <= 125; ++i) expected.push_back (i);
    expected.push_back (264);
    for (int i = 126; i <= 263; ++i) expected.push_back (i);
    EXPECT_EQ (std::vector<int> (context.iconOrder.begin(), context.iconOrder.end()), expected);

    EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { return context.mediaDatabaseLoaded.load(); }, 5000));

    // The context's own builder publishes the arrangement into the context's rows.
    context.timelineBuilder.rebuild();
    EXPECT_EQ (context.timelineRows.size(), (int) context.project[IDs::timeline].size());
    for (auto& row : context.timelineRows)
        EXPECT_EQ ((int) row.size(), 12);
}

TEST (ContextLifecycle, ConstructsAndDestructsCleanlyAThousandTimes)
{
    vbtest::TempFolder temp;
    // A folder that cannot be made: a file stands where its parent would be.
    ASSERT_TRUE ((temp / "a file").replaceWithText ("x"));
    const auto missing = (temp / "a file").getChildFile ("no such folder");
    for (int i = 0; i < 1000; ++i)
    {
        // Half with a cache folder (a load thread starts and is joined), half without one.
        Context context (i % 2 == 0 ? temp.get() : missing);
        context.voices.push_back (makeVoice (1, -1));
        context.onBoxDragEnd = [&context] { context.addLog ("drag"); };
    }
    EXPECT_FALSE (missing.exists());
}

TEST (ContextLifecycle, WithoutACacheFolderTheDatabaseCountsAsLoadedAtOnce)
{
    vbtest::TempFolder temp;
    ASSERT_TRUE ((temp / "a file").replaceWithText ("x"));
    Context context ((temp / "a file").getChildFile ("no such folder"));
    EXPECT_FALSE (context.appSettings.iniOk);
    EXPECT_TRUE (context.mediaDatabaseLoaded);
}

TEST (ContextLifecycle, DestructionJoinsALoadInProgressAndKeepsTheFile)
{
    vbtest::TempFolder temp;
    const auto cache = cacheFolderOf (temp);
    writeLargeMediaDatabase (cache, 60000);
    const auto file = cache.getChildFile (MediaDatabase::fileName);
    const auto sizeBefore = file.getSize();

    // Destroyed while its load most likely still runs: the thread is stopped and joined, and the
    // incomplete records are not written over the file.
    for (int i = 0; i < 3; ++i)
        Context context (temp.get());

    EXPECT_EQ (file.getSize(), sizeBefore);
    Context context (temp.get());
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return context.mediaDatabaseLoaded.load(); }, 20000));
    EXPECT_EQ (context.mediaDatabase.getNumRecords(), 60000);
}

TEST (ContextLifecycle, ChangesToTheMediaDatabaseAreSavedAtDestruction)
{
    vbtest::TempFolder temp;
    {
        Context context (temp.get());
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return context.mediaDatabaseLoaded.load(); }, 5000));
        MediaExplorerFileData data;
        data.bpm = 97;
        context.mediaDatabase.put ("/music/a.wav", data, 5);
    }

    Context context (temp.get());
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return context.mediaDatabaseLoaded.load(); }, 5000));
    MediaDatabaseEntry entry;
    ASSERT_TRUE (context.mediaDatabase.find ("/music/a.wav", entry));
    EXPECT_EQ (entry.data.bpm, 97);
}

TEST (ContextVoices, LookupsFindTheFirstVoiceOfANumber)
{
    vbtest::TempFolder temp;
    Context context (temp.get());
    context.voices = { makeVoice (7, 0), makeVoice (3, 1), makeVoice (7, 2), makeVoice (4608, 3) };

    struct Case { int boxNo, expectedBoxNo, expectedBuffer; };
    const Case cases[] = {
        { 7, 7, 0 }, { 3, 3, 1 }, { 4608, 4608, 3 }, // the first match; the preview voice is found
        { 0, 0, -1 }, { 4609, 0, -1 }, { -5, 0, -1 }, { 9, 0, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.boxNo);
        const auto& voice = context.getSampleVoice (c.boxNo);
        EXPECT_EQ (voice.boxNo, c.expectedBoxNo);
        EXPECT_EQ (voice.bufferIndex, c.expectedBuffer);
        EXPECT_EQ (context.hasSampleVoice (c.boxNo), c.expectedBoxNo != 0);
    }
    EXPECT_EQ (context.indexOfSampleVoice (7), 0);
    EXPECT_EQ (context.indexOfSampleVoice (4608), 3);
    EXPECT_EQ (context.indexOfSampleVoice (9), -1);

    // A caller that wrote into the stand-in does not make the next miss look like a voice.
    context.getSampleVoice (9).boxNo = 9;
    context.getSampleVoice (9).bufferIndex = 2;
    EXPECT_EQ (context.getSampleVoice (10).boxNo, 0);
    EXPECT_EQ (context.getSampleVoice (10).bufferIndex, -1);

    // Only the first of two voices numbered 7 goes; the others keep their order.
    context.removeSampleVoice (7);
    EXPECT_EQ (voiceNumbers (context), (std::vector<int> { 3, 7, 4608 }));
    EXPECT_EQ (context.getSampleVoice (7).bufferIndex, 2);
    context.removeSampleVoice (99);
    EXPECT_EQ (voiceNumbers (context), (std::vector<int> { 3, 7, 4608 }));
}

TEST (ContextVoices, AliasVoicesFollowTheClipsThatUseThem)
{
    vbtest::TempFolder temp;
    Context context (temp.get());
    auto base = makeVoice (5, 0, 4410);
    base.gain = 0.5f;
    base.output = 3;
    base.leftGain = 0.25f;
    base.rightGain = 0.75f;
    base.velocitySensitive = false;
    base.releaseRampEnabled = true;
    base.playing = true;
    base.position = 99;
    base.repeat = true;
    context.voices = { base, makeVoice (4608, 1) };

    Context::BoxNumberSet used;
    used[517] = true;  // alias of box 5 in group 1
    used[1024] = true; // alias of box 512, which has no voice: nothing to copy
    context.syncBoxAliases (used);

    EXPECT_EQ (voiceNumbers (context), (std::vector<int> { 5, 4608, 517 }));
    const auto& alias = context.getSampleVoice (517);
    EXPECT_EQ (alias.bufferIndex, 0);
    EXPECT_EQ (alias.gain, 0.5f);
    EXPECT_EQ (alias.output, 3);
    EXPECT_EQ (alias.leftGain, 0.25f);
    EXPECT_EQ (alias.rightGain, 0.75f);
    EXPECT_FALSE (alias.velocitySensitive);
    EXPECT_TRUE (alias.releaseRampEnabled);
    // Its playback starts afresh: nothing of the base voice's play state is copied.
    EXPECT_FALSE (alias.playing);
    EXPECT_EQ (alias.position, 0);
    EXPECT_EQ (alias.end, 0);
    EXPECT_FALSE (alias.repeat);

    // A second sync with the same clips changes nothing; the audio changes reach the alias by refresh.
    context.syncBoxAliases (used);
    EXPECT_EQ (voiceNumbers (context), (std::vector<int> { 5, 4608, 517 }));
    context.getSampleVoice (5).bufferIndex = 2;
    context.getSampleVoice (5).end = 8820;
    context.refreshBoxAliases();
    EXPECT_EQ (context.getSampleVoice (517).bufferIndex, 2);
    EXPECT_EQ (context.getSampleVoice (517).end, 8820);
    EXPECT_EQ (context.getSampleVoice (4608).bufferIndex, 1);

    // Once box 512 has a voice, its alias 1024 (group 1 of box 512, not box 0) gets one too.
    context.voices.push_back (makeVoice (512, 1, 300));
    context.syncBoxAliases (used);
    EXPECT_EQ (voiceNumbers (context), (std::vector<int> { 5, 4608, 517, 512, 1024 }));
    EXPECT_EQ (context.getSampleVoice (1024).bufferIndex, 1);

    // The clips go: so do their voices; the preview stays.
    context.syncBoxAliases ({});
    EXPECT_EQ (voiceNumbers (context), (std::vector<int> { 5, 4608, 512 }));
}

TEST (ContextVoices, SyncingAliasesAllocatesNothing)
{
    vbtest::TempFolder temp;
    Context context (temp.get());
    for (int box = 1; box <= 512; ++box)
        context.voices.push_back (makeVoice (box, 0));

    // Every alias of every box: the list grows to its largest size within its reserved room.
    Context::BoxNumberSet everyAlias;
    for (int n = 513; n < 4608; ++n)
        everyAlias[(size_t) n] = true;

    vbtest::ScopedAllocationCount allocations;
    context.syncBoxAliases (everyAlias);
    context.refreshBoxAliases();
    context.syncBoxAliases ({});
    EXPECT_EQ (allocations.count(), 0);
    EXPECT_EQ (context.voices.size(), 512u);
}

TEST (ContextVoices, PruningDropsVoicesOfBoxesWithoutAudioAndFreesTheirBuffers)
{
    vbtest::TempFolder temp;
    Context context (temp.get());
    context.sampleStore = { makeBuffer ("/a.wav"), makeBuffer ("/b.wav"), makeBuffer ("/c.wav"), makeBuffer ("/d.wav") };
    setBox (context, 1, R"({"type": 6, "id": 1, "filePath": "/a.wav"})");
    setBox (context, 2, R"({"type": 5, "id": 2, "filePath": "/b.wav"})");
    setBox (context, 3, R"({"type": 0})"); // a loop box whose file was cleared
    setBox (context, 4, R"({"type": 6, "id": 4})");
    context.voices = { makeVoice (1, 0), makeVoice (2, 1), makeVoice (3, 2), makeVoice (4, 3),
                       makeVoice (4 + 512, 3), makeVoice (4608, 1) };

    // While the loader works nothing changes.
    setBox (context, 4, R"({"type": 0})");
    context.loaderRunning = true;
    context.pruneSampleVoices();
    context.freeUnusedSampleBuffers();
    EXPECT_EQ (context.voices.size(), 6u);
    EXPECT_EQ (context.sampleStore[2].filePath, "/c.wav");

    context.loaderRunning = false;
    context.pruneSampleVoices();

    // Voices of boxes 3 and 4 go; the alias 516 and the preview stay (aliases go with their clips).
    EXPECT_EQ (voiceNumbers (context), (std::vector<int> { 1, 2, 516, 4608 }));
    // Box 3's buffer is emptied in place; box 4's still plays through its alias.
    ASSERT_EQ (context.sampleStore.size(), 4u);
    const auto& freed = context.sampleStore[2];
    EXPECT_TRUE (freed.filePath.isEmpty());
    EXPECT_TRUE (freed.conversionHash.isEmpty());
    EXPECT_EQ (freed.audio.getNumChannels(), 0);
    EXPECT_EQ (freed.audio.getNumSamples(), 0);
    EXPECT_EQ (freed.length, 0u);
    EXPECT_EQ (freed.numChannels, 0);
    EXPECT_EQ (freed.fileBpm, 0);
    EXPECT_EQ (freed.sampleRate, 0.0);
    EXPECT_EQ (context.sampleStore[3].filePath, "/d.wav");

    // Once the alias goes too, its buffer is free as well.
    context.syncBoxAliases ({});
    context.freeUnusedSampleBuffers();
    EXPECT_TRUE (context.sampleStore[3].filePath.isEmpty());
    EXPECT_EQ (context.sampleStore[0].filePath, "/a.wav");
    EXPECT_EQ (context.sampleStore[1].filePath, "/b.wav");
}

TEST (ContextSelection, TheRectangleCoversItsSlotsOnTheCurrentPage)
{
    vbtest::TempFolder temp;
    Context context (temp.get());
    context.settings.setProperty (IDs::pageNo, 2, nullptr);
    const int pageStart = 2 * 64;

    EXPECT_FALSE (context.hasSelection());
    context.selectionActive = true;
    context.selectionLeft = 2;
    context.selectionTop = 1;
    context.selectionRight = 3;
    context.selectionBottom = -1;
    EXPECT_FALSE (context.hasSelection());
    context.selectionBottom = 2;
    ASSERT_TRUE (context.hasSelection());

    // Boxes next to the rectangle and in its slots on other pages do not count.
    for (const int slot : { 9, 12, 2, 26, 20, 27 })
        setBox (context, pageStart + slot + 1, R"({"type": 5})");
    setBox (context, 10 + 1, R"({"type": 5})");            // slot 10 of page 0
    setBox (context, 3 * 64 + 10 + 1, R"({"type": 6})");   // slot 10 of page 3
    EXPECT_TRUE (context.isSelectionEmpty());

    struct Case { int slot; const char* box; bool empty; bool hasSample; bool hasLoop; };
    const Case cases[] = {
        { 10, R"({"type": 5})", false, true, false },
        { 11, R"({"type": 6})", false, false, true },
        { 18, R"({"type": 6, "error": true})", false, false, false },
        { 19, R"({"type": 3})", false, false, false },
        { 19, R"({"type": 0, "error": true})", true, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.slot) + " " + c.box);
        setBox (context, pageStart + c.slot + 1, c.box);
        EXPECT_EQ (context.isSelectionEmpty(), c.empty);
        EXPECT_EQ (context.selectionHasType (5), c.hasSample);
        EXPECT_EQ (context.selectionHasType (6), c.hasLoop);
        setBox (context, pageStart + c.slot + 1, R"({"type": 0})");
    }

    // Bounds beyond the grid reach no box of the next row.
    context.selectionLeft = 6;
    context.selectionRight = 9;
    context.selectionTop = context.selectionBottom = 0;
    setBox (context, pageStart + 8 + 1, R"({"type": 5})"); // slot 8: row 1, column 0
    EXPECT_TRUE (context.isSelectionEmpty());
}

TEST (ContextLog, AddLogAppendsLines)
{
    vbtest::TempFolder temp;
    Context context (temp.get());
    context.addLog ("Pasting, type: 5");
    context.addLog ("Warning: ommiting loadBox, type: 3");
    EXPECT_EQ (context.log, juce::StringArray ({ "Pasting, type: 5", "Warning: ommiting loadBox, type: 3" }));
}
