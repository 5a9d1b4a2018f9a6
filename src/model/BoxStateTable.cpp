/*
 * Turns one page of the project document into two views of its 64 slots: full records for painting
 * on the message thread, and one packed atomic word per slot for the controller lights. A box
 * passes through makeRecord, is stored in the records, and is then packed and published;
 * getPadState later unpacks that word without touching the record. The flashing and pulsing arrays
 * are filled straight from the box, beside the record.
 */
#include "model/BoxStateTable.h"

#include "model/Identifiers.h"
#include "model/NoteNames.h"

namespace
{
// The pad layout of the controller: the top row starts at note 81, each row below ten lower.
int padNote (int slot)
{
    // Slot 0 gives 81, slot 7 gives 88, slot 8 starts the next row at 71, and slot 63 gives 81 -
    // 70 + 7 = 18.
    return 81 - 10 * (slot / 8) + slot % 8;
}

// The fallback applies when the box is not an object or lacks the key. A key that is present but
// void is returned as it is, so the typed readers below convert it to 0, false or empty text
// instead of using their fallback.
juce::var property (const juce::var& box, const juce::Identifier& key, const juce::var& missing)
{
    if (auto* object = box.getDynamicObject())
        if (object->hasProperty (key))
            return object->getProperty (key);
    return missing;
}

int intOf (const juce::var& box, const juce::Identifier& key, int missing = 0)
{
    return (int) property (box, key, missing);
}

bool boolOf (const juce::var& box, const juce::Identifier& key, bool missing = false)
{
    return (bool) property (box, key, missing);
}

juce::String textOf (const juce::var& box, const juce::Identifier& key)
{
    return property (box, key, {}).toString();
}

// Fills only the section that belongs to the box's type. A box without a type reads as 0 and takes
// the default branch.
BoxStateRecord makeRecord (const juce::var& box)
{
    BoxStateRecord record;
    switch (intOf (box, IDs::type))
    {
        case 1:
            record.kind = 1;
            record.note.group = intOf (box, IDs::group);
            record.note.color = intOf (box, IDs::color);
            record.note.preset = intOf (box, IDs::preset);
            record.note.no = intOf (box, IDs::no);
            record.note.iconPresent = boolOf (box, IDs::iconPresent);
            record.note.iconNo = record.note.iconPresent ? intOf (box, IDs::iconNo) : 1;
            record.note.name = textOf (box, IDs::name);
            break;

        case 2:
            record.kind = 2;
            record.beat.group = intOf (box, IDs::group);
            record.beat.color = intOf (box, IDs::color);
            record.beat.loop = boolOf (box, IDs::loop, true);
            record.beat.name = textOf (box, IDs::name);
            record.flashing = boolOf (box, IDs::flashing);
            record.pulsing = boolOf (box, IDs::pulsing);
            break;

        case 3:
            record.kind = 3;
            record.stop.group = intOf (box, IDs::group);
            record.active = boolOf (box, IDs::active);
            break;

        case 4:
            record.kind = 4;
            record.program.color = intOf (box, IDs::color);
            // A box without the key counts as true, although the record's own default for this
            // flag is false.
            record.program.flag = boolOf (box, IDs::loop, true);
            record.program.name = textOf (box, IDs::name);
            break;

        case 5:
            record.kind = 5;
            record.sample.color = intOf (box, IDs::color);
            record.sample.out = intOf (box, IDs::out);
            record.sample.name = textOf (box, IDs::name);
            record.sample.icon = intOf (box, IDs::icon);
            break;

        case 6:
            record.kind = 6;
            record.loop.group = intOf (box, IDs::group);
            record.loop.color = intOf (box, IDs::color);
            record.loop.name = textOf (box, IDs::name);
            record.loop.icon = intOf (box, IDs::icon);
            record.loop.loop = boolOf (box, IDs::loop, true);
            record.loop.bpm = intOf (box, IDs::bpm);
            record.loop.warning = boolOf (box, IDs::warning);
            break;

        case 7:
            record.kind = 7;
            record.bpm = intOf (box, IDs::bpm);
            break;

        default: // empty and unknown types show as empty boxes, without their error flag
            return record;
    }

    record.error = boolOf (box, IDs::error);
    return record;
}

// Stop boxes (3), tempo boxes (7) and empty ones have no colour field, so they give 0.
int colourOf (const BoxStateRecord& r)
{
    switch (r.kind)
    {
        case 1: return r.note.color;
        case 2: return r.beat.color;
        case 4: return r.program.color;
        case 5: return r.sample.color;
        case 6: return r.loop.color;
        default: return 0;
    }
}

// A slot's light state in one word: kind in bits 0-7, active in bit 8, error in bit 9, the stop
// group in bits 16-31 and the colour in bits 32-63 (both as their low bits, sign kept on reading).
juce::uint64 pack (const BoxStateRecord& r)
{
    // Each value is first cast to an unsigned type of its field's width, so a negative number
    // cannot spill into the bits above it. An active stop box of group 5 without error packs to 3
    // + 0x100 + 0x50000 = 0x50103.
    return (juce::uint64) (juce::uint8) r.kind
         | (r.active ? (juce::uint64) 1 << 8 : 0)
         | (r.error ? (juce::uint64) 1 << 9 : 0)
         | (juce::uint64) (juce::uint16) r.stop.group << 16
         | (juce::uint64) (juce::uint32) colourOf (r) << 32;
}
} // namespace

