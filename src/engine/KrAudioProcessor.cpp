#include "engine/KrAudioProcessor.h"
#include "engine/DelayedCall.h"
#include "engine/AudioActivity.h"
#include "beats/BeatLibrary.h"
#include "beats/BeatPreviewPlayer.h"
#include "engine/DefaultTemplates.h"
#include "engine/BeatPlayerProcessor.h"
#include "engine/ControllerPanelProcessor.h"
#include "engine/InstrumentPanelProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/PackSampler.h"
#include "engine/SaveDataText.h"
#include "model/OutsideText.h"
#include "engine/SamplePlayerProcessor.h"
#include "engine/ThumbnailCacheHolder.h"
#include "samples/SampleLoader.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/JsonText.h"
#include "model/MidiMappings.h"
#include "model/ProjectSignature.h"
#include "model/SettingsSchema.h"
#include "project/ProjectArchive.h"
#include "platform/MessageThreadWake.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <cstring>

int KrAudioProcessor::instanceCounter = 0;

// The processor's delayed calls: destroying the processor cancels them.
class KrAudioProcessor::DelayedCall : public ::DelayedCall
{
};

namespace
{
juce::AudioPlayHead::CurrentPositionInfo defaultPosition()
{
    return {}; // tempo 120, 4/4, everything else zero or false, 23.976 frames per second
}

using IDs::muteKeys;
using IDs::soloKeys;

bool isSoloOrMuteKey (const juce::Identifier& key)
{
    for (int track = 0; track < 12; ++track)
        if (key == soloKeys[track] || key == muteKeys[track])
            return true;
    return false;
}

// The last guard before the host's mix bus: a channel that holds a NaN or an infinity, whatever
// put it there, is silent for the block. The test of the exponent bits runs as integer vector code.
void silenceNonFiniteChannels (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    const int numSamples = buffer.getNumSamples();
    for (int channel = 0; channel < channels; ++channel)
    {
        const float* samples = buffer.getReadPointer (channel);
        juce::uint32 nonFinite = 0;
        for (int i = 0; i < numSamples; ++i)
        {
            juce::uint32 bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            nonFinite |= (juce::uint32) ((bits & 0x7f800000u) == 0x7f800000u);
        }
        if (nonFinite != 0)
            buffer.clear (channel, 0, numSamples);
    }
}
} // namespace

//==============================================================================
KrAudioProcessor::BusesProperties KrAudioProcessor::makeBusesProperties()
{
    BusesProperties props;
    for (int i = 1; i <= numOutputPairs; ++i)
        props = props.withOutput ("Output " + juce::String (i), juce::AudioChannelSet::stereo(), true);
    return props;
}

KrAudioProcessor::KrAudioProcessor()
    : KrAudioProcessor (AppSettings::getDefaultUserDataFolder())
{
}

KrAudioProcessor::KrAudioProcessor (const juce::File& userDataFolder)
    : juce::AudioProcessor (makeBusesProperties()),
      deviceWaitRetry (std::make_unique<DelayedCall>()),
      deviceErrorPrompt (std::make_unique<DelayedCall>()),
      rateRetry (std::make_unique<DelayedCall>()),
      context (std::make_unique<Context> (userDataFolder)),
      midiMappings (std::make_unique<MidiMappings> (*context)),
      beatLibrary (std::make_unique<BeatLibrary> (*context)),
      beatPreview (std::make_unique<BeatPreviewPlayer> (*context)),
      packSampler (std::make_unique<PackSampler>()),
      samplePlayer (std::make_unique<SamplePlayerProcessor> (*context)),
      thumbnailCache (std::make_unique<ThumbnailCacheHolder>()),
      instrumentPanel (std::make_unique<InstrumentPanelProcessor> (*context)),
      beatPlayer (std::make_unique<BeatPlayerProcessor> (*context, midiMappings.get())),
      loopPlayer (std::make_unique<LoopPlayerProcessor> (*context, *samplePlayer)),
      controllerPanel (std::make_unique<ControllerPanelProcessor> (*context, *midiMappings, *beatPlayer,
                                                                   *samplePlayer, *loopPlayer)),
      audioActivity (std::make_unique<AudioActivity>()),
      savedKeys (SettingsSchema::savedKeys())
{
    auto p = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false);
    bypass = p.get();
    addParameter (p.release());

    isStandalone = wrapperType == wrapperType_Standalone;
    lastPosition = defaultPosition();

    // A fresh default document per processor, so that instances never share document objects.
    context->project = LaunchpadData::createDefault();
    context->isStandalone = isStandalone;

    createDefaultTemplates();
    midiMappings->loadDefaults();
    applyStoredTheme();
    resetEditorCallbacks();
    readMirrors();

    controllerPanel->start();
    // The timer follows the host; the standalone program has none, and runs it only while a tempo
    // conversion waits for its end. In the plug-in the audio thread wakes the message thread when
    // the host's tempo, time signature or playing state changes, and the timer runs only while a
    // conversion waits or runs; where no wake can be made it runs all the time.
    if (! isStandalone)
    {
        hostWake = std::make_unique<platform::MessageThreadWake> ([this] { followHost(); });
        if (! hostWake->isWatched())
            startTimer (hostPollMs);
    }
    context->settings.addListener (this);
    context->markProjectSaved();
    selfReference = this;

    // Only the instance that found config.ini unusable has this to tell (it wrote a new one).
    if (context->appSettings.setAsideReport.isNotEmpty())
        tellSettingsFileSetAside (context->appSettings.setAsideReport);
}

