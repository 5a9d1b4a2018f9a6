#include "standalone/CustomStandaloneFilterApp.h"

#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/OutsideText.h"
#include "platform/MessageThreadWake.h"
#include "platform/ProcessEnd.h"
#include "platform/RegularFile.h"
#include "project/ProjectArchive.h"
#include "samples/SampleLoader.h"
#include "standalone/AudioDeviceWatch.h"
#include "standalone/JackAudioDevice.h"
#include "tqgui/components/TQLookAndFeel.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <iostream>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace
{
std::atomic<bool> terminationRequested { false };
// The wake the signal handler writes to (an eventfd write, safe in a signal handler); null while
// there is none. handlersInside counts handlers between reading it and writing, which may run on
// any thread: the wake goes only once none is, so a late handler never writes to its closed
// descriptor (or to a file opened since under the same number).
std::atomic<platform::MessageThreadWake*> signalWake { nullptr };
std::atomic<int> handlersInside { 0 };

extern "C" void onTerminationSignal (int)
{
    terminationRequested.store (true);
    ++handlersInside;
    if (auto* wake = signalWake.load())
        wake->wake();
    --handlersInside;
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
    setAsideUnusableSettings (options.getDefaultFile(), &settingsSetAside);
}

CustomStandaloneFilterApp::~CustomStandaloneFilterApp() = default;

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
    // Without an X display the framework has no screen to put the window on and crashes on the way.
    // The program says so and ends here, before it opens an audio device or writes a settings file.
    // An unset DISPLAY counts as none, as for every X program, even where an X server happens to
    // listen on ":0".
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    if (display.isEmpty() || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << "velbrook: needs a graphical display, but "
                  << (display.isEmpty() ? juce::String ("DISPLAY is not set")
                                        : "the X display DISPLAY=\"" + display + "\" cannot be opened")
                  << ". Start it from a desktop session, or under a virtual display (xvfb-run, or ./velbrook.sh run)."
                  << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    terminationWake = std::make_unique<platform::MessageThreadWake> ([this] { timerCallback(); });
    signalWake.store (terminationWake.get());
    std::signal (SIGTERM, onTerminationSignal);

    // The default look-and-feel, so that the framework's own windows (the audio-settings dialog, the
    // window's Options menu) are drawn in the program's theme. It outlives the window.
    lookAndFeel = std::make_unique<tq::TQLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    // The window's holder opens the stored device as the window is made, before the program can offer
    // it its own JACK type. A stored JACK choice is hidden from that first opening (a set-up naming no
    // device opens nothing, where a type it does not know would have the framework fall back to the
    // default ALSA device) and opened once the type is offered.
    auto* settings = appProperties.getUserSettings();
    const auto storedSetup = settings->getXmlValue ("audioSetup");
    const auto storedJack = storedSetup != nullptr && storedSetup->getStringAttribute ("deviceType") == "JACK";
    if (storedJack)
    {
        juce::XmlElement noDevice ("DEVICESETUP");
        noDevice.setAttribute ("deviceType", "ALSA");
        settings->setValue ("audioSetup", &noDevice);
    }

    mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        settings, false, juce::String {}, nullptr,
        juce::Array<juce::StandalonePluginHolder::PluginInOuts> {});
    offerJack (storedJack ? storedSetup.get() : nullptr);
    mainWindow->setVisible (true);
    // Before anything else can alert, the first thing that went wrong.
    if (settingsSetAside.isNotEmpty())
        tellSettingsSetAside (mainWindow->getAudioProcessor(), std::exchange (settingsSetAside, {}));
    startWhenNothingWasSaved (appProperties.getUserSettings(), mainWindow->getAudioProcessor());
    // The processor has now selected the stored theme.
    lookAndFeel->applyThemeColours();

    auto shot = juce::SystemStats::getEnvironmentVariable ("VELBROOK_SCREENSHOT", {});
    if (shot.isNotEmpty())
        screenshotFile = juce::File::getCurrentWorkingDirectory().getChildFile (shot);
    screenshotWithMenu = juce::SystemStats::getEnvironmentVariable ("VELBROOK_SCREENSHOT_MENU", {}) == "1";

    startedAt = juce::Time::getMillisecondCounter();
    lastInputAt = startedAt;
    lastDeviceLookAt = startedAt;
    // The main window's own listener, not a global one: a global listener makes the framework poll
    // the pointer ten times a second. A menu or a dialog opened from the window is counted as a
    // shown window instead.
    pointer.onActivity = [this] { inputSeen(); };
    mainWindow->addMouseListener (&pointer, true);

    // A device that stops while the program runs (the audio server shut down or restarted, the
    // interface unplugged) is said so in the window and joined again once it is back.
    if (auto* processor = dynamic_cast<KrAudioProcessor*> (mainWindow->getAudioProcessor()))
    {
        deviceWatch = std::make_unique<AudioDeviceWatch> (mainWindow->getDeviceManager(),
                                                          processor->getContext().audioBlockEdges);
        deviceWatch->onLost = [processor] (const juce::String& device, const juce::String& type)
        { processor->audioDeviceLost (device, type); };
        deviceWatch->onBack = [processor] { processor->audioDeviceBack(); };
        deviceWatch->onStuckChanged = [processor] (bool stuck) { processor->audioDeviceStuck (stuck); };
        // Quits as File > Exit does (the state, and with it the project and whether it has changes
        // not saved, goes to the settings file), then starts the program again, which restores it.
        // Without arguments: a project file named on this start's command line would be read again
        // from the disk over the restored state.
        processor->restartProgram = [this]
        {
            startAgainAfterQuit = true;
            systemRequestedQuit();
        };
    }
    startTimer (busyTickMs);
}

