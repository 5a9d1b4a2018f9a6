#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <memory>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "standalone/AudioDeviceWatch.h"
#include "tqgui/components/PointerActivity.h"

namespace tq { class TQLookAndFeel; }

// The standalone program: the framework's standalone window and plug-in holder, a settings file named
// after the product, the program's look-and-feel as the application's default (so the framework's
// own audio-settings dialog follows the theme), a clean quit on SIGTERM as on SIGINT, and (for
// headless runs) a picture of the window saved once it is up when VELBROOK_SCREENSHOT names a file.
//
// Every launch is an instance of its own. A project path that the platform hands to a running
// instance is opened through the project file handler; one that arrives before the processor exists
// waits and is opened 500 ms after start-up.
namespace platform { class MessageThreadWake; }

class CustomStandaloneFilterApp : public juce::JUCEApplication,
                                  private juce::Timer
{
public:
    static constexpr int pendingOpenDelayMs = 500;
    // The housekeeping timer ticks every busyTickMs while something may need it (the first seconds,
    // a second window shown, the pointer busy in the main window lately), and every idleTickMs
    // otherwise.
    // A termination signal wakes the message thread at once, whatever the rate.
    static constexpr int busyTickMs = 100;
    static constexpr int idleTickMs = 1000;
    static constexpr juce::uint32 busyAfterInputMs = 3000;
    // While the processor waits for an audio device and none is open, the device types are scanned
    // again this often; so is the type of an open device that stopped (see AudioDeviceWatch).
    static constexpr juce::uint32 deviceLookIntervalMs = AudioDeviceWatch::lookIntervalMs;

    CustomStandaloneFilterApp();
    ~CustomStandaloneFilterApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    // Hands a project path to the processor, or keeps it pending while there is none.
    void openProjectFile (const juce::String& path);

    // The project file a command line handed over from outside names: the text trimmed and unquoted,
    // read against the current folder. Nothing (File()) unless it is an existing regular file with
    // the ".vbk" extension in any letter case. The text is only ever read as a path.
    static juce::File projectFileFromCommandLine (const juce::String& commandLine);

    // What a running instance does with a command line handed over from outside: a project file it
    // names goes to the running processor, or becomes the pending path (a later one replaces an
    // earlier one) while there is no processor. Anything else is ignored.
    static void takeHandedOverCommandLine (const juce::String& commandLine, juce::AudioProcessor* running,
                                           juce::String& pendingPath);

    // Sets the processor's pending project path and asks its project file handler to open it; false
    // (nothing done) when the processor is missing or not ours.
    static bool handProjectToProcessor (juce::AudioProcessor* processor, const juce::String& path);

    // A first start (no processor state in the settings) restores an empty state, so that the
    // processor starts as after any restore; true when it did.
    static bool startWhenNothingWasSaved (juce::PropertiesFile* settings, juce::AudioProcessor* processor);

    // The framework reads its settings file, and the audio set-up kept in it, with its recursive XML
    // reader, in time that grows with the square of the entries (and of the entities in a value), and
    // writes it again at quit the same way. A file it should not read (a pipe or a device, a file far
    // larger than the program writes, one nested deeper than outside text may be, one with far more
    // entries or entities than the program keeps, or one in the framework's binary form, which the
    // program never writes) is renamed to "<name>.damaged" before that reader sees it, with a line in
    // the log, and the program starts as on a first run; true when it was (`report` then holds the
    // log line, which the window also shows once it is up).
    static bool setAsideUnusableSettings (const juce::File& settingsFile, juce::String* report = nullptr);
    // What the window is then told (the processor did not exist when the file was set aside): the
    // report goes to the program's log and to the user, once. False when the processor is not ours.
    static bool tellSettingsSetAside (juce::AudioProcessor* processor, const juce::String& report);

    // Adds the program's JACK device type to a device manager, after the framework's types, scanned.
    static void addJackType (juce::AudioDeviceManager& devices);

private:
    // What the program keeps there is a few entries (the audio set-up, the state, the window's place)
    // and the state, which a project of the largest size the program opens fills; these leave a wide
    // margin and keep the framework's reading and writing to a moment.
    static constexpr juce::int64 maxSettingsBytes = 64 * 1024 * 1024;
    static constexpr int maxSettingsEntries = 1000;
    static constexpr int maxSettingsEntities = 10000;
    // Why the settings file's bytes must not reach the framework's reader; empty when they may.
    static juce::String whySettingsAreUnusable (const juce::MemoryBlock& bytes);

    void timerCallback() override;
    void paceTicks();
    void inputSeen();
    void openPendingProjectWhenDue();
    void repaintWhatWasUncovered();
    // Offers the program's JACK device type to the window's device manager, and opens the stored JACK
    // device (hidden from the holder's first opening) or, where none opened, the default device.
    void offerJack (const juce::XmlElement* storedJackSetup);
    void lookForAudioDeviceAgain();
    void watchAudioDevice();
    void saveScreenshot();
    static juce::MenuBarComponent* findMenuBar (juce::Component& root);

    juce::ApplicationProperties appProperties;
    std::unique_ptr<tq::TQLookAndFeel> lookAndFeel;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    juce::String pendingProjectPath;
    juce::String settingsSetAside; // the log line of a settings file set aside at start; empty when none
    juce::File screenshotFile;
    bool screenshotWithMenu = false; // VELBROOK_SCREENSHOT_MENU=1: the picture shows the first menu open
    bool menuOpened = false;
    juce::uint32 startedAt = 0;
    int shownWindows = 0;              // the program's windows shown at the last tick
    juce::Rectangle<int> windowSize;   // the main window's bounds at the last tick
    juce::uint32 lastInputAt = 0;      // the last pointer event in the main window
    juce::uint32 lastDeviceLookAt = 0; // when the device types were last scanned again
    bool startAgainAfterQuit = false;  // the quit was asked for by the restart button
    std::unique_ptr<platform::MessageThreadWake> terminationWake;
    std::unique_ptr<AudioDeviceWatch> deviceWatch; // the open device's loss and return; before the window goes
    tq::PointerActivity pointer;       // any pointer event in the main window
};
