#pragma once

#include "tqgui/components/TQLookAndFeel.h"
#include "tqgui/components/TqGraphics.h"
#include "tqgui/themes/Themes.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tq
{
// The text input of the widget library: a themed box around a framework TextEditor (`editor`, which
// owners call directly for text, focus and input restrictions). The editor draws no box of its own.
// A restyle re-sets the text without a change notification. Style states: 0 normal, 1 disabled; an
// owner disables the field by setting fieldState 1, disabling `editor` and calling updateStyle (true).
class TextField : public juce::Component, public TqGraphics
{
public:
    explicit TextField (Theme::TextFieldVariant variant);
    ~TextField() override;

    std::function<void (const juce::String& text)> onTextChange;
    std::function<void()> onFocusLost;
    std::function<void()> onReturnKey;
    std::function<void()> onEscapeKey;

    int fieldVariant = 0;
    int fieldState = 0;
    const TextFieldStyle* fieldStyle = nullptr;
    juce::TextEditor editor;
    TQLookAndFeel lookAndFeel;
    int pickedColourIndex = 0;
    bool fillWithPickedColour = false;

    juce::String getText() const { return editor.getText(); }
    void setPlaceholder (const juce::String& text);
    // Looks the style up again when the theme changed or when forced, then applies it.
    void updateStyle (bool force);
    void applyStyle();
    const TextFieldStyle& getStyle() const noexcept { return *fieldStyle; }

    // The font the style asks for, as the editor shows it: the style's font at fontSize (clamped to
    // 0.1..10000) with its width scale and kerning, in its regular face without underline.
    static juce::Font editorFont (const TextFieldStyle& style);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    int themeId = 0;
    Themes& themes;
    Theme* theme = nullptr;
    juce::String placeholder;
};
} // namespace tq
