/*
 * Checks tq::Button from the outside: simulated mouse input goes in, and the tests read back its
 * state, the callbacks it fired and the pixels it painted. ButtonRig supplies one laid-out button
 * with a click counter, and the tests on it switch on one behaviour after another, so the
 * expectations inside a test build on its earlier lines. Repeat timing is checked mainly on a
 * clock moved by hand, with one short run on the real timer. The later tests deal with the theme's
 * style records, the layout arithmetic, a sheet of all variants, and partial repaints compared
 * with a whole one.
 */
#include "common/GuiHarness.h"
#include "tqgui/components/Button.h"

#include <gtest/gtest.h>

namespace
{
// A button in a parent, driven by the harness's mouse, counting its clicks.
struct ButtonRig
{
    explicit ButtonRig (int variant = 0) : button (variant)
    {
        parent.setBounds (0, 0, 200, 100);
        button.setBounds (50, 30, 100, 26);
        button.setText ("Save");
        parent.addAndMakeVisible (button);
        parent.setVisible (true);
        // The lambda keeps the rig's address, so a rig has to stay where it was built.
        button.onClick = [this] { ++clicks; };
    }

    // The mouse is constructed from the parent, so the parent has to be declared before it.
    // Members are destroyed in reverse, so the button goes before the parent that holds it.
    juce::Component parent;
    tq::Button button;
    vbtest::Mouse mouse { parent };
    int clicks = 0;

    // In the parent's coordinates, like the button's bounds: the button covers x 50 to 150 and y
    // 30 to 56, so (100, 40) is on it and (10, 10) is on the bare parent.
    static constexpr juce::Point<float> inside { 100, 40 }, outside { 10, 10 };
};
} // namespace

TEST (TqButton, StatesFollowTheMouse)
{
    // Each step: what the mouse does, then the state and the clicks so far.
    ButtonRig rig;
    auto& m = rig.mouse;
    const auto in = ButtonRig::inside, out = ButtonRig::outside;
    struct Step { const char* what; std::function<void()> act; int state; int clicks; };
    // The steps share one rig and each starts where the last one ended, so they cannot be
    // reordered or removed singly. The click count is a running total: it reaches 1 at the first
    // release inside, 2 at the release after coming back, and stays 2 when the release falls
    // outside.
    const std::vector<Step> steps {
        { "enter", [&] { m.moveTo (in); }, tq::buttonHover, 0 },
        { "press", [&] { m.press (in); }, tq::buttonPressed, 0 },
        { "release inside clicks", [&] { m.release (in); }, tq::buttonHover, 1 },
        { "press again", [&] { m.press (in); }, tq::buttonPressed, 1 },
        { "drag out", [&] { m.dragTo (out); }, tq::buttonNormal, 1 },
        { "drag back in", [&] { m.dragTo (in); }, tq::buttonPressed, 1 },
        { "release after coming back clicks", [&] { m.release (in); }, tq::buttonHover, 2 },
        { "press, drag out", [&] { m.press (in); m.dragTo (out); }, tq::buttonNormal, 2 },
        { "release outside does not click", [&] { m.release (out); }, tq::buttonNormal, 2 },
        { "exit after entering", [&] { m.moveTo (in); m.moveTo (out); }, tq::buttonNormal, 2 },
    };
    for (const auto& step : steps)
    {
        step.act();
        EXPECT_EQ (rig.button.getState(), step.state) << step.what;
        EXPECT_EQ (rig.clicks, step.clicks) << step.what;
    }
}

