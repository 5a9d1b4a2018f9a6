#include "TimelineFixture.h"
#include "model/AllocationCounter.h"
#include <thread>

namespace
{
using TimelineClips = TimelineFixture;
} // namespace

TEST_F (TimelineClips, LoopClipsSpanTheirBarsAndEndAtStopMarkers)
{
    makeLoop (5, 1);
    makeLoop (9, 1, "Other");

    // Per case: group 0's cells, then per bar the expected box id (0 = empty) and start and end bar.
    struct Bar { int boxId, startBar, endBar; };
    struct Case { std::initializer_list<int> cells; std::vector<Bar> bars; };
    const Case cases[] = {
        { { 5, 0, 0, -1 }, { { 5, 0, 2 }, { 5, 0, 2 }, { 5, 0, 2 }, { 0, 3, 3 } } },
        { { 5, 0, 0 }, { { 5, 0, 2 }, { 5, 0, 2 }, { 5, 0, 2 } } },                  // plays to the end
        { { 0, 5, 9, 0 }, { { 0, 0, 0 }, { 5, 1, 1 }, { 9, 2, 3 }, { 9, 2, 3 } } },  // a start ends the clip before
        { { 5, -1, -1, 5 }, { { 5, 0, 0 }, { 0, 1, 1 }, { 0, 2, 2 }, { 5, 3, 3 } } },
        { { -1, 0, 5 }, { { 0, 0, 0 }, { 0, 1, 1 }, { 5, 2, 2 } } },
    };
    for (const auto& c : cases)
    {
        setLoopCells (0, c.cells);
        builder.rebuild();
        ASSERT_EQ (timelineRows.size(), (int) c.bars.size());
        for (int b = 0; b < (int) c.bars.size(); ++b)
        {
            SCOPED_TRACE ("bar " + std::to_string (b));
            const auto& expected = c.bars[(size_t) b];
            const auto& got = clip (b, 0);
            ASSERT_EQ (timelineRows[b].size(), 12);
            EXPECT_EQ (got.boxId, expected.boxId);
            EXPECT_EQ (got.active, expected.boxId != 0);
            EXPECT_EQ (got.kind, expected.boxId != 0 ? 6 : 0);
            EXPECT_EQ (got.startBar, expected.startBar);
            EXPECT_EQ (got.endBar, expected.endBar);
            EXPECT_EQ (got.track, 0);
            for (int t = 1; t < 12; ++t)
                EXPECT_FALSE (clip (b, t).active) << t;
        }
    }

    // Bars without "l" continue what runs; the first bar without one starts nothing.
    setTimeline (R"([{}, {"l": [5, 0, 0, 0, 0, 0, 0, 0]}, {}, {"s": [{}]}, {"l": [-1, 0, 0, 0, 0, 0, 0, 0]}])");
    builder.rebuild();
    EXPECT_FALSE (clip (0, 0).active);
    for (int b = 1; b <= 3; ++b)
    {
        EXPECT_EQ (clip (b, 0).boxId, 5);
        EXPECT_EQ (clip (b, 0).startBar, 1);
        EXPECT_EQ (clip (b, 0).endBar, 3);
    }
    EXPECT_FALSE (clip (4, 0).active);

    // A valid loop clip carries the box's looks.
    setLoopCells (0, { 5 });
    builder.rebuild();
    EXPECT_EQ (clip (0, 0).name, "Loop");
    EXPECT_EQ (clip (0, 0).label, "Loop");
    EXPECT_EQ (clip (0, 0).color, 12);
    EXPECT_EQ (clip (0, 0).icon, 40);
    EXPECT_EQ (clip (0, 0).group, 1);
    EXPECT_EQ (clip (0, 0).lengthBars, 2);
    EXPECT_EQ (clip (0, 0).boxType, 6);
    EXPECT_FALSE (clip (0, 0).error);
}

TEST_F (TimelineClips, MissingAndEmptyTimelines)
{
    context.project.getDynamicObject()->removeProperty (IDs::timeline);
    builder.rebuild();
    ASSERT_EQ (timelineRows.size(), 16);
    for (int b = 0; b < 16; ++b)
        for (int t = 0; t < 12; ++t)
        {
            EXPECT_FALSE (clip (b, t).active);
            EXPECT_EQ (clip (b, t).bar, b);
            EXPECT_EQ (clip (b, t).track, t);
        }
    EXPECT_TRUE (timelineSampleEvents.isEmpty());
    EXPECT_EQ (context.sampleEventCount, 0);

    context.settings.setProperty (IDs::minTimelineLen, 20, nullptr);
    builder.rebuild();
    EXPECT_EQ (timelineRows.size(), 20);

    setTimeline ("[]");
    builder.rebuild();
    EXPECT_EQ (timelineRows.size(), 0);
}

