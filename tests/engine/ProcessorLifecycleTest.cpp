/*
 * Drives a whole KrAudioProcessor as a host would: construction, settings, waiting for an audio
 * device, loading boxes, changing the rate, restoring state and rendering blocks. Start-up runs
 * through initModules, which polls until prepareToPlay has supplied a device and then hands the
 * boxes to the loader's thread. Tests therefore pump the message loop until a condition holds
 * before they look at voices. Audio is judged by the peak of each of the 16 output pairs after
 * processBlock. Callbacks such as confirm and openGenericTextDialog are replaced by lambdas that
 * record what the user would have been asked or shown.
 */
#include "ProcessorFixture.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Palette.h"

using vbtest::ModalRecorder;
using vbtest::ProcessorUnderTest;

TEST (ProcessorLifecycle, FixedAnswersAndBusLayouts)
{
    ProcessorUnderTest p;
    EXPECT_EQ (p->getName(), "Velbrook");
    EXPECT_EQ (p->getNumPrograms(), 1);
    EXPECT_EQ (p->getCurrentProgram(), 0);
    p->setCurrentProgram (5);
    // The request for program 5 is ignored, since one program exists and its index is 0.
    EXPECT_EQ (p->getCurrentProgram(), 0);
    EXPECT_EQ (p->getTotalNumOutputChannels(), 32);
    EXPECT_EQ (p->getTotalNumInputChannels(), 0);

    auto layout = p->getBusesLayout();
    EXPECT_TRUE (p->checkBusesLayoutSupported (layout));
    // False selects the output buses, so this turns off the fourth output. An extra output may be
    // missing, while the main one, changed below, has to stay stereo.
    layout.getChannelSet (false, 3) = juce::AudioChannelSet::disabled();
    EXPECT_TRUE (p->checkBusesLayoutSupported (layout));
    layout.getChannelSet (false, 0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (p->checkBusesLayoutSupported (layout));
}

TEST (ProcessorLifecycle, InstanceIdsCountEveryProcessorOfTheProcess)
{
    // The count belongs to the process, and other tests may have created processors before this
    // one, so the ids are checked relative to it.
    const int before = KrAudioProcessor::getInstanceCount();
    {
        ProcessorUnderTest a, b;
        EXPECT_EQ ((int) a.settings()[IDs::instanceId], before + 1);
        EXPECT_EQ ((int) b.settings()[IDs::instanceId], before + 2);
    }
    // The first two are destroyed by now, yet the id goes on to before + 3: ids are not handed out
    // again.
    ProcessorUnderTest c;
    EXPECT_EQ ((int) c.settings()[IDs::instanceId], before + 3);
}

TEST (ProcessorLifecycle, DefaultsTemplatesAndConfigValues)
{
    vbtest::TempFolder home;
    {
        // The file is written and its writer gone before the processor is built on the same
        // folder, because the values are expected right after construction.
        AppSettings config (home.get());
        config.windowScale = 12500;
        config.lastLoopFolder = "/loops";
        config.autoConvertTempo = false;
        ASSERT_TRUE (config.save());
    }
    KrAudioProcessor p (home.get());
    const auto& s = p.getContext().settings;

    // The stored type matters beyond the value: juce::var writes a double of 100 to JSON as 100.0
    // and an int as 100.
    EXPECT_TRUE (s[IDs::bpm].isDouble());
    EXPECT_EQ ((double) s[IDs::bpm], 100.0);
    EXPECT_TRUE (s[IDs::sampleOverallVol].isInt());
    EXPECT_TRUE (s[IDs::timelineStart].isInt());
    EXPECT_TRUE (s[IDs::timelineTempStart].isDouble());
    EXPECT_TRUE (s[IDs::offsetSteps].isDouble());
    EXPECT_EQ (s[IDs::fileName].toString(), "New Project.vbk");
    EXPECT_EQ (s[IDs::newProjectName].toString(), "New Project");
    EXPECT_EQ (s[IDs::projectNotes].toString(), "You can add your project notes here.");
    EXPECT_EQ ((int) s[IDs::windowScale], 12500);
    EXPECT_EQ (s[IDs::lastLoopFolder].toString(), "/loops");
    // The config above never set this folder, and the setting is then absent rather than an empty
    // string.
    EXPECT_FALSE (s.hasProperty (IDs::lastSampleFolder));
    EXPECT_FALSE ((bool) s[IDs::autoConvertTempo]);
    EXPECT_TRUE (s.hasProperty (IDs::tmp));
    EXPECT_EQ (s[IDs::docFolder].toString(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName());
    // The default channels follow the group number plus 3: group 1 gets 4 and group 8 gets 11.
    for (int g = 1; g <= 8; ++g)
        EXPECT_EQ ((int) s[juce::Identifier ("group" + juce::String (g) + "ch")], g + 3);
    EXPECT_FALSE ((bool) s[IDs::soloSample4]);
    // A missing property also reads as false, so the check before this one would pass without the
    // setting; this one proves that it exists.
    EXPECT_TRUE (s.hasProperty (IDs::soloSample4));

    // The four new-box templates.
    EXPECT_EQ (juce::JSON::toString (s[IDs::lastNote], true),
               R"({"type": 1, "color": 14, "preset": 1, "name": "CR 1", "no": 49, "group": 1})");
    EXPECT_EQ (juce::JSON::toString (s[IDs::lastBeat], true),
               R"({"type": 2, "color": 1, "name": "New", "group": 1, "loop": true, "data": {"g": [{"n": 36, "d": []}, {"n": 38, "d": []}, {"n": 50, "d": []}, {"n": 45, "d": []}]}})");
    EXPECT_EQ ((int) s[IDs::lastSample][IDs::id], 0);
    EXPECT_EQ ((int) s[IDs::lastLoop][IDs::id], 56);
    EXPECT_EQ ((int) s[IDs::lastLoop][IDs::bpm], 100);

    // The older beat presets: categories, preset names and the notes of their tracks.
    const auto& presets = s[IDs::beatPresetsOld];
    ASSERT_EQ (presets.size(), 5);
    // Each category becomes one line, with every preset as name/steps/notes: "Rock 1/8/36,38,42"
    // has 8 steps and three tracks. A category without presets leaves just its name and the colon.
    juce::StringArray summary;
    for (int c = 0; c < presets.size(); ++c)
    {
        juce::String line = presets[c][IDs::name].toString() + ":";
        for (int i = 0; i < presets[c][IDs::data].size(); ++i)
        {
            const auto& preset = presets[c][IDs::data][i];
            line << " " << preset[IDs::name].toString() << "/" << (int) preset[IDs::steps] << "/";
            for (int t = 0; t < preset[IDs::grid].size(); ++t)
            {
                line << (t > 0 ? "," : "") << (int) preset[IDs::grid][t][IDs::no];
                // A track stores 32 cells whatever the preset's step count, so a preset of 8 steps
                // has 32 as well.
                EXPECT_EQ (preset[IDs::grid][t][IDs::data].size(), 32);
            }
        }
        summary.add (line);
    }
    EXPECT_EQ (summary[0], "Pop: Rock 1/8/36,38,42 Mission Impossible/10/35,42,44,51,59 Hi-Hat/32/42,46 "
                           "Double Beat/32/36,36,38,42,51 Pop 151/32/36,38,42,42,46,46,61,62,66");
    EXPECT_EQ (summary[1], "Rock: Rock 1/16/36,38 Benc Benc/32/60,61 Benc Benc 2/32/36,61,60 Doubler/32/36,36 "
                           "Basic Classic/8/36,38 Basic Rock/32/36,38");
    EXPECT_EQ (summary[2], "R&B:");
    EXPECT_EQ (summary[3], "User: Rock Ending 7/16/42,57,49,50,48,45,43");
    EXPECT_EQ (summary[4], "AAA:");
}

TEST (ProcessorLifecycle, MirrorsAndConfigFollowTheSettings)
{
    ProcessorUnderTest p;
    auto& c = p.context();
    auto& s = p.settings();
    EXPECT_EQ (c.panelType.load(), 1);
    EXPECT_EQ (c.bpm.load(), 100.0);
    EXPECT_EQ (c.masterLevel.load(), 100.0f);

    // The settings tree is the source and the atomics in the Context are its mirrors for the audio
    // thread. No message loop runs between the writes and the reads, so a mirror has to be updated
    // within setProperty itself.
    s.setProperty (IDs::panelType, 2, nullptr);
    s.setProperty (IDs::sampleOverallVol, 55.5, nullptr);
    s.setProperty (IDs::blockControllerInput, true, nullptr);
    s.setProperty (IDs::timeSigNumerator, 7, nullptr);
    s.setProperty (IDs::timeSigDenominator, 8, nullptr);
    s.setProperty (IDs::bpm, 91.25, nullptr);
    s.setProperty (IDs::latencyCom, false, nullptr);
    s.setProperty (IDs::strictMode, true, nullptr);
    s.setProperty (IDs::pageNo, 6, nullptr);
    s.setProperty (IDs::timelineEndActive, true, nullptr);
    s.setProperty (IDs::timelineEnd, 40, nullptr);
    s.setProperty (IDs::timelineLoop, true, nullptr);
    EXPECT_EQ (c.panelType.load(), 2);
    EXPECT_EQ (c.masterLevel.load(), 55.5f);
    EXPECT_TRUE (c.blockControllerInput.load());
    EXPECT_EQ (c.timeSigNumerator.load(), 7);
    EXPECT_EQ (c.timeSigDenominator.load(), 8);
    EXPECT_EQ (c.bpm.load(), 91.25);
    EXPECT_FALSE (c.latencyCom.load());
    EXPECT_TRUE (c.strictMode.load());
    EXPECT_EQ (c.pageNo.load(), 6);
    EXPECT_TRUE (c.timelineEndActive.load());
    EXPECT_EQ (c.timelineEnd.load(), 40);
    EXPECT_TRUE (c.timelineLoop.load());

    // config.ini is rewritten for its own keys only.
    const auto ini = c.appSettings.iniFile;
    // With the file deleted, its return is the sign that a setting caused a save.
    ASSERT_TRUE (ini.deleteFile());
    // This value is read from the config at start-up, as the defaults test shows, but changing it
    // does not write the file.
    s.setProperty (IDs::autoConvertTempo, false, nullptr);
    EXPECT_FALSE (ini.exists());
    s.setProperty (IDs::windowScale, 15000, nullptr);
    ASSERT_TRUE (ini.exists());
    // A new AppSettings on the same folder reads back what was saved, so the check covers the file
    // and not just the value in memory.
    EXPECT_EQ (AppSettings (p.home.get()).windowScale, 15000);
    s.setProperty (IDs::lastSampleFolder, "/samples", nullptr);
    EXPECT_EQ (AppSettings (p.home.get()).lastSampleFolder, "/samples");
}

TEST (ProcessorLifecycle, DeviceWaitCountsDownThenAsks)
{
    // The prompt and the countdown are the same for both wrappers; they differ in what follows a
    // yes.
    for (const auto type : { juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_VST3 })
    {
        ProcessorUnderTest p (type);
        ModalRecorder recorder (p.context());
        juce::StringArray asked;
        std::function<void (bool)> answer;
        // The reply function is kept instead of called, so the test decides when the user answers.
        p->confirm = [&] (juce::String title, juce::String message, juce::String button, std::function<void (bool)> r)
        {
            asked.add (title + "|" + message + "|" + button);
            answer = std::move (r);
        };

        juce::StringArray messages;
        // Calling the poll directly replaces 30 seconds of waiting: 300 polls stand for 30
        // seconds, a tenth of a second each.
        for (int poll = 1; poll <= 300; ++poll)
        {
            // Leaves just the events of the current poll, so after the loop the recorder holds
            // those of poll 300 alone.
            recorder.events.clear();
            p->initModules();
            if (poll < 300)
            {
                ASSERT_EQ (recorder.events.size(), 1u);
                EXPECT_EQ (recorder.events[0].second[IDs::title].toString(), "Waiting for audio device to initialize...");
                messages.add (recorder.events[0].second[IDs::message].toString());
            }
        }
        // The texts fit (300 - poll) / 10 in whole seconds: poll 1 gives 299 / 10 = 29, poll 290
        // gives 1, and from poll 291 on the result is 0.
        EXPECT_EQ (messages[0], "Please select audio device from options menu (29s remaining)");
        EXPECT_EQ (messages[289], "Please select audio device from options menu (1s remaining)");
        for (int poll = 291; poll <= 299; ++poll)
            EXPECT_EQ (messages[poll - 1], "Please select audio device from options menu (0s remaining)") << poll;
        EXPECT_EQ (recorder.types(), std::vector<ModalTypes> { ModalTypes::hideSpinner });

        // The question is not asked within the last poll but a moment later from the message loop,
        // so the loop has to run before it is looked for.
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return asked.size() > 0; }, 3000));
        EXPECT_EQ (asked[0], "Audio Device Error|Failed to initialize audio device after 30 seconds. Would you like to open "
                             "the audio settings to select a different device?|Open Audio Settings");
        EXPECT_FALSE (p->haveModulesStarted());

        answer (true);
        if (type == juce::AudioProcessor::wrapperType_Standalone)
        {
            // Another 30 seconds of waiting begin.
            EXPECT_EQ (p->getDeviceWaitCount(), 0);
            // The count leaves 0 without a call from the test: the answer has scheduled the next
            // poll itself.
            ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return p->getDeviceWaitCount() == 1; }, 3000));
            EXPECT_FALSE (p->haveModulesStarted());
        }
        else
        {
            EXPECT_TRUE (p->haveModulesStarted()); // the plug-in stops waiting
        }
    }
}

