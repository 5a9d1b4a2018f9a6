// The processor's members that reach into the GUI: the editor it creates, the theme registry the
// widgets paint from and the standalone program's audio settings window. They live here so that the
// engine's own sources depend on no GUI folder.
#include "engine/KrAudioProcessor.h"
#include "beats/BeatLibrary.h"
#include "editor/KrAudioProcessorEditor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "standalone/StandaloneAudioSettings.h"
#include "tqgui/themes/Themes.h"

juce::AudioProcessorEditor* KrAudioProcessor::createEditor()
{
    auto* editor = new KrAudioProcessorEditor (*this);
    // The first editor is the first place a damaged user beats file, or a state restored before it,
    // can be reported.
    if (beatLibrary->getLoadError().isNotEmpty() && ! beatLibraryErrorShown)
    {
        beatLibraryErrorShown = true;
        alert ("Beat Library Error", beatLibrary->getLoadError());
    }
    // In the order they came: the editor's alerts wait for each other.
    for (int i = 0; i + 1 < heldAlerts.size(); i += 2)
        alert (heldAlerts[i], heldAlerts[i + 1]);
    heldAlerts.clear();
    return editor;
}

juce::String KrAudioProcessor::systemThemeName()
{
    return tq::Themes::isSystemDarkMode() ? "Dark" : "Light";
}

void KrAudioProcessor::applyStoredTheme()
{
    auto& themes = tq::Themes::getInstance();
    themes.setThemeByName (context->settings.getProperty (IDs::theme).toString());
    currentTheme = themes.theme.get();
}

void KrAudioProcessor::setTheme (const juce::String& name)
{
    auto& themes = tq::Themes::getInstance();
    themes.setThemeByName (name);
    currentTheme = themes.theme.get();
    context->settings.setProperty (IDs::theme, name, nullptr);
    if (onThemeChanged)
        onThemeChanged();
}

void KrAudioProcessor::openAudioSettings()
{
    showStandaloneAudioSettings();
}