TEST_F (TimelineClips, ErrorsAndLabelsPerTrack)
{
    makeLoop (1, 1, "Breakbeat Loop");
    setBox (2, { { IDs::type, 0 } });
    setBox (3, { { IDs::type, 5 }, { IDs::name, "Kick One" }, { IDs::color, 9 }, { IDs::icon, 60 } });
    setBox (4, { { IDs::type, 6 }, { IDs::group, 1 }, { IDs::name, "Silent" }, { IDs::color, 9 } }); // no voice
    makeLoop (6, 1, "One Shot", 2);
    setBox (6, { { IDs::loop, false } });
    makeSample (10, "Snare Hit");
    makeLoop (11, 1, "Loop As Sample");
    setBox (12, { { IDs::type, 5 }, { IDs::name, "Gone" } });
    makeSample (13, "Later Cleared");
    setBox (13, { { IDs::type, 0 } });

    setTimeline (R"([
        {"l": [1, 2, 3, 4, 6, 0, 0, 0], "s": [{"i": 10}, {"i": 12}, {"i": 13}, {"i": 11}]},
        {"l": [0, 0, 0, 0, 0, 0, 0, 0], "s": [{"i": 77}, {}, {"i": 0}, {"v": 3}]},
        {"l": [0, 0, 0, 0, 0, 0, 0, 0]}
    ])");
    builder.rebuild();

    struct Case { int bar, track; bool error; const char* errorText; const char* label; const char* name; };
    const Case cases[] = {
        { 0, 0, false, "", "Break\nbeat\nLoop", "Breakbeat Loop" },
        { 0, 1, true, "Box empty", "Box\nempty", "" },
        { 0, 2, true, "Not a loop", "Kick\nOne", "Kick One" },
        { 0, 3, true, "No sample assigned", "No\nsample", "Silent" },
        { 2, 4, true, "Incorrect loop length", "One\nShot", "One Shot" }, // 3 bars of a 2-bar one-shot loop
        { 0, 8, false, "", "Snare\nHit", "Snare Hit" },
        { 0, 9, true, "No sample assigned", "No\nsample", "Not found" },
        { 0, 10, true, "Box empty", "Box\nempty", "Box empty" },
        { 0, 11, true, "Not a sample", "Loop\nAs\nSampl\ne", "Loop As Sample" },
        { 1, 8, true, "No sample assigned", "No\nsample", "Not found" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bar) + "/" + juce::String (c.track));
        const auto& got = clip (c.bar, c.track);
        EXPECT_TRUE (got.active);
        EXPECT_EQ (got.error, c.error);
        EXPECT_EQ (got.errorText, c.errorText);
        EXPECT_EQ (got.label, c.label);
        EXPECT_EQ (got.name, c.name);
        if (c.error)
        {
            EXPECT_EQ (got.color, 0);
        }
    }
    EXPECT_EQ (clip (0, 9).group, 10); // error clips of sample tracks name the track's group
    EXPECT_EQ (clip (0, 10).group, 11);

    // An error reaches every bar of its clip; the loop clips' kinds are 6, the sample clips' 5.
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ (clip (b, 4).errorText, "Incorrect loop length") << b;
    EXPECT_EQ (clip (0, 1).kind, 6);
    EXPECT_EQ (clip (0, 9).kind, 5);

    // Empty and non-object sample cells, and cells without a box, make no clip.
    EXPECT_FALSE (clip (1, 9).active);
    EXPECT_FALSE (clip (1, 10).active);
    EXPECT_FALSE (clip (1, 11).active);
    EXPECT_FALSE (clip (2, 8).active);

    // Within its length a one-shot loop is fine.
    setLoopCells (4, { 6, 0, -1 });
    builder.rebuild();
    EXPECT_FALSE (clip (0, 4).error);
    EXPECT_FALSE (clip (1, 4).error);
}

