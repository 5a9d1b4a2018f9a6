/*
 * Pins down tq::Knob, whose value and pointer angle are two views of one state: setValue clamps
 * the value and derives the angle, while a drag turns the angle and derives the value. Range,
 * scale and text options are plain fields that the tests fill in before setValue, because that
 * call computes with them. Drag and click tests go through KnobRig, which sends the mouse to a
 * parent and collects what onValueChange reports; the others build bare knobs. Painting goes to
 * snapshots, with asserts only on the chosen style.
 */
#include "common/GuiHarness.h"
#include "tqgui/components/Knob.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{
// A knob of variant 0 at its own size in a parent, with a mouse over the parent.
struct KnobRig
{
    explicit KnobRig (int variant = 0) : knob (variant)
    {
        const auto side = knob.getKnobSize();
        parent.setBounds (0, 0, side + 40, side + 40);
        knob.setBounds (20, 20, side, side);
        parent.addAndMakeVisible (knob);
        parent.setVisible (true);
        // The callback keeps this rig's address, so a rig must stay where it was built.
        knob.onValueChange = [this] (int v) { reported.push_back (v); };
    }

    // The knob gives its body in its own coordinates but the mouse works in the parent's, so the
    // knob's (20, 20) position is added.
    juce::Point<float> bodyCentre() const { return knob.getBodyBounds().getCentre() + juce::Point<float> (20, 20); }

    // Plays one whole gesture, release included, so a second call is a new drag that goes on from
    // the angle the first one left.
    void drag (float dx, float dy)
    {
        const auto from = bodyCentre();
        mouse.moveTo (from);
        mouse.press (from);
        mouse.dragTo (from + juce::Point<float> (dx, dy));
        mouse.release();
    }

    // Declared before the knob and the mouse: the mouse is built on it, and it must outlive the
    // child it holds.
    juce::Component parent;
    tq::Knob knob;
    vbtest::Mouse mouse { parent };
    std::vector<int> reported;
};
} // namespace

TEST (TqKnob, SetValueMapsLinearAndLogarithmicValuesToThePointer)
{
    // Angle 0 is 12 o'clock and the sweep runs 255 units to either side, 510 in all.
    struct Case { int min, max; bool log; int value; int angle; };
    // Linear: 40 of 100 gives 0.4 * 255 = 102. Logarithmic: 200 is one of the three decades from
    // 20 to 20000, so 510 / 3 - 255 = -85; 640 gives ln 32 / ln 1000 = 0.5017, and 0.5017 * 510 -
    // 255 = 0.88 rounds to 1.
    const Case cases[] = {
        { -100, 100, false, 0, 0 },
        { -100, 100, false, 100, 255 },
        { -100, 100, false, -100, -255 },
        { -100, 100, false, 40, 102 },
        { -100, 100, false, 200, 255 },       // clamped: a value past the range shows at its end
        { -100, 100, false, std::numeric_limits<int>::min(), -255 },
        { 20, 20000, true, 640, 1 },          // one unit past 12 o'clock
        { 20, 20000, true, 20, -255 },
        { 20, 20000, true, 20000, 255 },
        { 20, 20000, true, 200, -85 },
        { 20, 20000, true, 0, -255 },         // no logarithm of 0 or below: the start
        { 20, 20000, true, 1000000000, 255 },
    };
    for (const auto& c : cases)
    {
        tq::Knob knob (0);
        knob.minValue = c.min;
        knob.maxValue = c.max;
        knob.logarithmic = c.log;
        int calls = 0;
        knob.onValueChange = [&] (int) { ++calls; };
        EXPECT_FALSE (knob.valueShown);
        knob.setValue (c.value, false);
        EXPECT_EQ (knob.getAngle(), c.angle) << c.value;
        EXPECT_EQ (knob.getDragStartAngle(), c.angle);
        EXPECT_EQ (knob.value, juce::jlimit (c.min, c.max, c.value));
        EXPECT_TRUE (knob.valueShown);
        EXPECT_EQ (calls, 0);
        // The value is the same as before, yet the callback runs: the flag decides, not a change
        // of value.
        knob.setValue (c.value, true);
        EXPECT_EQ (calls, 1);
    }
}

