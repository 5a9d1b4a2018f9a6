// The arrangement grid on a real processor: hit tests, what it paints (cells, clips, markers, play
// head) in both themes, scrolling, following the play position and the cached image.
#include "timeline/TimelineRig.h"
#include "model/Palette.h"
#include "tqgui/themes/Themes.h"

using namespace vbtest;

namespace
{
juce::Colour themeColour (int n)
{
    return tq::Themes::getInstance().theme->colors[(size_t) n];
}

juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

// A few loops, samples and markers worth looking at.
void fillArrangement (TimelineRig& rig)
{
    rig.setBars (32);
    rig.makeLoop (1, 1, 120, 2, true, 12, 40, "Drum Groove");
    rig.makeLoop (2, 2, 120, 4, false, 20, 0, "One shot pad");
    rig.makeSample (3, 7, 50, "Kick");
    rig.setBox (4, { { IDs::type, 5 }, { IDs::name, "Lost" }, { IDs::id, 4 } }); // no audio: an error clip
    rig.setLoopCell (0, 0, 1); // bars 0-3 of group 1
    rig.setLoopCell (4, 0, -1);
    rig.setLoopCell (1, 1, 2); // bars 1-4 of group 2: a one-shot of 4 bars
    rig.setLoopCell (5, 1, -1);
    rig.setSampleCell (2, 8, 3);
    rig.setSampleCell (5, 10, 4);
    rig.settings().setProperty (IDs::timelineStartActive, true, nullptr);
    rig.settings().setProperty (IDs::timelineStart, 1, nullptr);
    rig.settings().setProperty (IDs::timelineEndActive, true, nullptr);
    rig.settings().setProperty (IDs::timelineEnd, 12, nullptr);
    rig.validate();
}
} // namespace

TEST (TimelineGrid, HitTestsFollowTheCellPitchAndGiveSharedBoundariesToTheLowerIndex)
{
    const std::pair<int, int> columns[] = { { 7, -1 }, { 8, 0 }, { 37, 0 }, { 41, 0 }, { 42, 1 }, { 74, 1 },
                                             { 404, 11 }, { 405, 12 }, { 437, 12 }, { 438, -1 }, { -5, -1 } };
    for (const auto& [x, column] : columns)
        EXPECT_EQ (TimelineDnD::columnAt (x), column) << "x " << x;

    const std::pair<int, int> rows[] = { { 0, -1 }, { 1, 0 }, { 34, 0 }, { 35, 1 }, { 496, 14 }, { 497, 15 }, { 529, 15 }, { 530, -1 } };
    for (const auto& [y, row] : rows)
        EXPECT_EQ (TimelineDnD::rowAt (y), row) << "y " << y;
}

TEST (TimelineGrid, PaintsCellsClipsMarkersAndPlayHeadInBothThemes)
{
    for (const auto& name : themeNames())
    {
        ThemeScope scope;
        TimelineRig rig; // the processor selects the stored theme: the test's choice comes after it
        scope.select (name);
        fillArrangement (rig);
        rig.grid->playPosition = 9.5; // the play head halfway down bar 10
        const auto image = saveSnapshot (*rig.grid, "timeline", "grid_" + name);
        SCOPED_TRACE (name.toStdString());

        // An empty cell in the palette's first colour, the background between cells.
        const auto& theme = *tq::Themes::getInstance().theme;
        EXPECT_TRUE (nearColour (pixel (image, 33 * 5 + 8 + 15, 33 * 8 + 1 + 15), theme.paletteColors.getFirst()));
        EXPECT_TRUE (nearColour (pixel (image, 33 * 5 + 8 + 31, 33 * 8 + 1 + 15), themeColour (50)));

        // The loop of group 1 (column 1) in its palette colour, as one block over its four bars: the
        // gap between bars 1 and 2 is filled. Bar 0 lies before the start marker and is shaded.
        const auto loopColour = juce::Colour (boxPaletteColour (12));
        EXPECT_TRUE (nearColour (pixel (image, 33 + 8 + 2, 33 * 2 + 1 + 31), loopColour, 3)) << colourAt (image, 43, 98).toStdString();
        // The sample clip of box 3 in bar 2, column 9.
        EXPECT_TRUE (nearColour (pixel (image, 33 * 9 + 8 + 2, 33 * 2 + 1 + 15), juce::Colour (boxPaletteColour (7)), 3));
        // The error clip (no audio) without a colour, with the warning mark in its top right corner.
        EXPECT_TRUE (nearColour (pixel (image, 33 * 11 + 8 + 2, 33 * 5 + 1 + 28), themeColour (51), 3));
        bool warningDrawn = false;
        for (int x = 33 * 11 + 8 + 18; x < 33 * 11 + 8 + 28; ++x)
            for (int y = 33 * 5 + 3; y < 33 * 5 + 13; ++y)
                warningDrawn = warningDrawn || nearColour (pixel (image, x, y), themeColour (29), 40);
        EXPECT_TRUE (warningDrawn);

        // The start marker's triangle at bar 1 and the end marker's at the end of bar 12, both orange.
        EXPECT_TRUE (nearColour (pixel (image, 9, 33 + 1 + 2), juce::Colour (TimelineDnD::orange), 40));
        EXPECT_TRUE (nearColour (pixel (image, 9, 33 * 12 + 1 - 3 - 2), juce::Colour (TimelineDnD::orange), 40));
        // The play head's triangle at bar 9.5, and its line across the grid.
        const int headY = juce::roundToInt (9.5 * 33.0) + 1;
        EXPECT_TRUE (nearColour (pixel (image, 5, headY - 1), juce::Colour (TimelineDnD::orange), 40));
        EXPECT_NE (colourAt (image, 200, headY), colourAt (image, 200, headY + 33));
        // The one-shot loop's end mark at the bottom right of its fourth bar (bars 1-4).
        bool endMark = false;
        for (int x = 33 * 2 + 8 + 18; x < 33 * 2 + 8 + 30; ++x)
            for (int y = 33 * 4 + 1 + 17; y < 33 * 4 + 1 + 30; ++y)
                endMark = endMark || nearColour (pixel (image, x, y), themeColour (51), 20);
        EXPECT_TRUE (endMark);
        // Bars after the end marker are shaded: the empty cell there is darker or lighter than unshaded.
        EXPECT_NE (colourAt (image, 33 * 5 + 23, 33 * 14 + 16), colourAt (image, 33 * 5 + 23, 33 * 6 + 16));
    }
}

