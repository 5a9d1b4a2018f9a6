/*
 * Turns controller and grid events into calls on the beat, loop and sample players, and writes
 * note previews and light messages into the block's MIDI. Events enter at onLaunchpadEvent, which
 * splits by thread: inside the controller input step it acts on the trigger table and on atomics,
 * elsewhere it reads the document. What the audio thread can't carry out goes through handedOver
 * and returns in handleHandedOverEvents on the message thread. Both routes end in the same box
 * actions. Construction subscribes to the buses; start must follow before a wake or a timer
 * collects handed-over work.
 */
#include "engine/ControllerPanelProcessor.h"

#include "engine/BeatPlayerProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/MidiMappings.h"
#include "platform/MessageThreadWake.h"

namespace
{
// Groups count from 1, so group - 1 is a valid index (0 to 7) only after this test; 0 and 9 both
// fail it.
bool isGroup (int group) { return group >= 1 && group <= 8; }

} // namespace

// Members are built in the order the class declares them: settingsMirror has to stay ahead of
// inputMap, and lights ahead of lightState, because the later one receives the earlier one here.
ControllerPanelProcessor::ControllerPanelProcessor (Context& c, MidiMappings& mappings, BeatPlayerProcessor& beats,
                                                    SamplePlayerProcessor& samples, LoopPlayerProcessor& loops)
    : beatPlayer (beats),
      loopPlayer (loops),
      context (c),
      settings (c.settings),
      midiMappings (mappings),
      boxStates (c.boxStateTable),
      samplePlayer (samples),
      settingsMirror (c.settings),
      inputMap (c, settingsMirror),
      lights (c),
      lightState (c, lights)
{
    // Both callbacks and the first trigger table are in place before subscribeEvents, so an event
    // that arrives during subscription finds them ready.
    lightState.readPlayers = [this] (PlayerActivity& activity) { return readPlayerActivity (activity); };
    lightState.onPageShown = [this] (const juce::var& page) { triggers.rebuild (page); };
    refreshTriggers();
    subscribeEvents();
}

void ControllerPanelProcessor::start()
{
    // What the audio thread hands the message thread (the presses, and the settings writes of the
    // controller and of the loop player) wakes it: nothing polls for them.
    wake = std::make_unique<platform::MessageThreadWake> ([this] { takeOverFromAudioThread(); });
    // A wake that isn't watched can't rouse the message thread. It is then treated as absent: the
    // null pointer goes to both queues, and the timer below polls instead.
    auto* wakeOrPoll = wake->isWatched() ? wake.get() : nullptr;
    settingsMirror.drainedByOwner (wakeOrPoll);
    loopPlayer.writeQueue.drainedByOwner (wakeOrPoll);
    // With a working wake the timer serves only the document watch and may stop; without one it is
    // what empties the hand-off, so it keeps running.
    if (wakeOrPoll != nullptr)
        documentMayChange();
    else
        startTimer (SettingsWriteQueue::drainIntervalMs); // nothing wakes the message thread: poll
}

void ControllerPanelProcessor::documentMayChange()
{
    // How often the trigger table is read again from the document: a box edited on the message
    // thread reaches the controller's pads within 50 ms, without reading 64 boxes 100 times a
    // second (a page change rebuilds it at once). Without a wake the timer polls at its own rate.
    watchUntilMs = juce::Time::getMillisecondCounter() + (juce::uint32) documentWatchMs;
    // A running timer is left alone, since startTimer would reset its countdown: changes arriving
    // less than 50 ms apart would then put off the tick again and again. Only the end of the watch
    // moves.
    if (wake != nullptr && wake->isWatched() && ! isTimerRunning())
        startTimer (triggerRefreshMs);
}

bool ControllerPanelProcessor::sidePanelOpen() const
{
    // One open panel is enough; a key missing from the settings counts as closed.
    for (const auto* key : { &IDs::boxEdited, &IDs::pageEdited, &IDs::timelineActive, &IDs::mediaExplorerActive })
        if ((bool) settings.getProperty (*key, false))
            return true;
    return false;
}