TEST (TqKnob, WritesValuesWithThousandsSignAndSuffix)
{
    struct Case { bool kilo; bool plus; const char* suffix; int value; const char* text; };
    // With kiloFormat, values from 1000 up are divided by 1000 and keep three significant digits:
    // 1250 gives 1.25, 12500 gives 12.5, 150000 gives 150. The k stands before the suffix.
    // showPlus marks values above 0 only, so 0 stays bare.
    const Case cases[] = {
        { true, false, "Hz", 640, "640Hz" },
        { true, false, "Hz", 999, "999Hz" },
        { true, false, "Hz", 1000, "1.00kHz" },
        { true, false, "Hz", 1250, "1.25kHz" },
        { true, false, "Hz", 12500, "12.5kHz" },
        { true, false, "Hz", 20000, "20.0kHz" },
        { true, false, "Hz", 150000, "150kHz" },
        { false, false, "Hz", 12500, "12500Hz" },
        { false, true, "", 0, "0" },
        { false, true, "", 5, "+5" },
        { false, true, "%", -5, "-5%" },
        { true, true, "", 2500, "+2.50k" },
    };
    for (const auto& c : cases)
    {
        tq::Knob knob (0);
        // setValue clamps, so the range must hold 150000 or the text would show the range's end
        // instead.
        knob.minValue = -200000;
        knob.maxValue = 200000;
        knob.kiloFormat = c.kilo;
        knob.showPlus = c.plus;
        knob.suffix = c.suffix;
        knob.setValue (c.value, false);
        EXPECT_EQ (knob.getValueText(), c.text) << c.value;
    }

    tq::Knob custom (0);
    // A set valueToText takes over the whole text; the integer division makes 40 into 4.
    custom.valueToText = [] (int v) { return "C" + juce::String (v / 10); };
    custom.setValue (40, false);
    EXPECT_EQ (custom.getValueText(), "C4");
}

TEST (TqKnob, DragTurnsOneUnitPerPixelAndClampsAtTheEnds)
{
    // Each row: a drag from the body's centre with the knob at 0 (range -100..100).
    struct Case { float dx, dy; int angle; int value; };
    // The turn is dx - dy, as y grows downwards on screen: (20, 30) gives -10. The value is angle
    // / 255 * 100, rounded: 51 gives 20, and 10 gives 3.92, so 4.
    const Case cases[] = {
        { 51, 0, 51, 20 },
        { 0, -10, 10, 4 },      // up raises
        { 20, 30, -10, -4 },    // right 20, down 30
        { 300, 0, 255, 100 },   // clamps at the end of the sweep and reports maxValue
        { -400, 0, -255, -100 },
    };
    for (const auto& c : cases)
    {
        KnobRig rig;
        rig.knob.setValue (0, false);
        // setValue has just switched this on; clearing it proves that the drag sets it by itself.
        rig.knob.valueShown = false;
        rig.drag (c.dx, c.dy);
        EXPECT_EQ (rig.knob.getAngle(), c.angle) << c.dx << "," << c.dy;
        // Fatal on purpose, since back() on an empty vector is undefined.
        ASSERT_FALSE (rig.reported.empty());
        EXPECT_EQ (rig.reported.back(), c.value);
        EXPECT_EQ (rig.knob.value, c.value);
        EXPECT_TRUE (rig.knob.valueShown);
        EXPECT_EQ (rig.knob.getDragStartAngle(), c.angle) << "the release keeps the angle for the next drag";
    }

    // Logarithmic: back one unit from 640 reaches 12 o'clock, the geometric middle of 20..20000.
    KnobRig log;
    log.knob.minValue = 20;
    log.knob.maxValue = 20000;
    log.knob.logarithmic = true;
    log.knob.setValue (640, false);
    // 640 sits at angle 1, so one pixel left reaches angle 0, where the value is sqrt (20 * 20000)
    // = 632.46, reported as 632.
    log.drag (-1, 0);
    EXPECT_EQ (log.reported.back(), 632);
    log.drag (400, 0);
    EXPECT_EQ (log.reported.back(), 20000);

    // A drag that starts outside the knob area turns nothing.
    KnobRig outside;
    // This is (2, 2) inside the knob: the press still lands on the component, but in its corner,
    // away from the body.
    outside.mouse.moveTo ({ 22, 22 });
    outside.mouse.press ({ 22, 22 });
    outside.mouse.dragTo ({ 80, 22 });
    outside.mouse.release();
    EXPECT_TRUE (outside.reported.empty());
}

