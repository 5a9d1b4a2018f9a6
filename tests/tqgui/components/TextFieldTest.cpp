/*
 * Checks that a tq::TextField passes on the events of the juce::TextEditor inside it, takes its
 * look from the current theme and lets its caret blink only with the focus. Text changes reach the
 * callback through the message queue, so the tests pump messages before they count reports, while
 * the key and focus handlers are called directly. The style comes from the theme's table by
 * variant and fieldState, and the tests compare addresses to prove which record is in use. The
 * caret test needs a real desktop window, since only a showing component can take the keyboard
 * focus.
 */
#include "common/GuiHarness.h"
#include "tqgui/Fonts.h"
#include "tqgui/components/FocusedCaret.h"
#include "tqgui/components/TextField.h"

#include <gtest/gtest.h>

TEST (TqTextField, CallbacksForwardTheEditorsEventsAndRestylingNeverNotifies)
{
    vbtest::ThemeScope scope ("Light");
    tq::TextField field (tq::Theme::textFieldFramed);
    field.setBounds (0, 0, 160, 22);
    std::vector<juce::String> changes;
    int returns = 0, escapes = 0, focusLosses = 0;

    // Without callbacks, the editor's events go nowhere (and nothing breaks).
    field.editor.insertTextAtCaret ("ab");
    // Delivers the queued report for "ab" while no callback is set. Left in the queue, it could
    // arrive after onTextChange is assigned and count as the first change.
    vbtest::pumpMessages (30);
    // Calling an empty std::function throws, so these three calls also prove that the field has
    // put its own handlers into the editor.
    field.editor.onReturnKey();
    field.editor.onEscapeKey();
    field.editor.onFocusLost();

    field.onTextChange = [&] (const juce::String& text) { changes.push_back (text); };
    field.onReturnKey = [&] { ++returns; };
    field.onEscapeKey = [&] { ++escapes; };
    field.onFocusLost = [&] { ++focusLosses; };

    // Typing reports the whole text after each change.
    field.editor.insertTextAtCaret ("c");
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return changes.size() == 1; }));
    // Inserted only after the first report has arrived; with both inserts in the queue together,
    // each report could already read "abcd".
    field.editor.insertTextAtCaret ("d");
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return changes.size() == 2; }));
    EXPECT_EQ (changes, (std::vector<juce::String> { "abc", "abcd" }));
    EXPECT_EQ (field.getText(), "abcd");

    // Restyling (forced, a theme switch, a resize) keeps the text and reports nothing.
    field.updateStyle (true);
    scope.select ("Dark");
    // Painting under the new theme and then resizing give the field two more occasions to restyle
    // itself.
    vbtest::snapshot (field);
    field.setBounds (0, 0, 200, 30);
    // A wrong report would still be in the queue, so the count means something only after pumping.
    vbtest::pumpMessages (30);
    EXPECT_EQ (changes.size(), 2u);
    EXPECT_EQ (field.getText(), "abcd");
    // The same address, not just equal values: the field now uses the dark theme's own record for
    // variant 0, state 0.
    EXPECT_EQ (&field.getStyle(), &tq::Themes::getInstance().dark.textFieldStyles[0][0]);
    EXPECT_EQ (field.editor.findColour (juce::TextEditor::textColourId), field.getStyle().textColor);

    field.editor.onReturnKey();
    field.editor.onEscapeKey();
    field.editor.onFocusLost();
    EXPECT_EQ (returns, 1);
    EXPECT_EQ (escapes, 1);
    EXPECT_EQ (focusLosses, 1);
}