void CustomStandaloneFilterApp::inputSeen()
{
    lastInputAt = juce::Time::getMillisecondCounter();
    if (isTimerRunning() && getTimerInterval() != busyTickMs)
        startTimer (busyTickMs);
}

void CustomStandaloneFilterApp::paceTicks()
{
    // What the ticks watch changes only after input (a menu or a dialog opens and closes, the window
    // grows), or while start-up work waits: a quiet program ticks once a second.
    const auto now = juce::Time::getMillisecondCounter();
    const bool busy = pendingProjectPath.isNotEmpty() || screenshotFile != juce::File() || shownWindows > 1
                      || (deviceWatch != nullptr && deviceWatch->isLost())
                      || now - lastInputAt < busyAfterInputMs || now - startedAt < busyAfterInputMs;
    const int interval = busy ? busyTickMs : idleTickMs;
    if (isTimerRunning() && getTimerInterval() != interval)
        startTimer (interval);
}

bool CustomStandaloneFilterApp::startWhenNothingWasSaved (juce::PropertiesFile* settings, juce::AudioProcessor* processor)
{
    // The window's holder restores the last state only when one was saved, and the processor starts
    // (waits for the audio device, asks when none comes, loads the boxes, opens a project named on
    // the command line) at the end of a restore. On a first start nothing would start it: restoring
    // an empty state starts it the way every later start does.
    juce::MemoryBlock saved;
    const bool hasSavedState = settings != nullptr
                               && saved.fromBase64Encoding (settings->getValue ("filterState")) && saved.getSize() > 0;
    if (hasSavedState || processor == nullptr)
        return false;
    processor->setStateInformation (nullptr, 0);
    return true;
}

juce::String CustomStandaloneFilterApp::whySettingsAreUnusable (const juce::MemoryBlock& bytes)
{
    using OutsideText::Markup;
    // The framework's binary forms start with these; the program writes XML only.
    const auto* first = static_cast<const char*> (bytes.getData());
    if (bytes.getSize() >= 4 && (std::memcmp (first, "PROP", 4) == 0 || std::memcmp (first, "CPRP", 4) == 0))
        return "it is not in the form the program writes";
    const auto text = OutsideText::fromFileBytes (bytes);
    if (OutsideText::checkNesting (text, Markup::xml).failed())
        return "it is nested too deep";
    if (std::count (first, first + bytes.getSize(), '&') > maxSettingsEntities)
        return "it holds more than " + juce::String (maxSettingsEntities) + " entities";
    const auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return {};
    int entries = 0;
    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        if (++entries > maxSettingsEntries)
            return "it holds more than " + juce::String (maxSettingsEntries) + " entries";
        // A value may hold XML as text.
        if (OutsideText::checkNesting (value->getStringAttribute ("val"), Markup::xml).failed())
            return "it is nested too deep";
    }
    return {};
}

bool CustomStandaloneFilterApp::setAsideUnusableSettings (const juce::File& settingsFile, juce::String* report)
{
    juce::MemoryBlock bytes;
    juce::String problem;
    if (platform::readUserFile (settingsFile, maxSettingsBytes, bytes, problem))
    {
        const auto why = whySettingsAreUnusable (bytes);
        if (why.isEmpty())
            return false;
        problem = platform::setUserFileAside (settingsFile, why);
    }
    else if (problem.isEmpty())
    {
        return false; // none there: a first start
    }
    const bool setAside = ! settingsFile.exists();
    if (setAside && report != nullptr)
        *report = problem;
    return setAside;
}