TEST (TqButton, DisabledAndActiveStates)
{
    ButtonRig rig;
    rig.button.setDisabled (true);
    EXPECT_EQ (rig.button.getState(), tq::buttonDisabled);
    bool entered = false;
    // Set after disabling, so the click and the move below must leave it untouched: a disabled
    // button swallows the enter callback as well as the click.
    rig.button.onMouseEnter = [&] { entered = true; };
    rig.mouse.click (ButtonRig::inside);
    rig.mouse.moveTo (ButtonRig::outside);
    EXPECT_EQ (rig.clicks, 0);
    EXPECT_FALSE (entered);
    EXPECT_EQ (rig.button.getState(), tq::buttonDisabled);

    rig.button.setActive (true);
    EXPECT_EQ (rig.button.getState(), tq::buttonDisabled) << "active but disabled";
    // Clearing active sets the state to normal even though the disabled flag is still set. State
    // and flag are separate things, so the state alone does not tell whether the button is
    // disabled.
    rig.button.setActive (false);
    EXPECT_EQ (rig.button.getState(), tq::buttonNormal);
    EXPECT_TRUE (rig.button.disabled);

    // Disabling has to be lifted first: as checked above, setActive (true) on a disabled button
    // leaves the state at disabled.
    rig.button.setDisabled (false);
    rig.button.setActive (true);
    rig.mouse.moveTo (ButtonRig::inside);
    EXPECT_EQ (rig.button.getState(), tq::buttonActive) << "active holds through every mouse transition";
    rig.mouse.click (ButtonRig::inside);
    EXPECT_EQ (rig.button.getState(), tq::buttonActive);
    EXPECT_EQ (rig.clicks, 1);

    // The pointer still rests on the button after the click, so switching active off has to give
    // hover and not normal.
    rig.button.toggle();
    EXPECT_FALSE (rig.button.active);
    EXPECT_EQ (rig.button.getState(), tq::buttonHover) << "toggled off under the pointer";
    rig.button.toggle();
    EXPECT_EQ (rig.button.getState(), tq::buttonActive);

    // Cleared by hand so that the check can only pass if setActive (false) itself sets brightText
    // again.
    rig.button.brightText = false;
    rig.button.setActive (false);
    EXPECT_TRUE (rig.button.brightText);
}

TEST (TqButton, TriggerOnMouseDownAndFallback)
{
    ButtonRig rig;
    // The click moves from the release to the press: the count is already 1 while the button is
    // held, and the release must not add to it. onMouseDown fires in addition to the click, not in
    // place of it.
    rig.button.triggerOnMouseDown = true;
    int downs = 0;
    rig.button.onMouseDown = [&] { ++downs; };
    rig.mouse.press (ButtonRig::inside);
    EXPECT_EQ (rig.clicks, 1);
    rig.mouse.release (ButtonRig::inside);
    EXPECT_EQ (rig.clicks, 1) << "no second click on the release";
    EXPECT_EQ (downs, 1);

    int fallbacks = 0;
    // The fallback is called when onClick is empty. triggerOnMouseDown is still on here, so this
    // also shows that the fallback runs once for a press and release together.
    rig.button.onClick = nullptr;
    rig.button.onClickFallback = [&] { ++fallbacks; };
    rig.mouse.click (ButtonRig::inside);
    EXPECT_EQ (fallbacks, 1);
}

