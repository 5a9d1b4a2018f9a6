/*
 * Drives the alert overlay inside the rig's editor with simulated clicks on its buttons, and
 * checks both what is shown and what the callbacks receive. The overlay has one alert component
 * that is refilled for each message; while it is showing, further messages queue up, and closing
 * it brings up the next. A confirmation carries a callback that gets true or false, a plain alert
 * carries none. Because of the queue, a test has to close what it opened before the next message
 * can show.
 */
#include "common/GuiHarness.h"
#include "common/OverlayEditor.h"

#include <gtest/gtest.h>

namespace
{
// The references are bound in declaration order, the overlay before the alert taken from it, and
// lead into the editor of the base rig, which is constructed first.
struct AlertRig : vbtest::OverlayEditorRig
{
    tq::AlertOverlay& overlay = editor.alertOverlay;
    tq::Alert& alert = overlay.getAlert();

    void clickCancel() { mouse.clickOn (alert.cancelButton); }
    void clickConfirm() { mouse.clickOn (alert.confirmButton); }
};
} // namespace

TEST (TqAlert, LayoutFromTheDialogStyle)
{
    vbtest::ThemeScope scope ("Light");
    AlertRig rig;
    auto& theme = *tq::Themes::getInstance().theme;
    // Expected values are computed from the live theme, so restyling it leaves this test valid;
    // changing a layout formula does not.
    const auto& s = theme.dialogStyles[0];
    const auto& cancel = theme.buttonStyles[0][0];
    rig.overlay.showAlert ("File Loading Error", "Some files could not be loaded.");

    EXPECT_FLOAT_EQ (rig.alert.buttonWidth, s.alertButtonWidth);
    // The margin counts above and below the button: a height of 24 with a margin of 3 gives 30.
    EXPECT_FLOAT_EQ (rig.alert.buttonHeight, cancel.height + 2 * cancel.marginY);
    EXPECT_FLOAT_EQ (rig.alert.margin, s.alertPadding);
    EXPECT_FLOAT_EQ (rig.alert.buttonY, s.alertHeight - rig.alert.buttonHeight - s.alertPadding);
    // Each part is cut to a whole number on its own, not rounded: 1.5 times a font size of 15 is
    // 22.5 and gives 22.
    EXPECT_EQ (rig.alert.messageEditor.getBounds(),
               juce::Rectangle<int> ((int) s.alertPadding, (int) (1.5f * theme.fontSize2), (int) (s.alertWidth - 2 * s.alertPadding),
                                     (int) (rig.alert.buttonY - 4 * s.alertPadding)));
    EXPECT_EQ (rig.alert.titleArea, juce::Rectangle<int> ((int) s.alertPadding, (int) (1.5f * s.alertPadding),
                                                          (int) (s.alertWidth - 2 * s.alertPadding), (int) theme.fontSize2));

    // Centred at the style's size; one centred "Close" button.
    EXPECT_EQ (rig.overlay.getFrame(), juce::Rectangle<float> ((603 - s.alertWidth) / 2, (420 - s.alertHeight) / 2, s.alertWidth, s.alertHeight));
    EXPECT_EQ (rig.alert.getBounds(), rig.overlay.getFrame().toNearestInt());
    EXPECT_EQ (rig.alert.cancelButton.text, "Close");
    EXPECT_FALSE (rig.alert.confirmButton.isVisible());
    EXPECT_EQ (rig.alert.cancelButton.getBounds(),
               juce::Rectangle<float> ((s.alertWidth - s.alertButtonWidth) / 2, rig.alert.buttonY, s.alertButtonWidth, rig.alert.buttonHeight).toNearestInt());
    EXPECT_EQ (rig.alert.messageEditor.getText(), "Some files could not be loaded.");
    EXPECT_TRUE (rig.alert.messageEditor.isReadOnly());

    // A confirmation: confirm on the left, "Cancel" on the right, 10 pixels apart, centred.
    rig.clickCancel();
    // Without the close above, this question would wait in the queue and the checks below would
    // still see the first alert.
    rig.overlay.showConfirm ("Audio Device Error", "Open the audio settings?", "Settings", [] (bool) {});
    const auto confirmBounds = rig.alert.confirmButton.getBounds();
    const auto cancelBounds = rig.alert.cancelButton.getBounds();
    EXPECT_EQ (rig.alert.confirmButton.text, "Settings");
    EXPECT_EQ (rig.alert.cancelButton.text, "Cancel");
    EXPECT_TRUE (rig.alert.confirmButton.isVisible());
    // Button edges are rounded to whole pixels, so the gap and the centre may each be off by one.
    EXPECT_NEAR (cancelBounds.getX() - confirmBounds.getRight(), 10, 1);
    EXPECT_NEAR ((confirmBounds.getX() + cancelBounds.getRight()) / 2.0, s.alertWidth / 2, 1);
    EXPECT_EQ (confirmBounds.getY(), juce::roundToInt (rig.alert.buttonY));
}

