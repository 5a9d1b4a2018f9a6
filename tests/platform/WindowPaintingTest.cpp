// A window on the X display paints what it is asked to whenever it is asked: at once after showing,
// after resting with nothing to paint (the window's frame timer has stopped and let go of its paint
// image), and in bursts of repaints faster than the frame rate, where the last one asked for is the
// one left on the screen. What the display shows is read back from the server: small regions reach
// it through the connection, the whole window (over 256 kB) through shared memory.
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
        g.fillAll (colour);
        shown = colour;
    }

    juce::Colour colour { juce::Colours::red };
    juce::Colour shown;
    juce::Rectangle<int> clip;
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