TEST (ProcessorLifecycle, ReadyDeviceLoadsEveryBoxThatThenPlays)
{
    ProcessorUnderTest p;
    const auto wav = p.home / "kick.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (wav, 44100.0, 2, 22050, vbtest::sine (110.0, 44100.0, 0.8f)));
    p.context().getBoxVar (1) = vbtest::box (R"({"type": 5, "name": "Kick", "id": 1, "out": 3, "vol": 100, "pan": 0})");
    // Setting the path as a property avoids escaping it for the JSON text, which a Windows path
    // with backslashes would need.
    p.context().getBoxVar (1).getDynamicObject()->setProperty (IDs::filePath, wav.getFullPathName());

    ModalRecorder recorder (p.context());
    int refreshes = 0;
    const int sub = p.context().launchpadBus.subscribe ([&] (LaunchpadEvent& e) { refreshes += e.type == LaunchpadEvent::refreshDevice; });

    p->initModules(); // no device yet: a poll waits
    EXPECT_FALSE (p->haveModulesStarted());
    p->prepareToPlay (48000.0, 128);
    EXPECT_EQ (p->getSampleLoader().sampleRate.load(), 48000.0);
    EXPECT_TRUE (p->getSampleLoader().prepared);
    // The poll made before the device came has scheduled another, and that one finds the device
    // and starts the modules.
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return p->haveModulesStarted(); }, 2000));
    EXPECT_EQ (refreshes, 1);
    EXPECT_EQ (p->getDeviceWaitCount(), 0);
    EXPECT_TRUE (p->getSamplePlayer().loadPending.load());
    EXPECT_EQ (recorder.events.back().second[IDs::title].toString(), "Loading samples");
    EXPECT_EQ (recorder.events.back().second[IDs::message].toString(), "Please wait...");

    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return ! p->getSampleLoader().busy; }, 10000));
    ASSERT_TRUE (p.context().hasSampleVoice (1));
    EXPECT_TRUE (p->getSampleLoader().getLoadLog().isEmpty());

    // The first blocks notice the end of the load; the box then plays on its own pair.
    juce::MidiBuffer midi;
    // Rendering has to go on for the player to notice the finished load: 40 blocks of 128 frames
    // at 48 kHz are about 107 ms of audio.
    for (int i = 0; i < 40; ++i)
        vbtest::renderPairs (*p, midi, 128);
    EXPECT_TRUE (p->getSamplePlayer().samplesLoaded.load());
    ASSERT_TRUE (p->getSamplePlayer().playSample (1, 127, 0, 0, 0, false));
    const auto peaks = vbtest::renderPairs (*p, midi, 128);
    // The box has out set to 3, which is a zero-based pair, so its sound belongs in peaks[3] and
    // nowhere in the first pair.
    EXPECT_GT (peaks[3], 0.05f);
    EXPECT_EQ (peaks[0], 0.0f);
    // The subscriber refers to a local counter, which is destroyed before the processor, so it has
    // to be taken off the bus first.
    p.context().launchpadBus.unsubscribe (sub);
}