TEST (TqAlert, ConfirmationsAnswerExactlyOnceAfterTheOverlayHides)
{
    AlertRig rig;
    std::vector<bool> answers;
    bool hiddenWhenAnswered = false;
    const auto ask = [&]
    {
        rig.overlay.showConfirm ("Delete Boxes", "Delete the selected boxes?", "Delete", [&] (bool yes)
        {
            answers.push_back (yes);
            // Read inside the callback, since by the time the click returns the overlay would be
            // hidden in either order.
            hiddenWhenAnswered = ! rig.overlay.isVisible();
        });
    };

    ask();
    rig.clickCancel();
    EXPECT_EQ (answers, std::vector<bool> { false });
    EXPECT_TRUE (hiddenWhenAnswered);
    rig.clickCancel(); // a stray click on the hidden alert's button answers nothing more
    EXPECT_EQ (answers.size(), 1u);

    ask();
    rig.clickConfirm();
    EXPECT_EQ (answers, (std::vector<bool> { false, true }));

    // A plain alert after an answered confirmation never calls the old callback.
    rig.overlay.showAlert ("Save Error", "The project could not be saved.");
    rig.clickCancel();
    EXPECT_EQ (answers.size(), 2u);
    EXPECT_FALSE (rig.overlay.isVisible());

    // Clicking the dimmed area around an alert does nothing.
    rig.overlay.showAlert ("Save Error", "The project could not be saved.");
    rig.mouse.click ({ 5, 5 });
    EXPECT_TRUE (rig.overlay.isVisible());
    rig.clickCancel();
}

TEST (TqAlert, ASecondAlertWaitsForTheFirstInsteadOfReplacingIt)
{
    // A second alert once replaced the first: a project that did not open at start-up was gone
    // unread when the "Audio Device Error" question came, and a replaced question was declined
    // without being shown.
    AlertRig rig;
    juce::StringArray log;
    // The name is captured by value because the callback runs after this call has returned; the
    // log is shared by reference.
    const auto answer = [&] (const juce::String& who) { return [&log, who] (bool yes) { log.add (who + (yes ? " yes" : " no")); }; };
    rig.overlay.showAlert ("File Loading Error", "first");
    rig.overlay.showConfirm ("Audio Device Error", "second", "Settings", answer ("second"));
    rig.overlay.showAlert ("Settings File Set Aside", "third");
    rig.overlay.showAlert ("File Loading Error", "first"); // the same words again tell nothing more
    rig.overlay.showAlert ("Settings File Set Aside", "third");
    EXPECT_EQ (rig.alert.title, "File Loading Error");
    // Of the five messages one is showing and two were dropped as repeats, one matching the alert
    // on show and one matching a waiting alert. The count leaves out the one showing.
    EXPECT_EQ (rig.overlay.getNumWaiting(), 2);
    EXPECT_TRUE (log.isEmpty());

    // Each shows in turn, once the one before is closed (and answered).
    rig.clickCancel();
    ASSERT_TRUE (rig.overlay.isVisible());
    EXPECT_EQ (rig.alert.title, "Audio Device Error");
    EXPECT_EQ (rig.alert.confirmButton.text, "Settings");
    rig.clickConfirm();
    EXPECT_EQ (log, juce::StringArray ({ "second yes" }));
    ASSERT_TRUE (rig.overlay.isVisible());
    EXPECT_EQ (rig.alert.title, "Settings File Set Aside");
    EXPECT_EQ (rig.alert.messageEditor.getText(), "third");
    rig.clickCancel();
    EXPECT_FALSE (rig.overlay.isVisible());
    EXPECT_EQ (rig.overlay.getNumWaiting(), 0);

    // A question asked from an answer waits behind what was already waiting.
    rig.overlay.showConfirm ("Reload Project", "fourth", "Reload", [&] (bool yes)
    {
        log.add (juce::String ("fourth ") + (yes ? "yes" : "no"));
        rig.overlay.showConfirm ("Reload Project", "sixth", "Reload", answer ("sixth"));
    });
    rig.overlay.showAlert ("Save Error", "fifth");
    // Confirming the fourth runs its callback, which queues the sixth while the fifth is already
    // waiting, so the fifth shows next.
    rig.clickConfirm();
    EXPECT_EQ (rig.alert.title, "Save Error");
    rig.clickCancel();
    EXPECT_EQ (rig.alert.messageEditor.getText(), "sixth");
    rig.clickCancel();
    EXPECT_EQ (log, juce::StringArray ({ "second yes", "fourth yes", "sixth no" }));
    EXPECT_FALSE (rig.overlay.isVisible());

    // Questions still showing or waiting when the overlay goes are declined, never left waiting.
    {
        tq::AlertOverlay overlay;
        overlay.showAlert ("Save Error", "shown");
        overlay.showConfirm ("Delete Boxes", "waiting", "Delete", answer ("waiting"));
    }
    // The three answers above hold places 0 to 2, and the plain alert logs nothing, so the waiting
    // question writes entry 3 as the overlay is destroyed. StringArray gives an empty string for
    // an index out of range, so a missing answer fails the check without a crash.
    EXPECT_EQ (log[3], "waiting no");
    {
        tq::AlertOverlay overlay;
        overlay.showConfirm ("Audio Device Error", "showing", "Settings", answer ("showing"));
    }
    EXPECT_EQ (log[4], "showing no");
}