TEST (TimelineGrid, SilencedTracksDrawGreyThroughTheSettingsListener)
{
    TimelineRig rig;
    fillArrangement (rig);
    const juce::Point<int> loopPixel { 33 + 8 + 2, 33 * 2 + 1 + 15 };
    auto image = snapshot (*rig.grid);
    EXPECT_TRUE (nearColour (pixel (image, loopPixel.x, loopPixel.y), juce::Colour (boxPaletteColour (12)), 3));

    rig.settings().setProperty (IDs::muteGroup1, true, nullptr);
    EXPECT_TRUE (rig.grid->dirty);
    image = saveSnapshot (*rig.grid, "timeline", "grid_group1_muted");
    EXPECT_TRUE (nearColour (pixel (image, loopPixel.x, loopPixel.y), themeColour (55), 3));
    EXPECT_FALSE (rig.context().trackAudible[0]);

    rig.settings().setProperty (IDs::muteGroup1, false, nullptr);
    image = snapshot (*rig.grid);
    EXPECT_TRUE (nearColour (pixel (image, loopPixel.x, loopPixel.y), juce::Colour (boxPaletteColour (12)), 3));
}

TEST (TimelineGrid, LongClipScrolledPartlyOutOfViewKeepsItsLabelAndEndMark)
{
    TimelineRig rig;
    rig.setBars (64);
    rig.makeLoop (1, 1, 120, 4, true, 12, 40, "Long Groove");
    rig.setLoopCell (3, 0, 1); // bars 3-20
    rig.setLoopCell (21, 0, -1);
    rig.validate();

    rig.grid->scrollTo (5 * 33.0f);
    ASSERT_EQ (rig.grid->firstVisibleBar, 5);
    auto image = saveSnapshot (*rig.grid, "timeline", "long_clip_from_bar_6");
    // Square top corner: the clip's colour reaches the grid's first pixel row of the column.
    EXPECT_TRUE (nearColour (pixel (image, 33 + 8, 1), juce::Colour (boxPaletteColour (12)), 3));

    rig.grid->scrollTo (4 * 33.0f);
    image = saveSnapshot (*rig.grid, "timeline", "long_clip_label_at_top");
    // The label's text shows in the first visible row: pixels of the label colour near the top.
    bool labelDrawn = false;
    for (int x = 33 + 8 + 3; x < 33 + 8 + 27; ++x)
        for (int y = 2; y < 14; ++y)
            labelDrawn = labelDrawn || ! nearColour (pixel (image, x, y), juce::Colour (boxPaletteColour (12)), 30);
    EXPECT_TRUE (labelDrawn);
}

