/*
 * Builds four small dialog bodies and supplies the height helpers that their layouts and the
 * settings dialog use. Closing works alike in all four: initCloseButton() ties the button to the
 * content's onClose. GenericTextContent and ProjectInfoContent set up their buttons in the
 * constructor, whereas ExampleDialogContent and AboutContent need their owner to call
 * initActionButtons(), and AboutContent also needs buildAboutText() before it has text to paint.
 * ProjectInfoContent is the one that stores something: loadNotes() copies the notes from the
 * settings into the editor, and save() copies them back.
 */
#include "dialogs/SimpleContents.h"

#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "tqgui/themes/Themes.h"

namespace
{
constexpr int panelBackgroundSlot = 3; // the text editor's background

// Looked up at each call, so callers paint with the theme that is set at that moment.
const tq::Theme& currentTheme()
{
    return *tq::Themes::getInstance().theme;
}

juce::Font firstFont (const tq::Theme& theme)
{
    // Clamped so that a theme size of 0 still gives a positive font height, 0.1.
    return theme.regularFont.withHeight (juce::jlimit (0.1f, 10000.0f, theme.fontSize1));
}

// Builds a content's Close button: shown, labelled, calling onClose when it is set.
void initCloseButton (juce::Component& owner, tq::Button& button, std::function<void()>& onClose)
{
    owner.addAndMakeVisible (button);
    button.setText ("Close");
    // Captures the function object by reference, so an onClose assigned later is the one called.
    // It has to live as long as the button, which holds here because both are members of the same
    // content.
    button.onClick = [&onClose]
    {
        if (onClose)
            onClose();
    };
}
} // namespace

float standardButtonHeight (tq::Button& button)
{
    // The style is refreshed first, as the height is read from it. A style 22 high with a marginY
    // of 2 gives 22 + 2 * 2 = 26.
    button.updateStyle();
    const auto& style = button.getStyle();
    return style.height + 2.0f * style.marginY;
}

int standardSelectHeight (tq::Select& select)
{
    select.updateStyle();
    // Rounded to whole pixels, and without the margins that standardButtonHeight() adds.
    return select.selectStyle != nullptr ? juce::roundToInt (select.selectStyle->height) : 22;
}

//==============================================================================
ExampleDialogContent::ExampleDialogContent()
    : theme (tq::Themes::getInstance().theme.get())
{
}

void ExampleDialogContent::initActionButtons()
{
    initCloseButton (*this, closeButton, onClose);
}

void ExampleDialogContent::paint (juce::Graphics& g)
{
    g.fillAll (theme->backgroundColor());
    g.setFont (firstFont (*theme));
    g.setColour (theme->textColor());
    g.drawMultiLineText ("Hello, this is some example dialog", 10, 30, getWidth() - 20, juce::Justification::centred);
}

void ExampleDialogContent::resized()
{
    // Before the content has a size there is nothing to place.
    if (getWidth() == 0 || getHeight() == 0)
        return;
    const int bh = (int) standardButtonHeight (closeButton);
    closeButton.setBounds (getWidth() - 80 - 10, getHeight() - bh - 3, 80, bh);
}

//==============================================================================
GenericTextContent::GenericTextContent()
{
    addAndMakeVisible (textField);
    textField.editor.setMultiLine (true, true);
    textField.editor.setReadOnly (true);
    initActionButtons();
    setContent ("Info", {}, 500, 400);
}

void GenericTextContent::initActionButtons()
{
    initCloseButton (*this, closeButton, onClose);
}

// Only records the size: nothing is resized here, so whoever shows the content has to apply width
// and height.
void GenericTextContent::setContent (juce::String newTitle, juce::String text, int newWidth, int newHeight)
{
    title = newTitle;
    width = (float) newWidth;
    height = (float) newHeight;
    textField.editor.setText (text, false);
}

void GenericTextContent::resized()
{
    // The text starts 5 pixels down and ends 30 above the bottom edge, which leaves that strip for
    // the button.
    textField.setBounds (5, 5, getWidth() - 5, getHeight() - 35);
    const int bh = (int) standardButtonHeight (closeButton);
    closeButton.setBounds (getWidth() - 5 - 80, getHeight() - bh, 80, bh);
}

//==============================================================================
AboutContent::AboutContent (KrAudioProcessor&) : version (KrAudioProcessor::getVersionText())
{
}

void AboutContent::initActionButtons()
{
    initCloseButton (*this, closeButton, onClose);
}