void ControllerPanelProcessor::takeOverFromAudioThread()
{
    // The wake and the timer share this routine, so it must cope with finding nothing to take: a
    // tick may come right after a wake has emptied everything.
    handleHandedOverEvents();
    settingsMirror.applyPostedWrites();
    loopPlayer.writeQueue.drain();
}

// The destructor calls this again after an owner already has, so each step must tolerate a repeat;
// resetting an empty wake does nothing.
void ControllerPanelProcessor::stop()
{
    // The queues forget the wake before it goes. The loop player outlives this panel: its queue
    // polls again.
    loopPlayer.writeQueue.drainedByOwner (nullptr);
    settingsMirror.drainedByOwner (nullptr);
    wake.reset();
}

ControllerPanelProcessor::~ControllerPanelProcessor()
{
    stop(); // before anything the wake's call reads goes
    // stop leaves the timer, the settings listener and the bus subscriptions in place. They end
    // here, while the members their callbacks use still exist.
    stopTimer();
    settings.removeListener (this);
    // -1 marks a subscription that was never made.
    if (modalSubscription != -1)
        context.modalBus.unsubscribe (modalSubscription);
    if (launchpadSubscription != -1)
        context.launchpadBus.unsubscribe (launchpadSubscription);
    if (noteSubscription != -1)
        noteBus().unsubscribe (noteSubscription);
    launchpadSubscription = noteSubscription = -1;
}

// The lambdas capture this, so each subscription made here needs its counterpart in the
// destructor.
void ControllerPanelProcessor::subscribeEvents()
{
    launchpadSubscription = context.launchpadBus.subscribe ([this] (LaunchpadEvent& event) { onLaunchpadEvent (event); });
    // Panels opening and closing, projects loading, edits announced: the document may change.
    modalSubscription = context.modalBus.subscribe ([this] (ModalTypes, juce::var) { documentMayChange(); });
    // A ValueTree listener belongs to the tree object it was added to, not to the shared data, so
    // removal has to go through this same settings reference. A property change anywhere below it
    // also prolongs the document watch.
    settings.addListener (this);
    if (noteSubscription == -1)
        noteSubscription = noteBus().subscribe ([this] (int samplePosition, bool noteOn, int noteNumber, int velocity, int group) {
            onNote (samplePosition, noteOn, noteNumber, velocity, group);
        });
}

void ControllerPanelProcessor::prepareToPlay (double sampleRate, int blockSize) noexcept
{
    lightState.setLightPeriod (sampleRate, blockSize);
}

void ControllerPanelProcessor::processBlock (juce::MidiBuffer& midi, int numSamples) noexcept
{
    // Input comes first because it emits presses synchronously: a note box hit in this block puts
    // its note into previews, and the drain below sends it in the same block. The buffer is free
    // for output only once the input is consumed.
    inputMap.processInput (midi);
    lights.drainInto (midi);
    drainPreviews (midi);
    // This runs after the lights were drained, so anything the refresh adds to them leaves with
    // the next block.
    refreshLights (numSamples);
}

void ControllerPanelProcessor::drainPreviews (juce::MidiBuffer& midi) noexcept
{
    previews.drainInto (midi, 0);
}

