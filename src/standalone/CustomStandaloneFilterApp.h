#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <memory>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

// The standalone program: the framework's standalone window and plug-in holder, a settings file named
// after the product, a clean quit on SIGTERM as on SIGINT, and (for headless runs) a picture of the
// window saved once it is up when VELBROOK_SCREENSHOT names a file.
class CustomStandaloneFilterApp : public juce::JUCEApplication,
                                  private juce::Timer
{
public:
    CustomStandaloneFilterApp();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    void timerCallback() override;
    void openCommandLineProjectOnFirstStart();
    void saveScreenshot();

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    juce::File screenshotFile;
    juce::uint32 startedAt = 0;
};
