#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

class KrAudioProcessor;
class ProjectFileHandler;

// The processor's editor. For now a plain window carrying the product's name, with a File menu whose
// items go out as commands on the modal bus, the project file handler that carries them out, and
// alerts and questions in the framework's own message boxes.
class KrAudioProcessorEditor : public juce::AudioProcessorEditor,
                               private juce::MenuBarModel
{
public:
    explicit KrAudioProcessorEditor (KrAudioProcessor&);
    ~KrAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    ProjectFileHandler& getProjectFileHandler() { return *projectFileHandler; }
    juce::MenuBarComponent& getMenuBar() { return menuBar; }

    // The File menu's items: each id is the command it emits.
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

private:
    juce::StringArray getMenuBarNames() override { return { "File" }; }
    void installAlerts();

    KrAudioProcessor& kr;
    std::unique_ptr<ProjectFileHandler> projectFileHandler;
    juce::MenuBarComponent menuBar { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KrAudioProcessorEditor)
};
