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
    setOpaque (true);
    setWantsKeyboardFocus (true);
    initGrooupCombo();
    initImportBtn();
    initPositionComponent();
}

void StopBoxEditor::initGrooupCombo()
{
    addAndMakeVisible (groupCombo);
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
        if (auto* box = editedBox())
            BoxEditorActions::showBoxAsJson (processor.getContext(), *box);
    });
}

void StopBoxEditor::initPositionComponent()
{
    positionPicker.resetFields();
    positionPicker.backgroundColour = juce::Colour (0x22ffffff);
    positionPicker.moveOnOk (*this);
}

void StopBoxEditor::showBox (int newSlot, int newGroup, int newPage, juce::var& newPageBoxes)
{
    slot = newSlot;
    group = newGroup;
    page = newPage;
    pageBoxes = &newPageBoxes;
    groupCombo.setSelectedId (group, false);
    groupCombo.repaint();
    repaint();
}

juce::var* StopBoxEditor::editedBox() const
{
    if (pageBoxes == nullptr)
        return nullptr;
    auto* boxes = pageBoxes->getArray();
    if (boxes == nullptr || ! juce::isPositiveAndBelow (slot, boxes->size()))
        return nullptr;
    return &boxes->getReference (slot);
}

void StopBoxEditor::groupChosen (int id)
{
    group = id;
    auto* box = editedBox();
    if (box == nullptr || box->getDynamicObject() == nullptr)
        return;
    box->getDynamicObject()->setProperty (IDs::group, id);
    auto& context = processor.getContext();
    context.boxStateTable.updatePage (*pageBoxes);
    BoxEditorActions::announceBoxesChanged (context);
}

void StopBoxEditor::paint (juce::Graphics& g)
{
    const int width = getWidth();
    g.fillAll (processor.currentTheme->backgroundColor());
    g.setColour (juce::Colour (BoxEditorActions::labelColour));
    g.drawText ("Stop Box ", getLocalBounds(), juce::Justification::centred, false);
    g.drawText ("Box No. " + juce::String (slot + 1), 10, 40, width, 25, juce::Justification::centredLeft, false);
    g.drawText ("Page No. " + juce::String (page + 1), 10, 70, width, 25, juce::Justification::centredLeft, false);
    g.drawText ("GROUP:", 10, 6, 60, 30, juce::Justification::centredLeft, false);
}
