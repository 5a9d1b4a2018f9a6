#include "engine/BeatPlayerProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/MidiMappings.h"
#include <cmath>
#include <limits>

namespace
{
const juce::Identifier qKey { "q" }, sKey { "s" };
constexpr int stepsPerBeat = 4; // the transport counts sixteenth notes
constexpr int maxMidiEventsPerBlock = 1024;
constexpr int bytesPerMidiEvent = (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + 3;

const juce::Identifier& channelId (int group)
{
    static const juce::Identifier* ids[] = { &IDs::group1ch, &IDs::group2ch, &IDs::group3ch, &IDs::group4ch,
                                             &IDs::group5ch, &IDs::group6ch, &IDs::group7ch, &IDs::group8ch };
    return *ids[group - 1];
}
} // namespace

BeatPlayerProcessor::BeatPlayerProcessor (Context& c, MidiMappings* mappings)
    : context (c), settings (c.settings), midiMappings (mappings)
{
    for (int r = 0; r < numRecords; ++r)
    {
        patterns[(size_t) r].group = r / 2 + 1;
        patterns[(size_t) r].slot = r;
    }
    for (auto& sampler : samplers)
        sampler = std::make_unique<PackSampler>();
    pendingMidi.ensureSize ((size_t) (maxMidiEventsPerBlock * bytesPerMidiEvent));

    readSettings();
    settings.addListener (this);

    playerSubscription = playerBus().subscribe ([this] (PlayerEvent& e)
    {
        if (e.kind == PlayerEvent::play)
            rebuildSchedule();
        else if (e.kind == PlayerEvent::stop)
            stopTransport();
        else if (e.kind == PlayerEvent::stopBeatInGroup)
            stopBeatGroup (e.group);
    });
}

BeatPlayerProcessor::~BeatPlayerProcessor()
{
    if (playerSubscription != -1)
        playerBus().unsubscribe (playerSubscription);
    playerSubscription = -1;
    settings.removeListener (this);
}

void BeatPlayerProcessor::readSettings()
{
    for (int g = 1; g <= numGroups; ++g)
        channels[(size_t) g - 1] = (int) settings.getProperty (channelId (g), g + 3); // 4 to 11
}

void BeatPlayerProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& key)
{
    if (tree != settings)
        return;
    for (int g = 1; g <= numGroups; ++g)
        if (key == channelId (g))
            return readSettings();
}

int BeatPlayerProcessor::channelOf (int group) const
{
    return juce::jlimit (1, 16, channels[(size_t) group - 1].load());
}

void BeatPlayerProcessor::prepareToPlay (double rate, int block)
{
    const juce::ScopedLock pl (patternLock);
    if (rate > 0.0)
        sampleRate = rate;
    blockSize = juce::jmax (1, block);
    for (auto& sampler : samplers)
        sampler->prepareToPlay (sampleRate);
    pendingMidi.clear();
}

//==============================================================================
void BeatPlayerProcessor::rebuildSchedule()
{
    if (running.exchange (true))
        return;
    playerBus().emit (PlayerEvent::play, 1, 0, 0, 0);

    const int projectBpm = LaunchpadData::projectTempo (context.bpm.load());
    bpm = projectBpm > 0 ? projectBpm : bpm; // a tempo of 0 or less keeps the last one
    const double bps = bpm / 60.0;
    beatsPerBlock = blockSize * bps / sampleRate;
    beatsPerSample = bps / sampleRate;
    stepsPerBlock = stepsPerBar * 0.25 * beatsPerBlock;

    // The records are cleared by whichever thread takes patternLock next: this may run on the audio
    // thread (a host start), which never waits for the lock.
    stepPosition = -1.0;
    resetPending = true;
    if (isMessageThread())
    {
        const juce::ScopedLock pl (patternLock);
        applyPending();
    }

    playerBus().emit (PlayerEvent::started, 1, 0, 0, 0);
}

