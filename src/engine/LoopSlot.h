#pragma once

#include <juce_core/juce_core.h>

struct TimelineClip;

// What one loop group does: in the player's pending slots, what happens at the next bar line
// (start or stop); in its current slots, the loop that plays. A plain record copied whole.
struct LoopSlot
{
    enum State : int
    {
        idle = 1,
        start = 2,   // pending: start at the next bar line; current: playing
        stopping = 3 // pending: stop at the next bar line; current: idle
    };

    int state = idle;
    int boxNo = 1;         // the box or timeline alias whose voice plays
    double startBeat = 1.0; // beat of the loop's first frame (in the past for a loop joined mid-way)
    double endBeat = 1.0;   // startBeat + the loop's length in beats
    bool loop = true;       // repeats at its end
    int page = 0;           // of the (base) box on the grid
    int slot = 0;
    int bpm = 82;           // the box's tempo; a box without one is recorded as 82

    // The slot in state s with every other field idle.
    static LoopSlot reset (int s)
    {
        LoopSlot slot;
        slot.state = s;
        return slot;
    }
};

// What the loop player needs of a loop box, copied out of the project document on the message
// thread so that the audio thread never reads the document.
struct LoopBox
{
    bool isLoop = false;  // the box's type is a loop
    bool error = false;
    bool loop = true;
    int id = 0;           // the box's voice number
    int group = 1;        // 1-8
    int lengthBars = 0;
    int bpm = 0;          // 0 or less: the box states no tempo

    // Reads a box object; a box that is not an object reads as an empty box.
    static LoopBox fromBox (const juce::var& box);
    // What an arrangement clip says of its box (as validated by the last timeline rebuild).
    static LoopBox fromClip (const TimelineClip& clip);
};
