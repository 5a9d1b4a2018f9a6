/*
 * Pins the light theme as a list of differences from the default one: its name, its id and the
 * horizontal scale of the eight text field records, with everything else equal.
 */
#include "ThemeTestSupport.h"

#include "tqgui/themes/ThemeLight.h"

#include <gtest/gtest.h>

using namespace tq;

TEST (LightTheme, IsTheDefaultThemeWithItsIdentityAndFullWidthTextFields)
{
    const ThemeLight light;

    juce::StringArray expected { "name: \"\" -> \"Light\"", "id: 0 -> 1" };
    for (int variant = 0; variant < 4; ++variant)
        for (int state = 0; state < 2; ++state)
            expected.add ("textFieldStyles[" + juce::String (variant) + "][" + juce::String (state)
                          + "].horizontalScale: 0.85 -> 1");

    EXPECT_EQ (differences (Theme(), static_cast<const Theme&> (light)), expected);
}