void AboutContent::buildAboutText()
{
    // __DATE__ is "Mmm dd yyyy" with the day padded by a blank; the stamp shows it unpadded.
    const auto date = juce::StringArray::fromTokens (__DATE__, " ", {}).joinIntoString (" ");
    // __DATE__ and __TIME__ are fixed when this source file is compiled, so a build that does not
    // recompile it keeps the earlier stamp.
    aboutText = "Velbrook ver " + version + "\n"
                + juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 The Velbrook developers"))
                + "\nBuilt: " + date + " " + __TIME__;
}

void AboutContent::paint (juce::Graphics& g)
{
    const auto& theme = currentTheme();
    g.fillAll (theme.backgroundColor());
    g.setFont (theme.regularFont.withHeight (12.0f));
    g.setColour (theme.textColor());
    g.drawMultiLineText (aboutText, 10, 20, getWidth() - 20, juce::Justification::centred);
}

void AboutContent::resized()
{
    const int bh = (int) standardButtonHeight (closeButton);
    closeButton.setBounds ((getWidth() - 80) / 2, getHeight() - bh - 5, 80, bh);
}

//==============================================================================
ProjectInfoContent::ProjectInfoContent (KrAudioProcessor& processor)
    : settings (processor.getContext().settings)
{
    addAndMakeVisible (editor);
    // The editor does not own the look-and-feel; the destructor has to detach it.
    editor.setLookAndFeel (&lookAndFeel);
    editor.setMultiLine (true, true);
    editor.setReturnKeyStartsNewLine (true);
    editor.setScrollbarsShown (true);
    editor.setReadOnly (false);
    editor.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain));
    // Lets the content itself take the focus, which focusGained() then passes to the editor.
    setWantsKeyboardFocus (true);

    addAndMakeVisible (saveButton);
    saveButton.setText ("Save");
    saveButton.onClick = [this] { save(); };
    initCloseButton (*this, closeButton, onClose);
}

ProjectInfoContent::~ProjectInfoContent()
{
    // lookAndFeel is declared after editor and so is destroyed before it. The editor must let go
    // of it while it still exists.
    editor.setLookAndFeel (nullptr);
}

void ProjectInfoContent::updateStyle()
{
    auto& theme = *tq::Themes::getInstance().theme;
    // paint() calls this each time, so without the check the editor would be cleared and refilled
    // at every repaint.
    if (theme.id == themeId)
        return;
    themeId = theme.id;
    const auto& style = theme.textFieldStyles[tq::Theme::textFieldFramed][0];
    editor.setColour (juce::TextEditor::textColourId, style.textColor);
    editor.setColour (juce::TextEditor::backgroundColourId, theme.colors[(size_t) panelBackgroundSlot]);
    editor.setColour (juce::TextEditor::highlightColourId, theme.accentColor().withAlpha (0.3f));
    editor.setColour (juce::TextEditor::highlightedTextColourId, style.textColor);
    editor.setColour (juce::CaretComponent::caretColourId, style.caretColor);
    editor.setColour (juce::ScrollBar::thumbColourId, style.textColor.withAlpha (0.3f));
    // Text already in the editor keeps the colours it was typed with: set it again.
    const auto text = editor.getText();
    // Cleared first because setText() does nothing when the new text equals the present one, and
    // the old colours would stay.
    editor.clear();
    editor.repaint();
    editor.setText (text, false);
}

void ProjectInfoContent::loadNotes()
{
    updateStyle();
    // Replaces whatever the editor holds, so edits that were closed without saving are gone at the
    // next opening.
    editor.setText (settings.getProperty (IDs::projectNotes, juce::String()).toString(), false);
    editor.moveCaretToEnd();
}

void ProjectInfoContent::focusGained (FocusChangeType)
{
    editor.grabKeyboardFocus();
}

void ProjectInfoContent::save()
{
    // The null undo manager keeps the change out of any undo history.
    settings.setProperty (IDs::projectNotes, editor.getText(), nullptr);
    if (onClose)
        onClose();
}

void ProjectInfoContent::paint (juce::Graphics& g)
{
    g.fillAll (currentTheme().backgroundColor());
    // Picks up a theme switched while the dialog is open.
    updateStyle();
}

void ProjectInfoContent::resized()
{
    // The 72 is 16 above plus 56 below for the buttons. The lower bound keeps a tiny content from
    // giving a negative size: a width of 20 yields 0, not -12.
    editor.setBounds (16, 16, juce::jmax (0, getWidth() - 32), juce::jmax (0, getHeight() - 72));
    const int closeHeight = juce::roundToInt (standardButtonHeight (closeButton));
    const int saveHeight = juce::roundToInt (standardButtonHeight (saveButton));
    closeButton.setBounds (getWidth() - 185, getHeight() - closeHeight - 5, 80, closeHeight);
    // Placed by Close's height, so the tops align even if the two styles differ in height.
    saveButton.setBounds (getWidth() - 95, getHeight() - closeHeight - 5, 80, saveHeight);
}
