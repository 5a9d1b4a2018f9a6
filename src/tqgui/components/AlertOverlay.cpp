/*
 * Shows one alert or confirmation at a time and queues the rest. Requests pass through enqueue to
 * showNow, which fills the single Alert and centres it. A button click runs onClose, then the
 * question's callback, then onDone, and only then does the next waiting entry appear. The
 * answering flag spans that sequence, so closing the overlay does not move the queue on too early.
 * Questions still open when the overlay is destroyed are answered with false.
 */
#include "tqgui/components/AlertOverlay.h"

#include <algorithm>

namespace tq
{
Alert::Alert (int v) : variant (v), themes (Themes::getInstance())
{
    style = &themes.theme->dialogStyles[variant];

    messageEditor.setMultiLine (true, true);
    messageEditor.setReadOnly (true);
    messageEditor.setCaretVisible (false);
    messageEditor.setScrollbarsShown (true);
    messageEditor.setJustification (juce::Justification::centred);
    messageEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    messageEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (messageEditor);

    cancelButton.setText ("Cancel");
    confirmButton.setText ("OK");
    cancelButton.onClick = [this] { buttonClicked (false); };
    confirmButton.onClick = [this] { buttonClicked (true); };
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (confirmButton);
    updateStyle();
}

// Works out the measures and colours again only when the theme's id has changed. It does not move
// the buttons or the message box; callers follow it with placeButtons or resized.
void Alert::updateStyle()
{
    auto& theme = *themes.theme;
    if (theme.id == themeId)
        return;
    themeId = theme.id;
    style = &theme.dialogStyles[variant];
    const auto& s = *style;
    const auto& cancelStyle = theme.buttonStyles[cancelButton.getVariant()][buttonNormal];

    buttonWidth = s.alertButtonWidth;
    buttonHeight = cancelStyle.height + 2.0f * cancelStyle.marginY;
    margin = s.alertPadding;
    buttonY = s.alertHeight - buttonHeight - margin;
    // The message fills the space above the buttons. With buttonY 160, margin 10 and fontSize2 20,
    // it starts at 30, is 120 high and ends at 150, one margin above the buttons.
    messageArea = { (int) margin, (int) (1.5f * theme.fontSize2), (int) (s.alertWidth - 2.0f * margin), (int) (buttonY - 4.0f * margin) };
    titleArea = { (int) margin, (int) (1.5f * margin), (int) (s.alertWidth - 2.0f * margin), (int) theme.fontSize2 };

    messageEditor.setFont (theme.regularFont.withHeight (juce::jlimit (0.1f, 10000.0f, theme.fontSize1)));
    messageEditor.setColour (juce::TextEditor::textColourId, theme.textColor());
    messageEditor.setColour (juce::TextEditor::backgroundColourId, theme.colors[Theme::backgroundColorSlot]);
    // The font and text colour set above apply to text added later, so the text already there is
    // changed separately.
    messageEditor.applyFontToAllText (messageEditor.getFont());
    messageEditor.applyColourToAllText (theme.textColor());
    messageEditor.setText (message, false);
}

void Alert::setMessage (const juce::String& text)
{
    message = text;
    messageEditor.setText (message, true);
}

void Alert::answerPendingConfirmation()
{
    if (! isWaitingForAnswer())
        return;
    // Cleared before the call, so a callback that opens another question does not find this one
    // still pending.
    auto callback = std::move (onConfirm);
    onConfirm = nullptr;
    isConfirm = false;
    callback (false);
}

void Alert::showConfirm (const juce::String& newTitle, const juce::String& newMessage,
                         std::function<void (bool)> callback, const juce::String& confirmText)
{
    // Must come before onConfirm is replaced, or the earlier asker would never get an answer.
    answerPendingConfirmation();
    updateStyle();
    isConfirm = true;
    onConfirm = std::move (callback);
    title = newTitle;
    setMessage (newMessage);
    // The same button reads Close after showAlert, so its text is set again. Texts and layout must
    // both be set before placeButtons, which measures them.
    cancelButton.setText ("Cancel");
    confirmButton.setText (confirmText);
    confirmButton.setVisible (true);
    layout = Layout::confirm;
    placeButtons();
    repaint();
}

void Alert::showAlert (const juce::String& newTitle, const juce::String& newMessage)
{
    answerPendingConfirmation();
    updateStyle();
    isConfirm = false;
    onConfirm = nullptr;
    title = newTitle;
    setMessage (newMessage);
    cancelButton.setText ("Close");
    confirmButton.setVisible (false);
    layout = Layout::alert;
    placeButtons();
    repaint();
}

void Alert::fitButtonWidth()
{
    // As wide as the style says, or as the widest shown text needs, both buttons alike; never wider
    // than the alert leaves room for.
    const auto alertWidth = style->alertWidth;
    float needed = style->alertButtonWidth;
    needed = juce::jmax (needed, std::ceil (cancelButton.getContentWidth()));
    if (layout != Layout::alert)
        needed = juce::jmax (needed, std::ceil (confirmButton.getContentWidth()));
    const float room = layout == Layout::alert ? alertWidth - 2.0f * margin : (alertWidth - 2.0f * margin - 10.0f) / 2.0f;
    // With an alert 300 wide, margin 10 and a style width of 80, two buttons have room for 135
    // each: a text needing 100 gets 100, one needing 150 gets 135. The style width holds even
    // where the room is smaller.
    buttonWidth = juce::jmin (needed, juce::jmax (style->alertButtonWidth, room));
}

void Alert::placeButtons()
{
    fitButtonWidth();
    const auto alertWidth = style->alertWidth;
    const auto place = [this] (Button& b, float x)
    {
        b.setBounds (juce::Rectangle<float> (x, buttonY, buttonWidth, buttonHeight).toNearestInt());
    };
    switch (layout)
    {
        case Layout::confirm:
            // The pair sits around the middle with a gap of 10, the same 10 that fitButtonWidth
            // subtracts. For width 300 and buttons of 80, confirm covers 65 to 145 and cancel
            // starts at 155.
            place (cancelButton, alertWidth / 2.0f + 5.0f);
            place (confirmButton, alertWidth / 2.0f - buttonWidth - 5.0f);
            break;
        case Layout::alert:
            place (cancelButton, (alertWidth - buttonWidth) / 2.0f);
            break;
        case Layout::none:
            place (cancelButton, alertWidth - buttonWidth - margin);
            place (confirmButton, alertWidth - 2.0f * (buttonWidth + margin));
            break;
    }
}

void Alert::resized()
{
    updateStyle();
    placeButtons();
    messageEditor.setBounds (messageArea);
}

void Alert::buttonClicked (bool confirmed)
{
    // Both onClose and the answer callback may destroy this alert, so self is checked after each
    // before a member is touched again.
    juce::Component::SafePointer<Alert> self (this);
    if (onClose)
        onClose();
    if (self == nullptr)
        return;
    if (isWaitingForAnswer())
    {
        // Taken before the call: the answer is given once, and the callback may ask again.
        auto callback = std::move (onConfirm);
        onConfirm = nullptr;
        isConfirm = false;
        callback (confirmed);
    }
    if (self != nullptr && onDone)
        onDone();
}

void Alert::paint (juce::Graphics& g)
{
    // A theme change is noticed here by its id. updateStyle only works out the new measures;
    // resized applies them to the children.
    if (themes.theme->id != themeId)
    {
        updateStyle();
        resized();
    }
    const auto& theme = *themes.theme;
    const auto& s = *style;
    drawRoundedBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), s.cornerRadius, s.borderWidth, s.fillColor, s.borderColor);
    g.setColour (theme.textColor());
    g.setFont (theme.boldFont.withHeight (juce::jlimit (0.1f, 10000.0f, theme.fontSize2)));
    g.drawText (title, titleArea, juce::Justification::centred, true);
}