KrAudioProcessor::~KrAudioProcessor()
{
    // A running load ends while the rest goes down: the wait for it below is then short.
    samplePlayer->loader.requestStop();
    // A host may destroy the instance on a thread of its own while the message thread handles a
    // wake-up of the audio thread: the wakes go first, and once they are gone none of their calls
    // runs on the message thread (their destructors wait for one in progress).
    hostWake.reset();
    controllerPanel->stop();
    context->settings.removeListener (this);
    stopTimer();
    deviceWaitRetry->cancel();
    deviceErrorPrompt->cancel();
    rateRetry->cancel();
    masterReference.clear();

    resetEditorCallbacks();
    // In reverse order of construction; every module goes before the context it reads.
    controllerPanel.reset();
    loopPlayer.reset();
    beatPlayer.reset();
    instrumentPanel.reset();
    thumbnailCache.reset();
    samplePlayer.reset(); // stops the loader's running job first, waiting for its thread
    packSampler.reset();
    beatPreview.reset();
    beatLibrary.reset();
    midiMappings.reset();
    context.reset();
}

SampleLoader& KrAudioProcessor::getSampleLoader()
{
    return samplePlayer->loader;
}

//==============================================================================
// Settings defaults, in the order listeners see them.
void KrAudioProcessor::createDefaultTemplates()
{
    auto& s = context->settings;
    const auto set = [&s] (const juce::Identifier& key, const juce::var& value) { s.setProperty (key, value, nullptr); };
    const auto& app = context->appSettings;

    set (IDs::instanceId, ++instanceCounter);
    set (IDs::channelNo, 10);
    set (IDs::panelType, 1);
    set (IDs::groupNo, 1);
    set (IDs::launchpadType, 1);
    set (IDs::pageNo, 0);
    set (IDs::ctrlColor, 41);
    set (IDs::boxEdited, false);
    set (IDs::timelineEdited, false);
    set (IDs::editMode, 1);
    set (IDs::lastStopGroup, 1);
    set (IDs::project_loaded, false);
    set (IDs::notePreview, false);
    set (IDs::lastNote, DefaultTemplates::noteBox());
    set (IDs::lastBeat, DefaultTemplates::beatBox());
    set (IDs::beatPresetsOld, DefaultTemplates::olderBeatPresets());
    set (IDs::auto_play_note, true);
    set (IDs::timeSigNumerator, 4);
    set (IDs::timeSigDenominator, 4);
    set (IDs::bpm, lastHostBpm);
    set (IDs::sampleOverallVol, 100);
    set (IDs::offsetSteps, 16.0);
    set (IDs::lastSample, DefaultTemplates::sampleBox());
    set (IDs::lastLoop, DefaultTemplates::loopBox());
    set (IDs::click1, 100);
    set (IDs::click2, 127);
    set (IDs::click3, 70);
    set (IDs::latencyCom, true);
    set (IDs::fade, 3);

    const juce::Identifier groupChannels[] = { IDs::group1ch, IDs::group2ch, IDs::group3ch, IDs::group4ch,
                                               IDs::group5ch, IDs::group6ch, IDs::group7ch, IDs::group8ch };
    for (int g = 0; g < 8; ++g)
        set (groupChannels[g], g + 4);
    for (const auto& key : { IDs::group1name, IDs::group2name, IDs::group3name, IDs::group4name,
                             IDs::group5name, IDs::group6name, IDs::group7name, IDs::group8name })
        set (key, juce::String());

    set (IDs::windowScale, 10000);
    set (IDs::blockControllerInput, false);
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();
    set (IDs::docFolder, documents);
    set (IDs::lastLoopFolder, documents);
    const juce::String newProjectName ("New Project"), projectExtension (".vbk");
    set (IDs::newProjectName, newProjectName);
    set (IDs::projectExtension, projectExtension);
    set (IDs::fileName, newProjectName + projectExtension);
    set (IDs::standalone, isStandalone);
    set (IDs::minTimelineLen, 16);
    set (IDs::timelineActive, false);
    set (IDs::timelineStartActive, false);
    set (IDs::timelineStart, 0);
    set (IDs::timelineEndActive, false);
    set (IDs::timelineEnd, 0);
    set (IDs::timelineLoop, false);
    set (IDs::timelineTempStartActive, false);
    set (IDs::timelineTempStart, 0.0);
    set (IDs::strictMode, false);
    set (IDs::relativePaths, false);
    set (IDs::projectNotes, "You can add your project notes here.");
    set (IDs::tmp, juce::var());

    // The stored theme, or the system's light or dark mode on a first start.
    auto theme = app.theme;
    if (theme.isEmpty())
    {
        theme = systemThemeName();
    }
    set (IDs::theme, theme);

    set (IDs::windowScale, app.windowScale);
    if (app.lastLoopFolder.isNotEmpty())
        set (IDs::lastLoopFolder, app.lastLoopFolder);
    if (app.lastSampleFolder.isNotEmpty())
        set (IDs::lastSampleFolder, app.lastSampleFolder);
    set (IDs::autoConvertTempo, app.autoConvertTempo);

    // Groups first, then sample tracks; mutes before solos.
    for (int track = 0; track < 8; ++track)
        set (muteKeys[track], false);
    for (int track = 0; track < 8; ++track)
        set (soloKeys[track], false);
    for (int track = 8; track < 12; ++track)
        set (muteKeys[track], false);
    for (int track = 8; track < 12; ++track)
        set (soloKeys[track], false);
}