TEST (TqButton, AutoRepeatTimingOnAPumpedClock)
{
    ButtonRig rig;
    vbtest::ManualClock clock;
    // The button takes its time from this clock, and timerCallback is called by hand below, so the
    // expected times are exact and do not depend on the machine's speed.
    rig.button.clock = clock.source();
    rig.button.autoRepeat = true;
    std::vector<juce::uint32> clickTimes;
    const auto start = clock.now;
    rig.button.onClick = [&] { clickTimes.push_back (clock.now - start); };

    // One tick is 50 ms. The clock moves before the callback runs, so the first callback after a
    // press already sees 50 ms gone.
    const auto tick = [&] (int times) { for (int i = 0; i < times; ++i) { clock.advance (tq::ButtonBase::repeatTickMs); rig.button.timerCallback(); } };

    rig.mouse.press (ButtonRig::inside);
    tick (20); // held for 1 s
    // The press itself does not click. The first repeat comes after 500 ms and the next ones every
    // 100 ms, which makes six within the second.
    EXPECT_EQ (clickTimes, (std::vector<juce::uint32> { 500, 600, 700, 800, 900, 1000 }));
    rig.mouse.release (ButtonRig::inside);
    EXPECT_EQ (clickTimes.size(), 7u) << "the release adds one more click";
    EXPECT_FALSE (rig.button.isTimerRunning());

    // Dragging off stops the repeats; coming back while held fires at once, then at the interval.
    clickTimes.clear();
    rig.mouse.press (ButtonRig::inside);
    // The clock moves only in tick, so this is 1000: the second press happens at the very time the
    // first hold ended.
    const auto pressedAt = clock.now - start;
    tick (12); // first repeat at 500 ms, then 600
    ASSERT_EQ (clickTimes.size(), 2u);
    rig.mouse.dragTo (ButtonRig::outside);
    // These ten ticks, 500 ms, pass with the pointer off the button. Time goes on while the clicks
    // stop, which brings the count to 22 ticks since the press.
    tick (10);
    EXPECT_EQ (clickTimes.size(), 2u);
    rig.mouse.dragTo (ButtonRig::inside);
    tick (1);
    ASSERT_EQ (clickTimes.size(), 3u);
    // Tick 23 is 1150 ms after the press. The last click was at 600 ms, so the 100 ms interval is
    // long over and the first tick back on the button fires.
    EXPECT_EQ (clickTimes[2], pressedAt + 23 * 50);
    // The next click counts from the one just fired and not from the old rhythm: 1200 ms is only
    // 50 ms later and gives nothing, 1250 ms gives the fourth click.
    tick (2);
    EXPECT_EQ (clickTimes.size(), 4u);
    EXPECT_EQ (clickTimes[3], pressedAt + 25 * 50);
    rig.mouse.release (ButtonRig::outside);
}

TEST (TqButton, RealTimerRepeatsWhileHeld)
{
    ButtonRig rig;
    rig.button.autoRepeat = true;
    rig.button.repeatDelayMs = 100;
    rig.button.repeatIntervalMs = 50;
    rig.mouse.press (ButtonRig::inside);
    // With these settings the third click is due about 200 ms after the press (100 + 50 + 50). The
    // condition is "at least 3" because further repeats may arrive before it is looked at.
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return rig.clicks >= 3; }, 3000));
    rig.mouse.release (ButtonRig::inside);
}

TEST (TqButton, StyleIsLookedUpAgainAfterAThemeSwitch)
{
    vbtest::ThemeScope scope ("Light");
    ButtonRig rig (1);
    auto& themes = tq::Themes::getInstance();
    // The button is painted before its style is read, and painted again after the switch, so each
    // check sees the record that was used for drawing.
    vbtest::snapshot (rig.button);
    // Compares addresses: the button has to refer to the theme's own record. A copy with equal
    // fields would fail here.
    EXPECT_EQ (&rig.button.getStyle(), &themes.light.buttonStyles[1][0]);
    EXPECT_EQ (rig.button.getTextColour(), themes.light.buttonStyles[1][0].textColor);

    scope.select ("Dark");
    auto image = vbtest::snapshot (rig.button);
    EXPECT_EQ (&rig.button.getStyle(), &themes.dark.buttonStyles[1][0]);
    EXPECT_EQ (rig.button.getTextColour(), themes.dark.buttonStyles[1][0].textColor);
    const auto& dark = themes.dark.buttonStyles[1][0];
    // The sampled pixel can be compared with fillColor only when the style paints one flat colour.
    // With a gradient or no fill the check is skipped.
    if (dark.showFill && ! dark.gradientFill)
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (50, 6), dark.fillColor)) << vbtest::colourAt (image, 50, 6);

    // A variant the theme does not list gets a default record on first use.
    {
        // The block ends this rig's life before the record is erased below, so no button is left
        // referring to it.
        ButtonRig odd (97);
        vbtest::snapshot (odd.button);
        EXPECT_EQ (odd.button.getStyle(), tq::ButtonStyle {});
        EXPECT_EQ (themes.dark.buttonStyles.count (97), 1u);
    }
    themes.dark.buttonStyles.erase (97); // the registry is shared by every test of this program
}