//==============================================================================
void ControllerPanelProcessor::onLaunchpadEvent (LaunchpadEvent& event)
{
    const bool isPadEvent = event.type == LaunchpadEvent::padPressed || event.type == LaunchpadEvent::padReleased;

    if (ControllerInputMap::isEmittingControllerInput())
    {
        // The audio thread: boxes and stop buttons are carried out here; the rest waits for the
        // message thread.
        if (isPadEvent)
        {
            if (! settingsMirror.boxEdited.load()) // the box editor takes the press instead
                triggerFromAudioThread (event);
        }
        else if (event.type == LaunchpadEvent::stopButtonPressed)
        {
            // Buttons count from 0 and groups from 1: button 0 stops group 1, button 7 stops group
            // 8, and -1 or 8 is ignored.
            if (juce::isPositiveAndBelow (event.value, 8))
            {
                loopPlayer.pressStop (event.value + 1, true, event.samplePosition);
                beatPlayer.stopBeatGroup (event.value + 1);
            }
        }
        else if (event.type == LaunchpadEvent::pageButtonPressed || event.type == LaunchpadEvent::refreshDevice
                 || event.type == LaunchpadEvent::boxesChanged)
        {
            // No press step is passed, as only a beat launch uses one.
            handOver (event);
        }
        // Keeps the audio thread out of the switch below, which reads the settings tree and the
        // document.
        return;
    }

    // The watch deadline and the timer belong to the message thread, so an event from another
    // thread leaves them alone.
    if (juce::MessageManager::existsAndIsCurrentThread())
        documentMayChange();
    switch (event.type)
    {
        case LaunchpadEvent::padPressed:
        case LaunchpadEvent::padReleased:
            if (! (bool) settings[IDs::boxEdited])
                handleBoxTrigger (event);
            break;

        case LaunchpadEvent::stopButtonPressed:
            if (juce::isPositiveAndBelow (event.value, 8))
            {
                loopPlayer.stopGroupLoop (event.value + 1);
                beatPlayer.stopBeatGroup (event.value + 1);
            }
            break;

        // Showing a page comes back through onPageShown, which rebuilds the trigger table, so the
        // next controller press meets the new page's boxes.
        case LaunchpadEvent::pageButtonPressed:
            lightState.showPage (event.value);
            break;

        case LaunchpadEvent::refreshDevice:
            refreshController();
            break;

        case LaunchpadEvent::boxesChanged:
            pushColours();
            lightState.updateGroupLights(); // stop boxes edited away lose their group's flashing
            break;

        default:
            break;
    }
}

void ControllerPanelProcessor::handOver (const LaunchpadEvent& event, double pressStep) noexcept
{
    handedOver.push ({ event, pressStep }); // a full hand-off (256 presses before the message thread runs) drops the press
    // Pushed before waking, so the woken thread finds the item. Before start and after stop there
    // is no wake, and the item stays queued until something drains it.
    if (wake != nullptr)
        wake->wake();
}

void ControllerPanelProcessor::handleHandedOverEvents()
{
    handedOver.drain ([this] (HandedOver item)
    {
        const bool isPadEvent = item.event.type == LaunchpadEvent::padPressed || item.event.type == LaunchpadEvent::padReleased;
        // Pads go straight to handleBoxTrigger because onLaunchpadEvent has no way to carry the
        // press step. The box editor is checked again, as it may have opened since the press.
        if (isPadEvent && ! (bool) settings[IDs::boxEdited])
            handleBoxTrigger (item.event, item.pressStep);
        else if (! isPadEvent)
            onLaunchpadEvent (item.event);
    });
}

void ControllerPanelProcessor::refreshTriggers()
{
    // Clamps rather than rejects: a pageNo of 9 reads page 7 and -1 reads page 0, whereas
    // getPageBox returns an empty box for both.
    triggers.rebuild (context.project[IDs::pages][juce::jlimit (0, 7, (int) settings[IDs::pageNo])]);
}

void ControllerPanelProcessor::timerCallback()
{
    takeOverFromAudioThread();
    refreshTriggers();
    // Only the watch timer ends itself; the polling one has queues to empty. The signed difference
    // survives the wrap of the 32-bit millisecond counter: with the deadline at 100 just past the
    // wrap and the clock at 4294967290, it is -106, so the watch goes on.
    if (getTimerInterval() == triggerRefreshMs && ! sidePanelOpen()
        && (juce::int32) (juce::Time::getMillisecondCounter() - watchUntilMs) >= 0)
        stopTimer();
}