TEST (TqTextField, LayoutDisabledStateAndTheEditorFont)
{
    vbtest::ThemeScope scope ("Light");
    tq::TextField field (tq::Theme::textFieldFramed);
    field.setBounds (0, 0, 160, 22);
    const auto& s = field.getStyle();
    // The doubled padding is cut to a whole number after the multiplication: a paddingX of 2.5
    // would give x = 2 and take 5 from the width, not 4. A negative offsetTop moves the editor up
    // and adds to its height.
    EXPECT_EQ (field.editor.getBounds(), juce::Rectangle<int> ((int) s.paddingX, (int) s.offsetTop, 160 - (int) (2 * s.paddingX),
                                                               22 - (int) (s.offsetTop - s.offsetBottom)));
    EXPECT_EQ (field.editor.getY(), -3) << "the default theme lifts the editor 3 pixels above the box";

    field.fieldState = 1;
    field.editor.setEnabled (false);
    // The state is a plain member and the editor is disabled separately, so the forced update
    // comes last to apply record [0][1].
    field.updateStyle (true);
    EXPECT_EQ (&field.getStyle(), &tq::Themes::getInstance().light.textFieldStyles[0][1]);

    // Sizes clamp; bold and italic faces and underlines give way to the family's regular face.
    struct Case { tq::ThemeFont face; float size; bool underline; float height; const juce::Font& expected; };
    // Heights are held between 0.1 and 10000, so 0 becomes 0.1 and 20000 becomes 10000, while 15.3
    // passes unchanged. The bold and italic rows expect the regular face of the same family.
    const Case cases[] = {
        { tq::ThemeFont::robotoMonoRegular, 15.3f, false, 15.3f, tq::Fonts::robotoMonoRegular() },
        { tq::ThemeFont::robotoMonoBold, 0.0f, false, 0.1f, tq::Fonts::robotoMonoRegular() },
        { tq::ThemeFont::robotoBold, 20000.0f, false, 10000.0f, tq::Fonts::robotoRegular() },
        { tq::ThemeFont::robotoItalic, 12.0f, false, 12.0f, tq::Fonts::robotoRegular() },
        { tq::ThemeFont::robotoRegular, 12.0f, true, 12.0f, tq::Fonts::robotoRegular() },
    };
    for (const auto& c : cases)
    {
        tq::TextFieldStyle style;
        style.font = tq::themeFont (c.face);
        style.fontSize = c.size;
        style.font.setUnderline (c.underline);
        style.horizontalScale = 0.9f;
        style.kerning = 0.02f;
        const auto font = tq::TextField::editorFont (style);
        EXPECT_FLOAT_EQ (font.getHeight(), c.height);
        // Compares the typeface objects themselves, so a bold face of the same family would not
        // pass.
        EXPECT_EQ (font.getTypefacePtr(), c.expected.getTypefacePtr()) << font.getTypefaceName() << " " << font.getTypefaceStyle();
        EXPECT_FALSE (font.isUnderlined());
        EXPECT_FLOAT_EQ (font.getHorizontalScale(), 0.9f);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.02f);
    }
}

TEST (TqTextField, SnapshotsInBothThemes)
{
    vbtest::ThemeScope scope;
    for (const auto& name : vbtest::themeNames())
    {
        scope.select (name);
        juce::Component sheet;
        sheet.setBounds (0, 0, 200, 120);
        // Created after the theme is selected and after the sheet, so they start in the right
        // theme and leave the sheet before it is destroyed.
        tq::TextField filled (tq::Theme::textFieldFramed), empty (tq::Theme::textFieldFramed), off (tq::Theme::textFieldFramed),
            plain (tq::Theme::textFieldPlain);
        filled.editor.setText ("120.00", false);
        empty.setPlaceholder ("Search...");
        off.editor.setText ("disabled", false);
        off.fieldState = 1;
        off.editor.setEnabled (false);
        off.updateStyle (true);
        plain.editor.setText ("plain field", false);
        int y = 6;
        for (auto* field : { &filled, &empty, &off, &plain })
        {
            field->setBounds (10, y, 180, 22);
            sheet.addAndMakeVisible (field);
            // Fields 22 high with a 6 pixel gap: they start at y = 6, 34, 62 and 90 and end at
            // 112, inside the 120 high sheet.
            y += 28;
        }
        juce::Image image (juce::Image::ARGB, 200, 120, true);
        juce::Graphics g (image);
        g.fillAll (tq::Themes::getInstance().theme->colors[3]);
        sheet.paintEntireComponent (g, false);
        vbtest::saveSnapshot (image, "tqgui", "textfields-" + name.toLowerCase());
        // The first field covers x 10 to 190 and y 6 to 28, so (180, 17) is at half height near
        // its right end, clear of the short text "120.00".
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (180, 17), filled.getStyle().fillColor, 4)) << vbtest::colourAt (image, 180, 17);
    }
}