BoxStateTable::BoxStateTable()
    : records ((size_t) numSlots)
{
    padNoteNames.reserve ((size_t) numSlots);
    for (int slot = 0; slot < numSlots; ++slot)
    {
        padNoteNames.push_back (getNoteWithScale (padNote (slot)));
        // The words start as zero, which would read back as stop group 0; publishing the default
        // record gives group 1, as PadState has it.
        publishPadState (slot, records[(size_t) slot]);
    }
}

BoxStateTable::~BoxStateTable() = default;

void BoxStateTable::updatePage (const juce::var& page)
{
    const auto* boxes = page.getArray();
    // A page shorter than 64 boxes comes only from a document that skipped the normaliser; its
    // missing boxes show as empty rather than being read from outside the array.
    static const juce::var missingBox;

    for (int slot = 0; slot < numSlots; ++slot)
    {
        // Both choices are const lvalues, so the reference binds to the box itself and no var is
        // copied.
        const auto& box = boxes != nullptr && slot < boxes->size() ? boxes->getReference (slot) : missingBox;

        // Pulsing wins: a box with both properties set enters only the pulsing array, while a beat
        // box's record keeps both as stored. These arrays take the properties from a box of any
        // type.
        const bool pulses = boolOf (box, IDs::pulsing);
        const bool flashes = ! pulses && boolOf (box, IDs::flashing);
        pulsing[(size_t) slot] = pulses;
        flashing[(size_t) slot] = flashes;

        records[(size_t) slot] = makeRecord (box);
        publishPadState (slot, records[(size_t) slot]);
    }

    // Sent once after the loop, so a listener finds the whole new page in place.
    notifyListeners();
}

// The flashing and pulsing arrays keep their values here; the next updatePage rewrites them.
void BoxStateTable::resetRecords()
{
    for (int slot = 0; slot < numSlots; ++slot)
    {
        records[(size_t) slot] = {};
        publishPadState (slot, records[(size_t) slot]);
    }
}

void BoxStateTable::notifyListeners()
{
    listeners.emit();
}

int BoxStateTable::countPulsing() const noexcept
{
    int count = 0;
    for (const auto& flag : pulsing)
        count += flag.load() ? 1 : 0;
    return count;
}

// Each slot is added at most once and the list holds numSlots entries, so add cannot run past its
// end.
BoxStateTable::SlotList BoxStateTable::slotsWithFlag (const std::array<std::atomic<bool>, numSlots>& flags) noexcept
{
    SlotList list;
    for (int slot = 0; slot < numSlots; ++slot)
        if (flags[(size_t) slot].load())
            list.add (slot);
    return list;
}

BoxStateTable::SlotList BoxStateTable::getFlashingBoxes() const noexcept
{
    return slotsWithFlag (flashing);
}

BoxStateTable::SlotList BoxStateTable::getPulsingBoxes() const noexcept
{
    return slotsWithFlag (pulsing);
}

BoxStateTable::PadState BoxStateTable::getPadState (int slot) const noexcept
{
    if (! juce::isPositiveAndBelow (slot, numSlots))
        return {};

    // A single load supplies every field below, so they all come from the same published record.
    // The acquire pairs with the release store in publishPadState.
    const auto word = padStates[(size_t) slot].load (std::memory_order_acquire);
    PadState state;
    state.kind = (int) (word & 0xff);
    state.active = (word >> 8) & 1;
    state.error = (word >> 9) & 1;
    // Going through the 16-bit signed type restores the sign: 0xffff reads back as -1. Only the
    // low 16 bits of a group survive packing.
    state.stopGroup = (int) (juce::int16) (juce::uint16) (word >> 16);
    state.colour = (int) (juce::int32) (juce::uint32) (word >> 32);
    return state;
}

void BoxStateTable::publishPadState (int slot, const BoxStateRecord& record) noexcept
{
    padStates[(size_t) slot].store (pack (record), std::memory_order_release);
}
