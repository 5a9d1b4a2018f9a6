#include "engine/InstrumentPanelProcessor.h"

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
    if ((int) settings.getProperty (IDs::panelType) != 2)
        return;

    const int ownGroup = (int) settings.getProperty (IDs::groupNo, 1);
    if (group != ownGroup && group != 0 && ownGroup != 0)
        return;

    const int channel = juce::jlimit (0, 15, (int) settings.getProperty (IDs::channelNo, 10) - 1);
    const juce::uint8 bytes[] = { (juce::uint8) ((noteOn ? 0x90 : 0x80) + channel),
                                  (juce::uint8) (noteNumber & 0x7f),
                                  (juce::uint8) ((velocity & 0x80) != 0 ? 127 : velocity & 0x7f) };

    const juce::ScopedLock sl (pendingLock);
    pending.addEvent (bytes, 3, juce::jmax (0, samplePosition));
}

void InstrumentPanelProcessor::processBlock (juce::MidiBuffer& midi) noexcept
{
    const juce::ScopedTryLock sl (pendingLock);
    if (! sl.isLocked())
    {
        midi.clear(); // the host's MIDI never passes; the notes wait for the next block
        return;
    }
    midi.swapWith (pending);
    pending.clear();
}