TEST (TqAlert, LongMessagesWrapAndScrollButCannotBeEdited)
{
    AlertRig rig;
    rig.editor.setWantsKeyboardFocus (true);
    juce::String longText;
    // The text has no line breaks of its own, so height beyond one line comes from wrapping.
    for (int i = 0; i < 40; ++i)
        longText << "/home/user/Samples/Drums/kick " << i << ".wav could not be read. ";
    rig.overlay.showAlert ("File Loading Error", longText);
    auto& editor = rig.alert.messageEditor;
    EXPECT_TRUE (editor.isMultiLine());
    EXPECT_TRUE (editor.isReadOnly());
    EXPECT_GT (editor.getTextHeight(), editor.getHeight()) << "wrapped onto more lines than fit: it scrolls";
    // Wrapping must also leave nothing to scroll sideways.
    EXPECT_LE (editor.getTextWidth(), editor.getWidth());
    editor.keyPressed (juce::KeyPress ('x', {}, 'x'));
    editor.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (editor.getText(), longText);
    rig.clickCancel();
}

TEST (TqAlert, SnapshotsInBothThemes)
{
    vbtest::ThemeScope scope ("Light");
    AlertRig rig;
    for (const auto& name : vbtest::themeNames())
    {
        // The theme changes before the alert is shown, and the rig lives on through the loop, so
        // the same overlay has to take up each theme in turn.
        scope.select (name);
        rig.overlay.showAlert ("File Loading Error", "The file \"kick 01.wav\" could not be loaded: it is not an audio file the program reads.");
        const auto image = vbtest::saveSnapshot (rig.editor, "tqgui", "alert-" + name.toLowerCase());
        const auto& style = tq::Themes::getInstance().theme->dialogStyles[0];
        // The dim colour over the editor's background at a corner; the alert's fill inside it.
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (2, 2),
                                         tq::Themes::getInstance().theme->colors[3].overlaidWith (style.overlayColor), 3))
            << name << " " << vbtest::colourAt (image, 2, 2);
        // The point 4 pixels in from the left and 20 up from the bottom lies beside the centred
        // button, where the bare fill shows.
        const auto frame = rig.overlay.getFrame();
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt ((int) frame.getX() + 4, (int) frame.getBottom() - 20), style.fillColor, 3))
            << name << " " << vbtest::colourAt (image, (int) frame.getX() + 4, (int) frame.getBottom() - 20);
        // Left open, this alert would keep the confirmation waiting, and the next snapshot would
        // show the wrong one.
        rig.clickCancel();

        rig.overlay.showConfirm ("Audio Device Error", "The audio device could not be opened. Open the audio settings?", "Settings", [] (bool) {});
        vbtest::saveSnapshot (rig.editor, "tqgui", "confirm-" + name.toLowerCase());
        // Closing leaves the queue empty for the next theme's alert.
        rig.clickCancel();
    }
}