TEST (TqButton, LayoutAndContentWidth)
{
    vbtest::ThemeScope scope ("Light");
    ButtonRig rig;
    vbtest::snapshot (rig.button);
    const auto& s = rig.button.getStyle();
    const float innerWidth = 100.0f - 2.0f * s.marginX;
    // The rig's button is 100 x 26. Margins come off both sides, the paddings off left and right,
    // and textOffsetY shifts the area down without making it smaller. The result is rounded to
    // whole pixels.
    EXPECT_EQ (rig.button.getTextArea(), juce::Rectangle<float> (s.paddingLeft + s.marginX, s.textOffsetY + s.marginY,
                                                                innerWidth - s.paddingLeft - s.paddingRight, 26.0f - 2.0f * s.marginY).toNearestInt());
    EXPECT_EQ (rig.button.getFont().getHeight(), s.fontSize);

    const auto textWidth = TqGraphics::getTextWidth ("Save", rig.button.getFont());
    // The content width is what the text needs, whatever width the button has been given: the
    // text, both paddings and both margins. An icon adds its size and the gap beside it.
    EXPECT_FLOAT_EQ (rig.button.getContentWidth(), textWidth + s.paddingLeft + s.paddingRight + 2.0f * s.marginX);
    rig.button.hasIcon = true;
    rig.button.iconNo = 1;
    EXPECT_FLOAT_EQ (rig.button.getContentWidth(), textWidth + s.paddingLeft + s.paddingRight + 2.0f * s.marginX + s.iconSize + s.iconGap);

    // With neither text nor icon the width is 0: paddings and margins are not counted on their
    // own.
    tq::Button empty;
    EXPECT_EQ (empty.getContentWidth(), 0.0f);

    // A button too small for its margins draws only the picked-colour fill (under its soft shadow).
    tq::Button tiny;
    tiny.setBounds (0, 0, 1, 4);
    tiny.fillWithPickedColour = true;
    // Index 99 is expected to show the fill of index 0. The tolerance of 12 leaves room for the
    // shadow's tint.
    tiny.pickedColourIndex = 99;
    const auto image = vbtest::snapshot (tiny);
    EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (0, 2), tq::Themes::getInstance().theme->backgroundFill (0), 12))
        << vbtest::colourAt (image, 0, 2);
}

namespace
{
// Every variant in every state: rows of variants, columns normal, hover, pressed, disabled, active.
struct ButtonSheet : juce::Component
{
    // Buttons are added row by row, so a button's index is variant * numButtonStates + state.
    // putInStates and the test below get the state back as the remainder: with five states, index
    // 7 is variant 1 in state 2. Changing the loops' order breaks both.
    ButtonSheet()
    {
        for (int variant = 0; variant < tq::numButtonVariants; ++variant)
            for (int state = 0; state < tq::numButtonStates; ++state)
            {
                auto* b = buttons.add (new tq::Button (variant));
                const auto& style = tq::Themes::getInstance().theme->buttonStyles[variant][0];
                const bool iconOnly = style.fontSize <= 0.0f || variant == 17 || variant >= 26;
                if (! iconOnly)
                    b->setText ("Variant " + juce::String (variant));
                // Every third variant gets an icon beside its text, so the sheet also shows the
                // two together.
                if (iconOnly || variant % 3 == 1)
                {
                    b->hasIcon = true;
                    b->iconNo = 5; // "Open"
                }
                // Each as high as its style designs it (icon buttons are smaller), at most a row.
                const int height = juce::jmin (26, juce::roundToInt (style.height + 2.0f * style.marginY));
                // Columns are 110 apart and the widest buttons 106, rows 28 apart and the highest
                // 26, so neighbours never overlap.
                b->setBounds (state * 110, variant * 28, iconOnly ? height + 8 : 106, height);
                addAndMakeVisible (b);
                b->updateIconPaths();
            }
        setSize (5 * 110, tq::numButtonVariants * 28);
        setVisible (true);
    }

    void putInStates()
    {
        for (int i = 0; i < buttons.size(); ++i)
        {
            auto& b = *buttons[i];
            // A new mouse for each button has no earlier button to leave, so the ones hovered or
            // pressed before keep their state. Presses are never released, for the same reason.
            vbtest::Mouse mouse (*this);
            switch (i % tq::numButtonStates)
            {
                case tq::buttonHover: mouse.moveTo (mouse.centreOf (b)); break;
                case tq::buttonPressed: mouse.press (mouse.centreOf (b)); break;
                case tq::buttonDisabled: b.setDisabled (true); break;
                case tq::buttonActive: b.setActive (true); break;
                default: break;
            }
        }
    }

