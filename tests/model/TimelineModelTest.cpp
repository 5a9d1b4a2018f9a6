/*
 * The tests edit the project's timeline through TimelineBuilder and compare the document's JSON or
 * one group's column of loop cells afterwards. In such a column a positive number starts a clip of
 * that box, 0 carries on what runs and -1 stops it. Loop cells are read within the bounds of the
 * last rebuild, so the tests call rebuild after replacing the timeline and before asking about
 * loop clips. The sample cell tests work on the document without one.
 */
#include "TimelineFixture.h"

namespace
{
using TimelineEdits = TimelineFixture;

// Passing true puts the JSON on one line, which is the form the expected strings are written in.
juce::String json (const juce::var& v)
{
    return juce::JSON::toString (v, true);
}
} // namespace

TEST_F (TimelineEdits, TimelineAndRowsAreCreatedOnFirstAccess)
{
    context.project.getDynamicObject()->removeProperty (IDs::timeline);
    EXPECT_FALSE (builder.hasBar (0));
    EXPECT_FALSE (context.project.hasProperty (IDs::timeline)) << "hasBar creates nothing";

    EXPECT_EQ (json (builder.getTimeline()), "[{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}]");
    EXPECT_TRUE (builder.hasBar (15));
    EXPECT_FALSE (builder.hasBar (16));
    EXPECT_FALSE (builder.hasBar (-1));
    // The addresses must match: getTimelineBars hands out the document's own array, so the bar
    // added through it further down changes the project itself.
    EXPECT_EQ (&builder.getTimelineBars(), context.project[IDs::timeline].getArray());

    // Reading a row stores it.
    EXPECT_EQ (json (builder.getLoopRow (0)), "[0, 0, 0, 0, 0, 0, 0, 0]");
    EXPECT_EQ (json (builder.getSampleRow (0)), "[{}, {}, {}, {}]");
    EXPECT_EQ (json (context.project[IDs::timeline][0]), "{\"l\": [0, 0, 0, 0, 0, 0, 0, 0], \"s\": [{}, {}, {}, {}]}");

    // Short rows are padded with {}, which reads as 0 but is no loop cell.
    setTimeline (R"([{"l": [3, 0], "s": [{"i": 4}]}, {}])");
    builder.rebuild();
    // A stored 0 is a loop cell, while group 2 lies beyond the two stored entries and is none,
    // although both read as 0.
    EXPECT_TRUE (builder.hasLoopCell (0, 1));
    EXPECT_FALSE (builder.hasLoopCell (0, 2));
    EXPECT_EQ (builder.getLoopCell (0, 2), 0);
    EXPECT_EQ (json (builder.getLoopRow (0)), "[3, 0, {}, {}, {}, {}, {}, {}]");
    EXPECT_FALSE (builder.hasLoopCell (0, 2));
    EXPECT_EQ (json (builder.getSampleRow (0)), "[{\"i\": 4}, {}, {}, {}]");

    // Cells outside the rows of the last rebuild, or outside a row, read -1.
    EXPECT_EQ (builder.getLoopCell (0, 0), 3);
    // Groups run from 0 to 7, so 8 is the first one outside the row.
    EXPECT_EQ (builder.getLoopCell (0, 8), -1);
    EXPECT_EQ (builder.getLoopCell (2, 0), -1);
    builder.getTimelineBars().add (juce::JSON::parse (R"({"l": [1, 0, 0, 0, 0, 0, 0, 0]})"));
    EXPECT_EQ (builder.getLoopCell (2, 0), -1) << "a new bar counts from the next rebuild";
    builder.rebuild();
    EXPECT_EQ (builder.getLoopCell (2, 0), 1);
}

