/*
 * Shows one stop box and lets its group be changed, with a button that displays the box as JSON.
 * showBox binds the editor to a slot in a page's boxes, and editedBox looks the box up there
 * whenever the button or groupChosen needs it. A chosen group goes straight into that box object,
 * after which the page is rebuilt and the change announced.
 */
#include "launchpad/StopBoxEditor.h"

#include "engine/KrAudioProcessor.h"
#include "launchpad/BoxEditorActions.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "tqgui/MaterialIcons.h"
#include "tqgui/themes/Theme.h"

StopBoxEditor::StopBoxEditor (KrAudioProcessor& p)
    : processor (p), importBtn (style.iconButton, tq::MaterialIcons::import_export, {}, 140, 10, 25)
{
    // An opaque component must cover its whole area itself, which the fillAll in paint does.
    setOpaque (true);
    setWantsKeyboardFocus (true);
    initGrooupCombo();
    initImportBtn();
    initPositionComponent();
}

void StopBoxEditor::initGrooupCombo()
{
    addAndMakeVisible (groupCombo);
    // Item ids are the stored group values, 1 to 8 and 0 for "All", so groupChosen and showBox
    // pass them on unconverted.
    for (int g = 1; g <= 8; ++g)
        groupCombo.addItem (juce::String (g), g);
    groupCombo.addItem ("All", 0);
    groupCombo.setOnChange ([this] (int id) { groupChosen (id); });
    groupCombo.setComboBounds (70, 10, 60, 15, 90, 3);
}

void StopBoxEditor::initImportBtn()
{
    addAndMakeVisible (importBtn);
    importBtn.setTooltip ("Import/export loop");
    importBtn.setOnMouseUp ([this] (const juce::MouseEvent&) {
        // Looked up at click time, so the button acts on the box showBox bound last.
        if (const auto box = editedBox(); box.isObject())
            BoxEditorActions::showBoxAsJson (processor.getContext(), box);
    });
}

void StopBoxEditor::initPositionComponent()
{
    positionPicker.resetFields();
    positionPicker.backgroundColour = juce::Colour (0x22ffffff);
    positionPicker.moveOnOk (*this);
}

void StopBoxEditor::showBox (int newSlot, int newGroup, int newPage, const juce::var& newPageBoxes)
{
    slot = newSlot;
    group = newGroup;
    page = newPage;
    pageBoxes = newPageBoxes;
    groupCombo.setSelectedId (group, false);
    groupCombo.repaint();
    repaint();
}

juce::var StopBoxEditor::editedBox() const
{
    return pageBoxes[slot]; // void when unbound or out of range
}

void StopBoxEditor::groupChosen (int id)
{
    group = id;
    // The raw pointer outlives the temporary var because pageBoxes still holds a reference to the
    // object.
    auto* box = editedBox().getDynamicObject();
    if (box == nullptr)
        return;
    // Written before the rebuild, which is handed pageBoxes and so gets the new group.
    box->setProperty (IDs::group, id);
    auto& context = processor.getContext();
    BoxEditorActions::rebuildShownPage (context, pageBoxes);
    BoxEditorActions::announceBoxesChanged (context);
}

void StopBoxEditor::paint (juce::Graphics& g)
{
    const int width = getWidth();
    g.fillAll (processor.currentTheme->backgroundColor());
    g.setColour (BoxEditorActions::labelColour (*processor.currentTheme));
    g.drawText ("Stop Box ", getLocalBounds(), juce::Justification::centred, false);
    // Slot and page count from zero: slot 0 on page 0 reads "Box No. 1" and "Page No. 1".
    g.drawText ("Box No. " + juce::String (slot + 1), 10, 40, width, 25, juce::Justification::centredLeft, false);
    g.drawText ("Page No. " + juce::String (page + 1), 10, 70, width, 25, juce::Justification::centredLeft, false);
    g.drawText ("GROUP:", 10, 6, 60, 30, juce::Justification::centredLeft, false);
}