    void paint (juce::Graphics& g) override { g.fillAll (tq::Themes::getInstance().theme->colors[3]); }
    juce::OwnedArray<tq::Button> buttons;
};
} // namespace

TEST (TqButton, EveryVariantInEveryStateInBothThemes)
{
    vbtest::ThemeScope scope ("Light");
    for (const auto& name : vbtest::themeNames())
    {
        scope.select (name);
        // Built after the theme is selected, because the constructor reads heights and the
        // icon-only choice from the current theme's styles.
        ButtonSheet sheet;
        sheet.putInStates();
        vbtest::saveSnapshot (sheet, "tqgui", "buttons-" + name.toLowerCase());
        for (int i = 0; i < sheet.buttons.size(); ++i)
            ASSERT_EQ (sheet.buttons[i]->getState(), i % tq::numButtonStates) << name << " button " << i;
    }
}

// A button repainted only in part (a neighbour drawn over its edge many times a second) leaves its
// text out where the glyphs cannot reach; every part repainted must still show what a whole paint
// shows there. Narrow strips across and down at every position, over texts with overhanging
// glyphs.
TEST (TqButton, APartRepaintedShowsWhatAWholePaintShowsThere)
{
    vbtest::ThemeScope scope ("Light");
    struct Case
    {
        int variant;
        const char* text;
        float scale;
    };
    const Case cases[] = { { 25, "Session", 1.0f }, { 25, "fjord/Ay", 1.5f }, { 0, "Wolf jay", 1.0f }, { 9, "Qfj", 1.25f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " at " + juce::String (c.scale));
        tq::Button button (c.variant);
        button.setBounds (0, 0, 80, 22);
        button.setText (c.text);
        // The image covers 100 x 30 units around a button of 80 x 22, so that anything drawn past
        // its right or bottom edge shows too. At scale 1.5 it is 150 x 45 pixels.
        const int w = juce::roundToInt (100 * c.scale), hgt = juce::roundToInt (30 * c.scale);
        auto paint = [&] (juce::Rectangle<int> clip)
        {
            juce::Image image (juce::Image::ARGB, w, hgt, false);
            // The image is created without being cleared, so it has to be filled before anything
            // is compared.
            image.clear (image.getBounds(), juce::Colours::lightgrey);
            juce::Graphics g (image);
            // The clip is set before the scaling, so it is in image pixels and a strip stays 3
            // pixels wide at every scale.
            g.reduceClipRegion (clip);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            button.paintEntireComponent (g, true);
            return image;
        };
        const auto whole = paint ({ 0, 0, w, hgt });
        std::vector<juce::Rectangle<int>> strips;
        // Strips are 3 wide and start 2 apart, so they overlap by a pixel and leave no gaps. The
        // last may reach past the image, where the clip cuts it off.
        for (int x = 0; x < w; x += 2)
            strips.emplace_back (x, 0, 3, hgt);
        for (int y = 0; y < hgt; y += 2)
            strips.emplace_back (0, y, w, 3);
        for (const auto& strip : strips)
        {
            // Background everywhere except inside the strip, which is copied from the whole paint.
            // A partial paint that left something out inside the strip, or drew outside it, would
            // both show as a difference.
            juce::Image expected (juce::Image::ARGB, w, hgt, false);
            expected.clear (expected.getBounds(), juce::Colours::lightgrey);
            {
                juce::Graphics g (expected);
                g.reduceClipRegion (strip);
                g.drawImageAt (whole, 0, 0);
            }
            // Glyphs cut by a clip can differ from whole ones by a step of their edges' shading
            // (the renderer's own arithmetic); a glyph left out would differ by far more.
            ASSERT_TRUE (vbtest::samePixels (paint (strip), expected, 2)) << "strip " << strip.toString();
        }
    }
}
