/*
 * Checks the process-wide registry of the Dark and Light themes: how it is first built, how a
 * theme is selected by slot or by name, and what readers see across a switch. The first test runs
 * in a child process, where eight threads race to obtain the instance. The fixture's tests share
 * the registry of the test process itself, so their selections act on common state and depend on
 * the order of the calls. The last test reads the current theme while another thread keeps
 * switching it.
 */
#include "ThemeTestSupport.h"

#include "tqgui/themes/Themes.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace tq;

namespace
{
// The registry is process-wide: each test leaves Dark current, as a fresh registry has it.
struct ThemesRegistry : ::testing::Test
{
    Themes& themes = Themes::getInstance();
    void TearDown() override { themes.setTheme (Themes::darkSlot); }
};

// Several threads ask for the registry at once, none of them the message thread.
bool firstUseFromWorkerThreads()
{
    // Sized up front because each thread holds a reference to its own element; growing the vector
    // would invalidate them.
    std::vector<Themes*> seen (8, nullptr);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back ([&slot] { slot = &Themes::getInstance(); });
    // Joining first makes every thread's write to its slot visible to the comparison below.
    for (auto& thread : threads)
        thread.join();

    auto& themes = Themes::getInstance();
    for (auto* registry : seen)
        if (registry != &themes)
            return false;

    return themes.theme.get() == &themes.dark && themes.dark.name == "Dark" && themes.dark.id == 2
           && themes.light.name == "Light" && themes.light.id == 1 && themes.light == ThemeLight();
}
} // namespace

TEST (ThemesFirstUse, BuildsOnceFromAnyThreadWithDarkCurrent)
{
    // A fresh process, so this really is the registry's first use.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The exit code carries the child's result to the parent: 0 when every check held, 1
    // otherwise.
    EXPECT_EXIT (std::exit (firstUseFromWorkerThreads() ? 0 : 1), ::testing::ExitedWithCode (0), "");
}

TEST_F (ThemesRegistry, HoldsDarkInSlotZeroAndLightInSlotOne)
{
    EXPECT_EQ (&Themes::getInstance(), &themes);
    EXPECT_EQ (themes.dark.name, "Dark");
    EXPECT_EQ (themes.dark.id, 2);
    EXPECT_EQ (themes.light.name, "Light");
    EXPECT_EQ (themes.light.id, 1);

    // The steps run in order: 1 selects Light, and it is still current after the unused slots 2
    // and -1; only 0 leads back to Dark.
    const std::pair<int, const Theme*> selections[] = {
        { 1, &themes.light }, { 2, &themes.light }, { -1, &themes.light },
        { 0, &themes.dark },  { 1, &themes.light }, { 0, &themes.dark },
    };
    for (const auto& [slot, expected] : selections)
    {
        themes.setTheme (slot);
        EXPECT_EQ (themes.theme.get(), expected) << "after setTheme (" << slot << ")";
    }
}

TEST_F (ThemesRegistry, SelectsByExactName)
{
    struct Case { const char* name; bool found; const Theme* current; };
    // A failed lookup keeps the current theme, so the expected pointer changes only at "Light" and
    // "Dark". Case and surrounding blanks count.
    const Case cases[] = {
        { "Light", true, &themes.light }, { "light", false, &themes.light }, { "Dark ", false, &themes.light },
        { "", false, &themes.light },     { "Dark", true, &themes.dark },    { "LIGHT", false, &themes.dark },
        { " Light", false, &themes.dark }, { "dark", false, &themes.dark },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (themes.setThemeByName (c.name), c.found) << '"' << c.name << '"';
        EXPECT_EQ (themes.theme.get(), c.current) << '"' << c.name << '"';
    }
}

TEST_F (ThemesRegistry, KeptRecordsOutliveASwitchAndTheIdTellsWidgetsToRestyle)
{
    // A widget keeps the record it looked up and the id it saw; the hovered default button is white
    // text in the Dark theme and accent blue in the Light one.
    const auto* kept = &themes.theme->buttonStyles[0][buttonHover];
    // Copied by value, so it can be compared with the current id after each switch: 2, then 1,
    // then 2 again.
    const auto keptId = themes.theme->id;
    ASSERT_EQ (keptId, 2);
    ASSERT_EQ (kept->textColor, juce::Colour (0xffffffff));

    ASSERT_TRUE (themes.setThemeByName ("Light"));
    EXPECT_EQ (themes.theme->id, 1);
    EXPECT_EQ (kept, &themes.dark.buttonStyles.at (0).at (buttonHover));
    EXPECT_EQ (kept->textColor, juce::Colour (0xffffffff)) << "the kept record still reads the Dark theme";
    EXPECT_EQ (themes.theme->buttonStyles[0][buttonHover].textColor, juce::Colour (0xff2289ba));

    ASSERT_TRUE (themes.setThemeByName ("Dark"));
    EXPECT_EQ (themes.theme->id, keptId);
    EXPECT_EQ (&themes.theme->buttonStyles[0][buttonHover], kept);
    EXPECT_EQ (themes.dark, ThemeDark()) << "switching leaves both records as they were built";
    EXPECT_EQ (themes.light, ThemeLight());
}

TEST_F (ThemesRegistry, PaintersReadWholeThemesWhileAnotherThreadSwitches)
{
    std::atomic<bool> done { false };
    std::thread switcher ([&]
    {
        // Even steps select Light and odd ones Dark, so the last, 19999, ends on Dark.
        for (int i = 0; i < 20000; ++i)
            themes.setThemeByName (i % 2 == 0 ? "Light" : "Dark");
        done = true;
    });

    int reads = 0;
    bool consistent = true;
    // The second condition guarantees one read even if the switcher finishes before this loop
    // starts.
    while (! done || reads == 0)
    {
        // Read once per pass: fetching the pointer again for each check could mix two themes when
        // a switch falls between them.
        const Theme* current = themes.theme;
        consistent = consistent && (current == &themes.dark || current == &themes.light)
                     && current->name == (current->id == 1 ? "Light" : "Dark");
        ++reads;
    }
    switcher.join();
    EXPECT_TRUE (consistent);
}
