#include "MyWidgetRig.h"
#include "widgets/MyLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
struct LookAndFeelFixture : ::testing::Test
{
    WidgetWindow window { 400, 300 };
    MyLookAndFeel myLook;
    PathLookAndFeel pathLook;
    juce::Component holder;
    juce::TextEditor editor, other;

    void SetUp() override
    {
        window.addAndMakeVisible (holder);
        holder.setBounds (0, 0, 400, 200);
        for (auto* e : { &editor, &other })
        {
            holder.addAndMakeVisible (*e);
            e->setLookAndFeel (&myLook);
        }
        editor.setBounds (10, 10, 200, 26);
        other.setBounds (10, 50, 200, 26);
        editor.setText ("120.00");
    }

    void TearDown() override
    {
        for (auto* e : { &editor, &other })
            e->setLookAndFeel (nullptr);
    }

    // What the look-and-feel fills the editor's background with, painted on its own.
    juce::Image background (juce::LookAndFeel_V4& look, juce::TextEditor& e)
    {
        juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g (image);
        look.fillTextEditorBackground (g, e.getWidth(), e.getHeight(), e);
        look.drawTextEditorOutline (g, e.getWidth(), e.getHeight(), e);
        return image;
    }
};
} // namespace

// With the design's values (radius 0, outline 0, one background in both states) an editor is a plain
// rectangle of 0xff323e44, focused or not, and no outline or focus ring is ever drawn.
TEST_F (LookAndFeelFixture, TextEditorsArePlainRectanglesOfTheThemeBackground)
{
    const juce::Colour fill (0xff323e44);
    myLook.applyTextStyle (editor);
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), juce::Colour (0xffcbced0));
    EXPECT_EQ (editor.getFont().getHeight(), 15.4f);

    for (const bool focused : { false, true })
    {
        if (focused)
        {
            window.takeFocus();
            editor.grabKeyboardFocus();
            ASSERT_TRUE (editor.hasKeyboardFocus (true));
        }
        const auto image = background (myLook, editor);
        for (const auto& [x, y] : { std::pair { 0, 0 }, { 199, 25 }, { 100, 0 }, { 0, 13 }, { 100, 25 } })
            EXPECT_TRUE (vbtest::nearColour (pixel (image, x, y), fill, 3)) << focused << " " << x << "," << y << " "
                                                                               << vbtest::colourAt (image, x, y);
    }
    saveSnapshot (editor, "MyLookAndFeel-TextEditor-focused");
}

// The focused colours go only to an enabled, editable editor with the focus inside it whose parent is
// enabled too.
TEST_F (LookAndFeelFixture, FocusedColoursNeedAnEnabledEditableFocusedEditor)
{
    window.takeFocus();
    editor.grabKeyboardFocus();
    ASSERT_TRUE (editor.hasKeyboardFocus (true));
    EXPECT_TRUE (MyLookAndFeel::showsFocusedColours (editor));
    EXPECT_FALSE (MyLookAndFeel::showsFocusedColours (other));

    editor.setReadOnly (true);
    EXPECT_FALSE (MyLookAndFeel::showsFocusedColours (editor));
    editor.setReadOnly (false);

    holder.setEnabled (false);
    EXPECT_FALSE (MyLookAndFeel::showsFocusedColours (editor));
    holder.setEnabled (true);

    editor.grabKeyboardFocus();
    editor.setEnabled (false);
    EXPECT_FALSE (MyLookAndFeel::showsFocusedColours (editor));
}

// Inside an alert window both look-and-feels keep the framework's background and bottom line; the
// path fields are otherwise one flat colour.
TEST_F (LookAndFeelFixture, AlertWindowEditorsAndPathFields)
{
    auto flat = background (pathLook, other);
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 199, 25 }, { 100, 25 } })
        EXPECT_EQ (pixel (flat, x, y), juce::Colour (PathLookAndFeel::background));

    juce::AlertWindow alert ("Tempo", "Enter a tempo", juce::MessageBoxIconType::NoIcon);
    alert.addTextEditor ("bpm", "120");
    auto* inAlert = alert.getTextEditor ("bpm");
    ASSERT_NE (inAlert, nullptr);
    inAlert->setSize (200, 26);
    inAlert->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff102030));
    inAlert->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xffa0b0c0));

    const auto mine = background (myLook, *inAlert);
    EXPECT_EQ (pixel (mine, 100, 10), juce::Colour (0xff102030));
    EXPECT_EQ (pixel (mine, 100, 25), juce::Colour (0xffa0b0c0));

    const auto path = background (pathLook, *inAlert);
    EXPECT_EQ (pixel (path, 100, 10), juce::Colour (PathLookAndFeel::background));
    EXPECT_EQ (pixel (path, 100, 25), juce::Colour (0xffa0b0c0));

    other.setLookAndFeel (&pathLook);
    other.setText ("/samples/loops/break 120.wav");
    saveSnapshot (other, "PathLookAndFeel-TextEditor");
}