bool CustomStandaloneFilterApp::tellSettingsSetAside (juce::AudioProcessor* processor, const juce::String& report)
{
    auto* kr = dynamic_cast<KrAudioProcessor*> (processor);
    if (kr == nullptr || report.isEmpty())
        return false;
    kr->getContext().addLog (report);
    kr->tellSettingsFileSetAside (report);
    return true;
}

juce::File CustomStandaloneFilterApp::projectFileFromCommandLine (const juce::String& commandLine)
{
    auto text = commandLine.trim();
    // A leading quote goes, and a trailing one with it.
    if (text.startsWithChar ('"') || text.startsWithChar ('\''))
    {
        text = text.substring (1);
        if (text.endsWithChar ('"') || text.endsWithChar ('\''))
            text = text.dropLastCharacters (1);
    }
    if (text.isEmpty())
        return {};

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (text);
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return {};
    return ProjectArchive::isProjectFile (file) ? file : juce::File();
}

bool CustomStandaloneFilterApp::handProjectToProcessor (juce::AudioProcessor* processor, const juce::String& path)
{
    auto* kr = dynamic_cast<KrAudioProcessor*> (processor);
    if (kr == nullptr)
        return false;
    kr->getContext().pendingProjectPath = path;
    kr->getContext().modalBus.emit (ModalTypes::openPendingProject, {});
    return true;
}

void CustomStandaloneFilterApp::takeHandedOverCommandLine (const juce::String& commandLine, juce::AudioProcessor* running,
                                                           juce::String& pendingPath)
{
    const auto file = projectFileFromCommandLine (commandLine);
    if (file == juce::File())
        return;
    if (running != nullptr)
        handProjectToProcessor (running, file.getFullPathName());
    else
        pendingPath = file.getFullPathName();
}

void CustomStandaloneFilterApp::anotherInstanceStarted (const juce::String& commandLine)
{
    takeHandedOverCommandLine (commandLine, mainWindow != nullptr ? mainWindow->getAudioProcessor() : nullptr,
                               pendingProjectPath);
}

void CustomStandaloneFilterApp::openProjectFile (const juce::String& path)
{
    auto* processor = mainWindow != nullptr ? mainWindow->getAudioProcessor() : nullptr;
    if (processor == nullptr)
    {
        pendingProjectPath = path;
        return;
    }
    handProjectToProcessor (processor, path);
}

void CustomStandaloneFilterApp::openPendingProjectWhenDue()
{
    if (pendingProjectPath.isEmpty() || mainWindow == nullptr
        || juce::Time::getMillisecondCounter() - startedAt < (juce::uint32) pendingOpenDelayMs)
        return;
    const auto path = std::exchange (pendingProjectPath, {});
    if (juce::File (path).existsAsFile())
        openProjectFile (path);
}

void CustomStandaloneFilterApp::timerCallback()
{
    if (terminationRequested.exchange (false))
    {
        systemRequestedQuit();
        return;
    }

    openPendingProjectWhenDue();
    repaintWhatWasUncovered();
    lookForAudioDeviceAgain();
    watchAudioDevice();
    paceTicks();

    if (screenshotFile != juce::File() && mainWindow != nullptr && mainWindow->isShowing()
        && juce::Time::getMillisecondCounter() - startedAt > 1500)
    {
        if (screenshotWithMenu && ! menuOpened)
        {
            // The first menu of the editor's menu bar, opened as a click would; the picture follows
            // on a later tick, once the menu window is up.
            menuOpened = true;
            if (auto* bar = findMenuBar (*mainWindow))
                bar->showMenu (0);
            return;
        }
        saveScreenshot();
        screenshotFile = juce::File();
    }
}

void CustomStandaloneFilterApp::addJackType (juce::AudioDeviceManager& devices)
{
    // After the framework's own types (made on first use), as the framework ordered its own JACK type.
    devices.getAvailableDeviceTypes();
    devices.addAudioDeviceType (createJackDeviceType());
    devices.getAvailableDeviceTypes().getLast()->scanForDevices();
}

void CustomStandaloneFilterApp::offerJack (const juce::XmlElement* storedJackSetup)
{
    auto& devices = mainWindow->getDeviceManager();
    addJackType (devices);
    if (storedJackSetup != nullptr)
        appProperties.getUserSettings()->setValue ("audioSetup", storedJackSetup);

    // The stored JACK device, or the default one where none opened (no ALSA device), as the holder
    // opens them.
    if (storedJackSetup != nullptr || devices.getCurrentAudioDevice() == nullptr)
        if (auto* processor = mainWindow->getAudioProcessor())
            mainWindow->pluginHolder->reloadAudioDeviceState (processor->getMainBusNumInputChannels() > 0, {}, nullptr);
}

