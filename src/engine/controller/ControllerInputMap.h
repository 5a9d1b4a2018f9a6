#pragma once

#include "model/Events.h"
#include <array>

class Context;
class ControllerSettingsMirror;

// Turns the pad controller's note and controller-change messages into LaunchpadEvents.
//
// Numbering: pads 0-63 row-major from the top left (pad n is slot n of the shown page); codes
// 100-107 the top-row buttons (stop loop group index + 1), 200-207 the right-column buttons (select
// page index), 300 and 301 the keyboard-part selectors of the keyboard layout; -1 unmapped.
//
// The controller type comes from the settings key launchpadType: 2 and 3 read the grid layout,
// 4 the piano-keyboard layout, anything else ignores the controller. Audio thread, except the
// constructor; nothing here allocates, locks or touches the settings tree.
class ControllerInputMap
{
public:
    static constexpr int tableSize = 128; // every note and controller number 0-127; 127 is unmapped

    ControllerInputMap (Context& context, ControllerSettingsMirror& settings);

    // One message in the grid layout; kind `none` for anything that is not a mapped note or
    // controller change.
    LaunchpadEvent translate (const juce::MidiMessage& message, int samplePosition) const noexcept;

    // One note message in the keyboard layout; kind `none` when nothing is to be emitted. A part
    // selector switches kbdPartNo on its press and on its release alike.
    LaunchpadEvent translateKeyboard (const juce::MidiMessage& message, int samplePosition) noexcept;

    // The input step of one block: every note and controller message is translated by the
    // controller type and emitted on the context's launchpad bus (unless blockControllerInput is
    // set); afterwards the buffer is emptied, so controller input never reaches the MIDI output.
    void processInput (juce::MidiBuffer& midi) noexcept;

    // True on the thread that is inside processInput's emits: handlers use it to tell controller
    // presses (audio thread) from presses of the user interface.
    static bool isEmittingControllerInput() noexcept;

    std::array<int, tableSize> keyboardTable;
    std::array<int, tableSize> gridNoteTable;
    std::array<int, tableSize> ccTable;

private:
    Context& context;
    ControllerSettingsMirror& settings;
};
