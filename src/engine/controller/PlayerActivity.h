#pragma once

#include <array>
#include <cstddef>

// What the controller's lights need to know of the players, gathered once per light refresh on the
// audio thread: the beat player's 16 pattern records (two per loop group, index 2g - 2 and 2g - 1)
// and the loop player's current and pending slot of each group. A plain value, so filling it
// allocates nothing.
struct PlayerActivity
{
    static constexpr int numGroups = 8;
    static constexpr int numBeatRecords = 2 * numGroups;

    // Pattern-record states as the lights classify them.
    enum BeatState : int
    {
        beatPlaying = 5,
        beatWaiting = 6,  // has a pattern whose start lies ahead
        beatIdle = 7,
        beatStopping = 8  // playing with a stop step set
    };

    // Loop-slot states.
    enum LoopState : int
    {
        loopIdle = 1,
        loopActive = 2,   // playing (current) or waiting for its start (pending)
        loopStopping = 3
    };

    struct BeatRecord
    {
        bool scheduled = false;
        bool hasPattern = false;
        double startStep = 0.0;  // sixteenth-note steps of the beat transport
        double stopStep = -1.0;  // -1: no stop set
        int page = -1; // page and pad of the box that started it
        int box = -1;
    };

    struct LoopSlot
    {
        int state = loopIdle;
        int page = -1;
        int slot = -1; // pad of the loop box
    };

    bool beatRunning = false;
    double beatStep = 0.0; // the beat player's current step
    std::array<BeatRecord, numBeatRecords> beats {};
    std::array<LoopSlot, numGroups> currentSlots {};
    std::array<LoopSlot, numGroups> pendingSlots {};

    BeatState beatState (int record) const noexcept
    {
        if (! beatRunning || record < 0 || record >= numBeatRecords)
            return beatIdle;
        const auto& r = beats[(std::size_t) record];
        if (r.scheduled)
            return r.stopStep < 0.0 ? beatPlaying : beatStopping;
        if (r.hasPattern && r.startStep > beatStep)
            return beatWaiting;
        return beatIdle;
    }
};