AlertOverlay::AlertOverlay()
{
    setName (componentId);
    setComponentID (componentId);
    closeOnOutsideClick = false;
    addAndMakeVisible (alert);
    holdKeyboard();
    alert.onClose = [this]
    {
        // Set before close, which would otherwise show the next entry while this question is still
        // pending, and showing it would answer the question with false.
        answering = true;
        close();
    };
    alert.onDone = [this]
    {
        // Cleared first, because showNextWaiting does nothing while it is set.
        answering = false;
        showNextWaiting();
    };
}

AlertOverlay::~AlertOverlay()
{
    // Nobody is left to show them to: the questions are declined, the one showing first.
    alert.onDone = nullptr;
    alert.answerPendingConfirmation();
    // Moved to a local list, so a callback that queues something does not change the list being
    // walked.
    auto left = std::move (waiting);
    waiting.clear();
    for (auto& pending : left)
        if (pending.isConfirm && pending.callback)
            pending.callback (false);
}

void AlertOverlay::close()
{
    Overlay::close();
    // After a button click, onDone moves the queue on instead, once the callback has run.
    if (! answering)
        showNextWaiting();
}

void AlertOverlay::enqueue (Pending next)
{
    // While answering is set, a request made from a question's callback is queued, and onDone
    // shows it. A queue that is not empty also counts as busy, so newer requests cannot overtake
    // older ones.
    const bool busy = isVisible() || answering || ! waiting.empty();
    if (! busy)
        return showNow (std::move (next));

    // Confirmations are never dropped as duplicates, since each brings its own callback.
    if (! next.isConfirm)
    {
        // The same words twice tell the user nothing more.
        const auto same = [&next] (const Pending& p) { return ! p.isConfirm && p.title == next.title && p.message == next.message; };
        const bool shownNow = isVisible() && ! alert.isConfirm && alert.title == next.title && alert.message == next.message;
        if (shownNow || std::any_of (waiting.begin(), waiting.end(), same))
            return;
    }
    waiting.push_back (std::move (next));
}

void AlertOverlay::showNextWaiting()
{
    if (waiting.empty() || isVisible() || answering)
        return;
    auto next = std::move (waiting.front());
    waiting.pop_front();
    showNow (std::move (next));
}

void AlertOverlay::showNow (Pending next)
{
    if (next.isConfirm)
        alert.showConfirm (next.title, next.message, std::move (next.callback), next.confirmText);
    else
        alert.showAlert (next.title, next.message);
    showCentred();
}

void AlertOverlay::showCentred()
{
    coverParent();
    const auto w = alert.getAlertWidth();
    const auto h = alert.getAlertHeight();
    // Kept for paint, which draws the shadow around the same rectangle. An alert of 300 by 200 in
    // an overlay of 800 by 600 lands at (250, 200).
    frame = { ((float) getWidth() - w) / 2.0f, ((float) getHeight() - h) / 2.0f, w, h };
    show (&alert, frame.getX(), frame.getY(), w, h, false);
}

void AlertOverlay::showAlert (const juce::String& title, const juce::String& message)
{
    enqueue ({ title, message, {}, nullptr, false });
}

void AlertOverlay::showConfirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                                std::function<void (bool)> callback)
{
    enqueue ({ title, message, confirmText, std::move (callback), true });
}

void AlertOverlay::paint (juce::Graphics& g)
{
    g.fillAll (themes.theme->dialogStyles[0].overlayColor);
    juce::Path p;
    p.addRoundedRectangle (frame, 6.0f);
    juce::DropShadow (juce::Colour (0x4c000000), 8, { 2, 2 }).drawForPath (g, p);
}
} // namespace tq
