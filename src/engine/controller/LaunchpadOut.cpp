/*
 * Turns wanted pad and button lights into short MIDI messages and queues those that change
 * something. A setter compares the wanted light with the cached one under the lock, updates the
 * cache and formats a message; the message is copied into a ring slot reserved by the open batch,
 * and the outermost endBatch publishes the whole run for drainInto to collect on the audio thread.
 * Light messages are suppressed until readLaunchpadType has found type 3. Every beginBatch, and
 * every tryBeginBatch that returned true, needs exactly one endBatch on the same thread, or the
 * lock stays held.
 */
#include "engine/controller/LaunchpadOut.h"

#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/Palette.h"

namespace
{
// Both messages are 9 bytes long, which fits the 16 bytes of a ring slot; append would drop a
// longer one.
const juce::uint8 programmerOnBytes[] = { 0xf0, 0x00, 0x20, 0x29, 0x02, 0x0c, 0x0e, 0x01, 0xf7 };
const juce::uint8 programmerOffBytes[] = { 0xf0, 0x00, 0x20, 0x29, 0x02, 0x0c, 0x0e, 0x00, 0xf7 };

constexpr int noteOn = 0x90;
constexpr int noteOff = 0x80;
constexpr int staticChannel = 1;
constexpr int groupButtonLitCode = 7;
constexpr int tempoBoxCode = 1; // a controller code, not a palette position

bool isPad (int pad) { return juce::isPositiveAndBelow (pad, LaunchpadOut::numPads); }
bool isButton (int index) { return juce::isPositiveAndBelow (index, LaunchpadOut::numButtons); }
} // namespace

const juce::MidiMessage LaunchpadOut::programmerModeOn { programmerOnBytes, (int) sizeof (programmerOnBytes) };
const juce::MidiMessage LaunchpadOut::programmerModeOff { programmerOffBytes, (int) sizeof (programmerOffBytes) };

LaunchpadOut::LaunchpadOut (Context& c)
    : context (c), boxStates (c.boxStateTable)
{
    // -1 matches no colour code, so the first real colour for a pad or button always differs from
    // the cache and is sent.
    padColours.fill (-1);
    groupButtonColours.fill (-1);
    pageButtonCache.fill (-1);
    clearAllPads(); // sends nothing yet: the controller type is unknown until the first refresh
    modalSubscription = context.modalBus.subscribe ([this] (ModalTypes type, juce::var payload) {
        onModalEvent (type, std::move (payload));
    });
}

LaunchpadOut::~LaunchpadOut()
{
    // Unsubscribing comes first because the subscribed lambda captures this object.
    if (modalSubscription != -1)
        context.modalBus.unsubscribe (modalSubscription);
    modalSubscription = -1;

    leaveProgrammerMode();
}

void LaunchpadOut::leaveProgrammerMode()
{
    if (lightsOn())
        pushMessage (programmerModeOff);
}

void LaunchpadOut::onModalEvent (ModalTypes type, juce::var)
{
    if (type == ModalTypes::settingsApplied)
        readLaunchpadType();
}

void LaunchpadOut::readLaunchpadType()
{
    // A settings tree without the property gives 1, which keeps the lights off.
    launchpadType = (int) context.settings.getProperty (IDs::launchpadType, 1);
}

int LaunchpadOut::paletteCode (int position) noexcept
{
    if (const auto* entry = findPaletteEntry (position))
        return (int) entry->code;
    return -1;
}

//==============================================================================
void LaunchpadOut::beginBatch()
{
    // The lock stays held after this returns and is released by endBatch. It is re-entrant, so
    // setters that already hold it can open batches of their own.
    lock.enter();
    openBatch();
}

bool LaunchpadOut::tryBeginBatch()
{
    // On false the depth is untouched and no lock is held, so the caller must not call endBatch.
    if (! lock.tryEnter())
        return false;
    openBatch();
    return true;
}

void LaunchpadOut::openBatch()
{
    // Only the outermost batch reserves slots. A nested one keeps counting in the same
    // reservation, so its messages follow those already gathered.
    if (batchDepth++ > 0)
        return;
    // Reserve all free positions; only writers (under the lock) move the write index, so they stay ours.
    fifo.prepareToWrite (fifo.getFreeSpace(), batchStart1, batchSize1, batchStart2, batchSize2);
    batchCount = 0;
}

void LaunchpadOut::endBatch()
{
    jassert (batchDepth > 0);
    // Only the batchCount slots that were filled are published; the rest of the reservation stays
    // free. The lock is left at every level, since every level entered it once.
    if (--batchDepth == 0)
        fifo.finishedWrite (batchCount);
    lock.exit();
}

void LaunchpadOut::append (const juce::uint8* bytes, int size)
{
    jassert (batchDepth > 0);
    if (size > maxMessageBytes || size <= 0 || batchCount >= batchSize1 + batchSize2)
        return;

    // The reservation may wrap round the end of the ring. With a first block of 6 slots at 4090
    // and a second starting at 0, message 5 goes to slot 4095 and message 7 to 0 + (7 - 6) = slot
    // 1.
    const int position = batchCount < batchSize1 ? batchStart1 + batchCount : batchStart2 + (batchCount - batchSize1);
    auto& slot = ring[(size_t) position];
    std::memcpy (slot.bytes, bytes, (size_t) size);
    slot.size = size;
    ++batchCount;
}