//==============================================================================
// The audio thread's mirrors of the settings.
bool KrAudioProcessor::writeMirror (const juce::ValueTree& tree, const juce::Identifier& key)
{
    auto& c = *context;
    const auto value = tree.getProperty (key);

    if (key == IDs::panelType)                 c.panelType = (int) value;
    else if (key == IDs::sampleOverallVol)     c.masterLevel = SettingsSchema::saneMasterLevel ((double) value);
    else if (key == IDs::blockControllerInput) c.blockControllerInput = (bool) value;
    else if (key == IDs::timeSigNumerator)     c.timeSigNumerator = (int) value;
    else if (key == IDs::timeSigDenominator)   c.timeSigDenominator = (int) value;
    else if (key == IDs::bpm)                  c.bpm = (double) value;
    else if (key == IDs::latencyCom)           c.latencyCom = (bool) value;
    else if (key == IDs::strictMode)           c.strictMode = (bool) value;
    else if (key == IDs::pageNo)               c.pageNo = (int) value;
    else if (key == IDs::timelineEndActive)    c.timelineEndActive = (bool) value;
    else if (key == IDs::timelineEnd)          c.timelineEnd = (int) value;
    else if (key == IDs::timelineLoop)         c.timelineLoop = (bool) value;
    else if (isSoloOrMuteKey (key))            updateTrackAudible();
    else return false;
    return true;
}

void KrAudioProcessor::readMirrors()
{
    const auto& s = context->settings;
    for (const auto& key : { IDs::panelType, IDs::blockControllerInput, IDs::timeSigNumerator,
                             IDs::timeSigDenominator, IDs::bpm, IDs::pageNo })
        writeMirror (s, key);
    for (const auto& key : { IDs::sampleOverallVol, IDs::latencyCom, IDs::strictMode, IDs::timelineEndActive,
                             IDs::timelineEnd, IDs::timelineLoop })
        if (s.hasProperty (key))
            writeMirror (s, key);
}

void KrAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& key)
{
    if (tree != context->settings || writeMirror (tree, key))
        return;
    if (key == IDs::fileName)
        return publishProjectName();

    // config.ini keeps the user's own choices; it is rewritten whenever one of them changes.
    auto& app = context->appSettings;
    const auto value = tree.getProperty (key);
    if (key == IDs::theme)                 app.theme = value.toString();
    else if (key == IDs::windowScale)      app.windowScale = (int) value;
    else if (key == IDs::lastLoopFolder)   app.lastLoopFolder = value.toString();
    else if (key == IDs::lastSampleFolder) app.lastSampleFolder = value.toString();
    else return;
    app.save();
}

//==============================================================================
// Callbacks, messages and the spinner.
void KrAudioProcessor::resetEditorCallbacks()
{
    alert = [] (juce::String, juce::String) {};
    confirm = [] (juce::String, juce::String, juce::String, std::function<void (bool)>) {};
    onThemeChanged = nullptr;
    onAudioDeviceChanged = nullptr;
    openExampleDialog = nullptr;
    openGenericTextDialog = nullptr;
    openChangeTempoDialog = nullptr;
    openEditBoxDialog = nullptr;
    openSettingsDialog = nullptr;
    openAboutDialog = nullptr;
    openProjectInfoDialog = nullptr;
    openRenderDialog = nullptr;
    openCheckForUpdatesDialog = nullptr;
}

void KrAudioProcessor::callDialogOnMessageThread (std::function<void (KrAudioProcessor&)> call)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && mm->isThisTheMessageThread())
    {
        call (*this);
        return;
    }
    juce::MessageManager::callAsync ([weak = selfReference, call = std::move (call)]
    {
        if (auto* processor = weak.get())
            call (*processor);
    });
}

void KrAudioProcessor::showSpinner (const juce::String& title, const juce::String& message)
{
    // Built as an object, never joined as JSON text: file names may hold quotes and backslashes.
    auto* payload = new juce::DynamicObject();
    payload->setProperty (IDs::title, title);
    payload->setProperty (IDs::message, message);
    context->modalBus.emit (ModalTypes::showSpinner, juce::var (payload));
}

void KrAudioProcessor::showLoaderSpinner()
{
    auto fileName = samplePlayer->loader.getCurrentFileName();
    if (fileName.length() > 53)
        fileName = fileName.substring (0, 50) + "...";
    showSpinner (samplePlayer->loader.getStatusText(), fileName);
}

void KrAudioProcessor::hideSpinner()
{
    context->modalBus.emit (ModalTypes::hideSpinner, {});
}

void KrAudioProcessor::cancelLoading()
{
    hideSpinner();
    samplePlayer->loader.stopLoading();
}

void KrAudioProcessor::postMessageCode (int code)
{
    context->modalBus.emit (ModalTypes::launchpadCommand, makeLaunchpadCommandPayload ((LaunchpadCommand) code));
}

void KrAudioProcessor::postEditedEvents()
{
    const auto& s = context->settings;
    if ((bool) s.getProperty (IDs::pageEdited, false))
        context->modalBus.emit (ModalTypes::hidePageEditor, {});
    if ((bool) s.getProperty (IDs::boxEdited, false))
        context->modalBus.emit (ModalTypes::hideBoxEditor, {});
}