void CustomStandaloneFilterApp::lookForAudioDeviceAgain()
{
    // The device types are scanned once, when the window opens. An audio server that was not
    // running yet then (JACK started after the program) or too busy to answer the scan offers no
    // device until they are scanned again: while the processor waits for a device and none is open,
    // they are, and the stored (or default) device is opened as at start-up. That goes on after the
    // wait gave up (the "Audio Device Error" question shows, or was answered "Cancel"): the project's
    // boxes load once a device comes.
    // Not while another window is up: in the audio-settings dialog the musician chooses the device,
    // and a reopened default would undo the choice.
    auto* processor = mainWindow != nullptr ? dynamic_cast<KrAudioProcessor*> (mainWindow->getAudioProcessor()) : nullptr;
    if (processor == nullptr || processor->isDeviceReady() || shownWindows > 1
        || mainWindow->getDeviceManager().getCurrentAudioDevice() != nullptr)
        return;
    const auto now = juce::Time::getMillisecondCounter();
    if (now - lastDeviceLookAt < deviceLookIntervalMs)
        return;
    lastDeviceLookAt = now;

    AudioDeviceWatch::rescanDeviceTypes (mainWindow->getDeviceManager());
    mainWindow->pluginHolder->reloadAudioDeviceState (processor->getMainBusNumInputChannels() > 0, {}, nullptr);
}

void CustomStandaloneFilterApp::watchAudioDevice()
{
    // As at start-up, the musician's choice in the audio-settings dialog comes first: no device is
    // reopened while another window is up.
    if (deviceWatch != nullptr)
        deviceWatch->check (juce::Time::getMillisecondCounter(), shownWindows <= 1);
}

void CustomStandaloneFilterApp::repaintWhatWasUncovered()
{
    // The X server does not always ask again for what it uncovers: a display without a window
    // manager left a closed menu's picture over the grid, and the part a window grew by (edit mode,
    // zoom) black. When a window of the program closed, or the main window grew, it is repainted whole.
    if (mainWindow == nullptr)
        return;
    auto& desktop = juce::Desktop::getInstance();
    int shown = 0;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible())
            ++shown;
    const auto size = mainWindow->getBounds();
    if (shown < shownWindows || size.getWidth() > windowSize.getWidth() || size.getHeight() > windowSize.getHeight())
        mainWindow->repaint();
    shownWindows = shown;
    windowSize = size;
}

juce::MenuBarComponent* CustomStandaloneFilterApp::findMenuBar (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* bar = dynamic_cast<juce::MenuBarComponent*> (child))
            return bar;
        if (auto* bar = findMenuBar (*child))
            return bar;
    }
    return nullptr;
}

void CustomStandaloneFilterApp::saveScreenshot()
{
    // The window and every other window of the program on screen (an open menu is one), each painted
    // at its place on the screen.
    auto area = mainWindow->getScreenBounds();
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible())
            area = area.getUnion (c->getScreenBounds());
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics g (image);
        auto draw = [&] (juce::Component& c)
        {
            g.drawImageAt (c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f),
                           c.getScreenX() - area.getX(), c.getScreenY() - area.getY());
        };
        draw (*mainWindow);
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && c != mainWindow.get())
                draw (*c);
    }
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
    // A running load ends while the device and the window close, not after them.
    if (auto* kr = mainWindow != nullptr ? dynamic_cast<KrAudioProcessor*> (mainWindow->getAudioProcessor()) : nullptr)
        kr->getSampleLoader().requestStop();
    if (mainWindow != nullptr)
        mainWindow->removeMouseListener (&pointer);
    signalWake.store (nullptr);
    while (handlersInside.load() != 0) // a handler on another thread, a few instructions from its end
        std::this_thread::yield();
    terminationWake.reset();
    deviceWatch.reset();
    mainWindow = nullptr;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel.reset();
    appProperties.saveIfNeeded();

    // The program has stopped its own threads and saved its state: the process ends here, skipping
    // the framework's and the C library's teardown after this, which only frees memory and closes
    // what the system closes anyway, but takes locks that a thread libjack cancelled may have left
    // held (a quit was seen waiting for good there). A thread left inside libjack ends with it.
    if (startAgainAfterQuit
        && ! platform::startProgram (juce::File::getSpecialLocation (juce::File::currentExecutableFile), {}))
        std::cerr << "velbrook: could not start the program again" << std::endl;

    if (isStandaloneApp() && getInstance() == this)
        platform::endProcess (getApplicationReturnValue());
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
