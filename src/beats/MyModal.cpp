/*
 * Lays out and paints a centred dialog panel over a dimmed parent, and builds on it a read-only
 * code view for export. initAction turns the parent's size and the panel's size into x and y,
 * which paint and the subclass layout then read, so it has to run once the dialog has its parent.
 * ExportModal sets its size and texts in its constructor, creates its editor in initCodeEditor and
 * passes the Close click on as an event.
 */
#include "beats/MyModal.h"

#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "tqgui/Fonts.h"

MyModal::MyModal()
    : titleFont (tq::Fonts::latoBold().withHeight (16.0f))
{
    closeButton.setText (closeText);
    actionButton.setText (actionText);
    addChildComponent (closeButton);
    addChildComponent (actionButton);
}

void MyModal::initAction()
{
    if (auto* parent = getParentComponent())
    {
        parentWidth = parent->getWidth();
        parentHeight = parent->getHeight();
    }
    // The panel's origin is worked out before setBounds, because setBounds calls resized at once
    // when the size changes and the ExportModal override reads x and y. A 1000 by 550 panel in a
    // 1200 by 800 parent gets x = 100 and y = 125.
    x = (int) ((parentWidth - width) * 0.5);
    y = (int) ((parentHeight - height) * 0.5);
    setBounds (0, 0, parentWidth, parentHeight);

    const int top = y + height + 3;
    if (hasAction)
    {
        // The two buttons sit either side of the panel's middle, buttonGap from it: with x = 100
        // and width = 1000, the action button spans 485 to 595 and Close starts at 605.
        actionButton.setBounds (x + width / 2 - buttonGap - buttonWidth, top, buttonWidth, actionButton.getHeight());
        actionButton.setVisible (true);
        actionButton.setOnMouseUp ([this] (const juce::MouseEvent&) { doAction(); });
        actionButton.setText (actionText);
        closeButton.setBounds (x + buttonGap + width / 2, top, buttonWidth, closeButton.getHeight());
    }
    else
    {
        closeButton.setBounds (x + width / 2 - buttonWidth / 2, top, buttonWidth, closeButton.getHeight());
    }
    closeButton.setVisible (true);
    closeButton.setOnMouseUp ([this] (const juce::MouseEvent&) { close(); });
    closeButton.setText (closeText);
}

void MyModal::paint (juce::Graphics& g)
{
    g.setColour (dimColour);
    g.fillRect (0, 0, parentWidth, parentHeight);
    // The frame goes first so that the panel covers its middle. It starts titleBandHeight above
    // the panel and ends buttonBandHeight below it, which leaves room for the title and the
    // buttons.
    drawBox (g, (float) (x - frameSideMargin), (float) (y - titleBandHeight), (float) (width + 2 * frameSideMargin),
             (float) (titleBandHeight + buttonBandHeight + height), frameBorderWidth, frameCornerRadius, frameFill, frameBorder);
    drawBox (g, (float) x, (float) y, (float) width, (float) height, panelBorderWidth, panelCornerRadius, panelFill, panelBorder);

    g.setFont (titleFont);
    g.setColour (juce::Colour (0x33ffffffu));
    g.drawText (title, juce::Rectangle<int> (x + 1, y - 23, width, 25), juce::Justification::centred, true);
    g.setColour (titleColour);
    g.drawText (title, juce::Rectangle<int> (x, y - 24, width, 25), juce::Justification::centred, true);
}

//==============================================================================
ExportModal::ExportModal (KrAudioProcessor* p)
    : processor (p)
{
    setTitle ("EXPORT LOOP");
    setCloseText ("Close");
    hasAction = false;
    width = 1000;
    height = 550;
}

ExportModal::~ExportModal()
{
    // The editor refers to document and tokeniser, so it must be destroyed before them.
    codeEditor.reset();
}

juce::CodeEditorComponent::ColourScheme ExportModal::colourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;
    const std::pair<const char*, juce::uint32> colours[] = {
        { "Error", 0xffe60000 },      { "Comment", 0xff72d20c },     { "Keyword", 0xffee6f6f },
        { "Operator", 0xffc4eb19 },   { "Identifier", 0xffcfcfcf },  { "Integer", 0xff42c8c4 },
        { "Float", 0xff885500 },      { "String", 0xffbc45dd },      { "Bracket", 0xff058202 },
        { "Punctuation", 0xffcfbeff }, { "Preprocessor Text", 0xfff8f631 },
    };
    for (const auto& [name, argb] : colours)
        scheme.set (name, juce::Colour (argb));
    return scheme;
}

void ExportModal::initCodeEditor()
{
    codeEditor = std::make_unique<juce::CodeEditorComponent> (document, &tokeniser);
    codeEditor->setColourScheme (colourScheme());
    codeEditor->setReadOnly (true); // shown to be copied; nothing reads it back
    addAndMakeVisible (*codeEditor);
}

void ExportModal::resized()
{
    if (codeEditor != nullptr)
        codeEditor->setBounds (x + 200, y + 5, 560, height - 10);
}

void ExportModal::close()
{
    if (processor != nullptr)
        processor->getContext().modalBus.emit (ModalTypes::closeExportModal, {});
}