void KrAudioProcessor::reportLoadErrors()
{
    // Taken and emptied in one step: a file failing meanwhile on the loader's thread is reported
    // next time, never lost.
    const auto errors = samplePlayer->loader.takeLoadErrors();
    if (errors.lines.isEmpty())
        return;

    const int page = context->settings[IDs::pageNo];
    if (juce::isPositiveAndBelow (page, LaunchpadData::numPages))
        context->boxStateTable.updatePage (context->project[IDs::pages][page]);

    // Boxes refused only by the device rate say why on their own lines: their files are there.
    const juce::String title ("Error loading files");
    const auto text = errors.filesToCheck
                          ? "Warning! Some files were not loaded properly. Please check if files exist.\n\n" + errors.lines
                          : SampleLoader::failedFilesMessage (juce::StringArray::fromLines (errors.lines.trimEnd()));
    if (openGenericTextDialog)
        openGenericTextDialog (title, text, 500, 400);
}

//==============================================================================
// State.
void KrAudioProcessor::serializeState (juce::String& text, bool withoutWindowScale)
{
    if ((bool) context->settings[IDs::relativePaths])
        context->makeFilePathsRelative();
    else
        context->makeFilePathsAbsolute();

    text = makeStateText (context->project, context->settings, withoutWindowScale);
}

juce::String KrAudioProcessor::makeStateText (const juce::var& document, const juce::ValueTree& settings,
                                              bool withoutWindowScale) const
{
    juce::ValueTree state (IDs::saveData);
    state.setProperty (IDs::data, JsonText::write (document, false, 15), nullptr);
    state.setProperty (IDs::version, 1, nullptr);

    for (const auto& key : savedKeys)
        if (settings.hasProperty (key) && ! (withoutWindowScale && key == IDs::windowScale))
            state.setProperty (key, settings.getProperty (key), nullptr);

    // The host's bypass switch travels with the host's state, never with a project file. Written
    // only when on, so a state of an active instance reads as older versions wrote it.
    if (! withoutWindowScale && bypass->get())
        state.setProperty (IDs::bypass, true, nullptr);

    // A restored state carries on where the project was left: Save still writes over its file, and
    // changes not saved before a restart still count as changes.
    if (! withoutWindowScale && context->projectFilePath.isNotEmpty())
        state.setProperty (IDs::projectFile, context->projectFilePath, nullptr);
    if (! withoutWindowScale && context->isProjectChanged())
        state.setProperty (IDs::projectChanged, true, nullptr);

    return state.isValid() ? state.toXmlString() : juce::String();
}

bool KrAudioProcessor::restoreState (const juce::String& text, const juce::String& docFolder)
{
    return installState (parseSaveData (text), text, docFolder); // linear in the text's length, unlike the framework's reader
}

bool KrAudioProcessor::installState (const juce::ValueTree& state, const juce::String& text, const juce::String& docFolder)
{
    // All or nothing: the settings of a refused state would point the current document's boxes at
    // another project's folder, and the next save would write it under that project's name.
    juce::var document;
    juce::Result result = juce::Result::ok();
    if (! state.isValid())
        result = juce::Result::fail ("the state is not readable");
    else if (state.hasProperty (IDs::data))
        // Box values index tables everywhere: only a document the normaliser accepts becomes live.
        result = LaunchpadData::parse (state.getProperty (IDs::data).toString(), document);

    if (result.failed())
    {
        // An empty state is no damage: a host may hand one to a fresh instance.
        if (text.trim().isNotEmpty())
            alertAlsoLater ("Error loading project", "The project data is damaged and was not loaded: " + result.getErrorMessage());
        initModules(); // the current project's boxes load as after any restore
        return false;
    }

    auto& s = context->settings;
    s.setProperty (IDs::projectNotes, "You can add your project notes here.", nullptr);

    // Numbers come back within the ranges their controls offer: a master level of 1e30 or NaN
    // would reach the output.
    for (const auto& key : savedKeys)
        if (state.hasProperty (key))
            s.setProperty (key, SettingsSchema::saneSavedValue (key, state.getProperty (key)), nullptr);

    if (state.hasProperty (IDs::data))
        context->project = document;

    if ((bool) s.getProperty (IDs::relativePaths, false) && docFolder.isNotEmpty())
        s.setProperty (IDs::docFolder, docFolder, nullptr);

    initModules();
    return true;
}

void KrAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A VST3 host on Linux calls in from its own thread while the plug-in's message thread (the
    // framework's own until an editor opens) owns the document and the loader writes it there.
    const juce::MessageManagerLock documentLock;
    juce::String text;
    serializeState (text, false);
    juce::MemoryOutputStream out (destData, true);
    out.writeString (text); // UTF-8 and a terminating zero byte
}

void KrAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::MessageManagerLock documentLock; // as in getStateInformation
    juce::String text;
    if (data != nullptr && sizeInBytes > 0)
    {
        // The text ends at the first zero byte (the one getStateInformation writes, or a host's padding).
        text = OutsideText::fromUtf8 (data, (size_t) sizeInBytes);
    }

    // Only the standalone program has a command line of its own; a plug-in shares its host's.
    juce::StringArray arguments;
    if (juce::JUCEApplicationBase::isStandaloneApp() && juce::JUCEApplicationBase::getInstance() != nullptr)
        arguments = juce::JUCEApplicationBase::getCommandLineParameterArray();

    restoreSavedState (text, arguments);
}