// A device that comes only after the wait gave up loads the project's boxes as one that came in
// time does: while the question shows (which the editor is then told to withdraw: an answer given to
// it afterwards changes nothing), and after either answer. The project stays unchanged.
TEST (ProcessorLifecycle, ADeviceAfterTheWaitGaveUpLoadsTheBoxes)
{
    enum class Answer { none, cancel, openSettings };
    const struct
    {
        juce::AudioProcessor::WrapperType type;
        Answer answer;
    } cases[] = { { juce::AudioProcessor::wrapperType_Standalone, Answer::none },
                  { juce::AudioProcessor::wrapperType_Standalone, Answer::cancel },
                  { juce::AudioProcessor::wrapperType_Standalone, Answer::openSettings },
                  { juce::AudioProcessor::wrapperType_VST3, Answer::cancel } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.answer);
        ProcessorUnderTest p (c.type);
        const auto wav = p.home / "kick.wav";
        ASSERT_TRUE (vbtest::writeAudioFile (wav, 48000.0, 2, 4800, vbtest::sine (110.0, 48000.0, 0.8f)));
        p.context().getBoxVar (1) = vbtest::box (R"({"type": 5, "name": "Kick", "id": 1, "out": 0, "vol": 100, "pan": 0})");
        p.context().getBoxVar (1).getDynamicObject()->setProperty (IDs::filePath, wav.getFullPathName());
        // Taken after the box was edited, so that a change found at the end can come only from the
        // waiting and loading.
        p.context().markProjectSaved();

        std::function<void (bool)> answer;
        p->confirm = [&] (juce::String, juce::String, juce::String, std::function<void (bool)> r) { answer = std::move (r); };
        int told = 0;
        p->onAudioDeviceChanged = [&] { ++told; };
        for (int poll = 1; poll <= 300; ++poll)
            p->initModules();
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return answer != nullptr; }, 3000));
        EXPECT_TRUE (p->isLoadWaitingForDevice());
        // The exchange empties the variable before the call. In the case without an answer it
        // stays filled, and the late reply further down uses it.
        if (c.answer != Answer::none)
            std::exchange (answer, nullptr) (c.answer == Answer::openSettings);

        p->prepareToPlay (48000.0, 128);
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return p->getSamplePlayer().loadPending.load(); }, 2000));
        EXPECT_TRUE (p->haveModulesStarted());
        EXPECT_FALSE (p->isLoadWaitingForDevice());
        EXPECT_EQ (told, 1);
        // Both conditions are needed: the loader is also idle before it starts, so not being busy
        // does not show by itself that the box was loaded.
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return ! p->getSampleLoader().busy && p.context().hasSampleVoice (1); }, 10000));

        // The withdrawn question's late answer neither starts another wait nor ends this one.
        if (answer)
            answer (true);
        // A condition that is never true makes the loop run its full 700 ms, enough for a wrongly
        // started poll or the half-second prompt to show up.
        vbtest::runMessageLoopUntil ([] { return false; }, 700);
        EXPECT_EQ (p->getDeviceWaitCount(), 0);
        EXPECT_FALSE (p->getSampleLoader().busy);
        EXPECT_TRUE (p.context().hasSampleVoice (1));
        EXPECT_FALSE (p.context().isProjectChanged());

        juce::MidiBuffer midi;
        for (int i = 0; i < 40; ++i)
            vbtest::renderPairs (*p, midi, 128);
        ASSERT_TRUE (p->getSamplePlayer().playSample (1, 127, 0, 0, 0, false));
        EXPECT_GT (vbtest::renderPairs (*p, midi, 128)[0], 0.05f);
    }
}

