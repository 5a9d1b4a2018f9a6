#include "MyWidgetRig.h"
#include "tqgui/MaterialIcons.h"
#include "widgets/MyButtons.h"

#include <gtest/gtest.h>

namespace
{
struct ButtonsFixture : ::testing::Test
{
    MyTheme theme;
    WidgetWindow window;
};

int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& matches)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += matches (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}
} // namespace

// The colour group a button paints with: disabled, then down (pressed or selected), then hover,
// else normal. darkButton's four states have four different fill and border pairs.
TEST_F (ButtonsFixture, PaintsTheFirstMatchingStateOfDisabledDownHoverNormal)
{
    MyButton button (theme.darkButton, "OK", 10, 10, 120);
    window.addAndMakeVisible (button);
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (10, 10, 120, 24));
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    struct Case { const char* name; bool hover, press, selected, disabled; MyState expected; };
    const Case cases[] = {
        { "normal", false, false, false, false, myNormal },
        { "hover", true, false, false, false, myHover },
        { "pressed", true, true, false, false, myDown },
        { "selected", false, false, true, false, myDown },
        { "selected-hover", true, false, true, false, myDown },
        { "disabled-selected", false, false, true, true, myDisabled },
        { "disabled-hover-pressed", true, true, false, true, myDisabled },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window.move ({ 300, 300 });
        window.release ({ 300, 300 });
        button.setDisabled (false);
        button.selected = c.selected;
        if (c.hover)
            window.move (inWindow (button, 100, 12));
        if (c.press)
            window.press (inWindow (button, 100, 12));
        button.setDisabled (c.disabled);

        const auto image = paintOf (button);
        const auto& expected = theme.darkButton.colours[(size_t) c.expected];
        EXPECT_EQ (pixel (image, 6, 12), expected.fill);
        EXPECT_EQ (pixel (image, 0, 12), expected.border); // the 1-pixel border on the left edge
        saveSnapshot (button, juce::String ("MyButton-") + c.name);
        window.release (inWindow (button, 100, 12));
    }
}

TEST_F (ButtonsFixture, ReleaseEndsEveryPressAndDisabledButtonsIgnoreTheMouse)
{
    MyButton button (theme.button, "Save", 10, 10, 100);
    window.addAndMakeVisible (button);
    juce::StringArray calls;
    button.setOnMouseDown ([&] (const juce::MouseEvent&) { calls.add ("down " + juce::String (button.getState())); });
    button.setOnMouseUp ([&] (const juce::MouseEvent&) { calls.add ("up " + juce::String (button.getState())); });
    button.onMouseEnter = [&] (const juce::MouseEvent&) { calls.add ("enter " + juce::String (button.getState())); };
    button.onMouseExit = [&] (const juce::MouseEvent&) { calls.add ("exit " + juce::String (button.getState())); };

    // Press, drag off, release: the release still reaches onMouseUp. The framework reports the exit
    // only once the button is released, so the release still sees the hover flag.
    window.move (inWindow (button, 50, 12));
    window.press (inWindow (button, 50, 12));
    window.press (inWindow (button, 300, 300));
    window.release (inWindow (button, 300, 300));
    window.move ({ 300, 300 });
    EXPECT_EQ (calls, (juce::StringArray { "enter 1", "down 2", "up 1", "exit 0" }));
    EXPECT_EQ (button.getState(), 0);

    // The active flag holds state 4 whatever the mouse does.
    calls.clear();
    button.active = true;
    window.click (inWindow (button, 50, 12));
    EXPECT_EQ (calls, (juce::StringArray { "enter 4", "down 4", "up 4" }));

    // Disabled: no callback, no flag change; enabling gives state 0 even under the pointer.
    calls.clear();
    button.active = false;
    button.setDisabled (true);
    EXPECT_EQ (button.getState(), 3);
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    window.move ({ 300, 300 });
    window.click (inWindow (button, 50, 12));
    EXPECT_TRUE (calls.isEmpty());
    EXPECT_TRUE (button.isHovered()); // kept from before it was disabled
    EXPECT_FALSE (button.isPressed());
    button.setDisabled (false);
    EXPECT_EQ (button.getState(), 0);
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (ButtonsFixture, IconButtonPlacesGlyphAndCaptionAndCheckboxShowsItsTick)
{
    MyIconButton icon (theme.iconButton, tq::MaterialIcons::play_arrow, "Play", 10, 10, 100);
    MyIconButton narrow (theme.iconButton, tq::MaterialIcons::play_arrow, "Play", 10, 50, 18);
    window.addAndMakeVisible (icon);
    window.addAndMakeVisible (narrow);
    EXPECT_EQ (icon.getHeight(), 24);

    const auto isText = [] (juce::Colour c) { return c.getBrightness() > 0.6f && c.getAlpha() > 0x80; };
    const auto wide = paintOf (icon);
    EXPECT_GT (countPixels (wide, { 4, 0, 16, 24 }, isText), 20);    // the glyph at iconX
    EXPECT_GT (countPixels (wide, { 30, 0, 60, 24 }, isText), 20);   // the caption, centred in 16 ... 96
    // Narrower than iconSize + iconX: the caption's rectangle has no width, only the glyph shows.
    EXPECT_EQ (countPixels (paintOf (narrow), { 16, 0, 2, 24 }, isText), 0);
    saveSnapshot (icon, "MyIconButton");
    saveSnapshot (narrow, "MyIconButton-narrow");

    MyCheckbox box (theme.checkbox, "Loop", 10, 90, 120);
    MyCheckbox bare (theme.checkbox, "", 10, 120, 120);
    window.addAndMakeVisible (box);
    window.addAndMakeVisible (bare);
    int toggles = 0;
    box.setOnMouseUp ([&] (const juce::MouseEvent&) { box.selected = ! box.selected; ++toggles; box.repaint(); });

    const auto glyphInk = [&] (MyCheckbox& b) { return countPixels (paintOf (b), { 0, 0, 24, 24 }, isText); };
    const int unticked = glyphInk (box);
    saveSnapshot (box, "MyCheckbox-unticked");
    window.click (inWindow (box, 60, 12));
    EXPECT_EQ (toggles, 1);
    EXPECT_TRUE (box.selected);
    EXPECT_GT (glyphInk (box), unticked * 3 / 2); // the filled check_box against the outline
    saveSnapshot (box, "MyCheckbox-ticked");
    EXPECT_GT (glyphInk (bare), 10); // no caption, still a glyph
    EXPECT_GT (countPixels (paintOf (box), { 24, 0, 96, 24 }, isText), 10); // the label right of the glyph
}