TEST_F (TimelineClips, StrictAndFreeGroupsWithAliasVoices)
{
    makeLoop (5, 3);
    makeLoop (512, 2);
    makeLoop (64, 8);
    {
        const juce::ScopedLock sl (context.sampleLock);
        SampleVoice preview;
        preview.boxNo = LaunchpadData::previewBoxNo;
        context.voices.push_back (preview);
    }

    // Box 5 (group 3) in timeline group 1, box 512 (group 2) in groups 1 and 8, box 64 in its own group 8.
    setTimeline (R"([{"l": [5, 0, 0, 0, 0, 0, 0, 512]}, {"l": [512, 0, 0, 0, 0, 0, 0, 64]}, {"l": [-1, 0, 0, 0, 0, 0, 0, -1]}])");

    context.settings.setProperty (IDs::strictMode, true, nullptr);
    builder.rebuild();
    EXPECT_EQ (clip (0, 0).errorText, "Wrong group");
    EXPECT_EQ (clip (0, 0).group, 3);
    EXPECT_EQ (clip (0, 0).boxId, 5);
    EXPECT_EQ (clip (1, 7).errorText, "");
    EXPECT_FALSE (context.hasSampleVoice (517));

    context.settings.setProperty (IDs::strictMode, false, nullptr);
    builder.rebuild();
    struct Case { int bar, track, boxId, group; };
    const Case cases[] = {
        { 0, 0, 512 + 5, 1 },
        { 1, 0, 1024, 1 },      // box 512 plays alias 1024, whose base box is 512
        { 0, 7, 1536, 8 },      // 8 × 512 + 512 would be the preview voice: the alias of its own group 2
        { 1, 7, 64, 8 },        // in its own group a box plays through its own voice
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bar) + "/" + juce::String (c.track));
        EXPECT_FALSE (clip (c.bar, c.track).error);
        EXPECT_EQ (clip (c.bar, c.track).boxId, c.boxId);
        EXPECT_EQ (clip (c.bar, c.track).group, c.group);
    }

    // Every alias a clip plays has a voice copied from its base box; the preview voice stays apart.
    for (int alias : { 517, 1024, 1536 })
    {
        ASSERT_TRUE (context.hasSampleVoice (alias)) << alias;
        const auto& voice = context.getSampleVoice (alias);
        const auto& base = context.getSampleVoice (LaunchpadData::baseBoxNo (alias));
        EXPECT_EQ (voice.bufferIndex, base.bufferIndex);
        EXPECT_EQ (voice.output, 3);
        EXPECT_FALSE (voice.playing);
    }
    EXPECT_TRUE (context.hasSampleVoice (LaunchpadData::previewBoxNo));
    EXPECT_EQ (context.getSampleVoice (LaunchpadData::previewBoxNo).bufferIndex, -1);

    // Clips gone, aliases gone; grid voices and the preview stay.
    setTimeline (R"([{"l": [0, 0, 0, 0, 0, 0, 0, 0]}])");
    builder.rebuild();
    for (int alias : { 517, 1024, 1536 })
        EXPECT_FALSE (context.hasSampleVoice (alias)) << alias;
    EXPECT_TRUE (context.hasSampleVoice (5));
    EXPECT_TRUE (context.hasSampleVoice (LaunchpadData::previewBoxNo));
}