TEST (TimelineGrid, WheelAndScrollbarScrollWithinTheBarsAndKeepThePlayHeadInViewWhilePlaying)
{
    TimelineRig rig;
    // Sixteen bars: nothing to scroll.
    rig.mouse->wheel (TimelineRig::cell (3, 3), -1.0f);
    EXPECT_EQ (rig.grid->firstVisibleBar, 0);

    rig.setBars (64);
    rig.validate();
    EXPECT_EQ (rig.grid->barCount, 64);
    EXPECT_FLOAT_EQ (rig.grid->scrollbar.contentSize, 64 * 33.0f - 3.0f);

    rig.mouse->wheel (TimelineRig::cell (3, 3), -0.5f); // 8 bars down
    EXPECT_EQ (rig.grid->firstVisibleBar, 8);
    EXPECT_FLOAT_EQ (rig.grid->scrollbar.position, 8 * 33.0f);
    rig.mouse->wheel (TimelineRig::cell (3, 3), -10.0f); // clamped to the last page
    EXPECT_EQ (rig.grid->firstVisibleBar, 48);
    rig.grid->scrollTo (10 * 33.0f + 10.0f);
    EXPECT_EQ (rig.grid->firstVisibleBar, 10);
    rig.grid->scrollTo (-40.0f);
    EXPECT_EQ (rig.grid->firstVisibleBar, 0);

    // While the transport runs, a wheel step that would hide the play head is refused.
    rig.transport.running = true;
    rig.transport.beatPosition = 2.0 * 4; // bar 2
    rig.grid->timerCallback();
    EXPECT_DOUBLE_EQ (rig.grid->playPosition, 2.0);
    rig.mouse->wheel (TimelineRig::cell (3, 3), -0.5f);
    EXPECT_EQ (rig.grid->firstVisibleBar, 0);

    // Playback past the last visible bar scrolls so that the play bar becomes the first visible one.
    rig.transport.beatPosition = 17.25 * 4;
    rig.grid->timerCallback();
    EXPECT_EQ (rig.grid->firstVisibleBar, 17);
    rig.transport.beatPosition = 63.5 * 4; // near the end: the last page
    rig.grid->timerCallback();
    EXPECT_EQ (rig.grid->firstVisibleBar, 48);
    rig.transport.beatPosition = 1.0 * 4; // looped round: back up
    rig.grid->timerCallback();
    EXPECT_EQ (rig.grid->firstVisibleBar, 1);

    // The play head is not drawn while the arrangement is switched off.
    rig.settings().setProperty (IDs::timelineActive, false, nullptr);
    rig.grid->timerCallback();
    EXPECT_FALSE (rig.grid->isTimelineActive);
    const auto image = snapshot (*rig.grid);
    const int headY = juce::roundToInt ((rig.grid->playPosition - 1) * 33.0) + 1;
    EXPECT_FALSE (nearColour (pixel (image, 200, headY), juce::Colour (TimelineDnD::orange), 60));
}

TEST (TimelineGrid, WhileTheTransportRunsTheGridIsDrawnOnceIntoAnImageAtTheDisplayScale)
{
    TimelineRig rig;
    fillArrangement (rig);
    rig.transport.running = true;
    rig.grid->timerCallback();
    ASSERT_TRUE (rig.grid->anyTransport);

    const int before = rig.grid->cachedPaints;
    const auto first = snapshot (*rig.grid, 2.0f);
    EXPECT_EQ (rig.grid->cachedPaints, before + 1);
    EXPECT_EQ (rig.grid->cachedImage.getWidth(), 2 * TimelineDnD::designWidth);

    // The play head moves: only the overlay is drawn again.
    rig.transport.beatPosition = 4.0 * 3.5;
    rig.grid->timerCallback();
    const auto second = saveSnapshot (*rig.grid, "timeline", "grid_playing_scale2", 2.0f);
    EXPECT_EQ (rig.grid->cachedPaints, before + 1);
    EXPECT_NE (colourAt (first, 400, 2 * (juce::roundToInt (3.5 * 33) + 1)),
               colourAt (second, 400, 2 * (juce::roundToInt (3.5 * 33) + 1)));

    // A change of what the grid shows redraws the image; so does another scale.
    rig.settings().setProperty (IDs::muteGroup2, true, nullptr);
    snapshot (*rig.grid, 2.0f);
    EXPECT_EQ (rig.grid->cachedPaints, before + 2);
    snapshot (*rig.grid, 1.0f);
    EXPECT_EQ (rig.grid->cachedPaints, before + 3);

    // Cached and direct painting give the same picture.
    const auto cached = snapshot (*rig.grid);
    rig.grid->useCache = false;
    const auto direct = snapshot (*rig.grid);
    for (const auto& p : { juce::Point<int> { 43, 70 }, { 305, 80 }, { 12, 35 }, { 200, 300 } })
        EXPECT_TRUE (nearColour (pixel (cached, p.x, p.y), pixel (direct, p.x, p.y), 3)) << p.toString();
}