TEST (ProcessorLifecycle, AStateRestoredDuringALoadLoadsTheNewProject)
{
    ProcessorUnderTest p;
    auto& loader = p->getSampleLoader();
    const auto wav = p.home / "kick.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (wav, 44100.0, 1, 4410, vbtest::sine (110.0, 44100.0)));
    auto sampleBox = [&] (int id)
    {
        auto b = vbtest::box (R"({"type": 5, "name": "Kick", "out": 0, "vol": 100, "pan": 0})");
        b.getDynamicObject()->setProperty (IDs::id, id);
        b.getDynamicObject()->setProperty (IDs::filePath, wav.getFullPathName());
        return b;
    };

    // The old project's box 2 already plays, so the start-up load replaces its voice: the test holds
    // the job there until it is asked to stop.
    p.context().getBoxVar (2) = sampleBox (2);
    ASSERT_TRUE (p->getSamplePlayer().loadFileIntoBox (wav.getFullPathName(), 2));
    // Atomic because the loader's thread sets it while the test thread reads it.
    std::atomic<bool> held { false };
    // Holds the job at the point where it replaces a playing voice. It ends only when the loader
    // is told to stop, so the test relies on the second initModules to release it.
    loader.onStopSample = [&] (int)
    {
        held = true;
        while (! loader.shouldStop())
            juce::Thread::sleep (1);
    };
    p->prepareToPlay (44100.0, 128);
    p->initModules();
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return held.load(); }, 5000));

    // A host restores another project meanwhile: only box 5.
    p.context().getBoxVar (2) = juce::var();
    p.context().getBoxVar (5) = sampleBox (5);
    p->initModules(); // what restoring a state ends with
    // Box 5 gets its voice only if the held job is stopped and the boxes are read afresh; a load
    // that went on with the old project would never bind it.
    EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { return ! loader.busy && p.context().hasSampleVoice (5); }, 10000));
    // The stop hook refers to the local flag, which is destroyed before the processor, so the
    // loading has to end while the flag still exists.
    loader.stopLoading();
}