void KrAudioProcessor::restoreSavedState (juce::String text, const juce::StringArray& commandLineArguments)
{
    juce::String docFolder;
    auto& s = context->settings;

    // A project that cannot be opened leaves the text read (the last session's project): dropping
    // that too would lose it at the next quit.
    const auto project = ProjectArchive::findProjectArgument (commandLineArguments);
    bool opened = false;
    if (project != juce::File())
    {
        juce::String projectText;
        auto result = ProjectArchive::readStateEntry (project, projectText);
        if (result.wasOk())
        {
            // Only the project file handler checks signatures; here the signature is cut off unread.
            stripSignature (projectText);
            result = checkSaveData (projectText);
        }
        opened = result.wasOk();
        if (opened)
        {
            text = projectText;
            docFolder = project.getParentDirectory().getFullPathName();
        }
        else
        {
            alertAlsoLater (ProjectArchive::loadErrorTitle, ProjectArchive::loadErrorMessage (project.getFileName(), result.getErrorMessage()));
        }
    }

    const auto state = parseSaveData (text);
    const bool accepted = installState (state, text, docFolder);
    loopPlayer->refreshBoxes(); // the audio thread's copy of the loop boxes follows the new document

    if (accepted)
    {
        // The file the state was last saved to or opened from, while it is still that project's (and
        // a project archive at all: Save writes over it).
        const auto ownPath = state.getProperty (IDs::projectFile).toString();
        const bool ownFileFits = juce::File::isAbsolutePath (ownPath) && ! ownPath.startsWithChar ('~')
                                 && juce::File (ownPath).getFileName() == s[IDs::fileName].toString()
                                 && ProjectArchive::isProjectArchive (juce::File (ownPath));
        context->projectFilePath = opened ? project.getFullPathName() : ownFileFits ? ownPath : juce::String();

        // A state without the attribute comes from an active instance or an older version.
        *bypass = (bool) state.getProperty (IDs::bypass, false);

        // The name of the file opened, not the one its text was saved under (it may have been renamed).
        if (opened)
            s.setProperty (IDs::fileName, project.getFileName(), nullptr);

        context->markProjectSaved();
        if (! opened && (bool) state.getProperty (IDs::projectChanged, false))
            context->markProjectChanged();
    }

    publishProjectName();

    updateTrackAudible();
    applyStoredTheme();
    context->modalBus.emit (ModalTypes::refreshViews, {});
}

void KrAudioProcessor::alertAlsoLater (const juce::String& title, const juce::String& message)
{
    if (getActiveEditor() == nullptr)
        heldAlerts.addArray ({ title, message });
    alert (title, message);
}

void KrAudioProcessor::tellSettingsFileSetAside (const juce::String& logLine)
{
    alertAlsoLater (settingsSetAsideTitle, logLine + " The default settings are in use.");
}

void KrAudioProcessor::publishProjectName()
{
    auto& s = context->settings;
    const auto fileName = s[IDs::fileName].toString();
    const int dot = fileName.lastIndexOfChar ('.');
    const auto name = dot > 0 ? fileName.substring (0, dot) : juce::String();
    if (s[IDs::newProjectName].toString() != name || ! s.hasProperty (IDs::newProjectName))
        s.setProperty (IDs::newProjectName, name, nullptr);
    context->modalBus.emit (ModalTypes::projectNameChanged, name);
}

void KrAudioProcessor::updateTrackAudible()
{
    const auto& s = context->settings;
    bool anySolo = false;
    for (const auto& key : soloKeys)
        anySolo = anySolo || (bool) s.getProperty (key, false);

    for (int track = 0; track < Context::numTracks; ++track)
    {
        const bool solo = s.getProperty (soloKeys[track], false);
        const bool mute = s.getProperty (muteKeys[track], false);
        context->trackAudible[(size_t) track] = anySolo ? (solo && ! mute) : ! mute;
    }
}

//==============================================================================
// Start-up.
void KrAudioProcessor::initModules()
{
    if (deviceReady)
    {
        deviceWaitRetry->cancel();
        deviceWaitCount = 0;
        showSpinner ("Loading samples", "Please wait...");
        // A job still running belongs to the document this one replaced (a host restoring a state
        // during a load): it gives way, or the new project's boxes would stay silent.
        samplePlayer->loader.stopLoading();
        samplePlayer->loader.startJob (SampleLoader::jobAllBoxes);
        samplePlayer->loadPending = true;
        modulesStarted = true;
        loadAwaitsDevice = false;
        LaunchpadEvent refresh { LaunchpadEvent::refreshDevice, 0, 0, 0 };
        context->launchpadBus.emit (refresh);
        return;
    }

    const int polls = ++deviceWaitCount;
    if (polls < maxDeviceWaitPolls)
    {
        const int remaining = (maxDeviceWaitPolls - polls) * deviceWaitPollMs / 1000;
        showSpinner ("Waiting for audio device to initialize...",
                     "Please select audio device from options menu (" + juce::String (remaining) + "s remaining)");
        // A restore while a poll waits replaces it: one wait, never two in parallel.
        deviceWaitRetry->start (deviceWaitPollMs, [this] { initModules(); });
        return;
    }

    deviceWaitRetry->cancel();
    loadAwaitsDevice = true;
    context->modalBus.emit (ModalTypes::hideSpinner, {});
    deviceErrorPrompt->start (500, [this] { promptAudioDeviceError(); });
}

