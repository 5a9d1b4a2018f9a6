#include "common/GuiHarness.h"
#include "tqgui/Fonts.h"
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
    vbtest::pumpMessages (30);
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
    field.editor.insertTextAtCaret ("d");
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return changes.size() == 2; }));
    EXPECT_EQ (changes, (std::vector<juce::String> { "abc", "abcd" }));
    EXPECT_EQ (field.getText(), "abcd");

    // Restyling (forced, a theme switch, a resize) keeps the text and reports nothing.
    field.updateStyle (true);
    scope.select ("Dark");
    vbtest::snapshot (field);
    field.setBounds (0, 0, 200, 30);
    vbtest::pumpMessages (30);
    EXPECT_EQ (changes.size(), 2u);
    EXPECT_EQ (field.getText(), "abcd");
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
    EXPECT_EQ (field.editor.getBounds(), juce::Rectangle<int> ((int) s.paddingX, (int) s.offsetTop, 160 - (int) (2 * s.paddingX),
                                                               22 - (int) (s.offsetTop - s.offsetBottom)));
    EXPECT_EQ (field.editor.getY(), -3) << "the default theme lifts the editor 3 pixels above the box";

    field.fieldState = 1;
    field.editor.setEnabled (false);
    field.updateStyle (true);
    EXPECT_EQ (&field.getStyle(), &tq::Themes::getInstance().light.textFieldStyles[0][1]);

    // Sizes clamp; bold and italic faces and underlines give way to the family's regular face.
    struct Case { tq::ThemeFont face; float size; bool underline; float height; const juce::Font& expected; };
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
            y += 28;
        }
        juce::Image image (juce::Image::ARGB, 200, 120, true);
        juce::Graphics g (image);
        g.fillAll (tq::Themes::getInstance().theme->colors[3]);
        sheet.paintEntireComponent (g, false);
        vbtest::saveSnapshot (image, "tqgui", "textfields-" + name.toLowerCase());
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (180, 17), filled.getStyle().fillColor, 4)) << vbtest::colourAt (image, 180, 17);
    }
}