TEST (ProcessorLifecycle, DestroyedProcessorIsNeverCalledBack)
{
    // Hosts scan plug-ins by creating and destroying them: waits pending at destruction die with it.
    for (int i = 0; i < 5; ++i)
    {
        ProcessorUnderTest p;
        p->initModules();
        for (int poll = 1; poll < 300; ++poll)
            p->initModules();
        p->initModules(); // the 300th: the device error prompt waits 500 ms
    }
    // Longer than the 500 ms the prompt waits, so a callback that outlived its processor would run
    // now and touch freed memory.
    vbtest::runMessageLoopUntil ([] { return false; }, 700);
    SUCCEED();
}

// A new device rate brings the loaded boxes to it on the loader's thread, as a load does: the
// processor's prepareToPlay only silences them; each box comes back at the new rate, one refused by
// the project's memory bound gets its load error and the others play.
TEST (ProcessorLifecycle, NewDeviceRateLoadsTheBoxesAgainOnTheLoader)
{
    ProcessorUnderTest p;
    const auto small = p.home / "small.wav", large = p.home / "large.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (small, 44100.0, 2, 22050, vbtest::sine (110.0, 44100.0, 0.8f)));
    // Ten seconds of stereo, against half a second in the small file. As 32-bit floats the large
    // one takes 441000 * 2 * 4 bytes, about 3.5 MB, and more than twice that at 96 kHz.
    ASSERT_TRUE (vbtest::writeAudioFile (large, 44100.0, 2, 441000, vbtest::sine (110.0, 44100.0, 0.8f)));
    for (const auto& [n, file] : { std::pair { 1, small }, std::pair { 2, large } })
    {
        p.context().getBoxVar (n) = vbtest::box (R"({"type": 5, "name": "Box", "out": 0, "vol": 100, "pan": 0})");
        p.context().getBoxVar (n).getDynamicObject()->setProperty (IDs::id, n);
        p.context().getBoxVar (n).getDynamicObject()->setProperty (IDs::filePath, file.getFullPathName());
    }
    auto& loader = p->getSampleLoader();
    // The loader binds voices on its own thread: they are looked at under the lock it takes.
    const auto hasVoice = [&p] (int n)
    {
        const juce::ScopedLock sl (p.context().sampleLock);
        return p.context().hasSampleVoice (n);
    };
    // Both boxes fit at 44.1 kHz (3.7 MB), the large one no more at 96 kHz (7.7 MB of 6 MB).
    loader.memoryLimit = (juce::int64) 6 << 20;

    p->prepareToPlay (44100.0, 256);
    p->initModules();
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return p->haveModulesStarted() && ! loader.busy; }, 10000));
    ASSERT_TRUE (hasVoice (1) && hasVoice (2));
    EXPECT_TRUE (loader.takeLoadLog().isEmpty());

    // What failed is reported as a load reports it.
    juce::String report;
    p->openGenericTextDialog = [&] (juce::String title, juce::String text, int, int) { report = title + "\n" + text; };
    // Returns without waiting for the conversion. The voices are dropped here and bound again
    // later by the loader, which is why the next check expects silence and the one after it has to
    // wait.
    p->prepareToPlay (96000.0, 256);
    EXPECT_FALSE (hasVoice (1)) << "silent until it is at the new rate";
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return hasVoice (1) && ! loader.busy; }, 10000));
    const auto& buffer = p->getSamplePlayer().getBoxSampleBuffer (1);
    EXPECT_EQ (buffer.sampleRate, 96000.0);
    // Half a second is 22050 frames at 44.1 kHz and 48000 at 96 kHz; two frames are allowed for
    // rounding in the conversion.
    EXPECT_NEAR ((double) buffer.length, 48000.0, 2.0);
    EXPECT_FALSE (hasVoice (2));
    EXPECT_TRUE ((bool) p.context().getBoxVar (2)[IDs::error]);
    // The dialog is opened from the message loop, possibly after the loader is done, so it gets a
    // wait of its own.
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return report.isNotEmpty(); }, 5000));
    EXPECT_TRUE (report.startsWith ("Error loading files\n")) << report;
    EXPECT_TRUE (report.contains ("box: 2, file: " + large.getFullPathName() + " (" + loader.memoryLimitText() + ")\n"))
        << report;
    EXPECT_TRUE (report.contains ("at most 6 MB")) << report;
    {
        // The store is shared with the loader's thread and is walked under the same lock. Entries
        // with an empty path are let through whatever their rate.
        const juce::ScopedLock sl (p.context().sampleLock);
        for (const auto& entry : p.context().sampleStore)
            EXPECT_TRUE (entry.filePath.isEmpty() || entry.sampleRate == 96000.0) << "no audio at the old rate is kept";
    }

    juce::MidiBuffer midi;
    for (int i = 0; i < 40; ++i)
        vbtest::renderPairs (*p, midi, 256);
    ASSERT_TRUE (p->getSamplePlayer().playSample (1, 127, 0, 0, 0, false));
    EXPECT_GT (vbtest::renderPairs (*p, midi, 256)[0], 0.05f);

    // The derived values of the sample player.
    const auto& player = p->getSamplePlayer();
    p->prepareToPlay (48000.0, 512);
    // At 48 kHz, 480 frames are 10 ms and 240 are 5 ms. The check period fits a tenth of a second
    // in whole blocks: 4800 / 512 gives 9, and 4800 / 4096 gives 1.
    EXPECT_EQ (player.releaseFadeLength, 480);
    EXPECT_EQ (player.tailFadeLength, 240);
    EXPECT_EQ (player.checkPeriod, 9);
    EXPECT_EQ (player.numOutputChannels.load(), 32);
    p->prepareToPlay (48000.0, 4096);
    EXPECT_EQ (player.checkPeriod, 1);
}