// The channel counts from 1 but sits in the low four bits of the status byte counting from 0:
// note-on for channel 2 is 0x90 + 2 - 1 = 0x91.
void LaunchpadOut::appendLight (int status, int channel, int note, int velocity)
{
    // A code above 127 (bit 7 set) is sent as 127; a negative one (no colour known) as off.
    const juce::uint8 bytes[] = { (juce::uint8) (status + juce::jlimit (1, 16, channel) - 1),
                                  (juce::uint8) (note & 0x7f),
                                  (juce::uint8) juce::jlimit (0, 127, velocity) };
    append (bytes, 3);
}

void LaunchpadOut::pushMessage (const juce::MidiMessage& message)
{
    beginBatch();
    append (message.getRawData(), message.getRawDataSize());
    endBatch();
}

void LaunchpadOut::drainInto (juce::MidiBuffer& midi) noexcept
{
    int start1, size1, start2, size2;
    // The waiting messages come as up to two runs, the second starting at the ring's beginning
    // after a wrap, so reading them in turn keeps the order.
    fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);
    for (int i = 0; i < size1; ++i)
        midi.addEvent (ring[(size_t) (start1 + i)].bytes, ring[(size_t) (start1 + i)].size, 0);
    for (int i = 0; i < size2; ++i)
        midi.addEvent (ring[(size_t) (start2 + i)].bytes, ring[(size_t) (start2 + i)].size, 0);
    // Slots are handed back only after the MIDI buffer has copied their bytes; any earlier and a
    // writer could overwrite them.
    fifo.finishedRead (size1 + size2);
}

//==============================================================================
void LaunchpadOut::sendPad (int channel, int pad, int velocity)
{
    if (! lightsOn() || ! isPad (pad))
        return;
    beginBatch();
    appendLight (noteOn, channel, padNote (pad), velocity);
    endBatch();
}

// Sends a message in two cases: the code is new, or the pad is dark and has to be lit again. For
// example, with 21 cached and the pad cleared, a call with -1 or with 21 sends 21 once; the next
// such call sends nothing.
void LaunchpadOut::setPadColour (int pad, int code)
{
    if (! isPad (pad))
        return;
    const juce::ScopedLock sl (lock);
    stopFlashing (pad);
    stopPulsing (pad);

    const auto p = (size_t) pad;
    if (code != -1 && code != padColours[p])
    {
        padColours[p] = code;
        padLit[p] = true;
        sendPad (staticChannel, pad, code);
        return;
    }
    if (padLit[p])
        return; // the pad already shows that colour
    padLit[p] = true;
    sendPad (staticChannel, pad, code == -1 ? padColours[p] : code);
}

void LaunchpadOut::clearPad (int pad)
{
    const juce::ScopedLock sl (lock);
    // The cached colour is kept, which lets setPadColour with -1 bring it back later. A pad that
    // is already dark sends nothing.
    if (isPad (pad) && padLit[(size_t) pad])
    {
        padLit[(size_t) pad] = false;
        sendPad (staticChannel, pad, 0);
    }
}

void LaunchpadOut::stopFlashing (int pad) { stopMode (Mode::flashing, pad); }
void LaunchpadOut::stopPulsing (int pad) { stopMode (Mode::pulsing, pad); }
void LaunchpadOut::setFlashing (int pad, bool flashing) { setMode (Mode::flashing, pad, flashing); }
void LaunchpadOut::setPulsing (int pad, bool pulsing) { setMode (Mode::pulsing, pad, pulsing); }

void LaunchpadOut::stopMode (Mode mode, int pad)
{
    const juce::ScopedLock sl (lock);
    auto& flags = flagsOf (mode);
    // The off message goes out on the mode's own channel and only if the flag was set, so stopping
    // a pad that is not in this mode costs nothing.
    if (isPad (pad) && flags[(size_t) pad])
    {
        flags[(size_t) pad] = false;
        sendPad (channelOf (mode), pad, 0);
    }
}

void LaunchpadOut::setMode (Mode mode, int pad, bool on)
{
    const juce::ScopedLock sl (lock);
    if (isPad (pad))
        flagsOf (mode)[(size_t) pad] = on;
}

bool LaunchpadOut::isPadIn (Mode mode, int pad) const noexcept { return isPad (pad) && flagsOf (mode)[(size_t) pad]; }
int LaunchpadOut::countIn (Mode mode) const noexcept { return (int) flagsOf (mode).count(); }

void LaunchpadOut::recolourPad (int pad, int code)
{
    const juce::ScopedLock sl (lock);
    if (! isPad (pad) || padColours[(size_t) pad] == code)
        return;
    padColours[(size_t) pad] = code;
    // Flashing is tested before pulsing, so a pad with both flags set is recoloured on the
    // flashing channel. The lit flag is left as it was.
    sendPad (padFlashing[(size_t) pad] ? channelOf (Mode::flashing) : padPulsing[(size_t) pad] ? channelOf (Mode::pulsing) : staticChannel, pad, code);
}