void ControllerPanelProcessor::triggerFromAudioThread (const LaunchpadEvent& event) noexcept
{
    PadTriggerTable::Trigger trigger;
    // Failure alone doesn't tell a rebuild from a bad pad number; the range test does, and a
    // number outside the table is dropped.
    if (! triggers.tryRead (event.value, trigger))
    {
        // The page is being rebuilt this very moment: the message thread plays it from the document.
        if (juce::isPositiveAndBelow (event.value, PadTriggerTable::numPads))
            handOver (event, beatPlayer.stepAtFrame (event.samplePosition));
        return;
    }
    if (trigger.handOver)
    {
        // The step is taken now, at the press's own frame, because the transport will have moved
        // on when the message thread runs.
        handOver (event, beatPlayer.stepAtFrame (event.samplePosition));
        return;
    }

    const bool press = event.type == LaunchpadEvent::padPressed;
    switch (trigger.type)
    {
        case 1:
            // Press and release both pass, since the release has to send the note-off.
            playNoteBox (press, trigger.group, trigger.note, event.velocity, event.samplePosition, true);
            break;

        case 3:
            if (press && isGroup (trigger.group))
            {
                stopBeatAtNextBar (trigger.group, event.value);
                loopPlayer.pressStop (trigger.group, false, event.samplePosition);
            }
            break;

        case 5:
            playSampleBox (trigger, press, event.velocity);
            break;

        case 6:
            if (press)
                loopPlayer.pressLoop (trigger.loop, event.samplePosition);
            break;

        case 7:
            if (press)
                changeTempo (trigger.bpm);
            break;

        default:
            break;
    }
}

// A tempo box: nothing while the host plays; otherwise the transport starts at that tempo when it
// is stopped, and the tempo changes at the next bar line.
void ControllerPanelProcessor::changeTempo (int bpm)
{
    if (loopPlayer.hostPlaying.load() || bpm <= 0) // no tempo to go to
        return;
    if (! loopPlayer.running.load())
        loopPlayer.play (bpm);
    loopPlayer.setTempo (bpm);
}

//==============================================================================
juce::var ControllerPanelProcessor::getPageBox (int pad) const
{
    const int page = (int) settings[IDs::pageNo];
    // Pad 64 or page 8 gives a void value. Its type then reads as 0, so handleBoxTrigger does
    // nothing with it.
    if (! juce::isPositiveAndBelow (page, 8) || ! juce::isPositiveAndBelow (pad, 64))
        return {};
    return context.project[IDs::pages][page][pad];
}

// The document's counterpart of triggerFromAudioThread: a change to what a box type does usually
// has to be made in both.
void ControllerPanelProcessor::handleBoxTrigger (const LaunchpadEvent& event, double pressStep)
{
    const auto box = getPageBox (event.value);
    const bool press = event.type == LaunchpadEvent::padPressed;
    const int group = (int) box[IDs::group];

    switch ((int) box[IDs::type])
    {
        case 1:
            // The position of 0 is a filler; playNoteBox uses it only on the audio thread.
            playNoteBox (press, group, (int) box[IDs::no], event.velocity, 0, false);
            break;

        case 2: // a beat box of no group 1-8 has no pattern records to start in
            if (press && isGroup (group))
                beatPlayer.launchBeat (box, event.value, (int) settings[IDs::pageNo], pressStep);
            break;

        case 3:
            if (press && isGroup (group))
            {
                stopBeatAtNextBar (group, event.value);
                loopPlayer.resetGroupSlot (group);
            }
            break;

        case 5: // with the document's own choke list: it may be longer than the audio thread's copy
            // getArray returns null if the box has no choke array, and playSampleBox then falls
            // back to the trigger's own copy. The local box keeps the array alive during the call.
            playSampleBox (PadTriggerTable::makeTrigger (box), press, event.velocity, box[IDs::choke].getArray());
            break;

        case 6:
            if (press)
                loopPlayer.queueLoop (box, 0.0, -1, -1);
            break;

        case 7:
            if (press)
                changeTempo ((int) box[IDs::bpm]);
            break;

        default: // empty, program and unknown boxes do nothing
            break;
    }
}