TEST_F (TimelineEdits, SampleCells)
{
    // Tracks 8 to 11 are entries 0 to 3 of the row "s", so track 9 fills the second entry. A
    // velocity or shift of 0 is left out of the stored cell. The shifts used here are exact in
    // binary, so the float prints as the short text expected.
    struct Case { int bar, track, boxId, velocity; float shift; bool stored; const char* row; };
    const Case cases[] = {
        { 2, 9, 17, 0, 0.0f, true, "[{}, {\"i\": 17}, {}, {}]" },
        { 2, 9, 17, 90, 0.25f, true, "[{}, {\"i\": 17, \"v\": 90, \"s\": 0.25}, {}, {}]" },
        { 2, 8, 3, 0, -0.5f, true, "[{\"i\": 3, \"s\": -0.5}, {}, {}, {}]" },
        { 2, 11, 4, 127, 0.0f, true, "[{}, {}, {}, {\"i\": 4, \"v\": 127}]" },
        { 2, 7, 5, 0, 0.0f, false, "[{}, {}, {}, {}]" }, // no sample track: the row is still made
        { 2, 12, 5, 0, 0.0f, false, "[{}, {}, {}, {}]" },
    };
    for (const auto& c : cases)
    {
        // A fresh timeline for each case keeps cells of the case before out of the compared row.
        setTimeline ("[{}, {}, {}]");
        EXPECT_EQ (builder.setSampleCell (c.bar, c.track, c.boxId, c.velocity, c.shift), c.stored) << c.track;
        EXPECT_EQ (json (context.project[IDs::timeline][c.bar][IDs::s]), c.row);
    }
    EXPECT_FALSE (builder.setSampleCell (3, 8, 1, 0, 0.0f)) << "no such bar";

    setTimeline (R"([{"s": [{"i": 6, "v": 80}]}, {}])");
    EXPECT_TRUE (builder.hasSampleCell (0, 8));
    EXPECT_FALSE (builder.hasSampleCell (0, 7));
    EXPECT_FALSE (builder.hasSampleCell (0, 9)) << "the row was never padded";
    EXPECT_FALSE (builder.hasSampleCell (1, 8));

    auto copy = builder.getSampleCell (0, 8);
    EXPECT_EQ (json (copy), "{\"i\": 6, \"v\": 80}");
    copy.getDynamicObject()->setProperty (IDs::i, 99);
    EXPECT_EQ ((int) context.project[IDs::timeline][0][IDs::s][0][IDs::i], 6) << "a copy, not the cell";

    // Clearing leaves {} in the cell and pads the row to its four entries.
    EXPECT_TRUE (builder.clearSampleCell (0, 8));
    EXPECT_EQ (json (context.project[IDs::timeline][0][IDs::s]), "[{}, {}, {}, {}]");
    EXPECT_TRUE (builder.clearSampleCell (0, 8)) << "an empty cell is still a cell";
    EXPECT_FALSE (builder.clearSampleCell (1, 8));
}

