#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// A small whole-number field of the beat editor. Each change of the text reads the number at its
// start (leading blanks, an optional sign, the digits that follow; no digits read as 0), clamps it to
// the field's range, shows the clamped number at once when the text says anything else ("250" in a
// 0-200 field becomes "200", "abc" becomes "0") and hands it to onValue.
//
// Two texts are left standing while the user is on the way to a number: an empty field, and a lone
// "-" in a field whose range goes below 0 (there -1 means "follow the beat", and replacing the "-" by
// "0" at once would make it untypeable). Neither writes anything; leaving the field or pressing
// Return shows the value last written again.
class NumberField : public juce::TextEditor
{
public:
    NumberField (int minValue, int maxValue);

    // The number the text starts with, clamped to [minValue, maxValue].
    static int readValue (const juce::String& text, int minValue, int maxValue);
    // Text that writes nothing yet (see above).
    bool isIntermediate (const juce::String& text) const;

    // Shows a value without notification.
    void showValue (int value);
    int getValue() const noexcept { return value; }

    const int minValue, maxValue;
    std::function<void (int)> onValue;

    void focusLost (FocusChangeType) override;

private:
    void textEdited();
    void restoreIfIntermediate();

    int value = 0;
};
