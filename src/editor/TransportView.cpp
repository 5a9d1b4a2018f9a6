#include "editor/TransportView.h"
#include "engine/LoopPlayerProcessor.h"

TransportView TransportView::of (LoopPlayerProcessor& player)
{
    TransportView v;
    v.hostPlaying = player.hostPlaying.load (std::memory_order_relaxed);
    v.running = player.running.load (std::memory_order_relaxed);
    // Written by the audio thread under the player's timeline lock, read here without it: the bars
    // only show them, one tick late at worst.
    v.tempo = player.bpm.load (std::memory_order_relaxed);
    v.tempoMismatch = player.tempoDiffers.load (std::memory_order_relaxed);
    v.beatPosition = player.position.load (std::memory_order_relaxed);
    return v;
}
