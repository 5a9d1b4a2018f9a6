#pragma once

#include "tqgui/components/Button.h"
#include "tqgui/components/Select.h"
#include "tqgui/components/TQLookAndFeel.h"
#include "tqgui/components/TextField.h"
#include <juce_data_structures/juce_data_structures.h>
#include <functional>

class KrAudioProcessor;

// The small dialog contents the dialog host shows. Each is built once and reused; `onClose`, set by
// the host at every opening, is what its closing buttons call (nothing while it is still empty: a
// content never hides itself).

// The height a one-line tq::Button takes in its current style: the style's height and its vertical
// inset above and below.
float standardButtonHeight (tq::Button& button);
// The height of a tq::Select in its current style (22 before it has one).
int standardSelectHeight (tq::Select& select);

// A fixed line of text and a Close button (the Developer menu's example).
class ExampleDialogContent : public juce::Component
{
public:
    ExampleDialogContent();

    void initActionButtons();
    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onClose;
    tq::Button closeButton { 0 };

private:
    tq::Theme* theme; // the theme it was built with; it keeps painting with it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExampleDialogContent)
};

// A read-only, scrollable text under a title and at a size the caller chooses.
class GenericTextContent : public juce::Component
{
public:
    GenericTextContent();

    void initActionButtons();
    void setContent (juce::String newTitle, juce::String text, int newWidth, int newHeight);
    void resized() override;

    juce::String title { "Info" };
    std::function<void()> onClose;
    tq::Button closeButton { 0 };
    tq::TextField textField { tq::Theme::textFieldSmall };
    float width = 500.0f, height = 400.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericTextContent)
};

// The program's version and build stamp.
class AboutContent : public juce::Component
{
public:
    explicit AboutContent (KrAudioProcessor& processor);

    void initActionButtons();
    // The text the host builds at every opening: name and version, the maker's notice, the build stamp.
    void buildAboutText();
    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onClose;
    tq::Button closeButton { 0 };
    const juce::String version; // the processor's own version text
    juce::String aboutText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutContent)
};

// The editor of the project's notes ("projectNotes"), saved with the project.
class ProjectInfoContent : public juce::Component
{
public:
    explicit ProjectInfoContent (KrAudioProcessor& processor);
    ~ProjectInfoContent() override;

    // Gives the editor the current theme's colours, once per theme change; the text stays.
    void updateStyle();
    // What the host does at every opening: the stored notes, the caret after their last character.
    void loadNotes();
    void paint (juce::Graphics&) override;
    void resized() override;
    // The dialog's keyboard focus goes to the notes: it opens with the caret in the text.
    void focusGained (FocusChangeType) override;

    std::function<void()> onClose;
    juce::TextEditor editor;
    tq::Button saveButton { 1 };
    tq::Button closeButton { 0 };

private:
    void save();

    juce::ValueTree& settings;
    int themeId = 0;
    tq::TQLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectInfoContent)
};