// A box a higher device rate refused comes back with the rate: the report names the rate and the
// bound instead of sending the user to look for a file that is there, and once the rate allows the
// box it plays again and the shown page loses its error mark.
TEST (ProcessorLifecycle, ABoxRefusedAtAHigherRateComesBackWithTheRate)
{
    ProcessorUnderTest p;
    // 93.3 minutes of mono at 1 kHz: within a load's bounds at 2 kHz (so low a rate keeps the test's
    // audio small), not at 192 kHz.
    const auto longFile = p.home / "long.wav";
    // 5,600,000 frames at 1 kHz are 5600 seconds: 11,200,000 frames at 2 kHz, but 1,075,200,000 at
    // 192 kHz.
    ASSERT_TRUE (vbtest::writeAudioFile (longFile, 1000.0, 1, 5600000, vbtest::sine (110.0, 1000.0, 0.8f)));
    p.context().getBoxVar (1) = vbtest::box (R"({"type": 5, "name": "Long", "id": 1, "out": 0, "vol": 100, "pan": 0})");
    p.context().getBoxVar (1).getDynamicObject()->setProperty (IDs::filePath, longFile.getFullPathName());
    auto& loader = p->getSampleLoader();
    const auto hasVoice = [&p]
    {
        const juce::ScopedLock sl (p.context().sampleLock);
        return p.context().hasSampleVoice (1);
    };
    // Record 0 belongs to box 1, as the table counts from zero and boxes from one. It is what the
    // shown page displays, separate from the error property on the box itself.
    const auto marked = [&p] { return p.context().boxStateTable.records[0].error; };
    juce::String report;
    p->openGenericTextDialog = [&] (juce::String title, juce::String text, int, int) { report = title + "\n" + text; };

    p->prepareToPlay (2000.0, 256);
    p->initModules();
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return p->haveModulesStarted() && ! loader.busy; }, 20000));
    ASSERT_TRUE (hasVoice());

    p->prepareToPlay (192000.0, 256);
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return report.isNotEmpty(); }, 20000));
    EXPECT_FALSE (hasVoice());
    EXPECT_EQ (report, "Error loading files\nWarning! Some files were not loaded properly.\n\nPage: 1, box: 1, file: "
                           + longFile.getFullPathName()
                           + " (at 192000 Hz it would hold more audio than a box can load (93.3 minutes of 1 channel; at most 93.2"
                             " minutes at 192000 Hz); it loads once the device runs at a lower rate)\n");
    EXPECT_TRUE (marked());

    // Emptied so that a report sent during the return to 2 kHz would be seen by the check below.
    report.clear();
    p->prepareToPlay (2000.0, 256);
    // The voice and the shown mark are updated separately, so the wait covers both; looking right
    // after the voice appears could still find the old mark.
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return hasVoice() && ! marked(); }, 20000)) << "back at 2 kHz, unmarked";
    // The property has to be gone, not set to false, so the box is again as it was before the
    // refusal.
    EXPECT_FALSE (p.context().getBoxVar (1).hasProperty (IDs::error));
    EXPECT_TRUE (report.isEmpty()) << report;
    juce::MidiBuffer midi;
    for (int i = 0; i < 40; ++i)
        vbtest::renderPairs (*p, midi, 256);
    ASSERT_TRUE (p->getSamplePlayer().playSample (1, 127, 0, 0, 0, false));
    EXPECT_GT (vbtest::renderPairs (*p, midi, 256)[0], 0.05f);
}

