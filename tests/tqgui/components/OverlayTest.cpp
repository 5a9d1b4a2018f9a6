/*
 * Checks how tq::Panel follows the theme, and the overlays that an editor carries above its
 * content. show() puts a caller's component on the overlay, and close() takes it off again and
 * runs onClose, which is used up by that call. The widget overlay closes on an outside press
 * unless told otherwise; the dialog overlay draws a frame around centred content and stays until
 * code closes it. The shown components are locals of the tests, so they stay the caller's to
 * destroy. Geometry is checked with numbers, looks with snapshots.
 */
#include "common/GuiHarness.h"
#include "common/OverlayEditor.h"
#include "tqgui/components/Panel.h"

#include <gtest/gtest.h>

namespace
{
// Counts the presses that reach it, which tells a delivered press from one that the overlay kept.
// The white fill makes it visible in the snapshots.
struct Clicks : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
    int presses = 0;
};

using EditorRig = vbtest::OverlayEditorRig;
} // namespace

TEST (TqPanel, PaintsItsVariantAndRestylesAfterAThemeSwitch)
{
    vbtest::ThemeScope scope ("Light");
    auto& themes = tq::Themes::getInstance();
    tq::Panel panel (tq::Panel::Grey);
    panel.setBounds (0, 0, 80, 40);
    EXPECT_TRUE (vbtest::nearColour (vbtest::snapshot (panel).getPixelAt (40, 20), themes.light.panelStyles[3].fillColor));
    scope.select ("Dark");
    // Nothing was called on the panel since the switch, so it must look its style up in the
    // current theme and not hold on to the light one.
    EXPECT_TRUE (vbtest::nearColour (vbtest::snapshot (panel).getPixelAt (40, 20), themes.dark.panelStyles[3].fillColor));
    EXPECT_EQ (&panel.getStyle(), &themes.dark.panelStyles[3]);
    panel.setVariant (tq::Panel::SquareEdge);
    EXPECT_EQ (&panel.getStyle(), &themes.dark.panelStyles[1]);

    // Every variant, both themes, for the eye.
    for (const auto& name : vbtest::themeNames())
    {
        scope.select (name);
        juce::Component sheet;
        // Nine panels of 60 with gaps of 10: the last one starts at 570 and ends at 630, which
        // leaves a margin of 10.
        sheet.setBounds (0, 0, 9 * 70 + 10, 70);
        juce::OwnedArray<tq::Panel> panels;
        for (int v = 0; v < 9; ++v)
        {
            auto* p = panels.add (new tq::Panel ((tq::Panel::Variant) v));
            p->setBounds (10 + v * 70, 10, 60, 50);
            sheet.addAndMakeVisible (p);
        }
        juce::Image image (juce::Image::ARGB, sheet.getWidth(), sheet.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (tq::Themes::getInstance().theme->colors[3]);
        sheet.paintEntireComponent (g, false);
        vbtest::saveSnapshot (image, "tqgui", "panels-" + name.toLowerCase());
    }
}

TEST (TqOverlay, ShowCloseAndOnClose)
{
    EditorRig rig;
    auto& overlay = rig.editor.widgetOverlay;
    Clicks list;
    int closes = 0;

    // A fractional rectangle: bounds rounded, shadow at the exact floats.
    overlay.onClose = [&] { ++closes; };
    overlay.show (&list, 20.4f, 30.6f, 100.5f, 80.2f);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), rig.editor.getLocalBounds());
    EXPECT_EQ (list.getParentComponent(), &overlay);
    // 20.4 goes to 20, 30.6 to 31 and 80.2 to 80. The width 100.5 is a tie, so the expected value
    // is left to JUCE's own rounding.
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (20, 31, juce::roundToInt (100.5f), 80));
    EXPECT_EQ (overlay.getShownRectangle(), juce::Rectangle<float> (20.4f, 30.6f, 100.5f, 80.2f));
    vbtest::saveSnapshot (rig.editor, "tqgui", "widget-overlay");

    // A press on the shown component reaches it; one outside closes the overlay once.
    rig.mouse.click ({ 50, 50 });
    EXPECT_EQ (list.presses, 1);
    EXPECT_EQ (closes, 0);
    // Well outside the shown rectangle, which ends near (121, 111).
    rig.mouse.click ({ 400, 300 });
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (list.getParentComponent(), nullptr) << "taken off, not deleted";
    EXPECT_EQ (closes, 1);
    overlay.close();
    EXPECT_EQ (closes, 1) << "onClose was cleared by the first close";

    // Closing an overlay that shows nothing still calls a set onClose once.
    overlay.onClose = [&] { ++closes; };
    overlay.close();
    EXPECT_EQ (closes, 2);

    // Without closeOnOutsideClick, outside presses are swallowed.
    overlay.show (&list, 20, 30, 100, 80, false);
    // The press neither closes the overlay nor reaches the list, whose count stays at 1.
    rig.mouse.click ({ 400, 300 });
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (list.presses, 1);
    overlay.close();
}

