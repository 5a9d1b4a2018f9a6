#include "common/GuiHarness.h"
#include "dialogs/ModalsEditor.h"
#include "editor/KrAudioProcessorEditor.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include <gtest/gtest.h>

// How the Edit Box dialog shows which sections take input: the controls that do not apply to the
// selection are dimmed, labels and fields alike, in both themes, and a field that takes input is
// plainly a field. Measured as contrast ratios of what is painted against the sections' grey.
TEST (EditBoxLook, WhatDoesNotApplyIsPlainlyDimmedAndAnEnabledFieldPlainlyAField)
{
    vbtest::EditorHarness h;
    vbtest::ThemeScope scope;
    auto& editor = dynamic_cast<KrAudioProcessorEditor&> (h.editor());
    auto& c = editor.modalsEditor.editBoxContent;
    auto& context = h.context();
    h.settings().setProperty (IDs::pageNo, 0, nullptr);
    context.selectionActive = true;
    context.selectionLeft = context.selectionTop = context.selectionRight = context.selectionBottom = 0;

    // A label: the part of its row left of its field, found once the dialog is laid out.
    struct Label
    {
        const juce::Component& section;
        int row, width = 95;
        juce::Rectangle<int> area() const { return { section.getX() + 15, section.getY() + 30 + 28 * (row - 1), width, 25 }; }
    };
    const struct
    {
        const char* what;
        const char* box;
        juce::Component& enabled;
        Label enabledLabel;
        juce::Component& disabled;
        Label disabledLabel;
        juce::Component& disabledCheckBox;
    } cases[] {
        { "loops-only", R"({"type": 6, "name": "Groove"})", c.obpmField, { c.loopPanel, 3 }, c.chokeField, { c.samplePanel, 1 }, c.velocityCheckbox },
        { "samples-only", R"({"type": 5, "name": "Hit"})", c.chokeField, { c.samplePanel, 1 }, c.groupSelect, { c.loopPanel, 1 }, c.loopCheckbox },
        { "note-box", R"({"type": 1, "note": 36})", c.outputSelect, { c.commonPanel, 3, 70 }, c.instrumentSelect, { c.commonPanel, 4, 70 }, c.loopCheckbox },
    };

    for (const auto& theme : vbtest::themeNames())
    {
        h.setTheme (theme);
        for (const auto& test : cases)
        {
            SCOPED_TRACE (theme + " " + test.what);
            context.getBoxVar (1) = juce::JSON::parse (test.box);
            h.processor().openEditBoxDialog();
            ASSERT_TRUE (test.enabled.isEnabled());
            ASSERT_FALSE (test.disabled.isEnabled());
            vbtest::saveSnapshot (editor, "dialogs", "edit-box-look-" + juce::String (test.what) + "-" + theme);
            const auto shot = vbtest::snapshot (c);

            const auto greyOf = [&shot] (const juce::Component& section)
            {
                return shot.getPixelAt (section.getX() + 6, section.getBounds().getCentreY());
            };
            const auto grey = greyOf (c.samplePanel);
            ASSERT_EQ (greyOf (c.loopPanel), grey);
            ASSERT_EQ (greyOf (c.commonPanel), grey);
            const auto contrastIn = [&] (juce::Rectangle<int> area)
            {
                return vbtest::contrastRatio (vbtest::inkColour (shot, area, grey), grey);
            };

            const auto enabledLabel = contrastIn (test.enabledLabel.area());
            const auto disabledLabel = contrastIn (test.disabledLabel.area());
            // A field's body (blank: every field opens so) and the middle of its top edge, clear of
            // a drop-down's arrow.
            const auto bodyOf = [&] (const juce::Component& field)
            {
                const auto b = field.getBounds();
                return vbtest::contrastRatio (shot.getPixelAt (b.getX() + 6, b.getCentreY()), grey);
            };
            const auto edgeOf = [&] (const juce::Component& field)
            {
                const auto b = field.getBounds();
                return contrastIn (b.withTrimmedLeft (b.getWidth() / 3).withWidth (b.getWidth() / 3).withHeight (2));
            };

            EXPECT_GE (enabledLabel, 4.5) << "the label of a control that takes input reads as text";
            EXPECT_LE (disabledLabel, 3.0) << "the label of a control that takes none is dimmed";
            EXPECT_LE (contrastIn (test.disabledCheckBox.getBounds()), 3.0) << "so is a check box that takes none";
            // The Light theme's fields: white in a frame on 0xffe4e4e4 (1.27:1), disabled 0xffeeeeee (1.10:1).
            EXPECT_GE (bodyOf (test.enabled), 1.2) << "a field that takes input stands out of its section";
            EXPECT_GE (edgeOf (test.enabled), 1.2);
            EXPECT_LE (bodyOf (test.disabled), 1.15) << "a field that takes none fades into its section";
            EXPECT_LE (edgeOf (test.disabled), 1.3);
            c.cancelButton.onClick();
        }
    }
}