TEST_F (TimelineClips, SampleEventsInPlayOrder)
{
    makeSample (7, "Hat");
    makeSample (8, "Clap");
    setBox (8, { { IDs::off, true } });
    context.settings.setProperty (IDs::timeSigNumerator, 4, nullptr);

    setTimeline (R"([
        {"s": [{"i": 8, "v": 90}, {}, {}, {}]},
        {"s": [{"i": 7, "v": 300}, {"i": 8, "v": 0}, {}, {}]},
        {"s": [{"i": 7, "s": 0.5}, {}, {}, {"i": 7, "s": -0.5}]}
    ])");
    builder.rebuild();

    struct Event { double position; int boxId; int velocity; };
    const Event expected[] = {
        { 0.0, 8, 90 },
        { 4.0, 8, 0 },   // the note-off of bar 0's clap comes before bar 1's starts at the same beat
        { 4.0, 7, 127 }, // 300 does not wrap round to a note-off
        { 4.0, 8, 1 },   // an explicit 0 stays a start
        { 6.0, 7, 100 },
        { 8.0, 8, 0 },
        { 10.0, 7, 100 }, // bar 2 shifted by half a bar
    };
    ASSERT_EQ (timelineSampleEvents.size(), (int) std::size (expected));
    EXPECT_EQ (context.sampleEventCount, (int) std::size (expected));
    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_DOUBLE_EQ (timelineSampleEvents[i].position, expected[i].position);
        EXPECT_EQ (timelineSampleEvents[i].boxId, expected[i].boxId);
        EXPECT_EQ ((int) timelineSampleEvents[i].velocity, expected[i].velocity);
    }

    // A muted track keeps its clips but fires nothing.
    context.trackAudible[11] = false;
    context.trackAudible[9] = false;
    builder.rebuild();
    EXPECT_TRUE (clip (2, 11).active);
    EXPECT_EQ (timelineSampleEvents.size(), (int) std::size (expected) - 3);
    for (const auto& e : timelineSampleEvents)
        EXPECT_NE (e.position, 6.0);

    // In 3/4 a bar is three beats; the note-off stays four beats after its start.
    context.trackAudible[9] = true;
    context.trackAudible[11] = true;
    context.settings.setProperty (IDs::timeSigNumerator, 3, nullptr);
    builder.rebuild();
    EXPECT_DOUBLE_EQ (timelineSampleEvents.getLast().position, 7.5);
    EXPECT_DOUBLE_EQ (timelineSampleEvents[1].position, 3.0);
}

TEST_F (TimelineClips, TempoAndSampleLengthsInBars)
{
    makeLoop (1, 1);
    makeLoop (2, 2);
    setBox (1, { { IDs::bpm, 90 } });
    setBox (2, { { IDs::bpm, 140 } });
    makeSample (20, "Two Seconds", 88200, 44100.0);
    context.settings.setProperty (IDs::bpm, 120.0, nullptr);
    context.settings.setProperty (IDs::timeSigNumerator, 4, nullptr);
    setTimeline (R"([{"l": [1, 0, 0, 0, 0, 0, 0, 0]}, {}, {}, {}, {"l": [0, 2, 0, 0, 0, 0, 0, 0], "s": [{"i": 20}]}])");

    // The project tempo, while the timeline does not play: two seconds at 120 are one 4/4 bar.
    builder.rebuild();
    EXPECT_DOUBLE_EQ (builder.tempo, 120.0);
    EXPECT_FLOAT_EQ (clip (4, 8).sampleLength, 88200.0f);
    EXPECT_DOUBLE_EQ (clip (4, 8).lengthInBars, 1.0);

    // Playing from the start marker at bar 4, the first loop clip found from there sets it (the one
    // of group 1 still runs in bar 4, so its box's tempo counts).
    context.settings.setProperty (IDs::timelineActive, true, nullptr);
    context.settings.setProperty (IDs::timelineStartActive, true, nullptr);
    context.settings.setProperty (IDs::timelineStart, 4, nullptr);
    builder.rebuild();
    EXPECT_DOUBLE_EQ (builder.tempo, 90.0);
    EXPECT_DOUBLE_EQ (clip (4, 8).lengthInBars, 0.75);

    setTimeline (R"([{"l": [1, 0, 0, 0, 0, 0, 0, 0]}, {}, {}, {"l": [-1, 0, 0, 0, 0, 0, 0, 0]}, {"l": [0, 2, 0, 0, 0, 0, 0, 0], "s": [{"i": 20}]}])");
    builder.rebuild(); // measures with the rows of the rebuild before
    builder.rebuild();
    EXPECT_DOUBLE_EQ (builder.tempo, 140.0);

    // Tempos and time signatures of 0 or less divide nothing: a box tempo of 0 is ignored, the
    // project tempo 0 reads as 100, a time signature of 0 as 1.
    setBox (2, { { IDs::bpm, 0 } });
    builder.rebuild();
    EXPECT_DOUBLE_EQ (builder.tempo, 120.0);
    context.settings.setProperty (IDs::timelineActive, false, nullptr);
    context.settings.setProperty (IDs::bpm, 0, nullptr);
    context.settings.setProperty (IDs::timeSigNumerator, 0, nullptr);
    builder.rebuild();
    EXPECT_DOUBLE_EQ (builder.tempo, 100.0);
    EXPECT_TRUE (std::isfinite (clip (4, 8).lengthInBars));
    EXPECT_DOUBLE_EQ (clip (4, 8).lengthInBars, 100.0 / 60.0 * 2.0);
    EXPECT_DOUBLE_EQ (timelineSampleEvents[0].position, 4.0);

    // An error clip before a sample clip does not change the tempo it is measured at.
    context.settings.setProperty (IDs::bpm, 120, nullptr);
    context.settings.setProperty (IDs::timeSigNumerator, 4, nullptr);
    setBox (21, { { IDs::type, 0 }, { IDs::bpm, 60 } });
    setTimeline (R"([{"s": [{"i": 21}, {"i": 20}]}])");
    builder.rebuild();
    EXPECT_TRUE (clip (0, 8).error);
    EXPECT_DOUBLE_EQ (clip (0, 9).lengthInBars, 1.0);
    EXPECT_DOUBLE_EQ (builder.tempo, 120.0);
}

