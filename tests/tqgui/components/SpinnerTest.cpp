/*
 * Checks the loading spinner: its fade-in, its text box, the payload form of show and the turning
 * wheel. The fade and the wheel each have a timer of their own, and most tests call timerCallback
 * by hand to reach an exact step without waiting. show starts both timers and hide stops them and
 * resets the fade, so a test that wants a new fade has to hide first.
 */
#include "common/GuiHarness.h"
#include "common/OverlayEditor.h"

#include <gtest/gtest.h>

namespace
{
struct SpinnerRig : vbtest::OverlayEditorRig
{
    tq::Spinner& spinner = editor.spinner;
};
} // namespace

TEST (TqSpinner, FadesInOverSevenTicksAndHidesCleanly)
{
    SpinnerRig rig;
    auto& spinner = rig.spinner;
    spinner.show ("Loading samples", "Please wait...");
    EXPECT_TRUE (spinner.isVisible());
    EXPECT_TRUE (spinner.isTimerRunning());
    EXPECT_TRUE (spinner.getWheel().isTimerRunning());
    EXPECT_EQ (spinner.getWheel().alpha, 0.0f);
    EXPECT_EQ (spinner.getBounds(), rig.editor.getLocalBounds());
    // The editor's middle is (301, 210). The wheel is centred across it and spans y = 156 to 204,
    // which leaves the space below the middle to the text box.
    EXPECT_EQ (spinner.getWheel().getBounds(), juce::Rectangle<int> (301 - 24, 210 - 54, 48, 48));

    std::vector<float> fades;
    for (int tick = 0; tick < 8; ++tick)
    {
        spinner.timerCallback();
        fades.push_back (spinner.getFade());
    }
    // From the second tick on, each tick adds 0.2: tick 3 gives 0.2 and tick 7 gives 1.0. The
    // eighth shows that the value stays there.
    EXPECT_EQ (fades, (std::vector<float> { 0.0f, 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f }));
    EXPECT_EQ (spinner.getWheel().alpha, 1.0f);
    EXPECT_FALSE (spinner.isTimerRunning()) << "faded in: the fade timer stops repainting";

    // The dimming reaches the style's alpha only at full fade.
    const auto& style = tq::Themes::getInstance().theme->spinnerStyles[0];
    const auto background = tq::Themes::getInstance().theme->colors[3];
    const auto image = vbtest::snapshot (rig.editor);
    EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (3, 3), background.overlaidWith (style.overlayColor), 2)) << vbtest::colourAt (image, 3, 3);

    // A show while shown only replaces the texts.
    spinner.show ("Converting", "loop 1.wav");
    EXPECT_EQ (spinner.getTitle(), "Converting");
    EXPECT_EQ (spinner.getFade(), 1.0f);

    spinner.hide();
    EXPECT_FALSE (spinner.isVisible());
    EXPECT_FALSE (spinner.isTimerRunning());
    EXPECT_FALSE (spinner.getWheel().isTimerRunning());
    EXPECT_EQ (spinner.getTickCount(), 0);
    EXPECT_EQ (spinner.getFade(), 0.0f);
    // hide puts the wheel back to 0.5, while show starts it at 0 so that it fades in with the
    // rest.
    EXPECT_EQ (spinner.getWheel().alpha, 0.5f);

    // The next show fades in from the start, on the real timer.
    spinner.show ("Loading samples", {});
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return spinner.getFade() >= 1.0f; }, 3000));
    spinner.hide();
}