// Under patternLock: a transport start's reset, then the group stops asked for meanwhile. Returns
// the number of groupBoxStopping events left in `stopping` for the caller to emit after the lock.
int BeatPlayerProcessor::applyPending()
{
    if (resetPending.exchange (false))
    {
        stepPosition = -1.0;
        for (auto& pattern : patterns)
            pattern.reset();
        // A record takes part in the run when its pattern starts at step 0 and has not ended; after
        // the reset none has a pattern, so none does.
        for (auto& pattern : patterns)
            pattern.scheduled = pattern.hasPattern && pattern.startStep <= 0.0
                                && (pattern.stopStep == -1.0 || pattern.stopStep > 0.0);
        originPending = true;
    }

    int count = 0;
    const int groups = pendingStops.exchange (0);
    for (int group = 1; group <= numGroups; ++group)
    {
        if ((groups & (1 << (group - 1))) == 0)
            continue;
        elapsedSteps = 0.0;
        bool emitted = false;
        // Both records of the group: the one that plays may be either, and one may wait for its start.
        for (int r = 2 * group - 2; r <= 2 * group - 1; ++r)
        {
            auto& pattern = patterns[(size_t) r];
            if ((pattern.scheduled || pattern.state == BeatPattern::playing) && pattern.box != -1)
            {
                pattern.state = BeatPattern::stopping;
                pattern.stopStep = getBeatsPerBar();
                if (! emitted)
                    stopping[(size_t) count++] = { PlayerEvent::groupBoxStopping, group, pattern.box, pattern.slot, pattern.page };
                emitted = true;
            }
        }
    }
    return count;
}

bool BeatPlayerProcessor::isMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

void BeatPlayerProcessor::stopTransport()
{
    if (! running.exchange (false))
        return;
    elapsedSteps = 0.0;
    playerBus().emit (PlayerEvent::stop, 1, 0, 0, 0);
    playerBus().emit (PlayerEvent::stopped, 1, 0, 0, 0);
}

double BeatPlayerProcessor::getBeatsPerBar() const
{
    return barBoundaryAtOrAfter (stepPosition);
}

double BeatPlayerProcessor::barBoundaryAtOrAfter (double step) const
{
    if (step <= 0.0)
        return 0.0;
    const double bar = juce::jmax (1, context.timeSigNumerator.load()) * stepsPerBeat;
    return std::ceil (step / bar) * bar;
}

double BeatPlayerProcessor::stepAtFrame (int frame) const noexcept
{
    const double position = stepPosition;
    if (! running || position < 0.0)
        return -1.0;
    return position + juce::jmax (0, frame) * beatsPerSample * stepsPerBeat;
}

void BeatPlayerProcessor::stopBeatGroup (int group, int stopBoxPad)
{
    if (group < 1 || group > numGroups)
        return;
    pendingStops.fetch_or (1 << (group - 1));

    // Off the message thread (a loop queued by the audio thread) the stop waits for the next block
    // when the lock is busy.
    int count = 0;
    if (isMessageThread())
    {
        const juce::ScopedLock pl (patternLock);
        count = applyPending();
    }
    else
    {
        const juce::ScopedTryLock pl (patternLock);
        if (pl.isLocked())
            count = applyPending();
    }
    for (int i = 0; i < count; ++i)
    {
        auto notice = stopping[(size_t) i];
        if (stopBoxPad >= 0 && notice.group == group)
            notice.box = stopBoxPad;
        playerBus().emit (notice);
    }
}

void BeatPlayerProcessor::launchBeat (const juce::var& box, int pad, int page, double pressStep)
{
    const int g = box[IDs::group];
    if (g < 1 || g > numGroups)
        return;
    const bool loop = box.hasProperty (IDs::loop) ? (bool) box[IDs::loop] : true;

    if (! running)
        rebuildSchedule();

    const auto data = box[IDs::data];
    const auto noteMap = midiMappings != nullptr ? midiMappings->getMidiMapping (data, g) : juce::var();

    PlayerEvent replaced;
    bool emitReplaced = false;
    int slot = 0;
    int stops = 0;
    {
        const juce::ScopedLock pl (patternLock);
        stops = applyPending();
        elapsedSteps = 0.0;
        auto& first = patterns[(size_t) (2 * g - 2)];
        auto& current = first.scheduled ? first : patterns[(size_t) (2 * g - 1)];
        auto& target = first.scheduled ? patterns[(size_t) (2 * g - 1)] : first;

        // Steps are divided by the quantization; a damaged beat's huge one would make a block walk
        // millions of steps on this thread, so it stops at the finest the beat editor offers.
        constexpr int maxQuantization = 64;
        const int q = data.getProperty (qKey, 16);
        target.quantization = q > 0 ? juce::jmin (q, maxQuantization) : 16;
        target.group = g;
        const double start = ! running ? 0.0 : pressStep >= 0.0 ? barBoundaryAtOrAfter (pressStep) : getBeatsPerBar();
        if (target.state == BeatPattern::playing)
        {
            replaced = { PlayerEvent::groupBoxStopped, g, target.box, target.slot, target.page };
            emitReplaced = true;
        }
        target.state = BeatPattern::playing;
        target.box = pad;
        target.page = page;
        const int steps = data.getProperty (sKey, 32);
        // In sixteenths, as the schedule measures the pattern: a quantisation that does not divide
        // steps * 16 must not cut the last steps off.
        const double stop = loop ? -1.0 : start + steps * (16.0 / juce::jmax (1, target.quantization));
        target.output = juce::jlimit (0, LaunchpadData::numOutputPairs - 1, (int) box[IDs::out]);
        target.load (data, start, stop, noteMap);
        if (current.scheduled)
            current.stopStep = start; // the old pattern ends where the new one begins
        slot = target.slot;
    }

    for (int i = 0; i < stops; ++i)
        playerBus().emit (stopping[(size_t) i]);
    if (emitReplaced)
        playerBus().emit (replaced);
    playerBus().emit (PlayerEvent::groupBoxStarted, g, pad, slot, page);
    playerBus().emit (PlayerEvent::stopLoopInGroup, g, 0, 0, 0);
}