void KrAudioProcessor::promptAudioDeviceError()
{
    if (! confirm)
        return;

    // The editor may hold the answer for as long as it likes; the processor may be gone by then, or
    // a device may have come meanwhile and started the load (the answer then changes nothing).
    juce::WeakReference<KrAudioProcessor> self (this);
    const int question = ++deviceQuestion;
    confirm (deviceErrorTitle,
             "Failed to initialize audio device after 30 seconds. Would you like to open the audio settings to select a different device?",
             "Open Audio Settings",
             [self, question] (bool confirmed)
             {
                 auto* p = self.get();
                 if (p == nullptr || p->deviceQuestion != question)
                     return;
                 if (confirmed && p->isStandalone)
                 {
                     p->openAudioSettings();
                     p->deviceWaitCount = 0;
                     p->deviceWaitRetry->start (500, [p] { p->initModules(); });
                 }
                 else
                 {
                     // The wait ends; a device that comes later still loads the boxes (loadOnLateDevice).
                     p->modulesStarted = true;
                 }
             });
}

//==============================================================================
// Following the host's tempo.
void KrAudioProcessor::timerCallback()
{
    followHost();
}

void KrAudioProcessor::followHost()
{
    syncWithHost (juce::Time::getMillisecondCounterHiRes());
    const bool work = conversionRunning || (! isStandalone && autoConvertPending);
    if (work)
    {
        if (! isTimerRunning())
            startTimer (hostPollMs);
    }
    else if (isStandalone || (hostWake != nullptr && hostWake->isWatched()))
    {
        stopTimer();
    }
}

void KrAudioProcessor::syncWithHost (double nowMs)
{
    auto& s = context->settings;
    const auto& app = context->appSettings;
    const bool following = ! isStandalone && app.autoConvertTempo;

    // The one place a tempo conversion ends (see convertTempoAllAsync).
    if (conversionRunning && ! samplePlayer->loader.busy)
        onConversionDone();

    if (hostChanged.exchange (false))
    {
        const double b = hostBpm;
        const int n = hostTimeSigNumerator;
        const int d = hostTimeSigDenominator;

        if (b > 0 && b != lastHostBpm)
        {
            lastHostBpm = b;
            // The project's tempo is a whole number: the loop clock and the tempo conversion both
            // run at the host's tempo rounded to it, so converted loops keep time with the clock.
            s.setProperty (IDs::bpm, LaunchpadData::projectTempo (b), nullptr);
            if (following && ! conversionRunning)
            {
                autoConvertPending = true;
                tempoChangeTime = nowMs;
            }
        }
        if (n > 0 && n != lastHostTimeSigNumerator)
        {
            lastHostTimeSigNumerator = n;
            s.setProperty (IDs::timeSigNumerator, n, nullptr);
        }
        if (d > 0 && d != lastHostTimeSigDenominator)
        {
            lastHostTimeSigDenominator = d;
            s.setProperty (IDs::timeSigDenominator, d, nullptr);
        }
    }

    const bool playing = hostIsPlaying;
    if (following && autoConvertPending && ! conversionRunning)
    {
        if (! playing)
        {
            if (wasHostPlaying)
                tempoChangeTime = nowMs; // the delay counts from the stop
            if (nowMs - tempoChangeTime >= app.autoConvertDelay * 1000.0)
                convertTempoAllAsync();
        }
        else if (! wasHostPlaying)
        {
            convertTempoAllAsync();
        }
    }
    wasHostPlaying = playing;
}

void KrAudioProcessor::convertTempoAllAsync()
{
    const int target = LaunchpadData::projectTempo (context->settings[IDs::bpm]);
    if (target < 40 || target > 200)
    {
        // Nothing can be converted to this tempo; a request left pending would keep the plug-in
        // silent for as long as the host plays.
        autoConvertPending = false;
        return;
    }

    juce::Array<int> boxes;
    for (int boxNo = 1; boxNo <= LaunchpadData::numBoxes; ++boxNo)
    {
        const auto& box = context->getBoxVar (boxNo);
        const auto tempo = box[IDs::bpm];
        if ((int) box[IDs::type] == (int) LaunchpadData::BoxType::loop && (int) tempo != 0
            && box[IDs::filePath].toString().isNotEmpty() && (double) tempo != (double) target)
            boxes.add (boxNo);
    }

    if (boxes.isEmpty())
    {
        autoConvertPending = false;
        context->audioSuspended = false;
        return;
    }

    PlayerEvent stop { PlayerEvent::stop, 1, 0, 0, 0 };
    playerBus().emit (stop);
    conversionRunning = true;
    if (! isTimerRunning())
        startTimer (hostPollMs);
    conversionTarget = target;
    autoConvertPending = false;
    context->audioSuspended = true;

    // The 30 ms timer ends the conversion once the loader is idle, whether the job ran to its end or
    // was stopped (a stopped job posts no completion): one way to finish, so a late completion can
    // never end a newer conversion.
    if (! samplePlayer->loader.updateBpmAsync (boxes, target, {}))
    {
        autoConvertPending = true;
        conversionRunning = false;
        context->audioSuspended = false;
    }
}

void KrAudioProcessor::onConversionDone()
{
    context->refreshBoxAliases();
    loopPlayer->rebuildTimeline(); // with the loop player's copy of the boxes and their new tempos
    context->audioSuspended = false;
    conversionRunning = false;
    context->modalBus.emit (ModalTypes::refreshViews, {});

    // The host may have moved its tempo while the loader converted: convert again to the new one.
    const int now = LaunchpadData::projectTempo (context->settings[IDs::bpm]);
    if (now != conversionTarget && ! isStandalone && context->appSettings.autoConvertTempo)
    {
        autoConvertPending = true;
        tempoChangeTime = juce::Time::getMillisecondCounterHiRes();
    }
}

