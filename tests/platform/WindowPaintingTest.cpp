// A window on the X display paints what it is asked to whenever it is asked: at once after showing,
// after resting with nothing to paint (the window's frame timer has stopped and let go of its paint
// image), and in bursts of repaints faster than the frame rate, where the last one asked for is the
// one left on the screen. What the display shows is read back from the server: small regions reach
// it through the connection, the whole window (over 256 kB) through shared memory. Regions close
// together are painted and sent as one; regions far apart each alone.
#include "common/GuiHarness.h"
#include <gtest/gtest.h>

namespace
{
struct Swatch final : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        clip = g.getClipBounds();
        probeInClip = g.clipRegionIntersects (probe);
        g.fillAll (colour);
        shown = colour;
    }

    juce::Colour colour { juce::Colours::red };
    juce::Colour shown;
    juce::Rectangle<int> clip;
    juce::Rectangle<int> probe; // whether the last paint's clip took this in
    bool probeInClip = false;
    int paints = 0;
};

constexpr int left = 800, top = 780;

// Whether the display shows the colour at a point of the window.
bool shows (juce::Point<int> at, juce::Colour colour)
{
    unsigned int rgb = 0;
    return vbtest::colourOnDisplay (left + at.x, top + at.y, rgb) && rgb == (colour.getARGB() & 0xffffffu);
}
} // namespace

TEST (WindowPainting, RepaintsArePaintedAfterRestsAndInBursts)
{
    vbtest::tolerateBareXServer();
    Swatch swatch;
    swatch.setSize (400, 200);
    swatch.setTopLeftPosition (left, top);
    swatch.setOpaque (true);
    swatch.addToDesktop (0);
    swatch.setVisible (true);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return swatch.paints > 0; }));

    // A short rest, and one longer than the window keeps its paint image.
    for (const int restMs : { 30, 3300 })
    {
        SCOPED_TRACE (restMs);
        vbtest::pumpMessages (restMs);
        const int before = swatch.paints;
        swatch.colour = swatch.colour == juce::Colours::blue ? juce::Colours::green : juce::Colours::blue;
        swatch.repaint();
        EXPECT_TRUE (vbtest::pumpUntil ([&] { return swatch.paints > before && swatch.shown == swatch.colour; }, 2000));
        EXPECT_TRUE (vbtest::pumpUntil ([&] { return shows ({ 200, 100 }, swatch.colour); }, 2000));
    }

    // A burst: a repaint every millisecond, most of them within a frame of the last paint.
    for (int i = 1; i <= 40; ++i)
    {
        swatch.colour = juce::Colour ((juce::uint8) (i * 5), 0, 0);
        swatch.repaint();
        vbtest::pumpMessages (1);
    }
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return swatch.shown == swatch.colour; }, 2000));
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return shows ({ 300, 150 }, swatch.colour); }, 2000));

    // Part of the window: that part alone is painted.
    const int before = swatch.paints;
    swatch.colour = juce::Colours::yellow;
    swatch.repaint (10, 10, 20, 20);
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return swatch.paints > before && swatch.shown == juce::Colours::yellow; }, 2000));
    EXPECT_EQ (swatch.clip, juce::Rectangle<int> (10, 10, 20, 20));
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return shows ({ 15, 15 }, juce::Colours::yellow); }, 2000));
    EXPECT_FALSE (shows ({ 35, 35 }, juce::Colours::yellow));

    // A run of small repaints, each sent through the connection, ends on the last one.
    for (int i = 1; i <= 30; ++i)
    {
        swatch.colour = juce::Colour (0, (juce::uint8) (i * 8), 0);
        swatch.repaint (100, 50, 40, 40);
        vbtest::pumpMessages (2);
    }
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return shows ({ 120, 70 }, swatch.colour); }, 2000));

    swatch.removeFromDesktop();
}

TEST (WindowPainting, RegionsCloseTogetherArePaintedAsOne)
{
    vbtest::tolerateBareXServer();
    Swatch swatch;
    swatch.setSize (400, 200);
    swatch.setTopLeftPosition (left, top);
    swatch.setOpaque (true);
    swatch.addToDesktop (0);
    swatch.setVisible (true);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return swatch.paints > 0 && shows ({ 5, 5 }, juce::Colours::red); }));

    struct Case
    {
        const char* name;
        juce::Rectangle<int> first, second;
        juce::Point<int> between; // a pixel in neither
        bool joined;
    };
    const Case cases[] = {
        // Two pads of a row, a gap of 4 pixels between them.
        { "side by side", { 10, 10, 60, 60 }, { 74, 10, 60, 60 }, { 71, 40 }, true },
        { "one over the other", { 200, 10, 60, 60 }, { 200, 74, 60, 60 }, { 230, 71 }, true },
        // A ring and a pad across the window: the rectangle round them would be mostly neither.
        { "far apart", { 10, 120, 40, 40 }, { 300, 10, 40, 40 }, { 150, 100 }, false },
    };
    auto colour = juce::Colours::red;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vbtest::pumpMessages (30);
        const auto before = swatch.paints;
        const auto was = colour;
        colour = colour == juce::Colours::blue ? juce::Colours::green : juce::Colours::blue;
        swatch.colour = colour;
        swatch.probe = { c.between.x, c.between.y, 1, 1 };
        swatch.repaint (c.first);
        swatch.repaint (c.second);
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return swatch.paints > before; }, 2000));
        EXPECT_EQ (swatch.paints, before + 1); // one paint for both
        EXPECT_EQ (swatch.clip, c.first.getUnion (c.second));
        EXPECT_EQ (swatch.probeInClip, c.joined);
        EXPECT_TRUE (vbtest::pumpUntil ([&] { return shows (c.first.getCentre(), colour) && shows (c.second.getCentre(), colour); }, 2000));
        // What lies between shows what the window painted there: the colour of the joined paint,
        // or still the one before.
        EXPECT_TRUE (shows (c.between, c.joined ? colour : was));
        swatch.colour = colour;
        swatch.repaint();
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return shows ({ 5, 5 }, colour); }, 2000));
    }

    swatch.removeFromDesktop();
}
