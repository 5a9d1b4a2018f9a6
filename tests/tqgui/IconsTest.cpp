#include <gtest/gtest.h>
#include "tqgui/Icons.h"
#include <atomic>
#include <list>
#include <thread>

namespace
{
// A small icon set of known shapes: 0 a 10 x 10 square at (5, 5), 1 a wide 40 x 10 bar, 2 a tall
// 10 x 40 bar, 3 blank.
struct ShapesSet
{
    ShapesSet()
    {
        add (juce::Rectangle<float> (5.0f, 5.0f, 10.0f, 10.0f));
        add (juce::Rectangle<float> (0.0f, 0.0f, 40.0f, 10.0f));
        add (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 40.0f));
        entries.push_back ({ empty, 0, "Blank", "blank" });
    }

    void add (juce::Rectangle<float> r)
    {
        juce::Path p;
        p.addRectangle (r);
        juce::MemoryOutputStream out (streams.emplace_back(), false);
        p.writePathToStream (out);
        out.flush();
    }

    const std::vector<IconSetEntry>& get()
    {
        std::vector<IconSetEntry> drawn;
        for (auto& s : streams)
            drawn.push_back ({ static_cast<const unsigned char*> (s.getData()), s.getSize(), "Shape", "shape" });
        entries.insert (entries.begin(), drawn.begin(), drawn.end());
        return entries;
    }

    std::list<juce::MemoryBlock> streams;
    std::vector<IconSetEntry> entries;
    const unsigned char empty[1] = { 0 };
};

void expectRect (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 1.0e-3f);
    EXPECT_NEAR (actual.getY(), expected.getY(), 1.0e-3f);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0e-3f);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0e-3f);
}
} // namespace

TEST (Icons, EveryDrawnIconDecodesAndBlanksStayEmpty)
{
    auto& icons = tq::Icons::getShared();
    ASSERT_EQ (icons.getNumIcons(), (int) tq::iconSet.size());
    for (int n = 0; n < icons.getNumIcons(); ++n)
        EXPECT_EQ (icons.getIcon (n).isEmpty(), tq::iconSet[(size_t) n].byteSize == 0) << "icon " << n;
}

TEST (Icons, ScaledIconsKeepProportionsAndAreCentred)
{
    ShapesSet shapes;
    tq::Icons icons (shapes.get());

    // A wide icon in a square is centred vertically, a tall one horizontally.
    expectRect (icons.getScaledIcon (1, 10.0f, 20.0f, 100.0f, 100.0f).getBounds(), { 10.0f, 57.5f, 100.0f, 25.0f });
    expectRect (icons.getScaledIcon (2, 10.0f, 20.0f, 100.0f, 100.0f).getBounds(), { 47.5f, 20.0f, 25.0f, 100.0f });
    // The design offset of an icon does not move it: the square fills the rectangle's middle.
    expectRect (icons.getScaledIcon (0, 0.0f, 0.0f, 30.0f, 20.0f).getBounds(), { 5.0f, 0.0f, 20.0f, 20.0f });
    // A blank icon, and a zero-sized rectangle, give no drawing and no NaNs.
    EXPECT_TRUE (icons.getScaledIcon (3, 0.0f, 0.0f, 30.0f, 20.0f).isEmpty());
    expectRect (icons.getScaledIcon (1, 5.0f, 5.0f, 0.0f, 0.0f).getBounds(), { 0.0f, 0.0f, 40.0f, 10.0f });

    // The decoded drawing itself is never changed by scaling.
    expectRect (icons.getIcon (1).getBounds(), { 0.0f, 0.0f, 40.0f, 10.0f });
}

TEST (Icons, NumbersOutsideTheSetGiveIconZeroUnscaled)
{
    ShapesSet shapes;
    tq::Icons icons (shapes.get());
    for (int outside : { -1, -1000, 4, 326 })
    {
        expectRect (icons.getScaledIcon (outside, 100.0f, 100.0f, 50.0f, 50.0f).getBounds(), { 5.0f, 5.0f, 10.0f, 10.0f });
        expectRect (icons.getIcon (outside).getBounds(), { 5.0f, 5.0f, 10.0f, 10.0f });
    }

    // In the real set icon 0 is blank, so an unknown number draws nothing.
    auto& shared = tq::Icons::getShared();
    for (int outside : { -1, 326, 1 << 30 })
    {
        EXPECT_TRUE (shared.getScaledIcon (outside, 0.0f, 0.0f, 24.0f, 24.0f).isEmpty());
        EXPECT_TRUE (shared.getIcon (outside).isEmpty());
    }

    // An empty set has nothing to fall back on and gives empty paths.
    tq::Icons none (std::vector<IconSetEntry> {});
    EXPECT_EQ (none.getNumIcons(), 0);
    EXPECT_TRUE (none.getIcon (0).isEmpty());
    EXPECT_TRUE (none.getScaledIcon (-1, 0.0f, 0.0f, 10.0f, 10.0f).isEmpty());
}

TEST (Icons, DrawIconFillsTheFittedShapeInTheCurrentColour)
{
    ShapesSet shapes;
    tq::Icons icons (shapes.get());
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::red);
        icons.drawIcon (g, 1, 0.0f, 0.0f, 40.0f, 40.0f); // a 40 x 10 bar in rows 15 to 24
        icons.drawIcon (g, 99, 0.0f, 0.0f, 40.0f, 40.0f); // unknown: the square at (5, 5), unscaled
    }
    EXPECT_EQ (image.getPixelAt (20, 20), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (1, 16), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (20, 12).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 27).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (10, 10), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (17, 10).getAlpha(), 0);
}

// Two threads race for the shared instance; both must get the same, fully built object, and
// everything that derives from or holds an Icons shares its one decoded set.
static bool sharedInstanceIsBuiltOnceUnderTwoThreads()
{
    bool ok = tq::Icons::DecodedSet::getNumAlive() == 0;
    std::atomic<bool> go { false };
    tq::Icons* seen[2] = {};
    int counts[2] = {};
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread ([&go, &seen, &counts, t] {
            while (! go.load())
                std::this_thread::yield();
            auto& icons = tq::Icons::getShared();
            seen[t] = &icons;
            counts[t] = icons.getNumIcons();
        });
    go = true;
    for (auto& th : threads)
        th.join();

    ok = ok && seen[0] == seen[1] && counts[0] == 326 && counts[1] == 326 && ! seen[0]->getIcon (25).isEmpty();

    struct Derived : tq::Icons {};
    Derived a, b;
    tq::Icons c;
    return ok && a.getIcon (33).getBounds() == seen[0]->getIcon (33).getBounds()
           && tq::Icons::DecodedSet::getNumAlive() == 1;
}

// Runs in a fresh process (a death-test child that re-runs this program), so the shared set is
// really built by the racing threads and not by an earlier test.
TEST (IconsDeathTest, SharedInstanceIsBuiltOnceUnderTwoThreads)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (std::exit (sharedInstanceIsBuiltOnceUnderTwoThreads() ? 0 : 1), ::testing::ExitedWithCode (0), "");
}
