#include "standalone/StandaloneAudioSettings.h"
#include "standalone/CustomStandaloneFilterApp.h"

bool showStandaloneAudioSettings()
{
    auto* holder = juce::StandalonePluginHolder::getInstance();
    if (holder == nullptr)
        return false;
    holder->showAudioSettingsDialog();
    return true;
}