TEST (ProcessorAudio, VoicesSoundOnTheirPairAndSilencePathsClearEverything)
{
    ProcessorUnderTest p;
    p->prepareToPlay (44100.0, 256);
    // A constant level of 0.5 that repeats, so the result does not depend on where in the sample a
    // block falls.
    vbtest::startConstantVoice (*p, 1, 2);

    juce::MidiBuffer midi;
    auto peaks = vbtest::renderPairs (*p, midi);
    EXPECT_NEAR (peaks[2], 0.5f, 1.0e-3f);
    // renderPairs fills the buffer with 0.25 before the call, so a pair that processBlock left
    // untouched would show that value.
    for (int pair = 0; pair < 16; ++pair)
        if (pair != 2)
            EXPECT_EQ (peaks[(size_t) pair], 0.0f) << pair; // stale data cleared

    // The master level scales the mix.
    p.settings().setProperty (IDs::sampleOverallVol, 50, nullptr);
    // Half the master level halves the voice: 0.5 * 50 / 100 = 0.25.
    EXPECT_NEAR (vbtest::renderPairs (*p, midi)[2], 0.25f, 1.0e-3f);

    // A render or a conversion running: silent, and the block's MIDI untouched.
    p.context().audioSuspended = true;
    midi.addEvent (juce::MidiMessage::noteOn (1, 81, (juce::uint8) 100), 3);
    peaks = vbtest::renderPairs (*p, midi);
    EXPECT_EQ (*std::max_element (peaks.begin(), peaks.end()), 0.0f);
    // The event stays in the buffer: while suspended, the processor neither plays the note nor
    // removes it.
    EXPECT_EQ (midi.getNumEvents(), 1);
    p.context().audioSuspended = false;
    EXPECT_GT (vbtest::renderPairs (*p, midi)[2], 0.0f);

    // Stopping the device silences every voice at once.
    p->releaseResources();
    // The block is still processed after the release, and it is the voice that has ended, so no
    // new prepareToPlay is needed to get silence.
    EXPECT_EQ (vbtest::renderPairs (*p, midi)[2], 0.0f);
}

