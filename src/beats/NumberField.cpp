/*
 * Turns free text into a clamped whole number and keeps the field and the stored value in step. An
 * edit runs textEdited, which skips intermediate text, stores the number, corrects the text and
 * then calls onValue; Return and loss of focus put the last value back over intermediate text.
 */
#include "beats/NumberField.h"

NumberField::NumberField (int minimum, int maximum)
    : minValue (minimum), maxValue (maximum)
{
    setSelectAllWhenFocused (true);
    setInputRestrictions (6);
    onTextChange = [this] { textEdited(); };
    onReturnKey = [this] { restoreIfIntermediate(); };
}

int NumberField::readValue (const juce::String& text, int minimum, int maximum)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');
    juce::int64 n = 0;
    // The bound on n stops reading after ten significant digits at most, so a long run of digits
    // can't overflow the 64-bit sum before the clamp.
    while (juce::CharacterFunctions::isDigit (*p) && n < 1000000000)
        n = n * 10 + (p.getAndAdvance() - '0');
    return (int) juce::jlimit ((juce::int64) minimum, (juce::int64) maximum, negative ? -n : n);
}

bool NumberField::isIntermediate (const juce::String& text) const
{
    const auto trimmed = text.trim();
    return trimmed.isEmpty() || (minValue < 0 && trimmed == "-");
}

void NumberField::showValue (int newValue)
{
    value = juce::jlimit (minValue, maxValue, newValue);
    setText (juce::String (value), false);
}

void NumberField::textEdited()
{
    const auto text = getText();
    if (isIntermediate (text))
        return;
    value = readValue (text, minValue, maxValue);
    // Rewritten without notification, or the correction would run textEdited again and call
    // onValue twice: "007" becomes "7".
    if (text != juce::String (value))
        setText (juce::String (value), false);
    if (onValue)
        onValue (value);
}

void NumberField::restoreIfIntermediate()
{
    if (isIntermediate (getText()))
        setText (juce::String (value), false);
}

void NumberField::focusLost (FocusChangeType cause)
{
    restoreIfIntermediate();
    juce::TextEditor::focusLost (cause);
}
