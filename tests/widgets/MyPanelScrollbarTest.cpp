#include "MyWidgetRig.h"
#include "widgets/MyPanel.h"
#include "widgets/MyScrollbar.h"

#include <gtest/gtest.h>

namespace
{
struct ScrollbarFixture : ::testing::Test
{
    MyTheme theme;
    WidgetWindow window;
    MyScrollbar bar { theme.scrollbar };
    std::vector<int> reported;

    void SetUp() override
    {
        window.addAndMakeVisible (bar);
        bar.setOnScroll ([this] (int delta) { reported.push_back (delta); });
    }
};
} // namespace

TEST_F (ScrollbarFixture, ThumbFollowsContentLengthAndOffset)
{
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 0, 12, 0));
    EXPECT_EQ (bar.getRatio(), 1.0f);

    // Nothing is computed while the height or the content length is 0.
    bar.contentLength = 1000;
    bar.updateThumb();
    EXPECT_EQ (bar.getThumbLength(), 0);
    bar.setBarBounds (20, 10, 200);
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (20, 10, 12, 200));

    // 1000 px of content on a 200 px bar (track border 0): ratio 0.2, thumb 40, free track 160.
    EXPECT_FLOAT_EQ (bar.getRatio(), 0.2f);
    EXPECT_EQ (bar.getThumbLength(), 40);
    EXPECT_EQ (bar.getFreeTrack(), 160);
    bar.setContentOffset (400);
    EXPECT_EQ (bar.getThumbPos(), 80); // 160 * 400 / 800
    bar.setContentOffset (5000);
    EXPECT_EQ (bar.getThumbPos(), 160);
    bar.setContentOffset (-30);
    EXPECT_EQ (bar.getThumbPos(), 0);

    // A long content gets the minimum thumb.
    bar.contentLength = 10000;
    bar.updateThumb();
    EXPECT_EQ (bar.getThumbLength(), 30);
    EXPECT_EQ (bar.getFreeTrack(), 170);

    // Content as tall as the bar puts the thumb at the start.
    bar.contentLength = 200;
    bar.updateThumb();
    bar.setContentOffset (50);
    EXPECT_EQ (bar.getThumbPos(), 0);

    bar.contentLength = 0;
    bar.updateThumb();
    EXPECT_EQ (bar.getThumbLength(), 200); // kept from before

    // Keeping values with -1.
    bar.setBarBounds (-1, 40, -1);
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (20, 40, 12, 200));
}

TEST_F (ScrollbarFixture, TrackClicksPageOnceAndThumbDragsReportContentPixels)
{
    bar.setBarBounds (0, 0, 200);
    bar.contentLength = 1000;
    bar.updateThumb();
    bar.setContentOffset (400); // thumb 80 ... 120

    window.click (inWindow (bar, 6, 30));  // above the thumb
    window.click (inWindow (bar, 6, 150)); // below it
    EXPECT_EQ (reported, (std::vector<int> { -200, 200 }));

    // Holding a track press does not repeat.
    reported.clear();
    window.move (inWindow (bar, 6, 30));
    window.press (inWindow (bar, 6, 30));
    vbtest::pumpMessages (100);
    window.release (inWindow (bar, 6, 30));
    EXPECT_EQ (reported, (std::vector<int> { -200 }));

    // A drag on the thumb reports distance / ratio; it leaves the bar (ignored) and comes back with
    // the distance moved outside included.
    reported.clear();
    window.move (inWindow (bar, 6, 100));
    window.press (inWindow (bar, 6, 100));
    EXPECT_TRUE (bar.isDragging());
    window.press (inWindow (bar, 6, 110));  // +10 -> 50 content pixels
    window.press (inWindow (bar, 6, 260));  // outside: nothing
    window.press (inWindow (bar, 6, 190));  // back: 80 more -> 400
    window.release (inWindow (bar, 6, 190));
    EXPECT_EQ (reported, (std::vector<int> { 50, 400 }));
    EXPECT_FALSE (bar.isDragging());

    // The bar never moves its own thumb: the owner answers with setContentOffset.
    EXPECT_EQ (bar.getThumbPos(), 80);
}

TEST_F (ScrollbarFixture, PaintsThumbAndTrackInTheStateColours)
{
    bar.setBarBounds (0, 0, 200);
    bar.contentLength = 1000;
    bar.updateThumb();
    bar.setContentOffset (400);
    window.move ({ 300, 300 });

    auto image = paintOf (bar);
    EXPECT_EQ (pixel (image, 6, 100), theme.scrollbar.colours[myNormal].thumbFill);
    EXPECT_EQ (pixel (image, 6, 20).getAlpha(), 0); // the track is transparent in the normal state
    saveSnapshot (bar, "MyScrollbar-normal");

    window.move (inWindow (bar, 6, 100));
    EXPECT_EQ (pixel (paintOf (bar), 6, 100), theme.scrollbar.colours[myHover].thumbFill);
    window.press (inWindow (bar, 6, 100));
    saveSnapshot (bar, "MyScrollbar-dragging");
    window.release (inWindow (bar, 6, 100));

    bar.disabled = true;
    image = paintOf (bar);
    EXPECT_EQ (pixel (image, 6, 100), theme.scrollbar.colours[myDisabled].thumbFill);
    EXPECT_EQ (pixel (image, 6, 20), theme.scrollbar.colours[myDisabled].trackFill);
    saveSnapshot (bar, "MyScrollbar-disabled");
}

TEST (MyPanel, FillsOneRoundedBoxAndCutsItsTitleIntoTheTopEdge)
{
    MyPanel panel;
    panel.cornerRadius = 6.0f;
    panel.setSize (120, 80);

    // showTitle false and border 0: one filled rounded rectangle over the whole bounds.
    auto image = paintOf (panel);
    EXPECT_EQ (pixel (image, 60, 1), juce::Colour (0xff222121));
    EXPECT_EQ (pixel (image, 60, 78), juce::Colour (0xff222121));
    EXPECT_EQ (pixel (image, 0, 0).getAlpha(), 0); // the rounded corner
    saveSnapshot (panel, "MyPanel");

    panel.borderWidth = 2.0f;
    panel.borderColour = juce::Colour (0xff576e7a);
    panel.fillColour = juce::Colour (0xff323e44);
    panel.title = "Position";
    panel.titleX = 12;
    panel.showTitle = true;
    image = paintOf (panel);
    // The box starts half the title height down; its top border is cut where the title sits.
    EXPECT_EQ (pixel (image, 100, 2).getAlpha(), 0);
    EXPECT_EQ (pixel (image, 100, 7), juce::Colour (0xff576e7a));
    EXPECT_EQ (pixel (image, 100, 40), juce::Colour (0xff323e44));
    const float titleWidth = juce::Font().withHeight (13.0f).getStringWidthFloat ("Position");
    for (int x = 13; x < 12 + (int) titleWidth; ++x) // the gap shows no border
        EXPECT_NE (pixel (image, x, 7), juce::Colour (0xff576e7a)) << x;
    saveSnapshot (panel, "MyPanel-title");
}