TEST_F (TimelineEdits, ClipLengthsAndClearing)
{
    // A length counts the bars up to the next start, the next stop marker or the end. In the
    // second case the clip at bar 2 covers bars 2 and 3. Clearing it writes -1 at bar 2, because
    // clip 5 would otherwise run on into the freed bars, and turns the marker at bar 4 into 0. In
    // the fourth case clip 5 has already stopped at bar 4, so bar 5 simply becomes 0.
    struct Case { std::initializer_list<int> cells; int bar, length; bool cleared; std::vector<int> after; };
    const Case cases[] = {
        { { 5, 0, 0, -1, 0 }, 0, 3, true, { 0, 0, 0, 0, 0 } },  // its stop marker goes with it
        { { 5, 0, 7, 0, -1 }, 2, 2, true, { 5, 0, -1, 0, 0 } }, // the clip before now stops there
        { { 5, 0, 0 }, 2, 1, true, { 5, 0, -1 } },              // the last row; clearing a 0 inside a clip cuts it
        { { 0, 0, 5, 0, -1, 7, 0, -1 }, 5, 2, true, { 0, 0, 5, 0, -1, 0, 0, 0 } },
        { { 5, 0, 0, 9, -1 }, 0, 3, true, { 0, 0, 0, 9, -1 } }, // a following start stays, and its stop
        { { -1, 0, 0 }, 0, 3, true, { 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        setLoopCells (3, c.cells);
        builder.rebuild();
        EXPECT_EQ (builder.getLoopClipLength (c.bar, 3), c.length);
        EXPECT_EQ (builder.clearLoopCell (c.bar, 3), c.cleared);
        // loopCells reads the document, so the edit shows without another rebuild.
        EXPECT_EQ (loopCells (3), c.after);
    }

    setTimeline (R"([{"l": [5, 0]}, {}])");
    builder.rebuild();
    EXPECT_FALSE (builder.clearLoopCell (0, 2)) << "a padding entry";
    EXPECT_FALSE (builder.clearLoopCell (1, 0)) << "a bar without loop cells";
    EXPECT_FALSE (builder.clearLoopCell (2, 0));
}

TEST_F (TimelineEdits, PlacingClipsAndGroupEndStates)
{
    // The stop marker belongs in the bar after the clip: bar 4 plus length 4 gives bar 8. It is
    // written only if that bar holds 0, so a start there survives. From bar 8 the end would be bar
    // 12 of 10, and no marker is written.
    struct Case { std::initializer_list<int> cells; int bar, boxId, length; std::vector<int> after; };
    const Case cases[] = {
        { { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 4, 12, 4, { 0, 0, 0, 0, 12, 0, 0, 0, -1, 0 } },
        { { 0, 0, 0, 0, 0, 0, 0, 0, 3, 0 }, 4, 12, 4, { 0, 0, 0, 0, 12, 0, 0, 0, 3, 0 } }, // a start there stays
        { { 0, 0, 0, 0, 0, 0, 0, 0, -1, 0 }, 4, 12, 4, { 0, 0, 0, 0, 12, 0, 0, 0, -1, 0 } },
        { { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 8, 12, 4, { 0, 0, 0, 0, 0, 0, 0, 0, 12, 0 } }, // runs to the end
    };
    for (const auto& c : cases)
    {
        setLoopCells (0, c.cells);
        builder.rebuild();
        EXPECT_TRUE (builder.placeLoopClip (c.bar, 0, c.boxId, c.length));
        EXPECT_EQ (loopCells (0), c.after);
    }
    EXPECT_FALSE (builder.placeLoopClip (10, 0, 12, 1)) << "no such bar";
    EXPECT_FALSE (builder.placeLoopClip (0, 8, 12, 1)) << "no such group";

    setTimeline (R"([{"l": [5, 5, 0, -1, 0, 0, 0, 0]}, {"l": [0, 0, 0, 0, 0, 0, 0, 0]},
                     {"l": [-1, 0, 0, 0, 6, 0, 0, 0]}])");
    builder.rebuild();
    // 1 means that a clip still runs after the last bar. Group 0 stops in bar 2 and group 3 has a
    // marker but no clip, so both give 0; group 1 never stops and group 4 starts in the last bar,
    // so both give 1.
    EXPECT_EQ (builder.getLoopGroupEndStates(), (juce::Array<int> { 0, 1, 0, 0, 1, 0, 0, 0 }));
}

TEST_F (TimelineEdits, WhereAClipFits)
{
    // A length of -1 keeps the clip's own length, here 2 bars. In the sixth case the clip would
    // cover bars 3 and 4 and meets the marker in bar 4 after a free bar, so it is refused; in the
    // seventh the marker is in the first bar covered, which is allowed.
    struct Case { std::initializer_list<int> cells; int fromBar, toBar, length; bool fits; const char* why; };
    const Case cases[] = {
        { { 5, 0, -1, 0, 0, 0, 0, 0 }, 0, 4, -1, true, "into free bars" },
        { { 5, 0, -1, 0, 7, 0, 0, -1 }, 0, 5, -1, false, "inside clip 7, whose stop marker would stand alone" },
        { { 5, 0, -1, 0, 7, 0, 0, 0 }, 0, 5, -1, true, "inside clip 7 that runs to the end" },
        { { 5, 0, -1, 0, 7, 0, 0, -1 }, 0, 5, 2, true, "an explicit length skips that test" },
        { { 5, 0, -1, 9, 0, 0, 0, 0 }, 0, 2, -1, false, "over the start of clip 9" },
        { { 5, 0, -1, 0, -1, 0, 0, 0 }, 0, 3, 2, false, "over a stop marker after free bars" },
        { { 5, 0, -1, 0, 0, 0, 0, 0 }, 0, 2, 2, true, "starting on a stop marker" },
        { { 5, 0, -1, 0, 0, 0, 0, 0 }, 0, 1, -1, true, "over its own stop marker" },
        { { 5, 0, -1, 0, 0, 0, 0, 0 }, 0, 7, -1, false, "past the last bar" },
    };
    for (const auto& c : cases)
    {
        setLoopCells (0, c.cells);
        builder.rebuild();
        EXPECT_EQ (builder.canPlaceLoopClip (c.fromBar, c.toBar, 0, 0, c.length), c.fits) << c.why;
    }

    // Into another group.
    setLoopCells (0, { 5, 0, -1, 0 });
    builder.rebuild();
    builder.placeLoopClip (1, 1, 9, 0);
    // Two bars from bar 0 would cover the start of clip 9 in bar 1. From bar 2 they cover bars 2
    // and 3, where no other clip starts.
    EXPECT_FALSE (builder.canPlaceLoopClip (0, 0, 0, 1, 2));
    EXPECT_TRUE (builder.canPlaceLoopClip (0, 2, 0, 1, 2));
}

TEST_F (TimelineEdits, MovingClips)
{
    // The new stop marker goes to the target bar plus the length: moved to bar 4, the 2-bar clip
    // stops at bar 6, and with an explicit length of 3 at bar 7. The third case moves the clip by
    // one bar onto its own old cells, so the old start and marker must not block it or stay
    // behind.
    struct Case { std::initializer_list<int> cells; int fromBar, toBar, length; bool moved; std::vector<int> after; };
    const Case cases[] = {
        // Keeping its length (-1), the stop marker follows the clip, not the bar before its new start.
        { { 5, 0, -1, 0, 0, 0, 0, 0 }, 0, 4, -1, true, { 0, 0, 0, 0, 5, 0, -1, 0 } },
        { { 5, 0, -1, 0, 0, 0, 0, 0 }, 0, 4, 3, true, { 0, 0, 0, 0, 5, 0, 0, -1 } },
        { { 5, 0, -1, 0, 0, 0, 0, 0 }, 0, 1, -1, true, { 0, 5, 0, -1, 0, 0, 0, 0 } },
        { { 5, 0, -1, 0, 0, 0, 7, -1 }, 0, 4, -1, true, { 0, 0, 0, 0, 5, 0, 7, -1 } }, // ends where 7 starts
        { { 0, 0, 0, 0, 5, 0, -1, 0 }, 4, 0, -1, true, { 5, 0, -1, 0, 0, 0, 0, 0 } },
        { { 5, 0, -1, 0, 7, 0, 0, -1 }, 0, 5, -1, false, { 5, 0, -1, 0, 7, 0, 0, -1 } },
        { { 5, 0, -1, 0, 0, 0, 0, 0 }, 0, 7, -1, false, { 5, 0, -1, 0, 0, 0, 0, 0 } },
        { { 5, 0, -1, 0, 0, 0, 0, 0 }, 0, 20, 2, false, { 5, 0, -1, 0, 0, 0, 0, 0 } }, // not a bar
        { { 5, 0, -1, 0, 0, 0, 0, 0 }, 0, 4, 0, false, { 5, 0, -1, 0, 0, 0, 0, 0 } },
        { { 0, 5, 0, -1, 0, 0, 0, 0 }, 0, 4, -1, false, { 0, 5, 0, -1, 0, 0, 0, 0 } },  // no clip starts there
    };
    for (const auto& c : cases)
    {
        setLoopCells (2, c.cells);
        builder.rebuild();
        EXPECT_EQ (builder.moveLoopClip (c.fromBar, c.toBar, 2, c.length), c.moved) << c.fromBar << "->" << c.toBar;
        // A refused move must leave the column as it was, so the cases that expect false repeat
        // their input here.
        EXPECT_EQ (loopCells (2), c.after) << c.fromBar << "->" << c.toBar;
    }
}
