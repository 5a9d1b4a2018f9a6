#pragma once

#include "tqgui/components/Overlay.h"
#include "tqgui/components/TqGraphics.h"
#include <vector>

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
// places the dialog's content (owned by whoever opened it) centred in it. Only the content closes it
// (through its owner): a press on the dimmed area does nothing, so nothing typed is lost to a stray
// click. While it shows it holds the keyboard.
//
// Dialogs stack: a dialog opened over another hides the one below, and closing the top one shows the
// one below again with its own frame, title and size. A content that is closed is always taken off
// the overlay; showing a content that is already open moves it to the top.
class DialogOverlay : public Overlay
{
public:
    static constexpr const char* componentId = "DialogOverlay";
    DialogOverlay();

    // Shows content (w x h, centred) in a frame titled `title` over any dialog already open; an empty
    // title draws no title bar.
    void showDialog (juce::Component* content, float w, float h, const juce::String& title);
    // Takes the content off (wherever it is in the stack); the dialog below the closed top one shows
    // again, and the overlay hides (running onClose) with the last one.
    void closeDialog (juce::Component* content);
    // Closes every open dialog.
    void close() override;

    juce::Component* getTopContent() const;
    int getNumOpenDialogs() const;

    Dialog& getDialog() noexcept { return dialog; }
    juce::Rectangle<float> getFrame() const noexcept { return frame; }

    void paint (juce::Graphics&) override;

private:
    struct OpenDialog
    {
        juce::Component::SafePointer<juce::Component> content;
        float width, height;
        juce::String title;
    };

    void forget (juce::Component* content);
    void showTop();

    Dialog dialog;
    juce::Rectangle<float> frame;
    std::vector<OpenDialog> open; // bottom first
};
} // namespace tq
