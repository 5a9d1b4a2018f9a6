/*
 * Plays one beat in a loop through a drum sampler and as MIDI. play resolves the beat held by
 * loadBeat into a fixed-size Program and publishes it; process picks it up at the start of a
 * block, copies it to active and works out each block's hits from that copy, so a later loadBeat
 * does not alter the running pattern. Notes appended to pendingNotes take a second path, through
 * auditionPendingNotes and playAuditions, which also sounds while no pattern runs. Both paths end
 * in sendNote, which feeds the sampler and the block's MIDI at the same frame.
 */
#include "beats/BeatPreviewPlayer.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include <cmath>
#include <numeric>

namespace
{
constexpr int maxMidiEventsPerBlock = 512;
// A MidiBuffer stores an event as a 32-bit time, a 16-bit length and the message bytes, here 4 + 2
// + 3 = 9, so 512 events take 4608 bytes.
constexpr int bytesPerMidiEvent = (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + 3;

const juce::Identifier& channelKey (int group)
{
    static const juce::Identifier* ids[] = { &IDs::group1ch, &IDs::group2ch, &IDs::group3ch, &IDs::group4ch,
                                             &IDs::group5ch, &IDs::group6ch, &IDs::group7ch, &IDs::group8ch };
    // A group outside 1-8 takes the nearest end, which keeps the index inside the array.
    return *ids[juce::jlimit (1, 8, group) - 1];
}

std::vector<int> identityTable()
{
    std::vector<int> table (128);
    std::iota (table.begin(), table.end(), 0);
    return table;
}
} // namespace

BeatPreviewPlayer::BeatPreviewPlayer (Context& c)
    : translationTable (identityTable()),
      noteOrder (identityTable()),
      context (c),
      transport (std::make_unique<RealtimeLatest<Transport>>()),
      auditionBatches (std::make_unique<RealtimeHandOff<AuditionBatch, 8>>()),
      active (std::make_unique<Program>()),
      sampler (std::make_unique<PackSampler>())
{
    // Reserved here so that process can add events without growing the buffer; sendNote counts its
    // bytes against the same product.
    blockMidi.ensureSize ((size_t) (maxMidiEventsPerBlock * bytesPerMidiEvent));
}

BeatPreviewPlayer::~BeatPreviewPlayer() = default;

void BeatPreviewPlayer::prepareToPlay (double rate, int block)
{
    // The rate is kept twice: sampleRate is the atomic the message thread reads, renderRate the
    // plain copy process divides by. A rate of zero or less keeps the previous one, so neither
    // division meets a zero.
    if (rate > 0.0)
    {
        sampleRate = rate;
        renderRate = rate;
    }
    blockSize = juce::jmax (1, block);
    sampler->prepareToPlay (renderRate);
}

//==============================================================================
void BeatPreviewPlayer::loadBeat (const juce::var& b)
{
    pendingNotes.clear();
    handedOver = 0;
    beat = b;
    steps = BeatFormat::readInt (beat, IDs::s, BeatFormat::defaultSteps);
    velocity = BeatFormat::readInt (beat, IDs::v, BeatFormat::defaultVelocity);
    name = BeatFormat::readText (beat, IDs::y, BeatFormat::defaultName);
    // Without a track array the previous trackCount and stepGrid stay. play takes the smallest of
    // the three counts, which is then 0, so the old rows do not sound.
    if (const auto* tracks = beat[IDs::g].getArray())
    {
        trackCount = tracks->size();
        stepGrid.clear();
        for (const auto& track : *tracks)
        {
            const auto row = BeatFormat::decodeSteps (track[IDs::d]);
            stepGrid.emplace_back (row.begin(), row.end());
        }
    }
    quantization = BeatFormat::readBeatSettings (beat).quantization;
}

void BeatPreviewPlayer::updateTiming()
{
    // Read once, so both results below rest on one rate even if the device changes it meanwhile.
    // At 120 BPM, 48000 Hz and 480 samples a block lasts 0.02 beats, which at quantization 16 is
    // 16 * 0.25 * 0.02 = 0.08 steps.
    const double rate = sampleRate;
    beatsPerBlock = blockSize * (tempo / 60.0) / rate;
    beatsPerSample = (tempo / 60.0) / rate;
    stepsPerBlock = quantization * 0.25 * beatsPerBlock;
}

// Applies up to two tables in turn: the dialog's note order, then the translation table, which is
// looked up with the first one's result, so their order matters. A table without exactly 128
// entries is passed over. play keeps a track that gets -1 in the program but sounds nothing for
// it.
int BeatPreviewPlayer::translate (int note) const
{
    // Notes and table entries outside 0-127 leave the note out rather than index past a table.
    if (! BeatFormat::isValidNote (note))
        return -1;
    if (beatDialogOpen)
    {
        note = noteOrder.size() == 128 ? noteOrder[(size_t) note] : note;
        if (! BeatFormat::isValidNote (note))
            return -1;
    }
    if (useTranslation && translationAvailable)
    {
        note = translationTable.size() == 128 ? translationTable[(size_t) note] : note;
        if (! BeatFormat::isValidNote (note))
            return -1;
    }
    return note;
}

// Quantization counts steps per whole note, so a quarter of it is the steps per beat: 120 BPM at
// 16 gives 2 * 4 = 8 steps a second. A tempo of 0 gives 0, and process then plays no pattern.
double BeatPreviewPlayer::stepsPerSecondAt (int bpm) const
{
    // A beat's tempo and quantization are outside data: a block must never hold more than a few
    // steps, or the audio thread would work through millions of them.
    return juce::jlimit (0, maxTempo, bpm) / 60.0 * juce::jlimit (1, maxQuantization, quantization) / 4.0;
}

int BeatPreviewPlayer::channelOfGroup() const
{
    // Without a setting the channel is the group plus 3: group 1 gets channel 4, group 8 channel
    // 11.
    return juce::jlimit (1, 16, (int) context.settings.getProperty (channelKey (group), juce::jlimit (1, 8, group) + 3));
}

void BeatPreviewPlayer::play (int newTempo)
{
    tempo = newTempo == -1 ? (int) context.settings.getProperty (IDs::bpm, 0) : newTempo;
    position = 0.0;
    stepsPlayed = 0.0;
    pendingNotes.clear();
    updateTiming();

    // The slot is filled in place and reaches the audio thread only with publish, once complete.
    // Resetting the program first keeps tracks and first notes of an earlier start out of this
    // one.
    auto& state = transport->writeSlot();
    state.playing = true;
    auto& program = state.program;
    program = Program();
    const auto settings = BeatFormat::readBeatSettings (beat);
    const auto* tracks = beat[IDs::g].getArray();
    const int count = juce::jmin (trackCount, tracks != nullptr ? tracks->size() : 0, (int) stepGrid.size());
    auto& random = BeatFormat::threadRandom();

    for (int t = 0; t < count; ++t)
    {
        const auto track = BeatFormat::readTrackSettings (beat, t, settings);
        const int note = translate (track.note);
        if (t < maxTracks)
        {
            auto& resolved = program.tracks[(size_t) t];
            resolved.settings = track;
            resolved.note = note;
            // Copies entriesPerTrack numbers, so code that changes stepGrid must keep each row at
            // least that long.
            std::copy_n (stepGrid[(size_t) t].begin(), BeatFormat::entriesPerTrack, resolved.entries.begin());
            program.numTracks = t + 1;
        }
        if (! track.audible)
            continue;

        // The first step, queued now: two draws per sounding track, in track order.
        const float r = random.nextFloat();
        const int stepVelocity = stepGrid[(size_t) t][0];
        // This call only tells whether the step sounds, so that the second draw is spent on
        // sounding steps alone; the next call reuses r and adds r2 and the step's second entry.
        const auto preview = BeatFormat::computeStep (track, settings, 0, stepVelocity, 0, r, 0.5f);
        if (! preview.sounds)
            continue;
        const float r2 = random.nextFloat();
        const auto hit = BeatFormat::computeStep (track, settings, 0, stepVelocity, stepGrid[(size_t) t][1], r, r2);
        // Tested after both draws, so a note the tables leave out does not shift the random
        // numbers of the tracks after it.
        if (note < 0)
            continue;
        const auto v = (juce::uint8) hit.velocity;
        pendingNotes.push_back ({ (float) hit.offset, v, note, true, group });
        // With an offset of -0.1 and the default length of 0.25, the note starts at step -0.1 and
        // ends at 0.15.
        pendingNotes.push_back ({ (float) (noteLength + hit.offset), v, note, false, group });
    }

    program.beat = settings;
    // At least 1 because process divides by the length, at most maxSteps because it indexes the
    // entries with it.
    program.steps = juce::jlimit (1, BeatFormat::maxSteps, steps);
    program.stepsPerSecond = stepsPerSecondAt (tempo);
    program.quarterNotesPerStep = 4.0 / juce::jlimit (1, maxQuantization, quantization);
    program.noteLength = noteLength;
    program.channel = channelOfGroup();
    program.outputPair = juce::jlimit (0, 15, outputPair);
    program.seed = (uint32_t) juce::Random::getSystemRandom().nextInt();
    for (const auto& e : pendingNotes)
        if (program.numFirst < maxFirstNotes)
            program.first[(size_t) program.numFirst++] = e;

    transport->publish();
    // These notes travel inside the program; counting them as handed over keeps
    // auditionPendingNotes from sounding them a second time.
    handedOver = pendingNotes.size();
    currentStep = 0.0;
    playing = true;
}

void BeatPreviewPlayer::stop()
{
    playing = false;
    pendingNotes.clear(); // the audio thread ends the notes it holds
    handedOver = 0;
    // Only the flag is set: process reads the program of a new state only when playing is true, so
    // the pattern left in the slot is ignored.
    transport->writeSlot().playing = false;
    transport->publish();
}

void BeatPreviewPlayer::auditionPendingNotes()
{
    if (handedOver >= pendingNotes.size())
        return;
    staging.numNotes = 0;
    staging.outputPair = juce::jlimit (0, 15, outputPair);
    // A tempo of 0 would make the division below one by zero, hence the 120.
    const double stepsPerSecond = stepsPerSecondAt (tempo > 0 ? tempo : 120);
    float earliest = pendingNotes[handedOver].time;
    for (size_t i = handedOver; i < pendingNotes.size(); ++i)
        earliest = juce::jmin (earliest, pendingNotes[i].time);

    // channelOfGroup reads the group member, so group takes each note's value in turn and is put
    // back afterwards.
    const int savedGroup = group;
    for (size_t i = handedOver; i < pendingNotes.size() && staging.numNotes < maxFirstNotes; ++i)
    {
        const auto& e = pendingNotes[i];
        group = e.group;
        // Times become frames after the earliest note: at 8 steps a second and 44100 Hz, a
        // note-off 0.25 step later comes 1378 frames later. Velocity 0 marks a note-off, as
        // sendNote expects.
        staging.notes[(size_t) staging.numNotes++] = { e.note, e.noteOn ? (int) e.velocity : 0, channelOfGroup(),
                                                       (int) std::lround ((e.time - earliest) / stepsPerSecond * sampleRate.load()) };
    }
    group = savedGroup;
    // Notes beyond the batch's capacity count as handed over too, so they are dropped rather than
    // sounded late by the next call.
    handedOver = pendingNotes.size();
    auditionBatches->push (staging);
}

//==============================================================================
// Audio thread.
void BeatPreviewPlayer::releaseHeld (juce::MidiBuffer& midi, int frame)
{
    // heldChannel is still the channel of the pattern that started these notes, so process must
    // call this before it adopts the next one. Audition notes set no held bit; their MIDI
    // note-offs come from playAuditions.
    for (int note = 0; note < 128; ++note)
        if (held[(size_t) note])
            midi.addEvent (juce::MidiMessage::noteOff (heldChannel, note), frame);
    held.reset();
    sampler->allNotesOff (true);
}

void BeatPreviewPlayer::addNote (int note, int noteVelocity, double time, double from, double stepsPerSample,
                                 int numSamples)
{
    if (! BeatFormat::isValidNote (note))
        return;
    // At 8 steps a second and 48000 Hz a step is 6000 frames, so a note 0.01 step after from lands
    // on frame 60. The clamp puts hits from before the pattern's start on frame 0, and a time that
    // rounds up to numSamples on the last frame.
    const int frame = stepsPerSample > 0.0 ? juce::jlimit (0, numSamples - 1, (int) std::lround ((time - from) / stepsPerSample)) : 0;
    if (noteVelocity > 0)
    {
        sendNote (note, noteVelocity, active->channel, frame);
        held.set ((size_t) note);
    }
    else if (held[(size_t) note])
    {
        // Reached only while the note is held, so the end of a note that never started, or that
        // another track on the same note has already ended, sends nothing.
        sendNote (note, 0, active->channel, frame);
        held.reset ((size_t) note);
    }
}

void BeatPreviewPlayer::sendNote (int note, int noteVelocity, int channel, int frame)
{
    if (! BeatFormat::isValidNote (note)
        || blockMidi.data.size() + bytesPerMidiEvent > maxMidiEventsPerBlock * bytesPerMidiEvent)
        return; // never allocate on the audio thread
    if (noteVelocity > 0)
    {
        sampler->noteOn (note, noteVelocity / 127.0f, frame);
        blockMidi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) noteVelocity), frame);
    }
    else
    {
        sampler->noteOff (note, frame);
        blockMidi.addEvent (juce::MidiMessage::noteOff (channel, note), frame);
    }
}