namespace vbtest
{
void tolerateBareXServer(); // the harness's X error handler for a display without a window manager
}

// A field's caret blinks only while the field has the keyboard focus: an unfocused field keeps no
// timer running, a focused one shows its caret and blinks, and the focus moving on stops it again.
TEST (TqTextField, TheCaretBlinksOnlyWhileTheFieldHasTheFocus)
{
    vbtest::ThemeScope scope ("Dark");
    vbtest::tolerateBareXServer();
    juce::Component window;
    tq::TextField first (tq::Theme::textFieldFramed), second (tq::Theme::textFieldFramed);
    window.setBounds (100, 100, 200, 60);
    first.setBounds (0, 0, 160, 22);
    second.setBounds (0, 30, 160, 22);
    window.addAndMakeVisible (first);
    window.addAndMakeVisible (second);
    window.addToDesktop (0);
    window.setVisible (true);
    // grabKeyboardFocus works only on a component that is showing, and a desktop window may take a
    // moment to appear.
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return window.isShowing(); }, 2000));
    first.editor.setText ("120", false);
    second.editor.setText ("90", false);

    // Searches the editor's children depth first, because the caret is nested somewhere below the
    // editor. The inner function is a std::function so that it can call itself. The result is null
    // if there is no caret, and otherwise a borrowed pointer: the editor keeps ownership.
    auto caretOf = [] (tq::TextField& field) -> tq::FocusedCaret*
    {
        std::function<tq::FocusedCaret* (juce::Component&)> find = [&] (juce::Component& c) -> tq::FocusedCaret*
        {
            for (auto* child : c.getChildren())
            {
                if (auto* caret = dynamic_cast<tq::FocusedCaret*> (child))
                    return caret;
                if (auto* caret = find (*child))
                    return caret;
            }
            return nullptr;
        };
        return find (field.editor);
    };
    auto* caretOne = caretOf (first);
    auto* caretTwo = caretOf (second);
    ASSERT_NE (caretOne, nullptr) << "the field's look makes the caret";
    ASSERT_NE (caretTwo, nullptr);
    // Gives a timer that was started by mistake the time to show itself.
    vbtest::pumpMessages (50);
    EXPECT_FALSE (caretOne->isBlinking() || caretTwo->isBlinking()) << "no focus, no timer";
    EXPECT_FALSE (caretOne->isVisible() || caretTwo->isVisible());

    first.editor.grabKeyboardFocus();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return first.editor.hasKeyboardFocus (false); }, 2000));
    EXPECT_TRUE (caretOne->isBlinking());
    EXPECT_TRUE (caretOne->isVisible()) << "shown at once";
    // The focus has not moved, so only the blinking can have hidden the caret.
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return ! caretOne->isVisible(); }, 2000)) << "it blinks";
    EXPECT_FALSE (caretTwo->isBlinking());

    second.editor.grabKeyboardFocus();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return second.editor.hasKeyboardFocus (false); }, 2000));
    EXPECT_FALSE (caretOne->isBlinking()) << "the focus left: its timer stops";
    // Holds wherever in its blink the caret was: losing the focus must hide it, not merely freeze
    // it.
    EXPECT_FALSE (caretOne->isVisible());
    EXPECT_TRUE (caretTwo->isBlinking());
    // Takes the window off the screen before the fields inside it are destroyed.
    window.removeFromDesktop();
}
