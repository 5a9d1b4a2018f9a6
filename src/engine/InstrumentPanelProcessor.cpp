#include "engine/InstrumentPanelProcessor.h"

#include "engine/controller/NotePreviewQueue.h"

#include "model/Context.h"
#include "model/Identifiers.h"

InstrumentPanelProcessor::InstrumentPanelProcessor (Context& c)
    : context (c), settings (c.settings)
{
    subscribeEvents();
}

InstrumentPanelProcessor::~InstrumentPanelProcessor()
{
    if (noteSubscription != -1)
        noteBus().unsubscribe (noteSubscription);
    noteSubscription = -1;
}

void InstrumentPanelProcessor::subscribeEvents()
{
    noteSubscription = noteBus().subscribe ([this] (int samplePosition, bool noteOn, int noteNumber, int velocity, int group) {
        onNote (samplePosition, noteOn, noteNumber, velocity, group);
    });
}

void InstrumentPanelProcessor::onNote (int samplePosition, bool noteOn, int noteNumber, int velocity, int group)
{
    if (context.panelType.load() != 2)
        return;

    const int ownGroup = (int) settings.getProperty (IDs::groupNo, 1);
    if (group != ownGroup && group != 0 && ownGroup != 0)
        return;

    const auto message = NotePreviewQueue::makeNote (noteOn, (int) settings.getProperty (IDs::channelNo, 10), noteNumber, velocity);
    const juce::ScopedLock sl (pendingLock);
    pending.addEvent (message, juce::jmax (0, samplePosition));
}

void InstrumentPanelProcessor::processBlock (juce::MidiBuffer& midi) noexcept
{
    const juce::ScopedTryLock sl (pendingLock);
    if (! sl.isLocked())
    {
        midi.clear(); // the host's MIDI never passes; the notes wait for the next block
        return;
    }
    // Copied, not swapped: the block's buffer keeps the room its owner reserved for a whole block
    // of host MIDI, which the next block fills without allocating.
    midi.clear();
    for (const auto note : pending)
        midi.addEvent (note.data, note.numBytes, note.samplePosition);
    pending.clear();
}
