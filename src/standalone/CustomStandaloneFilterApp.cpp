#include "standalone/CustomStandaloneFilterApp.h"

#include "project/ProjectArchive.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace
{
std::atomic<bool> terminationRequested { false };

extern "C" void onTerminationSignal (int)
{
    terminationRequested.store (true);
}
} // namespace

CustomStandaloneFilterApp::CustomStandaloneFilterApp()
{
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    appProperties.setStorageParameters (options);
}

const juce::String CustomStandaloneFilterApp::getApplicationName()
{
    return juce::CharPointer_UTF8 (JucePlugin_Name);
}

const juce::String CustomStandaloneFilterApp::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

void CustomStandaloneFilterApp::initialise (const juce::String&)
{
    std::signal (SIGTERM, onTerminationSignal);

    mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        appProperties.getUserSettings(), false, juce::String {}, nullptr,
        juce::Array<juce::StandalonePluginHolder::PluginInOuts> {});
    mainWindow->setVisible (true);
    openCommandLineProjectOnFirstStart();

    auto shot = juce::SystemStats::getEnvironmentVariable ("VELBROOK_SCREENSHOT", {});
    if (shot.isNotEmpty())
        screenshotFile = juce::File::getCurrentWorkingDirectory().getChildFile (shot);

    startedAt = juce::Time::getMillisecondCounter();
    startTimer (100);
}

void CustomStandaloneFilterApp::openCommandLineProjectOnFirstStart()
{
    // The window's holder restores the last state only when one was saved; on a first start it
    // restores nothing, so a project named on the command line would be ignored. Restoring an
    // empty state lets the processor open it the way it does on every later start.
    juce::MemoryBlock saved;
    const bool hasSavedState = saved.fromBase64Encoding (appProperties.getUserSettings()->getValue ("filterState"))
                               && saved.getSize() > 0;
    if (hasSavedState || ProjectArchive::findProjectArgument (getCommandLineParameterArray()) == juce::File())
        return;

    if (auto* processor = mainWindow->getAudioProcessor())
        processor->setStateInformation (nullptr, 0);
}

void CustomStandaloneFilterApp::timerCallback()
{
    if (terminationRequested.exchange (false))
    {
        systemRequestedQuit();
        return;
    }

    if (screenshotFile != juce::File() && mainWindow != nullptr && mainWindow->isShowing()
        && juce::Time::getMillisecondCounter() - startedAt > 1500)
    {
        saveScreenshot();
        screenshotFile = juce::File();
    }
}

void CustomStandaloneFilterApp::saveScreenshot()
{
    auto image = mainWindow->createComponentSnapshot (mainWindow->getLocalBounds(), true, 1.0f);
    juce::TemporaryFile temp (screenshotFile);
    bool written = false;
    if (auto out = std::unique_ptr<juce::FileOutputStream> (temp.getFile().createOutputStream()))
    {
        juce::PNGImageFormat png;
        written = png.writeImageToStream (image, *out) && (out->flush(), out->getStatus().wasOk());
    }
    if (written && temp.overwriteTargetFileWithTemporary())
        std::cout << "velbrook: window is up; screenshot saved to " << screenshotFile.getFullPathName() << std::endl;
    else
        std::cerr << "velbrook: could not save the screenshot to " << screenshotFile.getFullPathName() << std::endl;
}

void CustomStandaloneFilterApp::shutdown()
{
    stopTimer();
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void CustomStandaloneFilterApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, []
        {
            if (auto app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    }
    else
    {
        quit();
    }
}

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new CustomStandaloneFilterApp();
}