TEST (TqSpinner, TextBoxFollowsTheTexts)
{
    SpinnerRig rig;
    auto& spinner = rig.spinner;
    spinner.show ({}, {});
    EXPECT_EQ (spinner.getTextBoxWidth(), 0) << "no texts: no box";
    // Seven ticks complete the fade, so the corner pixel taken next has its final dimmed colour
    // and can serve as the reference for "no box here".
    for (int i = 0; i < 7; ++i)
        spinner.timerCallback();
    auto image = vbtest::snapshot (rig.editor);
    const auto dimmed = image.getPixelAt (3, 3);
    EXPECT_EQ (image.getPixelAt (301, 230), dimmed) << "no box below the wheel";

    spinner.setText ("Loading samples", {});
    // The box adds 10 pixels on each side of the text. The probes below lie 2 pixels inside its
    // left edge, so they hit the box fill and not a letter.
    const auto titleOnly = (int) TqGraphics::getTextWidth ("Loading samples", spinner.titleFont()) + 20;
    EXPECT_EQ (spinner.getTextBoxWidth(), titleOnly);
    image = vbtest::snapshot (rig.editor);
    EXPECT_NE (image.getPixelAt (301 - titleOnly / 2 + 2, 210 + 31), dimmed) << "30 high";
    EXPECT_EQ (image.getPixelAt (301 - titleOnly / 2 + 2, 210 + 40), dimmed);

    spinner.setText ("Loading samples", "a much longer message line than the title");
    // The message is now the wider text, so it sets the width of the box.
    EXPECT_EQ (spinner.getTextBoxWidth(), (int) TqGraphics::getTextWidth ("a much longer message line than the title", spinner.messageFont()) + 20);
    image = vbtest::snapshot (rig.editor);
    EXPECT_NE (image.getPixelAt (301 - spinner.getTextBoxWidth() / 2 + 2, 210 + 51), dimmed) << "50 high with a message";
    spinner.hide();
}

TEST (TqSpinner, PayloadTextsShowAsWritten)
{
    // The texts come as an object: a file name with quotes and backslashes is never JSON to parse.
    SpinnerRig rig;
    // The var made from this pointer counts references and frees the object, so it must not be
    // deleted here.
    auto* payload = new juce::DynamicObject();
    payload->setProperty ("title", "Loading \"Kick\" set");
    payload->setProperty ("message", R"(C:\Samples\"quoted" {name}.wav)");
    rig.spinner.show (juce::var (payload));
    EXPECT_EQ (rig.spinner.getTitle(), "Loading \"Kick\" set");
    EXPECT_EQ (rig.spinner.getMessage(), R"(C:\Samples\"quoted" {name}.wav)");
    rig.spinner.hide();

    rig.spinner.show (juce::var()); // no object: empty texts, still a spinner
    EXPECT_TRUE (rig.spinner.isVisible());
    EXPECT_EQ (rig.spinner.getTextBoxWidth(), 0);
    rig.spinner.hide();
}

TEST (TqSpinner, WheelGrowsAndShrinks)
{
    tq::SpinnerWheel wheel;
    wheel.setBounds (0, 0, 48, 48);
    EXPECT_FLOAT_EQ (wheel.radius, 21.5f);
    int ticks = 0;
    // The limits of 200 and 400 end the loops if the wheel never turns round, so the test fails
    // instead of hanging.
    while (! wheel.growing && ticks < 200)
    {
        wheel.timerCallback();
        ++ticks;
    }
    EXPECT_EQ (ticks, 63);
    EXPECT_EQ (wheel.arcStart, 0.0f);
    EXPECT_EQ (wheel.arcEnd, 0.0f);
    while (wheel.growing && ticks < 400)
    {
        wheel.timerCallback();
        ++ticks;
    }
    // ticks is not reset between the loops: 63 for shrinking plus 63 for growing, and 126 * 40 ms
    // is 5.04 s.
    EXPECT_EQ (ticks, 126) << "about five seconds per cycle at 40 ms";
    EXPECT_FLOAT_EQ (wheel.arcEnd, juce::MathConstants<float>::twoPi);
}

TEST (TqSpinner, SnapshotsInBothThemes)
{
    vbtest::ThemeScope scope ("Light");
    SpinnerRig rig;
    for (const auto& name : vbtest::themeNames())
    {
        scope.select (name);
        rig.spinner.show ("Loading samples", "Drums/kick \"deep\" 01.wav");
        for (int i = 0; i < 7; ++i)
            rig.spinner.timerCallback();
        // Fewer than the 63 ticks of one phase, so the picture shows the arc partway.
        for (int i = 0; i < 20; ++i)
            rig.spinner.getWheel().timerCallback();
        vbtest::saveSnapshot (rig.editor, "tqgui", "spinner-" + name.toLowerCase());
        // Without this, the next theme's show would only replace the texts and keep the finished
        // fade.
        rig.spinner.hide();
    }
}
