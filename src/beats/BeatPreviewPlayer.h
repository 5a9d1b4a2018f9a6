#pragma once

#include "beats/BeatFormat.h"
#include "engine/PackSampler.h"
#include "model/RealtimeHandOff.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <bitset>
#include <memory>
#include <vector>

class Context;

// One queued preview note: time in steps from the start of the pattern (may be negative).
struct PreviewNoteEvent
{
    float time = 0.0f;
    juce::uint8 velocity = 0; // 1-127
    int note = 0;
    bool noteOn = true;
    int group = 1;
};

// The beat the user auditions in the beat box editor or the load dialog, apart from the beat boxes
// the beat transport plays. One per processor.
//
// The message thread loads a beat, starts it at a tempo and stops it. Starting it works out the
// pattern's timing and the notes of its first step (pendingNotes, with the player's own random
// humanising), then hands the whole pattern, resolved into a fixed-size record, to the audio thread
// through a lock-free hand-off. The audio thread (process, once per block) plays the pattern in a
// loop from the block after the start: every step by the beat step arithmetic, sample-accurately
// through a drum sampler of the built-in pack into the preview's output pair, and as MIDI on the
// group's channel (group1ch..group8ch); it publishes the play position, in quarter notes from the
// start of the pattern, on the PosInfo bus once per block. Stop ends the notes still held.
//
// Fields are the message thread's unless they say otherwise.
class BeatPreviewPlayer
{
public:
    static constexpr int maxTracks = 32; // tracks past these are not auditioned
    static constexpr int maxFirstNotes = 2 * maxTracks;
    // The fastest a preview plays, whatever the beat or the caller says: beats per minute, steps per
    // whole note.
    static constexpr int maxTempo = 999, maxQuantization = 64;

    explicit BeatPreviewPlayer (Context& context);
    ~BeatPreviewPlayer();

    // Takes a canonical beat (the caller keeps it alive) and makes it the loaded beat.
    void loadBeat (const juce::var& beat);
    // Starts the loaded beat at tempo beats per minute; -1 is the project's "bpm".
    void play (int tempo);
    void stop();
    // Sounds the notes appended to pendingNotes since play or the last call (the beat editor's
    // audition of one track's note): from the next block, each as far after the earliest of them
    // as their times say, at the preview's tempo (120 BPM while it has none), on their groups'
    // channels and the preview's output pair.
    void auditionPendingNotes();
    // Recomputes beatsPerBlock, stepsPerBlock and beatsPerSample from tempo, blockSize, sampleRate
    // and quantization.
    void updateTiming();

    // The audio device: stores the rate and block size (the timing follows at the next play).
    void prepareToPlay (double rate, int block);

    // Audio thread, once per block: takes what play and stop handed over, renders the notes that fall
    // in this block into `output` and `midiOut`. Allocates nothing.
    void process (juce::AudioBuffer<float>& output, juce::MidiBuffer& midiOut);

    bool playing = false;
    std::atomic<int> blockSize { 64 };         // device-write, message-read
    int tempo = 80;
    double noteLength = 0.25;                  // in steps
    std::vector<PreviewNoteEvent> pendingNotes;
    int steps = 32;
    juce::var beat;
    int velocity = 100;
    juce::String name { "unknown" };
    int trackCount = 0;
    int group = 1;                             // 1-8
    int outputPair = 0;                        // 0-15: the output pair of the auditioned beat's box
    std::vector<std::vector<int>> stepGrid;
    bool translationAvailable = false;
    bool useTranslation = false;
    bool beatDialogOpen = false;
    std::vector<int> translationTable;         // 128 entries, identity at start
    std::vector<int> noteOrder;                // 128 entries, identity at start
    std::atomic<double> currentStep { -1.0 };  // audio-write, message-read (play sets 0)
    double beatsPerBlock = 0.0;
    double stepsPerBlock = 0.0;
    double beatsPerSample = 0.0;
    std::atomic<double> position { 0.0 };      // audio-write, message-read: blocks played since the start
    std::atomic<double> stepsPlayed { 0.0 };   // audio-write, message-read: steps played since the start
    std::atomic<double> sampleRate { 44100.0 }; // device-write, message-read
    int quantization = 16;
    Context& context;

    const PackSampler& getSampler() const { return *sampler; }

private:
    // A started pattern, resolved so that the audio thread reads only numbers.
    struct Track
    {
        int note = -1; // after the note tables; -1 leaves the track out
        BeatFormat::TrackSettings settings;
        std::array<int, BeatFormat::entriesPerTrack> entries {};
    };
    struct Program
    {
        int numTracks = 0;
        std::array<Track, maxTracks> tracks {};
        BeatFormat::BeatSettings beat;
        int steps = 32;                  // pattern length in steps, 1-32
        double stepsPerSecond = 0.0;
        double quarterNotesPerStep = 0.25;
        double noteLength = 0.25;
        int channel = 1;
        int outputPair = 0;
        uint32_t seed = 0;
        int numFirst = 0;                // the first step's notes, as play queued them
        std::array<PreviewNoteEvent, maxFirstNotes> first {};
    };
    // What play and stop hand over: the latest word wins, so a play or stop given while no audio
    // device takes blocks is never lost behind older ones.
    struct Transport
    {
        bool playing = false;
        Program program; // playing: the pattern
    };
    // An audition note waiting for its frame (audio thread).
    struct Audition
    {
        int note = 0;
        int velocity = 0; // 0: note-off
        int channel = 1;
        int frames = 0;   // from the start of the next block
    };
    // The notes of one audition, handed over together.
    struct AuditionBatch
    {
        int numNotes = 0;
        int outputPair = 0;
        std::array<Audition, maxFirstNotes> notes {};
    };

    int translate (int note) const;
    double stepsPerSecondAt (int bpm) const;
    int channelOfGroup() const;
    void releaseHeld (juce::MidiBuffer& midi, int frame);
    void addNote (int note, int velocity, double time, double from, double stepsPerSample, int numSamples);
    void sendNote (int note, int velocity, int channel, int frame);
    void playAuditions (int numSamples);

    std::unique_ptr<RealtimeLatest<Transport>> transport;     // message-write, audio-read
    // Auditions are moments: one made while no device takes blocks may be dropped, never played late
    // in a pile.
    std::unique_ptr<RealtimeHandOff<AuditionBatch, 8>> auditionBatches; // message-write, audio-read
    AuditionBatch staging;                                            // message thread: the batch being built
    size_t handedOver = 0; // message thread: pendingNotes already with the audio thread

    // Audio thread only.
    std::unique_ptr<Program> active;
    std::unique_ptr<PackSampler> sampler;
    juce::MidiBuffer blockMidi;   // capacity reserved up front
    std::bitset<128> held;        // notes sent on without their note-off yet
    int heldChannel = 1;
    bool running = false;
    std::array<Audition, maxFirstNotes> auditions {};
    int numAuditions = 0;
    bool firstBlock = false;
    double stepPosition = 0.0;    // steps played since the start
    double blocksPlayed = 0.0;
    double renderRate = 44100.0;  // device-write (prepareToPlay), audio-read

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatPreviewPlayer)
};
