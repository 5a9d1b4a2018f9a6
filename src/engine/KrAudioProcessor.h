#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace platform { class MessageThreadWake; }
class BeatLibrary;
class AudioActivity;
class BeatPreviewPlayer;
class Context;
class MidiMappings;
class PackSampler;
class BeatPlayerProcessor;
class ControllerPanelProcessor;
class InstrumentPanelProcessor;
class LoopPlayerProcessor;
class SampleLoader;
class SamplePlayerProcessor;
class ThumbnailCacheHolder;
namespace tq { class Theme; }

// The Velbrook processor: no audio inputs, 16 stereo outputs, MIDI in and out. The same class serves
// the standalone program and the VST3 plug-in; wrapperType tells them apart at run time.
//
// It owns the Context and every engine module, and is the one object every part of the user
// interface and every worker can reach; it owns no component. Alerts, confirmations, dialogs and the
// busy spinner are asked for through the callbacks and the Context's modal bus below.
//
// Threads: everything but processBlock, prepareToPlay and releaseResources belongs to the message
// thread. The audio thread reads settings only through the Context's atomic mirrors, which
// valueTreePropertyChanged keeps in step, and hands the host's tempo to the 30 ms timer through the
// host atomics.
class KrAudioProcessor : public juce::AudioProcessor,
                         private juce::ValueTree::Listener,
                         private juce::Timer
{
public:
    static constexpr int numOutputPairs = 16;
    static constexpr int maxDeviceWaitPolls = 300; // 100 ms apart: 30 seconds
    static constexpr int deviceWaitPollMs = 100;
    static constexpr int hostPollMs = 30; // the timer that follows the host's tempo and ends conversions

    // The plug-in wrappers use the per-user application-data folder; tests pass a temporary one.
    KrAudioProcessor();
    explicit KrAudioProcessor (const juce::File& userDataFolder);
    ~KrAudioProcessor() override;

    Context& getContext() { return *context; }
    MidiMappings& getMidiMappings() { return *midiMappings; }
    BeatLibrary& getBeatLibrary() { return *beatLibrary; }
    BeatPreviewPlayer& getBeatPreview() { return *beatPreview; }
    PackSampler& getPackSampler() { return *packSampler; }
    SampleLoader& getSampleLoader();
    SamplePlayerProcessor& getSamplePlayer() { return *samplePlayer; }
    ThumbnailCacheHolder& getThumbnailCache() { return *thumbnailCache; }
    BeatPlayerProcessor& getBeatPlayer() { return *beatPlayer; }
    LoopPlayerProcessor& getLoopPlayer() { return *loopPlayer; }
    ControllerPanelProcessor& getControllerPanel() { return *controllerPanel; }
    InstrumentPanelProcessor& getInstrumentPanel() { return *instrumentPanel; }
    AudioActivity& getAudioActivity() { return *audioActivity; }

    static BusesProperties makeBusesProperties();

    //==============================================================================
    // Framework overrides.
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorParameter* getBypassParameter() const override { return bypass; }

    //==============================================================================
    // State: the saveData XML text.

    // The saveData tree as XML text: the document (its sample paths first made relative or absolute
    // as `relativePaths` says, in place) and the saved settings keys. Project files pass true.
    void serializeState (juce::String& text, bool withoutWindowScale);
    // The saveData XML text of a document and a settings tree as they are (no path pass); the
    // project export passes copies that differ from the live project.
    juce::String makeStateText (const juce::var& document, const juce::ValueTree& settings, bool withoutWindowScale) const;

    // Installs a state text: the saved keys into the settings, the document into the Context, both
    // or neither: a text that is not XML, or whose document the normaliser refuses, changes nothing
    // and `alert` says so. Then waits for the audio device and loads every box. docFolder is the
    // folder of the project file the text came from, or empty. True when the state was installed.
    bool restoreState (const juce::String& text, const juce::String& docFolder);

    // What setStateInformation does with the text it read: with a ".vbk" among the standalone
    // program's command-line arguments, that project replaces the text. One that cannot be opened
    // is reported as File > Open reports it, and the text read is restored instead. The plug-in
    // passes none. An installed state also sets the Bypass parameter (its "bypass" attribute;
    // absent is off).
    void restoreSavedState (juce::String text, const juce::StringArray& commandLineArguments);

    // A per-user settings file (config.ini, the standalone program's settings) was set aside as
    // "<name>.damaged" at start: the user is told once, in the window (the first editor, when none
    // is open yet), what was set aside, where, and that the defaults are in use. logLine is the line
    // the setting aside logged.
    void tellSettingsFileSetAside (const juce::String& logLine);
    static inline const juce::String settingsSetAsideTitle { "Settings File Set Aside" };

    // Recomputes the Context's trackAudible from the solo and mute keys of the settings.
    void updateTrackAudible();

    // The project's name (newProjectName: fileName up to its last dot), which the window title, the
    // export and the render use, follows fileName; published as projectNameChanged.
    void publishProjectName();

    //==============================================================================
    // Callbacks, filled by the editor and its dialog host; the defaults do nothing, and callers of a
    // dialog callback skip it while it is empty. The editor's destructor calls resetEditorCallbacks,
    // so none of them ever reaches an editor that is gone. They are written and read on the message
    // thread only: other threads reach them through callDialogOnMessageThread.
    std::function<void()> openExampleDialog;
    std::function<void (juce::String title, juce::String text, int width, int height)> openGenericTextDialog;
    std::function<void()> openChangeTempoDialog;
    std::function<void()> openEditBoxDialog;
    std::function<void()> openSettingsDialog;
    std::function<void()> openAboutDialog;
    std::function<void()> openProjectInfoDialog;
    std::function<void (std::function<void (juce::String, int)> onRender)> openRenderDialog;
    std::function<void (juce::String title, juce::String message, juce::String link)> openCheckForUpdatesDialog;

    std::function<void (juce::String title, juce::String message)> alert;
    std::function<void (juce::String title, juce::String message, juce::String confirmText,
                        std::function<void (bool confirmed)> result)> confirm;
    std::function<void()> onThemeChanged;

    // Puts back the defaults: alert and confirm do nothing, the others are empty.
    void resetEditorCallbacks();

    // The one way to reach a dialog member from a thread other than the message thread: the members
    // are written on the message thread only, so a worker must not even read them. call runs on the
    // message thread with this processor (at once when called there), and is dropped when the
    // processor has gone before the posted call runs. Any thread.
    void callDialogOnMessageThread (std::function<void (KrAudioProcessor&)> call);

    // The running version, which the update check compares with the published one.
    static constexpr int versionNo = 1;
    static juce::String getVersionText() { return "1.2.0"; }

    // The theme widgets read; always one of the registry's themes.
    tq::Theme* currentTheme = nullptr;

    // Selects the theme named by the settings' "theme" in the registry; an unknown name keeps the
    // registry's choice.
    void applyStoredTheme();
    // Selects a theme by name, stores the name in the settings (and so in config.ini) and tells the editor.
    void setTheme (const juce::String& name);

    // The theme a first start takes: "Dark" when the desktop is in dark mode, else "Light".
    static juce::String systemThemeName();
    // Opens the standalone program's audio and MIDI settings window (nothing in a plug-in host).
    void openAudioSettings();

    //==============================================================================
    // Messages on the Context's modal bus.
    void showSpinner (const juce::String& title, const juce::String& message);
    void showLoaderSpinner();
    void hideSpinner();
    // The spinner's cancel: hides it and stops the loader's running job.
    void cancelLoading();
    void postMessageCode (int code);
    void postEditedEvents();
    // Shows the files the loader could not load, then empties its list.
    void reportLoadErrors();

    //==============================================================================
    // Start-up and the audio device.

    // Waits for the audio device (polling every 100 ms, up to 300 times, with a spinner), then starts
    // the loader's load of every box. A device that comes only after the wait gave up (while the
    // "Audio Device Error" question shows, or after it was answered) starts that load as soon as it
    // is prepared, as one that came in time does; the question is then withdrawn (see
    // onAudioDeviceChanged) and an answer still given to it changes nothing.
    void initModules();
    bool isDeviceReady() const { return deviceReady; }
    bool haveModulesStarted() const { return modulesStarted; }
    // The wait for a device gave up and nothing has loaded the project's boxes since: the first
    // device prepared loads them.
    bool isLoadWaitingForDevice() const { return loadAwaitsDevice; }
    static constexpr const char* deviceErrorTitle = "Audio Device Error";
    int getDeviceWaitCount() const { return deviceWaitCount; }

    // The standalone program's device stopped while the program ran (its audio server went away, the
    // interface was unplugged), and the program waits to join it again: the transport stops and
    // every voice falls silent, as with the stop button and "Turn off All Sounds", so that nothing
    // sounds on half-way when the device is back; the editor says so until audioDeviceBack. The
    // project is left as it is. deviceName and typeName name the lost device for the message.
    void audioDeviceLost (const juce::String& deviceName, const juce::String& typeName);
    void audioDeviceBack();
    bool isAudioDeviceLost() const { return deviceLost; }
    // The lost device cannot come back before the program is restarted (the audio library is stuck):
    // the editor says so, and offers restartProgram where the program set it.
    void audioDeviceStuck (bool stuck);
    bool isAudioDeviceStuck() const { return deviceLost && deviceStuck; }
    std::function<void()> restartProgram; // the standalone program: quits and starts again
    // What the editor shows while the device is lost: a title and a line.
    juce::String getDeviceLostTitle() const { return "Audio device stopped"; }
    juce::String getDeviceLostMessage() const;
    // Called by both, and when a device that came after the wait gave up starts the project's load;
    // filled by the editor, empty otherwise.
    std::function<void()> onAudioDeviceChanged;

    //==============================================================================
    // Following the host's tempo (plug-in only).

    // One step of the 30 ms timer at the given high-resolution millisecond time: copies a changed host
    // tempo and time signature into the settings and starts the conversion of the loop boxes when due.
    void syncWithHost (double nowMs);
    // Hands every loop box recorded at another tempo than the project's to the loader's tempo job.
    void convertTempoAllAsync();

    bool isAutoConvertPending() const { return autoConvertPending; }
    bool isConversionRunning() const { return conversionRunning; }
    // Whether the 30 ms timer runs. In the plug-in it runs while a conversion waits or runs; the
    // audio thread wakes the message thread when the host's tempo, time signature or playing state
    // changes (where no wake can be made, the timer runs all the time instead).
    bool isFollowingHostOnTimer() const { return isTimerRunning(); }

    // The host values the audio thread left for the timer (audio-write, message-read).
    std::atomic<double> hostBpm { 0.0 };
    std::atomic<int> hostTimeSigNumerator { 0 };
    std::atomic<int> hostTimeSigDenominator { 0 };
    std::atomic<bool> hostIsPlaying { false };
    std::atomic<bool> hostChanged { false };

    // The host position last passed to the host-position bus (audio thread only).
    const juce::AudioPlayHead::CurrentPositionInfo& getLastPosition() const { return lastPosition; }

    static int getInstanceCount() { return instanceCounter; }

private:
    class DelayedCall;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void timerCallback() override;

    void createDefaultTemplates();
    void readMirrors();
    bool writeMirror (const juce::ValueTree& tree, const juce::Identifier& key);
    void onConversionDone();
    void promptAudioDeviceError();
    // Message thread, after a device was prepared: the load a wait that gave up left undone starts.
    void loadOnLateDevice();
    void readHostPosition();
    // Message thread: one step of following the host, then the timer kept for as long as it has work.
    void followHost();

    // restoreState's work on a parsed state (text is what it came from): installs the settings and
    // the document together, or, when the document is refused, nothing (with the error alert).
    // Either way the boxes then load. True when the state was installed.
    bool installState (const juce::ValueTree& state, const juce::String& text, const juce::String& docFolder);

    // Owned one-shot timers instead of posted callbacks: none of them outlives the processor, so a
    // host that creates and destroys instances while one waits is never called back.
    std::unique_ptr<DelayedCall> deviceWaitRetry;
    std::unique_ptr<DelayedCall> deviceErrorPrompt;
    std::unique_ptr<DelayedCall> rateRetry; // the loader was busy when the device rate changed

    // Message thread: has the loader bring the boxes a new device rate silenced to it, now or, while
    // it runs another job, as soon as it is free.
    void loadAtDeviceRate();
    static constexpr int rateRetryMs = 100;

    // Declaration order is construction order; destruction runs in reverse.
    std::unique_ptr<Context> context;
    std::unique_ptr<MidiMappings> midiMappings; // key maps and the groups' note tables
    std::unique_ptr<BeatLibrary> beatLibrary;   // built-in and user beats in the settings tree
    std::unique_ptr<BeatPreviewPlayer> beatPreview; // the one beat being auditioned
    std::unique_ptr<PackSampler> packSampler;   // the built-in drum sampler
    std::unique_ptr<SamplePlayerProcessor> samplePlayer; // the voices and their mixing, with the sample loader
    std::unique_ptr<ThumbnailCacheHolder> thumbnailCache; // waveform overviews for the box editors
    std::unique_ptr<InstrumentPanelProcessor> instrumentPanel; // notes of the on-screen instrument panel
    std::unique_ptr<BeatPlayerProcessor> beatPlayer;      // beat boxes and the beat transport
    std::unique_ptr<LoopPlayerProcessor> loopPlayer;      // loop boxes, the transport and the arrangement
    std::unique_ptr<ControllerPanelProcessor> controllerPanel; // the pad controller and note previews
    std::unique_ptr<AudioActivity> audioActivity; // whether anything plays, for the displays that idle

    juce::AudioParameterBool* bypass = nullptr;

    bool isStandalone = false;
    bool beatLibraryErrorShown = false; // the user beats file's problem was shown once
    // A state is restored before any editor exists (a host's session, the standalone program's
    // start): what went wrong then is also shown by the first editor created afterwards.
    void alertAlsoLater (const juce::String& title, const juce::String& message);
    juce::StringArray heldAlerts; // titles and messages, in pairs, in the order they came
    std::atomic<bool> deviceReady { false }; // prepareToPlay ran at least once (device-write, message-read)
    bool modulesStarted = false;   // initModules started the load or gave up waiting
    bool loadAwaitsDevice = false; // the wait gave up before any load: the first device loads
    int deviceQuestion = 0;        // counts the "Audio Device Error" questions: an answer to an older one is ignored
    int deviceWaitCount = 0;       // initModules polls while waiting for the device
    bool deviceLost = false;       // the standalone device stopped and is looked for again
    bool deviceStuck = false;      // and it cannot come back before a restart
    juce::String lostDeviceName, lostDeviceType;

    // The host values last copied into the settings (message thread).
    double lastHostBpm = 100.0;
    int lastHostTimeSigNumerator = 4;
    int lastHostTimeSigDenominator = 4;
    double tempoChangeTime = 0.0;

    std::atomic<bool> autoConvertPending { false }; // message-write, audio-read
    bool conversionRunning = false;
    bool wasHostPlaying = false;
    int conversionTarget = 0;       // the tempo the running conversion converts to

    const std::vector<juce::Identifier>& savedKeys;

    juce::AudioPlayHead::CurrentPositionInfo lastPosition; // audio thread only
    // The host values the audio thread last woke the message thread for (audio thread only).
    double wokeForBpm = -1.0;
    int wokeForNumerator = -1, wokeForDenominator = -1;
    bool wokeForPlaying = false;
    std::unique_ptr<platform::MessageThreadWake> hostWake; // plug-in only

    static int instanceCounter; // message thread only

    // Made in the constructor (message thread): a worker copies it for callDialogOnMessageThread,
    // which must not create the weak-reference master lazily on its own thread.
    juce::WeakReference<KrAudioProcessor> selfReference;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KrAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KrAudioProcessor)
};