//==============================================================================
void BeatPlayerProcessor::process (juce::AudioBuffer<float>& output, juce::MidiBuffer& midiOut, const BeatClock& clock)
{
    const int numSamples = output.getNumSamples();
    blockSize = juce::jmax (1, numSamples);
    scheduleBlock (midiOut, clock);
    for (int g = 0; g < numGroups; ++g)
        samplers[(size_t) g]->renderNextBlock (output, samplerPairs[(size_t) g], 0, numSamples);
    midiOut.addEvents (pendingMidi, 0, numSamples, 0);
    pendingMidi.clear();
}

void BeatPlayerProcessor::scheduleBlock (juce::MidiBuffer& midiOut, const BeatClock& clock)
{
    const bool isRunning = running;
    if (! isRunning)
    {
        if (wasRunning)
        {
            // The transport stopped: notes still held end now, sounds fade out.
            for (int g = 0; g < numGroups; ++g)
            {
                for (int note = 0; note < 128; ++note)
                    if (soundingMidi[(size_t) g][(size_t) note])
                        midiOut.addEvent (juce::MidiMessage::noteOff (channelOf (g + 1), note), 0);
                soundingMidi[(size_t) g].reset();
                samplers[(size_t) g]->allNotesOff (true);
            }
        }
        wasRunning = false;
        return;
    }
    wasRunning = true;

    const juce::ScopedTryLock pl (patternLock);
    if (! pl.isLocked())
        return;
    const int stops = applyPending();
    for (int i = 0; i < stops; ++i)
        playerBus().emit (stopping[(size_t) i]);
    if (clock.beatsPerBlock <= 0.0 || clock.samplesPerBeat <= 0.0)
        return;

    bool startWindow = false;
    if (originPending)
    {
        origin = LoopTiming::barLineAtOrAfter (clock.position, clock.beatsPerBar);
        // Swing and offsets may pull the first hits up to a beat before step 0: looked for from
        // there, the ones that fall before the transport's first block sound on its first frame.
        scheduledUpTo = origin - 1.0;
        originPending = false;
        startWindow = true;
    }
    // A clock that went back (the host jumped) schedules from where it is now.
    if (clock.position < scheduledUpTo - 2.0 * clock.beatsPerBlock)
        scheduledUpTo = clock.position;

    const double from = juce::jmax (clock.position - (startWindow ? 1.0 : 0.0), scheduledUpTo);
    const double to = clock.position + clock.beatsPerBlock;
    if (to <= from)
        return;

    const double fromStep = (from - origin) * stepsPerBeat;
    const double toStep = (to - origin) * stepsPerBeat;
    elapsedSteps.store (elapsedSteps.load (std::memory_order_relaxed) + (toStep - fromStep), std::memory_order_relaxed);

    // Note-offs first, so that a step's note-off and the next note-on of the same frame stay in order.
    for (auto& pattern : patterns)
        schedule (pattern, fromStep, toStep, clock, true);
    for (auto& pattern : patterns)
        schedule (pattern, fromStep, toStep, clock, false);

    for (auto& pattern : patterns)
    {
        if (! pattern.hasPattern || pattern.state == BeatPattern::idle)
            continue;
        const bool started = toStep > pattern.startStep;
        const bool ended = pattern.stopStep >= 0.0 && toStep >= pattern.stopStep;
        pattern.scheduled = started && ! ended;
    }

    scheduledUpTo = to;
    stepPosition = toStep;
}

