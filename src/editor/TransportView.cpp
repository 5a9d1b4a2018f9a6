#include "editor/TransportView.h"
#include "engine/LoopPlayerProcessor.h"

TransportView TransportView::of (LoopPlayerProcessor& player)
{
    TransportView v;
    v.hostPlaying = player.hostPlaying.load (std::memory_order_relaxed);
    v.running = player.running.load (std::memory_order_relaxed);
    // The tempo, the mismatch flag and the position are plain fields of the player, written under its
    // timeline lock by the audio thread; the bars only show them, one tick late at worst.
    v.tempo = player.bpm;
    v.tempoMismatch = player.tempoDiffers;
    v.beatPosition = player.position;
    return v;
}