void ControllerPanelProcessor::playSampleBox (const PadTriggerTable::Trigger& trigger, bool press, int velocity,
                                              const juce::Array<juce::var>* chokeList) noexcept
{
    if (trigger.error)
        return;
    if (! press)
    {
        // Handled ahead of the playable test, so a sample that can't be started can still be
        // stopped. Without off, a release leaves it sounding.
        if (trigger.off)
            samplePlayer.stopSample (trigger.id);
        return;
    }
    if (! trigger.playable)
        return;
    // Choking comes before playing: a list that names the sample itself restarts it, where the
    // reverse order would silence it at once. An empty list that isn't null chokes nothing.
    if (chokeList != nullptr)
        for (const auto& entry : *chokeList)
            samplePlayer.stopSample ((int) entry);
    else
        for (int i = 0; i < trigger.numChoke; ++i)
            samplePlayer.stopSample (trigger.choke[(size_t) i]);
    // Clamped before the narrowing cast, which would turn a velocity of 300 into 44 instead of
    // 127.
    samplePlayer.playSample (trigger.id, (juce::uint8) juce::jlimit (0, 127, velocity), 0, 0, 0, false);
}

void ControllerPanelProcessor::playNoteBox (bool press, int group, int note, int velocity, int samplePosition,
                                            bool onAudioThread) noexcept
{
    const auto message = NotePreviewQueue::makeNote (press, getPreviewChannel (group), note, velocity);
    if (onAudioThread)
        previews.addFromAudioThread (message, samplePosition);
    else
        previews.add (message);
}

void ControllerPanelProcessor::onNote (int, bool noteOn, int noteNumber, int velocity, int group)
{
    // The bus's sample position is dropped: these notes take the same queue entry as presses from
    // the grid.
    previews.add (NotePreviewQueue::makeNote (noteOn, getPreviewChannel (group), noteNumber, velocity));
}

int ControllerPanelProcessor::getPreviewChannel (int group) const noexcept
{
    // Channel 4 serves note preview mode and groups outside 1-8; otherwise group 3 reads
    // groupChannels[2]. Only atomics are read, so either thread may ask.
    if (settingsMirror.notePreview.load() || ! isGroup (group))
        return 4;
    return settingsMirror.groupChannels[(size_t) (group - 1)].load();
}

void ControllerPanelProcessor::stopBeatAtNextBar (int group, int stopBoxPad)
{
    beatPlayer.stopBeatGroup (group, stopBoxPad);
}

bool ControllerPanelProcessor::readPlayerActivity (PlayerActivity& activity) noexcept
{
    {
        // The two locks are held one after the other, never together, so this adds no lock order
        // to respect.
        const juce::ScopedTryLock pl (beatPlayer.patternLock);
        if (! pl.isLocked())
            return false;
        activity.beatRunning = beatPlayer.running.load();
        activity.beatStep = beatPlayer.stepPosition.load();
        for (int r = 0; r < PlayerActivity::numBeatRecords; ++r)
        {
            const auto& pattern = beatPlayer.patterns[(size_t) r];
            // Filled by position: the values must follow the field order of the activity's record.
            activity.beats[(size_t) r] = { pattern.scheduled, pattern.hasPattern, pattern.startStep,
                                           pattern.stopStep, pattern.page, pattern.box };
        }
    }

    const juce::ScopedTryLock tl (context.timelineLock);
    // The beat half is already overwritten here, so after false the caller must not use the
    // activity as a whole.
    if (! tl.isLocked())
        return false;
    for (int g = 0; g < PlayerActivity::numGroups; ++g)
    {
        const auto& current = loopPlayer.currentSlots[(size_t) g];
        const auto& pending = loopPlayer.pendingSlots[(size_t) g];
        activity.currentSlots[(size_t) g] = { current.state, current.page, current.slot };
        activity.pendingSlots[(size_t) g] = { pending.state, pending.page, pending.slot };
    }
    return true;
}

//==============================================================================
void ControllerPanelProcessor::pushColours()
{
    lightState.pushColours();
}

void ControllerPanelProcessor::refreshController()
{
    // More than a light resend: it also rebuilds the mapping tables and the timeline, which is why
    // the audio thread hands a refresh request over.
    lightState.refreshController();
    midiMappings.rebuildGroupTables();
    context.timelineBuilder.rebuild();
}
