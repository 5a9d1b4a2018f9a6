#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include "engine/SamplePack.h"
#include <array>

// The built-in drum sampler: one juce::SamplerSound per pack entry, each answering only its entry's
// note and playing at its own pitch, and numVoices juce::SamplerVoices to play them.
//
// The default pack is decoded once per process: every sampler on it adds the same sounds, which
// nothing changes after decoding, so samplers on several processors share them safely. A sampler on
// any other pack decodes that pack itself. An entry whose data does not open as Ogg Vorbis, or opens
// with no audio in it, is left out: its note finds no sound.
//
// Playing (beat transport and beat previews): noteOn/noteOff queue events at a frame offset inside the
// next rendered block, and renderNextBlock mixes the sampler into one output pair, sample-accurately.
// Those calls and allNotesOff belong to the audio thread (one thread per sampler) and never allocate;
// prepareToPlay runs while no block is being rendered. So the synthesiser's own lock is never contended.
class PackSampler
{
public:
    static constexpr int numVoices = 16;
    static constexpr int maxEventsPerBlock = 1024; // events past this in one block are dropped, not allocated for
    // The pack's hits are each as loud as they can be alone; hits that coincide, or ring on under the
    // next, add up. Every sound is scaled by this gain as it is decoded, so that beat boxes, previews
    // and renders alike keep the built-in beats below full scale at full velocity.
    static constexpr float headroomGain = 0.35481339f; // -9 dB

    PackSampler();                                      // the default pack
    explicit PackSampler (const SamplePack& packToPlay); // the pack must outlive the sampler
    ~PackSampler();

    // Adds the entry's sound to the synthesiser; does nothing for an entry that does not decode.
    void loadPack (const SamplePackEntry& entry);

    void prepareToPlay (double sampleRate);

    // velocity 0..1 (0 is a note-off, as in MIDI); sampleOffset counts frames from the start of the
    // next renderNextBlock call; an offset past that block's end plays at its end. Notes outside 0..127
    // are ignored. Returns false when the block's event queue is full.
    bool noteOn (int note, float velocity, int sampleOffset);
    bool noteOff (int note, int sampleOffset); // the sound fades over its entry's release time

    // Stops every sound (hard, or fading over the release) and drops the queued events.
    void allNotesOff (bool allowTailOff);

    // Adds numSamples frames of the sampler from startSample into channels 2 * outputPair and
    // 2 * outputPair + 1 of output. A pair the buffer does not have (a bus the host left disabled)
    // silences the sampler: its sounds stop and the queued events are dropped.
    void renderNextBlock (juce::AudioBuffer<float>& output, int outputPair, int startSample, int numSamples);

    const SamplePack& getPack() const noexcept { return pack; }
    const juce::Synthesiser& getSynth() const noexcept { return synth; }

private:
    bool queueEvent (const juce::MidiMessage& message, int sampleOffset);

    const SamplePack& pack;
    juce::Synthesiser synth;
    juce::AudioFormatManager formatManager;
    juce::MidiBuffer pendingEvents; // audio-write, audio-read: events of the next block, capacity reserved up front
    std::array<juce::SynthesiserVoice*, numVoices> voices {}; // owned by synth
    // A voice may still sound (audio thread only): a silent sampler with no queued event skips the
    // synthesiser, whose pass over its voices would add nothing.
    bool mayBeSounding = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackSampler)
};