//==============================================================================
// The audio device.
const juce::String KrAudioProcessor::getName() const { return "Velbrook"; }

// Hosts' conformance checks reject a program without a name.
const juce::String KrAudioProcessor::getProgramName (int) { return "Default"; }

void KrAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const bool firstDevice = ! deviceReady.exchange (true);
    samplePlayer->stopAllSamples();

    const bool rateChanged = samplePlayer->loader.sampleRate != sampleRate;
    samplePlayer->loader.sampleRate = sampleRate;
    samplePlayer->loader.prepared = true;

    beatPlayer->prepareToPlay (sampleRate, samplesPerBlock);
    beatPreview->prepareToPlay (sampleRate, samplesPerBlock);
    loopPlayer->prepareToPlay (sampleRate, samplesPerBlock);
    controllerPanel->prepareToPlay (sampleRate, samplesPerBlock); // the light refresh period

    // Loaded samples at another rate fall silent until the loader has brought them to this one;
    // the fade lengths and the load-completion period follow the rate and block size.
    const bool offRate = samplePlayer->prepareToPlay (sampleRate, samplesPerBlock, getTotalNumOutputChannels());
    if (rateChanged || offRate)
        callDialogOnMessageThread ([] (KrAudioProcessor& p) { p.loadAtDeviceRate(); });
    // While initModules still polls it sees the device itself; one that gave up is told.
    if (firstDevice)
        callDialogOnMessageThread ([] (KrAudioProcessor& p) { p.loadOnLateDevice(); });
}

void KrAudioProcessor::loadOnLateDevice()
{
    if (! loadAwaitsDevice || ! deviceReady)
        return;
    // The question is no longer true: it is not asked, or its answer is not wanted.
    deviceErrorPrompt->cancel();
    ++deviceQuestion;
    initModules();
    // The editor withdraws the question and follows the load to its end.
    if (onAudioDeviceChanged)
        onAudioDeviceChanged();
}

void KrAudioProcessor::loadAtDeviceRate()
{
    // Before the first load of all boxes nothing was loaded at another rate, and that load must
    // find the loader free; a job running now (a load at the old rate, a tempo conversion) goes
    // first and the boxes it leaves at the old rate are brought along after it.
    if (! modulesStarted)
        return;
    rateRetry->cancel();
    // The boxes brought to the rate changed their error marks (a box a higher rate refused comes
    // back): the grid, the controller's lights and its pads read them again.
    if (! samplePlayer->loader.loadAtDeviceRateAsync ([weak = selfReference]
                                                      {
                                                          if (auto* p = weak.get())
                                                          {
                                                              p->context->launchpadBus.emit (LaunchpadEvent { LaunchpadEvent::boxesChanged, 0, 0, 0 });
                                                              p->reportLoadErrors();
                                                          }
                                                      }))
        rateRetry->start (rateRetryMs, [this] { loadAtDeviceRate(); });
}

void KrAudioProcessor::releaseResources()
{
    samplePlayer->stopAllSamples();
}

namespace
{
// What the blocks publish for the displays (the meter's peaks, the group lights, the playing shades,
// the activity that paces the tool bars) would go on showing the sound as it was once no block runs.
// Only while no device runs any: a tenth of a second of silent blocks (more than one light refresh)
// on the calling thread brings them to rest.
void settleWithoutDevice (KrAudioProcessor& p)
{
    const int frames = juce::jmax (1, p.getBlockSize());
    const int blocks = juce::jmax (1, (int) std::ceil (0.1 * p.getSampleRate() / frames));
    juce::AudioBuffer<float> buffer (juce::jmax (1, p.getTotalNumOutputChannels()), frames);
    juce::MidiBuffer midi;
    const juce::ScopedLock sl (p.getCallbackLock());
    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        midi.clear();
        p.processBlock (buffer, midi);
    }
}
} // namespace

void KrAudioProcessor::audioDeviceLost (const juce::String& deviceName, const juce::String& typeName)
{
    // Closing the device already silenced the voices (releaseResources); the transport would still
    // run, and go on where it stopped once the device is back.
    playerBus().emit (PlayerEvent { PlayerEvent::stop, 1, 0, 0, 0 });
    samplePlayer->stopAllSamples();
    if (beatPreview->playing)
        beatPreview->stop();
    settleWithoutDevice (*this);
    deviceLost = true;
    deviceStuck = false;
    lostDeviceName = deviceName;
    lostDeviceType = typeName;
    if (onAudioDeviceChanged)
        onAudioDeviceChanged();
}

void KrAudioProcessor::audioDeviceBack()
{
    deviceLost = false;
    deviceStuck = false;
    if (onAudioDeviceChanged)
        onAudioDeviceChanged();
}

void KrAudioProcessor::audioDeviceStuck (bool stuck)
{
    deviceStuck = stuck;
    if (onAudioDeviceChanged)
        onAudioDeviceChanged();
}

juce::String KrAudioProcessor::getDeviceLostMessage() const
{
    const auto device = lostDeviceName.isEmpty() ? juce::String ("the audio device")
                                                 : "\"" + lostDeviceName + "\" (" + lostDeviceType + ")";
    if (isAudioDeviceStuck())
        return "Velbrook must be restarted to play through " + device + " again.";
    return "Velbrook will rejoin " + device + " as soon as it is back.";
}

