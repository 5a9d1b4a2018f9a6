#include "engine/controller/ControllerInputMap.h"

#include "engine/controller/ControllerSettingsMirror.h"
#include "model/Context.h"

namespace
{
thread_local bool emittingControllerInput = false;

constexpr int unmapped = -1;

bool isNoteStatus (int status) { return status == 0x80 || status == 0x90; }

LaunchpadEvent makeEvent (int type, int value, int velocity, int samplePosition)
{
    LaunchpadEvent event;
    event.type = type;
    event.value = value;
    event.velocity = (juce::uint8) juce::jlimit (0, 127, velocity);
    event.samplePosition = samplePosition;
    return event;
}

// A mapped button code as a stop-group or page event (pressed by a value other than 0), or none.
LaunchpadEvent buttonEvent (int code, bool pressed, int velocity, int samplePosition)
{
    if (code >= 100 && code <= 107)
        return makeEvent (pressed ? LaunchpadEvent::stopButtonPressed : LaunchpadEvent::stopButtonReleased,
                          code - 100, velocity, samplePosition);
    if (code >= 200 && code <= 207)
        return makeEvent (pressed ? LaunchpadEvent::pageButtonPressed : LaunchpadEvent::pageButtonReleased,
                          code - 200, velocity, samplePosition);
    return makeEvent (LaunchpadEvent::none, code, velocity, samplePosition);
}
} // namespace

ControllerInputMap::ControllerInputMap (Context& c, ControllerSettingsMirror& s)
    : context (c), settings (s)
{
    keyboardTable.fill (unmapped);
    gridNoteTable.fill (unmapped);
    ccTable.fill (unmapped);

    // Grid layout: note 10 * r + c, row r = 1 at the bottom, column c = 1 at the left; column 9 is
    // the right-hand button column, which also arrives as controller changes.
    for (int r = 1; r <= 8; ++r)
    {
        for (int column = 1; column <= 8; ++column)
            gridNoteTable[(size_t) (10 * r + column)] = (8 - r) * 8 + (column - 1);
        gridNoteTable[(size_t) (10 * r + 9)] = 200 + (8 - r);
        ccTable[(size_t) (10 * r + 9)] = 200 + (8 - r);
    }
    // The top row sends controllers 91-98 on newer models and 104-111 on older ones.
    for (int i = 0; i < 8; ++i)
    {
        ccTable[(size_t) (91 + i)] = 100 + i;
        ccTable[(size_t) (104 + i)] = 100 + i;
    }

    // Keyboard layout, C2 (36) to F6 (89): the white keys play pads 0-31 in order; the black keys
    // select the keyboard part, stop groups and select pages.
    static constexpr int blackKeyCodes[][2] = {
        { 37, 300 }, { 39, 301 },
        { 42, 100 }, { 44, 101 }, { 46, 102 }, { 49, 103 }, { 51, 104 }, { 54, 105 }, { 56, 106 }, { 58, 107 },
        { 61, 300 }, { 63, 301 },
        { 66, 200 }, { 68, 201 }, { 70, 202 }, { 73, 203 }, { 75, 204 }, { 78, 205 }, { 80, 206 }, { 82, 207 },
        { 85, 300 }, { 87, 301 }
    };
    for (auto& key : blackKeyCodes)
        keyboardTable[(size_t) key[0]] = key[1];

    int pad = 0;
    for (int note = 36; note <= 89; ++note)
        if (! juce::MidiMessage::isMidiNoteBlack (note))
            keyboardTable[(size_t) note] = pad++;
    jassert (pad == 32);
}

LaunchpadEvent ControllerInputMap::translate (const juce::MidiMessage& message, int samplePosition) const noexcept
{
    const auto* raw = message.getRawData();
    if (message.getRawDataSize() < 3)
        return makeEvent (LaunchpadEvent::none, 0, 0, samplePosition);

    const int status = raw[0] & 0xf0;
    const int number = raw[1] & 0x7f;
    const int velocity = raw[2] & 0x7f;

    if (isNoteStatus (status))
    {
        const int item = gridNoteTable[(size_t) number];
        if (item >= 0 && item < 64)
        {
            const bool pressed = status == 0x90 && velocity != 0;
            return makeEvent (pressed ? LaunchpadEvent::padPressed : LaunchpadEvent::padReleased,
                              item, velocity, samplePosition);
        }
        // Buttons go by the velocity alone: a note-off with a release velocity counts as a press.
        if (item >= 100)
            return buttonEvent (item, velocity != 0, 0, samplePosition);
        return makeEvent (LaunchpadEvent::none, item, velocity, samplePosition);
    }

    if (status == 0xb0)
    {
        const int item = ccTable[(size_t) number];
        if (item >= 100)
            return buttonEvent (item, velocity != 0, 0, samplePosition);
        return makeEvent (LaunchpadEvent::none, item, 0, samplePosition);
    }

    return makeEvent (LaunchpadEvent::none, 0, 0, samplePosition);
}

LaunchpadEvent ControllerInputMap::translateKeyboard (const juce::MidiMessage& message, int samplePosition) noexcept
{
    const auto* raw = message.getRawData();
    if (message.getRawDataSize() < 3 || ! isNoteStatus (raw[0] & 0xf0))
        return makeEvent (LaunchpadEvent::none, 0, 0, samplePosition);

    const int code = keyboardTable[(size_t) (raw[1] & 0x7f)];
    const int velocity = raw[2] & 0x7f;
    const bool pressed = (raw[0] & 0xf0) == 0x90 && velocity != 0;

    if (code >= 0 && code < 100)
    {
        // Part 0 plays pads 0-31, part 1 pads 32-63; a stored part outside 0-1 plays no pad.
        const int pad = code + 32 * settings.kbdPartNo.load();
        if (! juce::isPositiveAndBelow (pad, 64))
            return makeEvent (LaunchpadEvent::none, pad, velocity, samplePosition);
        return makeEvent (pressed ? LaunchpadEvent::padPressed : LaunchpadEvent::padReleased, pad, velocity, samplePosition);
    }

    if (code >= 300)
    {
        if (settings.kbdPartNo.load() != code - 300)
            settings.postKbdPartNo (code - 300);
        return makeEvent (LaunchpadEvent::pageChanged, code, velocity, samplePosition);
    }

    if (code >= 100)
        return buttonEvent (code, velocity != 0, velocity, samplePosition);

    return makeEvent (LaunchpadEvent::none, code, velocity, samplePosition);
}

void ControllerInputMap::processInput (juce::MidiBuffer& midi) noexcept
{
    const bool blocked = context.blockControllerInput.load();
    const int type = settings.launchpadType.load();

    emittingControllerInput = true;
    for (const auto metadata : midi)
    {
        // Only three-byte channel messages matter; reading the raw bytes keeps a long system-exclusive
        // message from being copied (and allocated) here.
        if (metadata.numBytes < 3)
            continue;
        const int status = metadata.data[0] & 0xf0;
        if (! isNoteStatus (status) && status != 0xb0)
            continue;

        const juce::MidiMessage message (metadata.data[0], metadata.data[1], metadata.data[2]);
        LaunchpadEvent event;
        if (type == 2 || type == 3)
            event = translate (message, metadata.samplePosition);
        else if (type == 4 && isNoteStatus (status))
            event = translateKeyboard (message, metadata.samplePosition);
        else
            continue;

        if (event.type != LaunchpadEvent::none && ! blocked)
            context.launchpadBus.emit (event);
    }
    emittingControllerInput = false;

    midi.clear();
}

bool ControllerInputMap::isEmittingControllerInput() noexcept
{
    return emittingControllerInput;
}
