#pragma once

#include "model/Events.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <bitset>

class BoxStateTable;
class Context;

// The light output of the pad controller ("Launchpad X/Pro/MK3", settings launchpadType 3). It
// remembers what each light was last told, so that only changes are sent, formats the light
// messages and hands them to the audio thread through a fixed queue that the block drains into its
// MIDI output.
//
// Light messages are three bytes: note-on (or note-off for a button going dark) on channel 1 for a
// static colour, 2 flashing, 3 pulsing; data 1 the pad's or button's note; data 2 the controller's
// colour code (0 switches off). Box colours are palette positions; the code sent is the palette
// entry's controller code.
//
// Threads. Every writer of the queue and of the cached light state holds `lock`: the message
// thread waits for it, the audio thread only tries it (tryBeginBatch) and skips its refresh when it
// is busy. The drain is the queue's only reader and takes no lock. Nothing allocates after
// construction.
class LaunchpadOut
{
public:
    static constexpr int numPads = 64;
    static constexpr int numButtons = 8;
    static constexpr int queueSize = 4096; // holds at most 4095 waiting messages
    static constexpr int maxMessageBytes = 16;

    explicit LaunchpadOut (Context& context);
    // Queues the programmer-mode-off message while the controller type is 3.
    ~LaunchpadOut();

    // Reads launchpadType from the settings again on settingsApplied (message thread).
    void onModalEvent (ModalTypes type, juce::var payload);
    // Reads launchpadType from the settings (message thread): lights are sent only while it is 3.
    void readLaunchpadType();

    // Queues one message (longer ones than maxMessageBytes are dropped); inside an open batch of the
    // calling thread it joins the batch. A full queue drops it silently: the next refresh repairs.
    void pushMessage (const juce::MidiMessage& message);

    // A batch gathers messages under one hold of the lock and publishes them to the queue at once in
    // endBatch; batches nest. tryBeginBatch is the audio thread's form: false, opening nothing, when
    // another thread holds the lock.
    void beginBatch();
    bool tryBeginBatch();
    void endBatch();

    // One light message for pad 0-63 (others are ignored); changes no cached state.
    void sendPad (int channel, int pad, int velocity);
    // A static colour code; -1 shows the cached one again. Stops flashing and pulsing first.
    void setPadColour (int pad, int code);
    void clearPad (int pad);
    void stopFlashing (int pad);
    void stopPulsing (int pad);
    // Only the flags: nothing is sent.
    void setFlashing (int pad, bool flashing);
    void setPulsing (int pad, bool pulsing);

    // The two animated modes of a pad, for code that treats them alike.
    enum class Mode
    {
        flashing,
        pulsing
    };
    static Mode otherMode (Mode mode) noexcept { return mode == Mode::flashing ? Mode::pulsing : Mode::flashing; }
    static int channelOf (Mode mode) noexcept { return mode == Mode::flashing ? 2 : 3; }
    bool isPadIn (Mode mode, int pad) const noexcept;
    int countIn (Mode mode) const noexcept;
    void setMode (Mode mode, int pad, bool on);
    void stopMode (Mode mode, int pad);
    // A colour code shown in whatever mode the pad is in (flashing, pulsing or static), sent only when
    // it differs from the cached one.
    void recolourPad (int pad, int code);

    // Channels 1-3 of every pad off, the cache untouched.
    void clearAllPads();
    // Every pad from the box state table's shown page.
    void updateAllPads();
    // The right-column buttons from the table's pageButtonColours (palette positions; 0 and -1 dark).
    void updatePageButtons();
    // Top-row button `index`: a static code (0 sends a note-off), flashing code 7 on or off, and all
    // static colours off (the device refresh).
    void setGroupButtonColour (int index, int code);
    void setGroupButtonFlashing (int index, bool flashing);
    void clearGroupButtons();

    // Queues the programmer-mode-off message while the controller type is 3 (the destructor does it
    // too, but a queue destroyed with its owner is never drained: the processor calls this while
    // blocks still run).
    void leaveProgrammerMode();

    // The device part of a refresh: programmer mode on (three times), caches forgotten, every pad
    // cleared.
    void resetDevice();

    // Audio thread: adds every waiting message to the block's MIDI at position 0, in order.
    void drainInto (juce::MidiBuffer& midi) noexcept;
    int getNumWaiting() const noexcept { return fifo.getNumReady(); }

    // The cached light state (hold the lock, or call from the only thread using the lights).
    int getPadColour (int pad) const noexcept;
    bool isPadFlashing (int pad) const noexcept;
    bool isPadPulsing (int pad) const noexcept;
    bool isPadLit (int pad) const noexcept;

    static int padNote (int pad) noexcept { return 10 * (8 - pad / 8) + pad % 8 + 1; }
    static int groupButtonNote (int index) noexcept { return 91 + index; }
    static int pageButtonNote (int index) noexcept { return 89 - 10 * index; }
    // The controller code of a palette position, or -1 for a position outside the palette.
    static int paletteCode (int position) noexcept;

    // The controller type as last read; -1 until the first read.
    std::atomic<int> launchpadType { -1 };

    static const juce::MidiMessage programmerModeOn;
    static const juce::MidiMessage programmerModeOff;

private:
    struct RawMessage
    {
        juce::uint8 bytes[maxMessageBytes];
        int size;
    };

    bool lightsOn() const noexcept { return launchpadType.load() == 3; }
    void append (const juce::uint8* bytes, int size);
    void appendLight (int status, int channel, int note, int velocity);
    void openBatch();
    std::bitset<numPads>& flagsOf (Mode mode) noexcept { return mode == Mode::flashing ? padFlashing : padPulsing; }
    const std::bitset<numPads>& flagsOf (Mode mode) const noexcept { return mode == Mode::flashing ? padFlashing : padPulsing; }

    Context& context;
    BoxStateTable& boxStates;

    // Queue: one reader (the drain) and the writers under `lock`.
    juce::AbstractFifo fifo { queueSize };
    std::array<RawMessage, (size_t) queueSize> ring {};

    juce::CriticalSection lock;
    // The open batch (under lock): nesting depth, where its messages start in the ring, how many.
    int batchDepth = 0;
    int batchStart1 = 0, batchSize1 = 0, batchStart2 = 0, batchSize2 = 0;
    int batchCount = 0;

    // The cached light state (under lock).
    std::array<int, numPads> padColours;
    std::bitset<numPads> padFlashing, padPulsing, padLit;
    std::array<int, numButtons> groupButtonColours;
    std::bitset<numButtons> groupButtonFlashing;
    std::array<int, numButtons> pageButtonCache;

    int modalSubscription = -1;

    JUCE_DECLARE_NON_COPYABLE (LaunchpadOut)
};
