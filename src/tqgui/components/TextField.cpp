/*
 * Wraps a framework text editor in a themed box and forwards its events to the owner's callbacks.
 * The style record is picked by theme, variant and state; applyStyle pushes it into the editor,
 * and paint draws the box behind it. paint also notices a theme switch by the theme's id, so a
 * repaint is enough to restyle after one. A changed fieldVariant or fieldState is not noticed that
 * way and needs updateStyle (true).
 */
#include "tqgui/components/TextField.h"
#include "tqgui/Fonts.h"

namespace tq
{
namespace
{
// The regular face of an embedded family: those faces are never looked up by name.
juce::Font regularFaceOf (const juce::Font& font)
{
    const auto family = font.getTypefaceName();
    const juce::Font* regular = nullptr;
    // Mono is tested first because a name such as Roboto Mono also contains Roboto and would
    // otherwise get the proportional face.
    if (family.containsIgnoreCase ("Mono"))
        regular = &Fonts::robotoMonoRegular();
    else if (family.containsIgnoreCase ("Lato"))
        regular = &Fonts::latoRegular();
    else if (family.containsIgnoreCase ("Roboto"))
        regular = &Fonts::robotoRegular();

    auto result = regular != nullptr ? *regular : font;
    if (regular == nullptr)
        result.setTypefaceStyle ("Regular");
    result.setHeight (font.getHeight());
    result.setHorizontalScale (font.getHorizontalScale());
    result.setExtraKerningFactor (font.getExtraKerningFactor());
    return result;
}
} // namespace

TextField::TextField (Theme::TextFieldVariant variant)
    : fieldVariant (variant), editor (juce::String(), 0), themes (Themes::getInstance())
{
    theme = themes.theme.get();
    themeId = theme->id;
    fieldStyle = &theme->textFieldStyles[fieldVariant][fieldState];
    editor.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (editor);

    // The owner's callback is looked up when the event fires, so it may be assigned after
    // construction or left empty.
    editor.onTextChange = [this]
    {
        if (onTextChange)
            onTextChange (editor.getText());
    };
    editor.onReturnKey = [this]
    {
        if (onReturnKey)
            onReturnKey();
    };
    editor.onEscapeKey = [this]
    {
        if (onEscapeKey)
            onEscapeKey();
    };
    editor.onFocusLost = [this]
    {
        if (onFocusLost)
            onFocusLost();
    };
    applyStyle();
}

TextField::~TextField()
{
    // lookAndFeel is declared after editor and so is destroyed first; the editor must let go of it
    // before that.
    editor.setLookAndFeel (nullptr);
}

void TextField::setPlaceholder (const juce::String& text)
{
    placeholder = text;
    editor.setTextToShowWhenEmpty (placeholder, fieldStyle->placeholderColor);
}

void TextField::updateStyle (bool force)
{
    auto* current = themes.theme.get();
    if (current->id == themeId && ! force)
        return;
    themeId = current->id;
    fieldStyle = &current->textFieldStyles[fieldVariant][fieldState];
    theme = current;
    applyStyle();
    repaint();
}

juce::Font TextField::editorFont (const TextFieldStyle& s)
{
    const auto height = juce::jlimit (0.1f, 10000.0f, s.fontSize);
    auto font = s.font;
    if (font.getHeight() != height || font.getHorizontalScale() != s.horizontalScale || font.getExtraKerningFactor() != s.kerning)
    {
        font = font.withHeight (height);
        font.setHorizontalScale (s.horizontalScale);
        font.setExtraKerningFactor (s.kerning);
    }
    const auto styleName = font.getTypefaceStyle();
    if (font.isUnderlined() || styleName.contains ("Bold") || styleName.contains ("Italic") || styleName.contains ("Oblique"))
    {
        font = regularFaceOf (font);
        font.setUnderline (false);
    }
    return font;
}

void TextField::applyStyle()
{
    const auto& s = *fieldStyle;
    // With paddingX 4, offsetTop 2 and offsetBottom -1, the editor starts at (4, 2) and is 8
    // narrower and 3 shorter than the field, which leaves 1 pixel free below it.
    editor.setBounds ((int) s.paddingX, (int) s.offsetTop, getWidth() - (int) (2.0f * s.paddingX),
                      getHeight() - (int) (s.offsetTop - s.offsetBottom));
    editor.setColour (juce::CaretComponent::caretColourId, s.caretColor);
    editor.setColour (juce::TextEditor::highlightColourId, s.highlightColor);
    editor.setColour (juce::TextEditor::highlightedTextColourId, s.highlightedTextColor);
    if (placeholder.isNotEmpty())
        editor.setTextToShowWhenEmpty (placeholder, s.placeholderColor);

    const auto font = editorFont (s);
    editor.setFont (font);
    editor.applyFontToAllText (font);
    editor.setColour (juce::TextEditor::textColourId, s.textColor);
    editor.applyColourToAllText (s.textColor);
    // The framework's clear() posts a change message, so the existing text takes the new font and
    // colour through the apply calls above instead of being cleared and set again: the owner is not told.
    repaint();
}

void TextField::resized()
{
    applyStyle();
}

void TextField::paint (juce::Graphics& g)
{
    // Must run before the style reference is taken, since it may replace fieldStyle. The repaint
    // it requests does not loop: the next pass finds the same theme id and returns early.
    updateStyle (false);
    const auto& s = *fieldStyle;
    // Goes under the box, so this colour shows outside the rounded corners and through a
    // translucent fill.
    if (fillWithPickedColour)
    {
        g.setColour (theme->backgroundFill (pickedColourIndex));
        g.fillAll();
    }
    if (s.showBox)
        drawRoundedBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), s.cornerRadius, s.borderWidth,
                        s.fillColor, s.borderColor);
}
} // namespace tq