TEST (ProcessorAudio, PanelTypeDecidesWhatRunsAfterTheMixer)
{
    ProcessorUnderTest p (juce::AudioProcessor::wrapperType_Standalone); // the transport runs on its own clock
    p->prepareToPlay (44100.0, 256);
    vbtest::startConstantVoice (*p, LaunchpadData::previewBoxNo, 0);
    auto& loops = p->getLoopPlayer();
    // The transport is started once for the three cases, so position can be compared before and
    // after each without starting it again.
    loops.play (120);

    struct Case
    {
        int panelType;
        bool transportAdvances;
        bool midiPassesThrough;
    };
    // Only panel type 1 moves the transport. It comes first, and the later cases have to hold the
    // position although play was called.
    for (const auto& c : { Case { 1, true, false }, Case { 3, false, true }, Case { 0, false, true } })
    {
        p.settings().setProperty (IDs::panelType, c.panelType, nullptr);
        const double before = loops.position;
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 7, 64), 3);
        float peak = 0.0f;
        for (int i = 0; i < 8; ++i)
        {
            // Each block gets its own copy because processBlock may change the buffer. The last
            // block's result is swapped back for the check after the loop.
            juce::MidiBuffer blockMidi (midi);
            peak = juce::jmax (peak, vbtest::renderPairs (*p, blockMidi)[0]);
            if (i == 7)
                midi.swapWith (blockMidi);
        }
        EXPECT_GT (peak, 0.0f) << c.panelType; // voices mix whatever the panel
        EXPECT_EQ (loops.position > before, c.transportAdvances) << c.panelType;
        // For panel type 1 nothing is asserted about the MIDI, so the false in its row means
        // unchecked rather than blocked.
        if (c.midiPassesThrough)
        {
            ASSERT_EQ (midi.getNumEvents(), 1) << c.panelType;
            EXPECT_TRUE ((*midi.begin()).getMessage().isControllerOfType (7));
        }
    }
}

TEST (ProcessorAudio, ControllerNoteOnPlaysTheRestoredSampleBoxAndLightsItsPad)
{
    ProcessorUnderTest p;
    const auto wav = p.home / "kick.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (wav, 44100.0, 2, 44100, vbtest::sine (110.0, 44100.0, 0.8f)));

    // The project as a host hands it over: box 1 a sample box on outputs 5-6, the pad controller.
    auto* kick = new juce::DynamicObject();
    kick->setProperty (IDs::type, 5);
    kick->setProperty (IDs::name, "Kick");
    kick->setProperty (IDs::filePath, wav.getFullPathName());
    kick->setProperty (IDs::id, 1);
    kick->setProperty (IDs::out, 2);
    kick->setProperty (IDs::color, 5);
    auto document = LaunchpadData::createDefault();
    // Box 1 is element 0 of the first page. The array is shared by reference, so setting it here
    // changes the document that is turned into text next.
    document[IDs::pages][0].getArray()->set (0, juce::var (kick));
    juce::ValueTree state (IDs::saveData);
    state.setProperty (IDs::data, juce::JSON::toString (document), nullptr);
    state.setProperty (IDs::launchpadType, 3, nullptr);
    juce::MemoryBlock block;
    // The stream is a temporary on purpose: JUCE trims the block to the written size when the
    // stream is destroyed, so getSize is right afterwards.
    juce::MemoryOutputStream (block, false).writeString (state.toXmlString());

    p->prepareToPlay (44100.0, 256);
    // Restoring starts the modules on its own, so the test makes no call to initModules. The
    // device is prepared first, which lets the load begin without a wait.
    p->setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return p->haveModulesStarted() && ! p->getSampleLoader().busy; }, 10000));
    ASSERT_TRUE (p.context().hasSampleVoice (1));
    vbtest::runMessageLoopUntil ([] { return false; }, 100); // the controller takes in the loaded page

    juce::MidiBuffer midi;
    // Velocity 100 also serves as a tag: a note-on with that velocity in the output would be the
    // input passed through.
    midi.addEvent (juce::MidiMessage::noteOn (1, 81, (juce::uint8) 100), 10);
    bool lit = false, echoed = false;
    float peak = 0.0f;
    // Several blocks are rendered because the pad's light may come in a later block than the
    // sound. The buffer is cleared after each, so the note goes in once.
    for (int b = 0; b < 8; ++b)
    {
        const auto peaks = vbtest::renderPairs (*p, midi);
        peak = juce::jmax (peak, peaks[2]);
        EXPECT_EQ (peaks[0], 0.0f);
        for (const auto m : midi)
        {
            const auto message = m.getMessage();
            // The pad colour is sent as the velocity of a note-on for the same pad, here the
            // palette code of colour 5, which the box was given above.
            lit = lit || (message.isNoteOn() && message.getNoteNumber() == 81 && message.getVelocity() == boxPalette[5].code);
            echoed = echoed || (message.isNoteOn() && message.getVelocity() == 100);
        }
        midi.clear();
    }
    EXPECT_GT (peak, 0.1f) << "the sample sounds on its output pair";
    EXPECT_TRUE (lit) << "the pad shows its box's colour";
    EXPECT_FALSE (echoed) << "controller input never reaches the output";
}