bool KrAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty() && ! layouts.getMainInputChannelSet().isDisabled())
        return false;
    // The main output must be stereo; the other pairs are stereo or switched off.
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    for (auto& set : layouts.outputBuses)
        if (! set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;
    return true;
}

void KrAudioProcessor::readHostPosition()
{
    auto* head = getPlayHead();
    const auto position = head != nullptr ? head->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();
    if (! position.hasValue())
    {
        lastPosition = defaultPosition();
        return;
    }

    auto next = lastPosition;
    const auto tempo = position->getBpm();
    if (tempo.hasValue())
    {
        hostBpm = *tempo;
        next.bpm = *tempo;
    }

    hostIsPlaying = position->getIsPlaying();
    if (const auto signature = position->getTimeSignature())
    {
        hostTimeSigNumerator = signature->numerator;
        hostTimeSigDenominator = signature->denominator;
        next.timeSigNumerator = signature->numerator;
        next.timeSigDenominator = signature->denominator;
        hostChanged = true;
    }
    else if (tempo.hasValue())
    {
        hostChanged = true;
    }

    if (const auto v = position->getTimeInSamples())            next.timeInSamples = *v;
    if (const auto v = position->getTimeInSeconds())            next.timeInSeconds = *v;
    if (const auto v = position->getEditOriginTime())           next.editOriginTime = *v;
    if (const auto v = position->getPpqPosition())              next.ppqPosition = *v;
    if (const auto v = position->getPpqPositionOfLastBarStart()) next.ppqPositionOfLastBarStart = *v;
    if (const auto loop = position->getLoopPoints())
    {
        next.ppqLoopStart = loop->ppqStart;
        next.ppqLoopEnd = loop->ppqEnd;
    }
    next.isPlaying = position->getIsPlaying();
    next.isRecording = position->getIsRecording();
    next.isLooping = position->getIsLooping();
    next.frameRate = juce::AudioPlayHead::fps23976;

    // What the message thread follows changed: wake it (the timer rests while nothing waits).
    const double bpmNow = hostBpm.load (std::memory_order_relaxed);
    const int numeratorNow = hostTimeSigNumerator.load (std::memory_order_relaxed);
    const int denominatorNow = hostTimeSigDenominator.load (std::memory_order_relaxed);
    const bool playingNow = hostIsPlaying.load (std::memory_order_relaxed);
    if (hostWake != nullptr
        && (bpmNow != wokeForBpm || numeratorNow != wokeForNumerator || denominatorNow != wokeForDenominator
            || playingNow != wokeForPlaying))
    {
        wokeForBpm = bpmNow;
        wokeForNumerator = numeratorNow;
        wokeForDenominator = denominatorNow;
        wokeForPlaying = playingNow;
        hostWake->wake();
    }

    const bool moved = next.ppqPosition != lastPosition.ppqPosition || next.isPlaying != lastPosition.isPlaying
                       || next.isLooping != lastPosition.isLooping || next.ppqLoopStart != lastPosition.ppqLoopStart
                       || next.ppqLoopEnd != lastPosition.ppqLoopEnd || next.bpm != lastPosition.bpm;
    lastPosition = next;
    if (moved)
        hostPositionBus().emit (lastPosition);
}

void KrAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Marks the block as running before the suspension flag is read (see suspendAudioAndWait).
    const Context::AudioBlockMark blockMark (*context);

    if (! isStandalone)
        readHostPosition();

    if (context->audioSuspended || (autoConvertPending && ! isStandalone && hostIsPlaying))
    {
        buffer.clear();
        return;
    }

    juce::ScopedNoDenormals noDenormals;
    const int outputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    for (int channel = getTotalNumInputChannels(); channel < outputs; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    const int panel = context->panelType;

    // What the panels and players start in this block begins at its frame in this block: they
    // schedule first, and the mixer then plays the block. So no clock needs to know the size of a
    // block to come, and blocks of any size keep every start on its frame.
    switch (panel)
    {
        case 1: // the controller panel: the transport, the loops and the beats advance with it
        {
            // Controller input becomes pad events (the MIDI is replaced by the light messages and
            // the note previews), then the lights follow the boxes every light period.
            controllerPanel->processBlock (midi, buffer.getNumSamples());
            loopPlayer->process (buffer, 0.0, isStandalone ? nullptr : getPlayHead());
            BeatClock clock;
            {
                const juce::ScopedLock tl (context->timelineLock); // the message thread may start or stop it
                clock = { loopPlayer->position, loopPlayer->beatsPerBlock, loopPlayer->samplesPerBeat, loopPlayer->beatsPerBar };
            }
            beatPlayer->process (buffer, midi, clock);
            break;
        }
        case 2: // the on-screen instrument panel: its notes replace the host's MIDI
            instrumentPanel->processBlock (midi);
            break;
        default: // MIDI passes through
            break;
    }

    samplePlayer->renderNextBlock (buffer);

    beatPreview->process (buffer, midi); // auditioned beats sound whatever the panel
    silenceNonFiniteChannels (buffer, outputs);

    const bool started = samplePlayer->voiceStarted.exchange (false, std::memory_order_relaxed);
    audioActivity->blockEnded (started || samplePlayer->anySounding.load (std::memory_order_relaxed)
                               || loopPlayer->running.load (std::memory_order_relaxed)
                               || loopPlayer->hostPlaying.load (std::memory_order_relaxed)
                               || beatPlayer->running.load (std::memory_order_relaxed));
}

// The plug-in wrappers create the processor through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KrAudioProcessor();
}
