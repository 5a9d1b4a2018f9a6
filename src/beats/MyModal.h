#pragma once

#include "widgets/MyButtons.h"
#include "widgets/MyTheme.h"
#include "widgets/Shapes.h"

#include <juce_gui_extra/juce_gui_extra.h>

class KrAudioProcessor;

// The beat editor's older dialog frame: it dims the whole parent and draws a framed panel with a
// title band above it and a band with a Close button (and an optional action button) below it. The
// dialog covers its parent; the panel (x, y, width, height) is centred in it by initAction.
class MyModal : public juce::Component, public Shapes
{
public:
    MyModal();
    ~MyModal() override = default;

    void setTitle (const juce::String& text) { title = text; }
    void setActionText (const juce::String& text) { actionText = text; }
    void setCloseText (const juce::String& text) { closeText = text; }

    // Covers the parent, centres the panel in it and places and wires the buttons.
    void initAction();
    void paint (juce::Graphics&) override;

    virtual void show() { setVisible (true); }
    virtual void hide() { setVisible (false); }
    virtual void close() { hide(); }
    virtual void doAction() {}

    // Style.
    juce::Colour dimColour { 0x7f000000 };
    float frameBorderWidth = 2.0f, frameCornerRadius = 5.0f;
    juce::Colour frameFill { 0xff5c666b }, frameBorder { 0xff000000 };
    int titleBandHeight = 26, frameSideMargin = 6;
    float panelBorderWidth = 1.0f, panelCornerRadius = 3.0f;
    juce::Colour panelFill { 0xff202528 }, panelBorder { 0xff908d8d };
    juce::Colour titleColour { 0xff1c2326 };
    juce::Font titleFont;
    int buttonBandHeight = 32, buttonWidth = 110, buttonGap = 5;

    // Texts and layout.
    juce::String closeText { "Close" }, actionText { "Ok" }, title;
    bool hasAction = false;
    int x = 0, y = 0, width = 450, height = 400;
    int parentHeight = 0, parentWidth = 0;

    MyTheme widgetTheme;
    MyButton closeButton { widgetTheme.button, "Close", 0, 0, 110 };
    MyButton actionButton { widgetTheme.button, "Ok", 0, 0, 110 };

    JUCE_DECLARE_NON_COPYABLE (MyModal)
};

// "EXPORT LOOP": a box's JSON text in a coloured code view.
class ExportModal : public MyModal
{
public:
    explicit ExportModal (KrAudioProcessor*);
    ~ExportModal() override;

    void initCodeEditor();
    void resized() override;

    // The host makes the dialog visible itself.
    void show() override {}
    // Asks the host to close it (closeExportModal).
    void close() override;

    KrAudioProcessor* processor;
    juce::CodeDocument document;
    juce::CPlusPlusCodeTokeniser tokeniser;
    std::unique_ptr<juce::CodeEditorComponent> codeEditor;

    // The code view's colours, by token type, in the tokeniser's order.
    static juce::CodeEditorComponent::ColourScheme colourScheme();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportModal)
};
