#pragma once

#include "model/EventBus.h"
#include <juce_core/juce_core.h>
#include <array>
#include <atomic>
#include <vector>

// The display state of one box of the shown page: the few values that the grid painter and the
// controller lights need, so that neither walks the project document while painting. A plain
// value record; `updatePage` fills the section of the record's kind and leaves the others at their
// defaults.
struct BoxStateRecord
{
    struct Stop
    {
        int group = 1; // loop group 1-8 whose state the stop box shows
    };

    struct Note
    {
        int group = 0;
        int color = 0; // palette position
        int preset = 0;
        int no = 0;    // the MIDI note
        bool iconPresent = false;
        int iconNo = 0; // 1 unless the box says it has an icon
        juce::String name;
    };

    struct Sample
    {
        int color = 0;
        int out = 0; // output pair
        juce::String name;
        int icon = 0;
    };

    struct Loop
    {
        int group = 0;
        int color = 0;
        juce::String name;
        int icon = 0;
        bool loop = true;
        int bpm = 100;
        bool warning = false;
    };

    struct Beat
    {
        int group = 0;
        int color = 0;
        bool loop = true;
        juce::String name;
    };

    struct Program
    {
        int color = 0;
        bool flag = false; // the box's "loop"
        juce::String name;
    };

    int kind = 0; // the box type, with unknown types shown as empty (0)
    Stop stop;
    Note note;
    Sample sample;
    Loop loop;
    Beat beat;
    Program program;
    int bpm = 120;          // tempo boxes
    bool flashing = false;  // beat boxes
    bool pulsing = false;   // beat boxes
    bool active = false;    // stop boxes
    bool error = false;
};

// The display state of the 64 boxes of the page that is shown, rebuilt from the project document by
// `updatePage` whenever the page changes or one of its boxes is edited.
//
// Threads. `records`, `padNoteNames` and `updatePage` belong to the message thread (page changes
// from the controller reach it through the processor's hand-off). The audio thread's light refresh
// reads and writes only atomics: the flag arrays, `groupStates`, `pageButtonColours`, and each
// slot's light state through getPadState, which updatePage publishes whole, so a reader never sees
// half of one record.
class BoxStateTable
{
public:
    static constexpr int numSlots = 64;
    static constexpr int numGroups = 8;

    BoxStateTable();
    ~BoxStateTable();

    // Rebuilds all 64 records and both flag arrays from one page of the project document (the array
    // of 64 box objects), then notifies the listeners. An element that is missing or not an object
    // yields the default record.
    void updatePage (const juce::var& page);

    // Puts every record back to the default (an empty box) without notifying, for a controller
    // refresh that rebuilds the page afterwards.
    void resetRecords();

    // Calls every listener in subscription order, on the calling thread.
    void notifyListeners();

    // Audio-thread readers: no allocation, no lock.
    int countPulsing() const noexcept;

    // The slots 0-63 whose flag is set, ascending; a fixed-capacity list, so no allocation.
    class SlotList
    {
    public:
        int size() const noexcept { return count; }
        bool empty() const noexcept { return count == 0; }
        int operator[] (int i) const noexcept { return slots[(size_t) i]; }
        const int* begin() const noexcept { return slots.data(); }
        const int* end() const noexcept { return slots.data() + count; }
        void add (int slot) noexcept { slots[(size_t) count++] = slot; }

    private:
        std::array<int, numSlots> slots {};
        int count = 0;
    };

    SlotList getFlashingBoxes() const noexcept;
    SlotList getPulsingBoxes() const noexcept;

    // What the controller lights show of a slot: its kind, the palette position of its colour (that
    // of the kind's section; 0 for kinds without one), the group of a stop box, and the stop box's
    // active flag and the error flag.
    struct PadState
    {
        int kind = 0;
        int colour = 0;
        int stopGroup = 1;
        bool active = false;
        bool error = false;
    };

    PadState getPadState (int slot) const noexcept;

    // Palette position lit on each of the controller's 8 page buttons.
    std::array<std::atomic<int>, numGroups> pageButtonColours {};
    // State of loop group 1-8 (index group - 1): 0 idle, 1 playing, 2 a stop is pending.
    std::array<std::atomic<int>, numGroups> groupStates {};
    // One record per slot of the shown page (message thread).
    std::vector<BoxStateRecord> records;
    // The note name printed on each pad: slot s shows MIDI note 81 - 10 * (s / 8) + s % 8.
    std::vector<juce::String> padNoteNames;
    std::array<std::atomic<bool>, numSlots> flashing {};
    std::array<std::atomic<bool>, numSlots> pulsing {};
    // Told after each updatePage; the grid editor's listener only sets its repaint flag.
    EventBus<> listeners;

private:
    static SlotList slotsWithFlag (const std::array<std::atomic<bool>, numSlots>& flags) noexcept;
    void publishPadState (int slot, const BoxStateRecord& record) noexcept;

    std::array<std::atomic<juce::uint64>, numSlots> padStates {};

    JUCE_DECLARE_NON_COPYABLE (BoxStateTable)
};
