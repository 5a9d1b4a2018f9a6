#pragma once

#include "widgets/MyTheme.h"
#include "widgets/Shapes.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Text editors in the box of the set's textEditor style: background and outline normally, the focused
// pair while an enabled, editable editor has the keyboard focus. Editors inside an alert window keep
// the framework's own look. The framework's separate outline (its focus ring) is never drawn.
// An owner attaches it with setLookAndFeel and keeps it alive longer than its editors.
class MyLookAndFeel : public juce::LookAndFeel_V4, public Shapes
{
public:
    MyLookAndFeel();

    // Gives an editor the style's font at its size and the style's text colour.
    void applyTextStyle (juce::TextEditor&) const;
    const TextEditorTheme& getTextEditorStyle() const noexcept { return textEditor; }

    // The focused colours go only to an editor the user can type into right now: enabled, in an
    // enabled parent, editable, with the focus on it or inside it.
    static bool showsFocusedColours (const juce::TextEditor&);

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    // A caret that blinks only while its editor has the focus (tq::FocusedCaret).
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

private:
    MyTheme theme;
    TextEditorTheme textEditor;
};

// The file-path fields of the box editors: a flat background of one fixed colour, no outline.
class PathLookAndFeel : public juce::LookAndFeel_V4, public Shapes
{
public:
    static constexpr juce::uint32 background = 0xff353a3d;

    PathLookAndFeel();

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    // A caret that blinks only while its editor has the focus (tq::FocusedCaret).
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

private:
    MyTheme theme;
    TextEditorTheme textEditor;
};
