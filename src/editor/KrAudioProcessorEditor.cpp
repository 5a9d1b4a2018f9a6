#include "editor/KrAudioProcessorEditor.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "project/ProjectFileHandler.h"

KrAudioProcessorEditor::KrAudioProcessorEditor (KrAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      kr (p),
      projectFileHandler (std::make_unique<ProjectFileHandler> (&p))
{
    installAlerts();
    addAndMakeVisible (menuBar);
    setSize (1280, 800);
}

KrAudioProcessorEditor::~KrAudioProcessorEditor()
{
    menuBar.setModel (nullptr);
    projectFileHandler.reset();
    // Whatever this editor installed in the processor must not outlive it.
    kr.resetEditorCallbacks();
}

void KrAudioProcessorEditor::installAlerts()
{
    kr.alert = [] (juce::String title, juce::String message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "Close");
    };
    kr.confirm = [] (juce::String title, juce::String message, juce::String confirmText, std::function<void (bool)> result)
    {
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, confirmText, "Cancel", nullptr,
                                            juce::ModalCallbackFunction::create ([result] (int answer)
                                            {
                                                if (result)
                                                    result (answer != 0);
                                            }));
    };
}

juce::PopupMenu KrAudioProcessorEditor::getMenuForIndex (int, const juce::String&)
{
    juce::PopupMenu menu;
    menu.addItem ((int) ModalTypes::newProject, "New Project");
    menu.addItem ((int) ModalTypes::openProject, "Open...");
    menu.addItem ((int) ModalTypes::reloadProject, "Reload");
    menu.addSeparator();
    menu.addItem ((int) ModalTypes::saveProject, "Save");
    menu.addItem ((int) ModalTypes::saveProjectAs, "Save As...");
    return menu;
}

void KrAudioProcessorEditor::menuItemSelected (int menuItemID, int)
{
    kr.getContext().modalBus.emit ((ModalTypes) menuItemID, {});
}

void KrAudioProcessorEditor::resized()
{
    menuBar.setBounds (getLocalBounds().removeFromTop (24));
}

void KrAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1f22));
    g.setColour (juce::Colours::white);
    g.setFont (28.0f);
    g.drawText ("Velbrook", getLocalBounds(), juce::Justification::centred);
}