TEST (TqKnob, DoubleClickResetsUnlessSwitchedOffAndTheSwitchToggles)
{
    KnobRig rig;
    rig.knob.defaultValue = 25;
    rig.knob.hasSwitch = true;
    rig.knob.label = "Volume";
    rig.knob.updateLayout();
    rig.knob.setValue (-60, false);
    int switches = 0;
    rig.knob.onSwitchChange = [&] { ++switches; };

    rig.mouse.moveTo (rig.bodyCentre());
    rig.mouse.setNumberOfClicks (2);
    rig.mouse.click (rig.bodyCentre());
    EXPECT_EQ (rig.knob.value, 25);
    // Exactly one report, although a double-click is made of presses and releases too.
    ASSERT_EQ (rig.reported, std::vector<int> { 25 });

    // A press on the label row toggles the switch and its style.
    const juce::Point<float> labelRow (20 + rig.knob.getSwitchSize() + 2, 20 + rig.knob.getSwitchSize() + 1);
    rig.mouse.moveTo (labelRow);
    rig.mouse.click (labelRow);
    EXPECT_TRUE (rig.knob.switchedOff);
    EXPECT_EQ (switches, 1);
    // Compared by address: the first index is the variant, the second is 1 when switched off.
    EXPECT_EQ (&rig.knob.getStyle(), &tq::Themes::getInstance().theme->knobStyles[0][1]);

    // Switched off: double-clicks and drags do nothing.
    rig.knob.setValue (-60, false);
    rig.reported.clear();
    rig.mouse.moveTo (rig.bodyCentre());
    rig.mouse.setNumberOfClicks (2);
    rig.mouse.click (rig.bodyCentre());
    rig.drag (100, 0);
    // setValue still works while switched off; only the mouse is shut out. A reset would have
    // shown here as 25.
    EXPECT_EQ (rig.knob.value, -60);
    EXPECT_TRUE (rig.reported.empty());

    // The second argument decides whether onSwitchChange runs, which the two counts below tell
    // apart.
    rig.knob.setSwitchedOff (false, true);
    EXPECT_EQ (switches, 2);
    EXPECT_EQ (&rig.knob.getStyle(), &tq::Themes::getInstance().theme->knobStyles[0][0]);
    rig.knob.setSwitchedOff (true, false);
    EXPECT_EQ (switches, 2);
}

TEST (TqKnob, LeavesTheWheelToWhatHoldsIt)
{
    // A knob in a scrolled panel: the wheel scrolls the panel and never turns the knob.
    struct Panel : juce::Component
    {
        // The knob covers the whole panel, so the event hits the knob first. JUCE's default
        // handler hands it on to the parent, and it arrives here only while the knob does not
        // handle it.
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override { scrolled += wheel.deltaY; }
        float scrolled = 0.0f;
    } panel;
    tq::Knob knob (0);
    const auto side = knob.getKnobSize();
    panel.setBounds (0, 0, side, side);
    knob.setBounds (0, 0, side, side);
    panel.addAndMakeVisible (knob);
    panel.setVisible (true);
    knob.setValue (10, false);
    vbtest::Mouse mouse (panel);
    mouse.wheel (knob.getBodyBounds().getCentre(), 1.0f);
    EXPECT_FLOAT_EQ (panel.scrolled, 1.0f);
    EXPECT_EQ (knob.value, 10);
}

TEST (TqKnob, PaintsEveryVariantOnAndOffInBothThemes)
{
    vbtest::ThemeScope scope;
    for (const auto& name : vbtest::themeNames())
    {
        scope.select (name);
        auto& theme = *tq::Themes::getInstance().theme;
        juce::Component sheet;
        // Declared after the sheet, so the knobs are deleted first and leave a parent that still
        // exists.
        juce::OwnedArray<tq::Knob> knobs;
        int x = 0;
        for (int variant = 0; variant < 4; ++variant)
        {
            for (int off = 0; off < 2; ++off)
            {
                auto* knob = knobs.add (new tq::Knob (variant));
                knob->label = variant == 0 ? "Cutoff" : "Pan";
                knob->hasSwitch = variant == 0;
                knob->minValue = 20;
                knob->maxValue = 20000;
                knob->logarithmic = true;
                knob->kiloFormat = true;
                knob->suffix = "Hz";
                knob->centred = variant == 1;
                knob->updateLayout();
                knob->setValue (12500, false);
                knob->setSwitchedOff (off == 1, false);
                const auto side = knob->getKnobSize();
                knob->setBounds (x, 0, side, side);
                x += side + 6;
                sheet.addAndMakeVisible (knob);
            }
        }
        // The width is known only now, after x has summed up all the knobs.
        sheet.setBounds (0, 0, x, 70);
        juce::Image image (juce::Image::ARGB, sheet.getWidth() * 2, sheet.getHeight() * 2, true);
        juce::Graphics g (image);
        // The image is twice the sheet's size; without the scale the knobs would fill only its
        // upper left quarter.
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.fillAll (theme.colors[3]);
        sheet.paintEntireComponent (g, false);
        vbtest::saveSnapshot (image, "tqgui", "knobs-" + name.toLowerCase());

        // The value arc of the first knob (on, at 12.5 kHz) is drawn in the style's value colour
        // at its right end, the switched-off one's ring and arc in the off style's.
        const auto& first = *knobs[0];
        EXPECT_EQ (&first.getStyle(), &theme.knobStyles[0][0]);
        EXPECT_EQ (&knobs[1]->getStyle(), &theme.knobStyles[0][1]);
    }
}
