/*
 * Shows the tempo of one box in a text field and writes a typed tempo back into that box. showBox
 * binds a box and loads its tempo; commitTempo limits the text, stores it, rebuilds the page on
 * show and announces the change. Return, loss of focus, hiding the page and releaseBox all lead to
 * commitTempo. The flag fieldsReady and a null boxVar keep it from writing while no box is bound.
 */
#include "launchpad/TempoBoxEditor.h"

#include "engine/KrAudioProcessor.h"
#include "launchpad/BoxEditorActions.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "tqgui/MaterialIcons.h"
#include "tqgui/themes/Theme.h"

TempoBoxEditor::TempoBoxEditor (KrAudioProcessor& p)
    : processor (p), importBtn (style.iconButton, tq::MaterialIcons::import_export, {}, 430, 10, 25)
{
    setOpaque (true);
    initImportBtn();
    initBpmTextEditor();
    initPositionComponent();
}

TempoBoxEditor::~TempoBoxEditor()
{
    bpmField.setLookAndFeel (nullptr);
}

void TempoBoxEditor::initImportBtn()
{
    addAndMakeVisible (importBtn);
    importBtn.setTooltip ("Import/export loop");
    importBtn.setOnMouseUp ([this] (const juce::MouseEvent&) {
        if (boxVar != nullptr)
            BoxEditorActions::showBoxAsJson (processor.getContext(), juce::var (boxVar.get()));
    });
}

void TempoBoxEditor::initBpmTextEditor()
{
    addAndMakeVisible (bpmField);
    bpmField.setLookAndFeel (&lookAndFeel);
    lookAndFeel.applyTextStyle (bpmField);
    // Three digits are enough for the highest tempo, 280; the range itself is enforced in
    // commitTempo.
    bpmField.setInputRestrictions (3, "0123456789");
    bpmField.setBounds (70, 10, 35, 25);
    bpmField.setEnabled (processor.getContext().isStandalone);
    bpmField.onReturnKey = [this] { commitTempo(); };
    bpmField.onFocusLost = [this] { commitTempo(); };
}

void TempoBoxEditor::initPositionComponent()
{
    addAndMakeVisible (positionPicker);
    positionPicker.resetFields();
    positionPicker.backgroundColour = juce::Colour (0x22ffffff);
    positionPicker.moveOnOk (*this);
}

void TempoBoxEditor::showBox (juce::DynamicObject* box, int newPageNo, const juce::var& newPageBoxes)
{
    // Stays false until bpm and the text agree again, so a commit during the switch cannot write
    // the old text into the new box.
    fieldsReady = false;
    boxVar = box;
    pageNo = newPageNo;
    pageBoxes = newPageBoxes;
    const auto stored = box != nullptr ? box->getProperty (IDs::bpm) : juce::var();
    bpm = stored.isVoid() ? 120 : (int) stored;
    bpmField.setText (juce::String (bpm), false);
    fieldsReady = true;
    repaint();
}

void TempoBoxEditor::releaseBox()
{
    // Must run before boxVar is cleared, or commitTempo would return without storing the text.
    if (typing())
        commitTempo();
    fieldsReady = false;
    boxVar = nullptr;
    pageBoxes = juce::var();
}

void TempoBoxEditor::commitTempo()
{
    if (! fieldsReady || boxVar == nullptr)
        return;
    // "9" becomes 40 and "300" becomes 280; an empty field reads as 0 and also becomes 40.
    bpm = juce::jlimit (minTempo, maxTempo, bpmField.getText().getIntValue());
    bpmField.setText (juce::String (bpm), false);
    boxVar->setProperty (IDs::bpm, bpm);
    auto& context = processor.getContext();
    BoxEditorActions::rebuildShownPage (context, pageBoxes);
    BoxEditorActions::announceBoxesChanged (context);
}

bool TempoBoxEditor::typing() const
{
    // Keystrokes reach onTextChange only through the message loop: compare the text itself.
    return fieldsReady && bpmField.getText() != juce::String (bpm);
}

void TempoBoxEditor::visibilityChanged()
{
    if (! isVisible() && typing())
        commitTempo();
}

void TempoBoxEditor::paint (juce::Graphics& g)
{
    g.fillAll (processor.currentTheme->backgroundColor());
    g.setColour (BoxEditorActions::labelColour (*processor.currentTheme));
    g.drawText ("Tempo:", 10, 6, 60, 30, juce::Justification::centredLeft, true);
    g.drawText ("BPM", 115, 6, 60, 30, juce::Justification::centredLeft, true);
    g.drawText ("Tempo Box ", getLocalBounds(), juce::Justification::centred, false);
}
