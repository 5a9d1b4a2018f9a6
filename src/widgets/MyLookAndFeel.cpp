/*
 * Supplies two looks for text editors: a rounded box whose colours follow the focus, and a flat
 * fill. The framework calls the fill, outline and caret methods while it paints and sets up an
 * editor. Both looks do all their box drawing in the fill step, so the outline step is left empty.
 */
#include "widgets/MyLookAndFeel.h"
#include "tqgui/components/FocusedCaret.h"

namespace
{
bool insideAlertWindow (const juce::TextEditor& editor)
{
    // Only the direct parent counts; an editor nested deeper in an alert window is treated as an
    // ordinary one.
    return dynamic_cast<const juce::AlertWindow*> (editor.getParentComponent()) != nullptr;
}

} // namespace

bool MyLookAndFeel::showsFocusedColours (const juce::TextEditor& editor)
{
    const auto* parent = editor.getParentComponent();
    return editor.isEnabled() && (parent == nullptr || parent->isEnabled()) && editor.hasKeyboardFocus (true)
           && ! editor.isReadOnly();
}

// textEditor is a copy taken from theme, so theme has to be declared before it.
MyLookAndFeel::MyLookAndFeel() : textEditor (theme.textEditor) {}

void MyLookAndFeel::applyTextStyle (juce::TextEditor& editor) const
{
    // In JUCE this font and colour apply to text added later, so style an editor before filling
    // it.
    editor.setFont (textEditor.font.withHeight (textEditor.fontSize));
    editor.setColour (juce::TextEditor::textColourId, textEditor.text);
}

void MyLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (insideAlertWindow (editor))
    {
        LookAndFeel_V4::fillTextEditorBackground (g, width, height, editor);
        return;
    }
    const bool focused = showsFocusedColours (editor);
    drawRoundedBox (g, 0.0f, 0.0f, (float) width, (float) height, textEditor.cornerRadius, textEditor.outlineWidth,
                    focused ? textEditor.focusedBackground : textEditor.background,
                    focused ? textEditor.focusedOutline : textEditor.outline);
}

void MyLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

juce::CaretComponent* MyLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    // The editor that asks for the caret takes ownership of it.
    return new tq::FocusedCaret (keyFocusOwner);
}

PathLookAndFeel::PathLookAndFeel() : textEditor (theme.textEditor) {}

void PathLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (juce::Colour (background));
    g.fillRect (0, 0, width, height);
    if (insideAlertWindow (editor) && width > 0)
    {
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        // The line lies inside the editor: at a height of 24 it fills y = 23.
        g.fillRect (0, height - 1, width, 1);
    }
}

void PathLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

juce::CaretComponent* PathLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    return new tq::FocusedCaret (keyFocusOwner);
}
