/*
 * Carries note messages to the block's MIDI output by two ways: a locked list for other threads
 * and an unlocked one for the audio thread. drainInto empties both and stamps the time, which add
 * checks before it accepts a message.
 */
#include "engine/controller/NotePreviewQueue.h"

NotePreviewQueue::NotePreviewQueue()
{
    previewMessages.reserve ((size_t) capacity);
}

juce::MidiMessage NotePreviewQueue::makeNote (bool noteOn, int channel, int note, int velocity) noexcept
{
    const int status = (noteOn ? 0x90 : 0x80) + juce::jlimit (1, 16, channel) - 1;
    const int data2 = (velocity & 0x80) != 0 ? 127 : velocity & 0x7f;
    return juce::MidiMessage (status, note & 0x7f, data2);
}

bool NotePreviewQueue::drainedRecently() const noexcept
{
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xfffffff0 to 0x10
    // gives 32. everDrained keeps the initial 0 from passing as a real drain time.
    return everDrained.load() && juce::Time::getMillisecondCounter() - lastDrainMs.load() < drainTimeoutMs;
}

void NotePreviewQueue::add (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (previewLock);
    if (! drainedRecently())
    {
        previewMessages.clear(); // nothing drains: what waits is stale too
        return;
    }
    if ((int) previewMessages.size() < capacity)
        previewMessages.push_back (message);
}

void NotePreviewQueue::addFromAudioThread (const juce::MidiMessage& message, int samplePosition) noexcept
{
    if (numAudioMessages >= audioCapacity || message.getRawDataSize() != 3)
        return;
    auto& slot = audioMessages[(size_t) numAudioMessages++];
    std::memcpy (slot.bytes, message.getRawData(), 3);
    slot.position = juce::jmax (0, samplePosition);
}

void NotePreviewQueue::drainInto (juce::MidiBuffer& midi, int position) noexcept
{
    // Stamped before the lock is tried, so a block that finds the list busy still counts as
    // draining.
    lastDrainMs = juce::Time::getMillisecondCounter();
    everDrained = true;

    for (int i = 0; i < numAudioMessages; ++i)
        midi.addEvent (audioMessages[(size_t) i].bytes, 3, audioMessages[(size_t) i].position);
    numAudioMessages = 0;

    const juce::ScopedTryLock sl (previewLock);
    if (! sl.isLocked())
        return; // the message thread is adding: they go out with the next block
    for (const auto& message : previewMessages)
        midi.addEvent (message, position);
    previewMessages.clear();
}

int NotePreviewQueue::getNumWaiting() const
{
    const juce::ScopedLock sl (previewLock);
    return (int) previewMessages.size();
}
