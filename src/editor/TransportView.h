#pragma once

#include <functional>

class LoopPlayerProcessor;

// What the tool bars show of the loop player's transport, read once per timer tick. The player writes
// these atomics on the audio thread; the bars read them without a lock and tolerate a value one block
// old (a stale value only delays a display by one tick).
struct TransportView
{
    bool hostPlaying = false; // the player follows a running host transport
    bool running = false;     // the player was started by the user
    int tempo = 120;          // the tempo the player runs at
    bool tempoMismatch = false; // the host plays at another tempo than the player
    double beatPosition = 0.0;

    bool playing() const noexcept { return hostPlaying || running; }

    // The player's state as it stands now.
    static TransportView of (LoopPlayerProcessor& player);
};

// Where a bar reads the transport: the loop player by default; tests put a fake in its place.
using TransportSource = std::function<TransportView()>;
