#include "standalone/StandaloneAudioSettings.h"
#include "standalone/CustomStandaloneFilterApp.h"
#include "tqgui/components/TQLookAndFeel.h"

bool showStandaloneAudioSettings()
{
    auto* holder = juce::StandalonePluginHolder::getInstance();
    if (holder == nullptr)
        return false;
    // The dialog takes the application's default look-and-feel: bring it to the current theme first.
    if (auto* lookAndFeel = dynamic_cast<tq::TQLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        lookAndFeel->applyThemeColours();
    holder->showAudioSettingsDialog();
    return true;
}
