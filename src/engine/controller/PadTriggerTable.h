#pragma once

#include "engine/LoopSlot.h"
#include <juce_core/juce_core.h>
#include <array>

// What a controller press on the audio thread needs of each box of the shown page, copied out of the
// project document on the message thread (the audio thread never reads the document). Notes,
// samples, loops, stops and tempo boxes are triggered on the audio thread itself, in the block of
// the press, and carry their details; a beat box (starting a pattern decodes it, which allocates)
// and a sample box whose choke list is too long for the record are marked to be handed to the
// message thread.
//
// Threads: rebuild runs on the message thread (the controller rebuilds the shown page at every
// tick of its timer, so edits that announce nothing reach the table too) and publishes the whole
// page under a spin lock held only for the copy; the audio thread's read only tries that lock.
class PadTriggerTable
{
public:
    static constexpr int numPads = 64;
    static constexpr int maxChoke = 32;

    struct Trigger
    {
        int type = 0;           // the box type; 0 for a box that does nothing
        bool handOver = false;  // to be triggered on the message thread from the document
        int group = 0;          // note boxes: the preview channel's group; stop and beat boxes: their group
        int note = 0;           // note boxes: the note, masked to 7 bits
        bool playable = false;  // sample boxes: no error, an id and a file path
        bool error = false;
        bool off = false;       // sample boxes: the pad's release stops the sample
        int id = 0;             // sample boxes: the voice number
        int numChoke = 0;
        std::array<int, maxChoke> choke {};
        LoopBox loop;           // loop boxes
        int bpm = 0;            // tempo boxes: the tempo to go to
    };

    // Message thread: the triggers of one page of the document (an array of 64 box objects).
    void rebuild (const juce::var& page);

    // Audio thread: false when the pad is out of range or the table is being rebuilt right now.
    bool tryRead (int pad, Trigger& result) const noexcept;

    // The trigger of one box object, as rebuild makes it.
    static Trigger makeTrigger (const juce::var& box);

private:
    std::array<Trigger, numPads> triggers {};
    mutable juce::SpinLock lock;
};