TEST_F (TimelineClips, RebuildingAnUnchangedArrangementAllocatesNothing)
{
    makeLoop (1, 1, "Breakbeat Loop");
    makeLoop (2, 3, "Bass Line");
    makeSample (3, "Snare Hit");
    setBox (3, { { IDs::off, true } });
    setBox (4, { { IDs::type, 0 } });
    setTimeline (R"([
        {"l": [1, 2, 4, 9, 0, 0, 0, 0], "s": [{"i": 3, "s": 0.75}, {"i": 4}, {"i": 99}, {}]},
        {"l": [0, 0, -1, 0, 0, 0, 0, 0], "s": [{"i": 3}, {"i": 3, "v": 64}, {}, {}]},
        {}, {"l": [-1, 1, 0, 0, 0, 0, 0, 0]}
    ])");
    builder.rebuild();
    ASSERT_TRUE (context.hasSampleVoice (2 * 512 + 2)) << "an alias is in play";

    // As the loop player and the controller call it on the audio thread.
    vbtest::ScopedAllocationCount allocations;
    builder.rebuild();
    EXPECT_EQ (allocations.count(), 0);
    EXPECT_EQ (timelineSampleEvents.size(), 6);
}

TEST_F (TimelineClips, WrapLabel)
{
    struct Case { const char* text; const char* label; };
    const Case cases[] = {
        { "Box empty", "Box\nempty" },
        { "A B C", "A B C" },
        { "Breakbeat", "Break\nbeat" },
        { "", "" },
        { "Deep House Loop 01", "Deep\nHouse\nLoop\n01" },
        { "Abcdefghijklmnop", "Abcde\nfghij\nklmnop" }, // two split passes
        { "a  b", "a  b" },                             // the empty word between two spaces merges too
        { "\"Big Room\" kick", "\"Big \nRoom\"\nkick" }, // a quoted stretch is one word
        { "Go to it now", "Go to\nit\nnow" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TimelineBuilder::wrapLabel (c.text), c.label) << c.text;
}

TEST_F (TimelineClips, RebuildReadsVoicesAndStoreOnlyUnderTheSampleLock)
{
    setBox (1, { { IDs::type, 6 }, { IDs::group, 1 }, { IDs::name, "Late" } });
    makeSample (2);
    setTimeline (R"([{"l": [1, 0, 0, 0, 0, 0, 0, 0], "s": [{"i": 2}]}, {}, {}])");

    // A rebuild that starts while the loader holds the sample lock sees what the loader leaves
    // when it lets go: it has read nothing of the voices before.
    std::atomic<bool> rebuilt { false };
    {
        const juce::ScopedLock held (context.sampleLock);
        std::thread rebuilder ([&] { builder.rebuild(); rebuilt = true; });
        juce::Thread::sleep (100);
        EXPECT_FALSE (rebuilt.load());
        loadAudio (1);
        {
            const juce::ScopedUnlock released (context.sampleLock);
            rebuilder.join();
        }
    }
    EXPECT_TRUE (rebuilt.load());
    EXPECT_FALSE (clip (0, 0).error) << clip (0, 0).errorText;

    // A loader-like thread growing the store and the voice list (the store reallocates) while the
    // timeline is rebuilt over and over: every rebuild sees a consistent list.
    std::atomic<bool> stop { false };
    std::thread loader ([&]
    {
        for (int i = 0; i < 400 && ! stop; ++i)
            loadAudio (3 + i % 60, 64);
    });
    for (int i = 0; i < 200; ++i)
    {
        builder.rebuild();
        ASSERT_FALSE (clip (0, 0).error);
        ASSERT_FALSE (clip (0, 8).error);
    }
    stop = true;
    loader.join();
}