void BeatPreviewPlayer::playAuditions (int numSamples)
{
    // In the order they came, so that a note's note-off never overtakes its note-on on one frame.
    int kept = 0;
    for (int i = 0; i < numAuditions; ++i)
    {
        auto a = auditions[(size_t) i];
        // frames counts from the start of this block: with blocks of 512, 1378 becomes 866, then
        // 354, and the note sounds at frame 354 of the third block.
        if (a.frames < numSamples)
        {
            sendNote (a.note, a.velocity, a.channel, juce::jmax (0, a.frames));
            continue;
        }
        a.frames -= numSamples;
        // kept never passes i, so closing the gaps in place overwrites only entries already read.
        auditions[(size_t) kept++] = a;
    }
    numAuditions = kept;
}

void BeatPreviewPlayer::process (juce::AudioBuffer<float>& output, juce::MidiBuffer& midiOut)
{
    const int numSamples = output.getNumSamples();
    blockMidi.clear();

    if (const auto* state = transport->takeLatest())
    {
        releaseHeld (blockMidi, 0);
        running = state->playing;
        if (running)
        {
            *active = state->program;
            heldChannel = active->channel;
            stepPosition = 0.0;
            blocksPlayed = 0.0;
            firstBlock = true;
        }
    }
    auditionBatches->drain ([this] (const AuditionBatch& batch) {
        for (int i = 0; i < batch.numNotes && numAuditions < maxFirstNotes; ++i)
        {
            auto a = batch.notes[(size_t) i];
            a.channel = juce::jlimit (1, 16, a.channel);
            auditions[(size_t) numAuditions++] = a;
        }
        // The sampler renders into one output pair per block, so a running pattern keeps its own
        // and the audition's pair counts only while none runs.
        if (! running)
            active->outputPair = batch.outputPair;
    });

    if (running && numSamples > 0 && active->stepsPerSecond > 0.0)
    {
        const auto& p = *active;
        const double stepsPerSample = p.stepsPerSecond / renderRate;
        const double from = stepPosition;
        const double to = from + numSamples * stepsPerSample;
        // The first block also takes what the pattern places before its start (negative offsets).
        const double windowStart = firstBlock ? -1.0e9 : from;
        const double length = p.steps;
        // Half open: a hit exactly at to belongs to the next block, whose from is this same value,
        // so a hit on a block edge is neither missed nor played twice.
        const auto inWindow = [&] (double t) { return t >= windowStart && t < to; };

        // Note-offs before note-ons, so a note ending and starting again on one frame stays in order.
        for (int pass = 0; pass < 2; ++pass)
        {
            const bool offs = pass == 0;
            for (int i = 0; i < p.numFirst; ++i)
            {
                const auto& e = p.first[(size_t) i];
                // In pass 0 offs is true, which lets through the events whose noteOn is false;
                // pass 1 takes the others.
                if (e.noteOn != offs && inWindow (e.time))
                    addNote (e.note, offs ? 0 : e.velocity, e.time, from, stepsPerSample, numSamples);
            }

            // Every hit lies within a step of its place on the grid (offsets stay within 0.75 step,
            // notes last a quarter step), so the passes and steps near the window are enough.
            const auto firstLoop = (int) juce::jmax (0.0, std::floor ((from - 1.0) / length));
            const auto lastLoop = (int) std::floor ((to + 1.0) / length);
            for (int loop = firstLoop; loop <= lastLoop; ++loop)
            {
                const double loopStart = loop * length;
                // Take a length of 16 and a window from 15.5 to 16.2: loop 0 looks at steps 14 to
                // 15 and loop 1 at steps 0 to 2, so the first step of loop 1 is found even when
                // its offset of -0.3 puts it at 15.7.
                const int firstStep = juce::jmax (0, (int) std::floor (from - 1.0 - loopStart));
                const int lastStep = juce::jmin (p.steps - 1, (int) std::ceil (to + 1.0 - loopStart));
                for (int t = 0; t < p.numTracks; ++t)
                {
                    const auto& track = p.tracks[(size_t) t];
                    if (track.note < 0 || ! track.settings.audible)
                        continue;
                    for (int k = firstStep; k <= lastStep; ++k)
                    {
                        if (loop == 0 && k == 0)
                            continue; // the first step went out as play queued it
                        const int stepVelocity = track.entries[(size_t) (2 * k)];
                        if (stepVelocity <= 0)
                            continue;
                        // The same step is worked out again in both passes and in neighbouring
                        // blocks, so its random numbers must repeat. They are hashed from the
                        // seed, this key and the track instead of drawn; fresh draws would move
                        // the hit between looks and could lose or double it. k stays below
                        // maxSteps, so two loops do not share a key.
                        const auto key = (uint32_t) (loop * BeatFormat::maxSteps + k);
                        const auto hit = BeatFormat::computeStep (track.settings, p.beat, k, stepVelocity,
                                                                  track.entries[(size_t) (2 * k + 1)],
                                                                  BeatFormat::unitHash (p.seed, key, (uint32_t) t, 0),
                                                                  BeatFormat::unitHash (p.seed, key, (uint32_t) t, 1));
                        if (! hit.sounds)
                            continue;
                        const double at = loopStart + k + hit.offset + (offs ? p.noteLength : 0.0);
                        if (inWindow (at))
                            addNote (track.note, offs ? 0 : hit.velocity, at, from, stepsPerSample, numSamples);
                    }
                }
            }
        }

        stepPosition = to;
        firstBlock = false;
        blocksPlayed += 1.0;
        position = blocksPlayed;
        stepsPlayed = to;
        // The block's start is published, not its end: step 20 of a 16-step pattern gives 4, which
        // at 0.25 quarter notes per step goes out as 1.0.
        const double inPattern = std::fmod (from, length);
        currentStep = inPattern;
        PosInfo info { inPattern * p.quarterNotesPerStep };
        posInfoBus().emit (info);
    }

    // Outside the running test, so auditions sound with the pattern stopped, and before the
    // render, so the sampler has all of this block's notes when it fills the output.
    playAuditions (numSamples);
    sampler->renderNextBlock (output, active->outputPair, 0, numSamples);
    midiOut.addEvents (blockMidi, 0, numSamples, 0);
}
