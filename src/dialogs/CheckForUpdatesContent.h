#pragma once

#include "tqgui/components/Button.h"
#include "tqgui/components/TextField.h"
#include <functional>

// The update dialog: the outcome of a check in a read-only text, Close, and Download when there is a
// page to open. The host fills title, link and text at every opening.
class CheckForUpdatesContent : public juce::Component
{
public:
    CheckForUpdatesContent();

    // What the host does at every opening.
    void setReply (juce::String newTitle, juce::String message, juce::String newLink);
    void resized() override;

    std::function<void()> onClose;
    juce::String title { "Check for Updates" };
    juce::String link;
    tq::Button downloadButton { 0 };
    tq::Button closeButton { 0 };
    tq::TextField textField { tq::Theme::textFieldSmall };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckForUpdatesContent)
};
