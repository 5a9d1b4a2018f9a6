/*
 * Checks how a processor picks, stores and announces its theme, and that it publishes key maps
 * when built. Where a test needs a stored theme, it writes one into a temporary folder before
 * building the processor on that folder, because construction is when the stored choice is picked
 * up. Results are read in up to three places: the theme object in use, the settings in the context
 * and the saved file. The theme registry and the system mode probe are shared by the whole
 * process, so a test that replaces the probe has to remove it again.
 */
#include <gtest/gtest.h>
#include "common/TestSupport.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "tqgui/themes/Theme.h"
#include "tqgui/themes/Themes.h"

namespace
{
juce::String storedTheme (const vbtest::TempFolder& home)
{
    // A new AppSettings on the same folder shows what was saved, not what the processor still
    // holds in memory.
    AppSettings reread (home.get());
    return reread.theme;
}

void writeConfigTheme (const vbtest::TempFolder& home, const juce::String& theme)
{
    AppSettings settings (home.get());
    settings.theme = theme;
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE (settings.save());
}
} // namespace

TEST (ProcessorTheme, StoredThemeIsSelectedThroughTheRegistry)
{
    for (auto name : { "Light", "Dark" })
    {
        vbtest::TempFolder home;
        writeConfigTheme (home, name);
        KrAudioProcessor p (home.get());
        ASSERT_NE (p.currentTheme, nullptr);
        EXPECT_EQ (p.currentTheme->name, name);
        // Compares pointers: the processor must use the registry's own object, not an equal copy.
        EXPECT_EQ (tq::Themes::getInstance().theme.get(), p.currentTheme);
        EXPECT_EQ (p.getContext().settings[IDs::theme].toString(), name);
    }
}

TEST (ProcessorTheme, FirstStartFollowsTheSystemMode)
{
    vbtest::TempFolder home;
    KrAudioProcessor p (home.get());
    const auto expected = juce::Desktop::getInstance().isDarkModeActive() ? "Dark" : "Light";
    EXPECT_EQ (p.getContext().settings[IDs::theme].toString(), expected);
    EXPECT_EQ (p.currentTheme->name, expected);
}

// Asking the desktop starts a process on Linux; a host scanning plug-ins builds many instances.
TEST (ProcessorTheme, TheSystemModeIsAskedOncePerProcess)
{
    int asked = 0;
    // The probe captures the local counter by reference, so it must not outlive this test.
    tq::Themes::setSystemModeProbe ([&asked] { ++asked; return true; });
    for (int i = 0; i < 3; ++i)
    {
        vbtest::TempFolder home;
        KrAudioProcessor p (home.get());
        EXPECT_EQ (p.getContext().settings[IDs::theme].toString(), "Dark");
    }
    EXPECT_EQ (asked, 1);

    // A stored theme needs no question at all.
    tq::Themes::setSystemModeProbe ([&asked] { ++asked; return false; });
    vbtest::TempFolder home;
    writeConfigTheme (home, "Dark");
    KrAudioProcessor p (home.get());
    EXPECT_EQ (asked, 1);
    tq::Themes::setSystemModeProbe (nullptr);
}

TEST (ProcessorTheme, SetThemeSwitchesStoresAndNotifies)
{
    vbtest::TempFolder home;
    writeConfigTheme (home, "Light");
    KrAudioProcessor p (home.get());
    int notified = 0;
    p.onThemeChanged = [&] { ++notified; };

    p.setTheme ("Dark");
    EXPECT_EQ (p.currentTheme->name, "Dark");
    EXPECT_EQ (notified, 1);
    EXPECT_EQ (storedTheme (home), "Dark");

    // An unknown name keeps the registry's theme, but the setting takes the name all the same.
    p.setTheme ("Sepia");
    EXPECT_EQ (p.currentTheme->name, "Dark");
    EXPECT_EQ (p.getContext().settings[IDs::theme].toString(), "Sepia");
    EXPECT_EQ (storedTheme (home), "Sepia");
    EXPECT_EQ (notified, 2);

    // The same name again changes no setting but still tells the editor.
    const auto ini = p.getContext().appSettings.iniFile;
    // With the file gone, a save would show by creating it again.
    ASSERT_TRUE (ini.deleteFile());
    p.setTheme ("Sepia");
    EXPECT_EQ (notified, 3);
    EXPECT_FALSE (ini.exists());
}

TEST (ProcessorConstruction, PublishesTheBuiltInKeyMaps)
{
    vbtest::TempFolder home;
    KrAudioProcessor p (home.get());
    auto& settings = p.getContext().settings;
    EXPECT_TRUE (settings[IDs::keyMaps].isArray() || settings[IDs::keyMaps].isObject());
    EXPECT_FALSE (settings[IDs::groupKeyMaps].isVoid());
}