void BeatPlayerProcessor::schedule (BeatPattern& pattern, double fromStep, double toStep, const BeatClock& clock,
                                    bool noteOffs)
{
    if (! pattern.hasPattern || pattern.state == BeatPattern::idle || pattern.steps <= 0)
        return;

    const int steps = juce::jmin (pattern.steps, BeatPattern::entriesPerTrack / 2);
    const double stepLength = 16.0 / juce::jmax (1, pattern.quantization); // in transport steps
    const double patternLength = pattern.steps * stepLength;
    const double stopStep = pattern.stopStep >= 0.0 ? pattern.stopStep : std::numeric_limits<double>::max();
    // A hit moves up to 0.75 step and lasts one: its note-off may come almost two steps after the end.
    if (fromStep >= stopStep + 2.0 * stepLength)
        return;

    const auto firstPass = (int) juce::jmax (0.0, std::floor ((fromStep - pattern.startStep) / patternLength) - 1.0);
    const auto lastPass = (int) std::floor ((toStep - pattern.startStep) / patternLength) + 1;
    const int g = pattern.group;

    for (int pass = firstPass; pass <= lastPass; ++pass)
    {
        const int tracks = juce::jmin (pattern.trackCount, (int) pattern.trackSteps.size(), (int) pattern.trackSettings.size());
        for (int t = 0; t < tracks; ++t)
        {
            const auto& row = pattern.trackSteps[(size_t) t];
            const auto& track = pattern.trackSettings[(size_t) t];
            if (! track.audible)
                continue; // muted, or another track is soloed
            const int note = t < (int) pattern.events.size() ? pattern.events[(size_t) t] : 36;
            for (int k = 0; k < steps; ++k)
            {
                const int velocity = row[(size_t) (2 * k)];
                if (velocity <= 0)
                    continue;
                const double onGrid = pattern.startStep + pass * patternLength + k * stepLength;
                if (onGrid >= stopStep)
                    break;
                // Humanising draws from the pattern's seed and the hit's place, so the note-on and
                // note-off passes, and every block that looks at the hit, see the same hit.
                const auto key = (uint32_t) (pass * BeatFormat::maxSteps + k);
                const auto sounded = BeatFormat::computeStep (track, pattern.beatSettings, k, velocity,
                                                              row[(size_t) (2 * k + 1)],
                                                              BeatFormat::unitHash (pattern.seed, key, (uint32_t) t, 0),
                                                              BeatFormat::unitHash (pattern.seed, key, (uint32_t) t, 1));
                if (! sounded.sounds)
                    continue;
                const double hit = onGrid + sounded.offset * stepLength;
                const double at = noteOffs ? hit + stepLength : hit;
                if (at < fromStep || at >= toStep)
                    continue;
                sendNote (g, note, noteOffs ? 0 : sounded.velocity, at, clock);
                if (! noteOffs)
                    samplerPairs[(size_t) g - 1] = pattern.output;
            }
        }
    }
}

void BeatPlayerProcessor::sendNote (int group, int note, int velocity, double step, const BeatClock& clock)
{
    if (! juce::isPositiveAndBelow (note, 128))
        return;
    const double beat = origin + step / stepsPerBeat;
    const int frame = juce::jlimit (0, blockSize - 1, (int) std::round ((beat - clock.position) * clock.samplesPerBeat));
    auto& sampler = *samplers[(size_t) group - 1];
    auto& sounding = soundingMidi[(size_t) group - 1];
    const int channel = channelOf (group);

    if (pendingMidi.data.size() + bytesPerMidiEvent > maxMidiEventsPerBlock * bytesPerMidiEvent)
        return; // never allocate on the audio thread

    if (velocity > 0)
    {
        sampler.noteOn (note, velocity / 127.0f, frame);
        pendingMidi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), frame);
        sounding.set ((size_t) note);
    }
    else if (sounding[(size_t) note])
    {
        sampler.noteOff (note, frame);
        pendingMidi.addEvent (juce::MidiMessage::noteOff (channel, note), frame);
        sounding.reset ((size_t) note);
    }
}
