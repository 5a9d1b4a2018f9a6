/*
 * Reduces the boxes of a page to fixed-size records that the audio thread can copy without
 * touching the document. rebuild converts each box through makeTrigger into a local table and then
 * swaps in the whole page; tryRead copies out one record or gives up.
 */
#include "engine/controller/PadTriggerTable.h"

#include "model/Identifiers.h"

PadTriggerTable::Trigger PadTriggerTable::makeTrigger (const juce::var& box)
{
    Trigger t;
    auto* object = box.getDynamicObject();
    if (object == nullptr)
        return t;

    t.type = (int) box[IDs::type];
    switch (t.type)
    {
        case 1:
            t.group = (int) box[IDs::group];
            // The mask wraps rather than clamps: 130 becomes 2.
            t.note = (int) box[IDs::no] & 0x7f;
            break;

        case 5:
        {
            t.error = (bool) box[IDs::error];
            t.off = (bool) box[IDs::off];
            t.id = (int) box[IDs::id];
            t.playable = ! t.error && object->hasProperty (IDs::id) && object->hasProperty (IDs::filePath)
                         && box[IDs::filePath].toString().isNotEmpty();
            if (const auto* choke = box[IDs::choke].getArray())
            {
                // A list of 33 entries sets handOver and leaves numChoke at 0, while one of 32 is
                // copied in full.
                if (choke->size() > maxChoke)
                    t.handOver = true;
                else
                    for (const auto& entry : *choke)
                        t.choke[(size_t) t.numChoke++] = (int) entry;
            }
            break;
        }

        case 2:
            t.group = (int) box[IDs::group];
            t.handOver = true;
            break;

        case 3:
            t.group = (int) box[IDs::group];
            break;

        case 6:
            t.loop = LoopBox::fromBox (box);
            break;

        case 7:
            t.bpm = (int) box[IDs::bpm];
            break;

        default: // empty, program and unknown boxes do nothing
            // Resetting the type means a reader can test for 0 alone.
            t.type = 0;
            break;
    }
    return t;
}

void PadTriggerTable::rebuild (const juce::var& page)
{
    // Pads beyond the end of a short page, or all of them if it is no array, keep type 0.
    std::array<Trigger, numPads> fresh {};
    if (const auto* boxes = page.getArray())
        for (int pad = 0; pad < juce::jmin (numPads, boxes->size()); ++pad)
            fresh[(size_t) pad] = makeTrigger (boxes->getReference (pad));

    const juce::SpinLock::ScopedLockType sl (lock);
    triggers = fresh;
}

bool PadTriggerTable::tryRead (int pad, Trigger& result) const noexcept
{
    if (! juce::isPositiveAndBelow (pad, numPads))
        return false;
    const juce::SpinLock::ScopedTryLockType sl (lock);
    if (! sl.isLocked())
        return false;
    result = triggers[(size_t) pad];
    return true;
}