TEST (TqOverlay, WidgetsFindTheirEditorsOverlaysAlsoInsideAStandaloneWindow)
{
    // The standalone program puts the editor inside its window's content: the top-level component is
    // the window, not the editor.
    EditorRig rig;
    juce::DocumentWindow window ("Velbrook", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    juce::Component holder;
    holder.setSize (rig.editor.getWidth(), rig.editor.getHeight());
    holder.addAndMakeVisible (rig.editor);
    // The holder is a local, so the window must not own it and delete it.
    window.setContentNonOwned (&holder, true);

    juce::Component group, widget;
    group.addAndMakeVisible (widget);
    rig.editor.content.addAndMakeVisible (group);
    // Makes sure the case is the one meant: a lookup that asks only the top-level component would
    // get the window and miss the editor.
    ASSERT_EQ (widget.getTopLevelComponent(), &window);

    EXPECT_EQ (tq::findWidgetOverlay (widget), &rig.editor.widgetOverlay);
    EXPECT_EQ (tq::findDialogOverlay (widget), &rig.editor.dialogOverlay);
    EXPECT_EQ (tq::findAlertOverlay (widget), &rig.editor.alertOverlay);
    // The search has to begin with the component it is given, since here that is the editor
    // itself.
    EXPECT_EQ (tq::findWidgetOverlay (rig.editor), &rig.editor.widgetOverlay);
    EXPECT_EQ (rig.editor.widgetOverlay.getComponentID(), "WidgetOverlay");
    EXPECT_EQ (rig.editor.dialogOverlay.getComponentID(), "DialogOverlay");
    EXPECT_EQ (rig.editor.alertOverlay.getComponentID(), "AlertOverlay");

    // Outside an editor there is nothing to open in.
    juce::Component loose, inner;
    loose.addAndMakeVisible (inner);
    EXPECT_EQ (tq::findWidgetOverlay (inner), nullptr);

    // Taken apart from the outside in: the window lets go of the holder, then the holder of the
    // editor, before the locals are destroyed.
    window.clearContentComponent();
    holder.removeChildComponent (&rig.editor);
}

TEST (TqDialog, FrameAroundCentredContent)
{
    vbtest::ThemeScope scope ("Light");
    EditorRig rig; // 603 x 420
    auto& overlay = rig.editor.dialogOverlay;
    const auto& s = overlay.getDialog().getStyle();
    Clicks content;

    overlay.showDialog (&content, 300.0f, 200.0f, "Project Info");
    const float b = s.borderWidth, t = s.titleBarHeight;
    // Centred in the editor: (603 - 300) / 2 = 151.5 and (420 - 200) / 2 = 110. The odd width puts
    // x on a half pixel.
    EXPECT_EQ (content.getBounds(), juce::Rectangle<float> (151.5f, 110, 300, 200).toNearestInt());
    // The border goes around the content and the title bar above it. Upwards the border counts in
    // whole pixels only: with a border of 1.5 the frame would start 1.5 to the left but just 1
    // higher, besides the bar.
    EXPECT_EQ (overlay.getFrame(), juce::Rectangle<float> (151.5f - b, 110.0f - t - (float) (int) b, 2 * b + 300, t + 200 + 2 * b + s.cornerRadius));
    EXPECT_EQ (overlay.getDialog().getBounds(), overlay.getFrame().toType<int>().expanded (1));
    // Both sizes are 2 more than the frame's, in line with the bounds, which reach one pixel past
    // it on each side.
    EXPECT_FLOAT_EQ (overlay.getDialog().width, 2 * b + 302);
    EXPECT_FLOAT_EQ (overlay.getDialog().height, 2 * b + 202 + s.cornerRadius + t);
    EXPECT_TRUE (overlay.getDialog().hasTitleBar());
    vbtest::saveSnapshot (rig.editor, "tqgui", "dialog-light");
    scope.select ("Dark");
    vbtest::saveSnapshot (rig.editor, "tqgui", "dialog-dark");

    // Clicks inside reach the content; a click on the dimmed area does nothing: only the content's
    // owner closes the dialog, which runs onClose once.
    int closes = 0;
    overlay.onClose = [&] { ++closes; };
    rig.mouse.click ({ 300, 200 });
    EXPECT_EQ (content.presses, 1);
    rig.mouse.click ({ 5, 5 });
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (content.getParentComponent(), &overlay);
    EXPECT_EQ (closes, 0);
    // The content is passed in to name the dialog to close, and it is taken off like any shown
    // component, not deleted.
    overlay.closeDialog (&content);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (content.getParentComponent(), nullptr);
    EXPECT_EQ (closes, 1);

    // No title: no bar, and the frame is not raised by its height.
    overlay.showDialog (&content, 300.0f, 200.0f, {});
    EXPECT_FALSE (overlay.getDialog().hasTitleBar());
    EXPECT_FLOAT_EQ (overlay.getFrame().getY(), 110.0f - (float) (int) b);
    // The same sum as with a title, less the bar's height.
    EXPECT_FLOAT_EQ (overlay.getDialog().height, 2 * b + 202 + s.cornerRadius);
    overlay.close();

    // A content below the minimum keeps its size, centred in a frame of the minimum size.
    overlay.showDialog (&content, 60.0f, 30.0f, "Tiny");
    // (603 - 60) / 2 = 271.5 and (420 - 30) / 2 = 195: centring uses the content's own size, not
    // the minimum.
    EXPECT_EQ (content.getBounds(), juce::Rectangle<float> (271.5f, 195, 60, 30).toNearestInt());
    EXPECT_GE (overlay.getFrame().getWidth(), s.defaultWidth - 2 + 2 * b);
    // The content sits on whole pixels while the frame keeps its fractions, so the centres may
    // differ slightly.
    EXPECT_NEAR (overlay.getFrame().getCentreX(), content.getBounds().toFloat().getCentreX(), 1.0f);
    EXPECT_TRUE (overlay.getFrame().contains (content.getBounds().toFloat()));
    vbtest::saveSnapshot (rig.editor, "tqgui", "dialog-small-content-dark");
    overlay.close();
}