void LaunchpadOut::clearAllPads()
{
    if (! lightsOn())
        return;
    // One batch carries all 64 * 3 = 192 messages, so they are published together.
    beginBatch();
    for (int pad = 0; pad < numPads; ++pad)
        for (int channel : { staticChannel, channelOf (Mode::flashing), channelOf (Mode::pulsing) })
            appendLight (noteOn, channel, padNote (pad), 0);
    endBatch();
}

void LaunchpadOut::updateAllPads()
{
    if (! lightsOn())
        return;
    beginBatch();
    for (int pad = 0; pad < numPads; ++pad)
    {
        // Visiting every pad is cheap on the queue, because clearPad and setPadColour below send
        // only differences from the cache.
        const auto state = boxStates.getPadState (pad);
        int code = -1;
        switch (state.kind)
        {
            case 0: case 4: code = -1; break; // program boxes have no light of their own
            case 1: case 2: case 5: case 6: code = paletteCode (state.colour); break;
            case 3:
                // A stop box of no group 1-8 shows nothing (a damaged document).
                if (state.stopGroup >= 1 && state.stopGroup <= 8)
                    code = paletteCode (state.active ? stopActivePalettePosition : stopIdlePalettePosition);
                break;
            case 7: code = tempoBoxCode; break;
            // A kind not listed leaves the pad's light and cache as they are: continue goes on
            // with the next pad, past the code below.
            default: continue;
        }

        // Empty boxes and colours outside the palette show no light.
        if (code < 0)
        {
            clearPad (pad);
            stopFlashing (pad);
            stopPulsing (pad);
        }
        else
        {
            // This also ends flashing or pulsing, so an animation has to be set again after a full
            // update.
            setPadColour (pad, code);
        }
    }
    endBatch();
}

void LaunchpadOut::updatePageButtons()
{
    if (! lightsOn())
        return;
    beginBatch();
    for (int i = 0; i < numButtons; ++i)
    {
        const int v = boxStates.pageButtonColours[(size_t) i].load();
        // A position outside the palette gives -1 here and takes the dark branch below, just like
        // 0.
        const int code = v != 0 && v != -1 ? paletteCode (v) : 0;
        auto& cached = pageButtonCache[(size_t) i];
        if (code > 0)
        {
            if (code != cached)
            {
                cached = code;
                appendLight (noteOn, staticChannel, pageButtonNote (i), code);
            }
        }
        else if (cached != 0)
        {
            cached = 0;
            appendLight (noteOff, staticChannel, pageButtonNote (i), 0);
        }
    }
    endBatch();
}

void LaunchpadOut::setGroupButtonColour (int index, int code)
{
    if (! lightsOn() || ! isButton (index))
        return;
    beginBatch();
    auto& cached = groupButtonColours[(size_t) index];
    // The comparison covers the static colour only; flashing has a flag of its own and does not
    // touch this cache.
    if (code != cached)
    {
        cached = code;
        appendLight (code == 0 ? noteOff : noteOn, staticChannel, groupButtonNote (index), code);
    }
    endBatch();
}

void LaunchpadOut::setGroupButtonFlashing (int index, bool flashing)
{
    if (! lightsOn() || ! isButton (index))
        return;
    beginBatch();
    if (groupButtonFlashing[(size_t) index] != flashing)
    {
        groupButtonFlashing[(size_t) index] = flashing;
        appendLight (flashing ? noteOn : noteOff, channelOf (Mode::flashing), groupButtonNote (index), flashing ? groupButtonLitCode : 0);
    }
    endBatch();
}

void LaunchpadOut::clearGroupButtons()
{
    // The outer batch makes the eight nested ones publish together.
    beginBatch();
    for (int i = 0; i < numButtons; ++i)
        setGroupButtonColour (i, 0);
    endBatch();
}

void LaunchpadOut::resetDevice()
{
    // The mode messages and the clearing share one batch, so the controller receives programmer
    // mode before the light messages. The caches are forgotten even when the type is not 3, and
    // later setters then send every light afresh.
    beginBatch();
    if (lightsOn())
        for (int i = 0; i < 3; ++i)
            pushMessage (programmerModeOn);

    padFlashing.reset();
    padPulsing.reset();
    padLit.reset();
    padColours.fill (-1);
    groupButtonColours.fill (-1);
    pageButtonCache.fill (-1);

    clearAllPads();
    endBatch();
}

//==============================================================================
int LaunchpadOut::getPadColour (int pad) const noexcept { return isPad (pad) ? padColours[(size_t) pad] : -1; }
bool LaunchpadOut::isPadFlashing (int pad) const noexcept { return isPadIn (Mode::flashing, pad); }
bool LaunchpadOut::isPadPulsing (int pad) const noexcept { return isPadIn (Mode::pulsing, pad); }
bool LaunchpadOut::isPadLit (int pad) const noexcept { return isPad (pad) && padLit[(size_t) pad]; }
