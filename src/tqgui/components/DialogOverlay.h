#pragma once

#include "tqgui/components/Overlay.h"
#include "tqgui/components/TqGraphics.h"

namespace tq
{
// The frame of every dialog: a rounded box with a title bar (when the style has one and the title is
// not empty) and a separator under it. The content is not its child: the dialog overlay places the
// content over the frame.
class Dialog : public juce::Component, public TqGraphics
{
public:
    explicit Dialog (int variant = Theme::dialogDefault);

    // The frame's size from the content size: a content size of exactly 0 stands for the style's
    // minimum; the title bar's height counts only while the bar is drawn.
    void updateLayout();

    void paint (juce::Graphics&) override;

    bool hasTitleBar() const;
    const DialogStyle& getStyle() const noexcept { return *style; }

    float contentWidth = 0.0f, contentHeight = 0.0f;
    float width = 0.0f, height = 0.0f;
    juce::String title;

private:
    void refreshStyle();

    int variant;
    int themeId = 0;
    Themes& themes;
    const DialogStyle* style = nullptr;
};

// The one overlay every dialog opens in: it dims the editor, draws the dialog frame with a shadow and
// places the dialog's content (owned by whoever opened it) centred in it. A click on the dimmed area
// closes it and runs the one-shot onClose.
class DialogOverlay : public Overlay
{
public:
    static constexpr const char* componentId = "DialogOverlay";
    DialogOverlay();

    // Shows content (w x h, centred) in a frame titled `title`; an empty title draws no title bar.
    void showDialog (juce::Component* content, float w, float h, const juce::String& title);

    Dialog& getDialog() noexcept { return dialog; }
    juce::Rectangle<float> getFrame() const noexcept { return frame; }

    void paint (juce::Graphics&) override;

private:
    Dialog dialog;
    juce::Rectangle<float> frame;
};
} // namespace tq
