#pragma once

#include "tqgui/components/Button.h"
#include "tqgui/components/Overlay.h"

#include <deque>

namespace tq
{
// A fixed-size box with a centred title, a read-only multi-line message and one or two buttons: the
// program's alerts ("Close") and yes/no confirmations (confirm on the left, "Cancel" on the right).
// The buttons are as wide as the style says or as their widest text needs, whichever is more.
class Alert : public juce::Component, public TqGraphics
{
public:
    explicit Alert (int variant = Theme::dialogDefault);

    std::function<void()> onClose;            // either button
    std::function<void (bool)> onConfirm;     // after onClose, for a confirmation: true for confirm
    std::function<void()> onDone;             // either button, last: after onClose and the answer

    // A confirmation: `callback` gets exactly one answer. A confirmation still waiting when the alert
    // is filled again (by another confirmation or a plain alert) is answered false first, so whoever
    // asked is never left waiting.
    void showConfirm (const juce::String& title, const juce::String& message,
                      std::function<void (bool)> callback, const juce::String& confirmText);

    // A plain alert with one centred "Close" button.
    void showAlert (const juce::String& title, const juce::String& message);

    void setMessage (const juce::String& text);

    // Restyles when the theme changed: sizes from the dialog style, the message editor's font and colours.
    void updateStyle();

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isWaitingForAnswer() const noexcept { return isConfirm && onConfirm != nullptr; }

    bool isConfirm = false;
    Button cancelButton { 0 };
    Button confirmButton { 1 };
    juce::String title, message;
    juce::TextEditor messageEditor;

    float buttonWidth = 90.0f, buttonHeight = 25.0f, margin = 10.0f, buttonY = 115.0f;
    juce::Rectangle<int> messageArea { 10, 40, 130, 110 };
    juce::Rectangle<int> titleArea { 10, 15, 130, 25 };

    // A question still unanswered is answered false (its asker is never left waiting).
    void answerPendingConfirmation();

    float getAlertWidth() const noexcept { return style->alertWidth; }
    float getAlertHeight() const noexcept { return style->alertHeight; }

private:
    enum class Layout { none, alert, confirm };
    void fitButtonWidth();
    void placeButtons();
    void buttonClicked (bool confirmed);

    int variant;
    int themeId = 0;
    Themes& themes;
    const DialogStyle* style = nullptr;
    Layout layout = Layout::none;
};

// The one overlay alerts and confirmations open in: it dims the editor and shows the alert centred at
// the style's alert size. Clicks on the dimmed area do nothing; either button hides it. While it
// shows it holds the keyboard.
//
// One alert at a time, first come first shown: an alert or a question asked while another shows
// waits behind it and shows once that one is closed (and answered), so nothing the user must read
// is replaced unseen. A plain alert already showing or waiting with the same title and message is
// not queued twice. Questions still showing or waiting when the overlay goes are answered false, so
// whoever asked is never left waiting.
class AlertOverlay : public Overlay
{
public:
    static constexpr const char* componentId = "AlertOverlay";
    AlertOverlay();
    ~AlertOverlay() override;

    void showAlert (const juce::String& title, const juce::String& message);
    void showConfirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                      std::function<void (bool)> callback);

    Alert& getAlert() noexcept { return alert; }
    juce::Rectangle<float> getFrame() const noexcept { return frame; }
    // The alerts and questions waiting behind the one shown.
    int getNumWaiting() const noexcept { return (int) waiting.size(); }

    void paint (juce::Graphics&) override;
    // Hides the alert; the next one waiting shows (unless a button's answer is still being given:
    // then it shows once that is done).
    void close() override;

private:
    struct Pending
    {
        juce::String title, message, confirmText;
        std::function<void (bool)> callback; // a question's; empty for a plain alert
        bool isConfirm = false;
    };
    void enqueue (Pending next);
    void showNextWaiting();
    void showNow (Pending next);
    void showCentred();

    Alert alert;
    juce::Rectangle<float> frame;
    std::deque<Pending> waiting;
    bool answering = false; // between a button's press and the end of its answer
};
} // namespace tq
