#pragma once

#include "model/LaunchpadData.h"
#include "samples/ReloadWhenIdle.h"
#include "samples/SampleBuffer.h"
#include "samples/SampleLoader.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <functional>
#include <vector>

class Context;
struct SampleVoice;

// The one mixer of the system: every sound a sample box, a loop box, a timeline clip or the media
// explorer's preview makes is a SampleVoice of the Context that this class starts, stops and mixes
// into the processor's output buffer.
//
// A voice has a playing part (position to end) and a releasing part (a short fading copy from
// releasePosition to releaseEnd) that may sound together: a retrigger turns what was playing into
// the releasing part and starts the playing part anew, so a restart crossfades instead of clicking.
// Every playing part also fades to silence over the last frames of its range.
//
// Operations take a box number (1-512 grid boxes, above 512 timeline aliases, 4608 the preview) and
// act on the first voice of that number; with no such voice they do nothing.
//
// Threads. renderNextBlock runs on the audio thread and holds the Context's sampleLock, blocking,
// for the whole block; every other operation takes the same (re-entrant) lock, so a start or stop
// from the message thread, the loader or the loop player lands between two blocks. Nothing here
// allocates while that lock is held on the audio thread.
class SamplePlayerProcessor
{
public:
    explicit SamplePlayerProcessor (Context& owner);
    ~SamplePlayerProcessor();

    //==============================================================================
    // Written by prepareToPlay (no block is rendered meanwhile), read by the audio thread and,
    // under sampleLock, by the starts.
    int blockSize = 64;
    double sampleRate = 44100.0;
    // The processor's total output channels (32 with the 16 stereo buses): a voice may start on
    // output pair p only while p < numOutputChannels / 2 (any thread reads it).
    std::atomic<int> numOutputChannels { 2 };

    // Set when a load of all boxes starts (message-write); the load-completion check clears it and
    // sets samplesLoaded once the loader is idle (audio-write). samplesLoaded stays set.
    std::atomic<bool> loadPending { false };
    // The loader thread that fills the Context's sample store and voices. Destroyed first (the
    // destructor stops it before anything else of this player goes).
    SampleLoader loader;
    // At least one voice had a sounding part in the last block (audio-write, message-read).
    std::atomic<bool> anySounding { false };
    // A voice was started since the processor last took the flag (any-write, audio-take): a press
    // carried out after this block's mix still counts as sound for this block.
    std::atomic<bool> voiceStarted { false };
    juce::int64 blockCounter = 0; // blocks rendered since construction (audio thread)
    int checkPeriod = 4;          // blocks between two load-completion checks

    double releaseFadeSeconds = 0.01;
    int releaseFadeLength = 1000; // frames of a release fade at the device rate
    double tailFadeSeconds = 0.005;
    int tailFadeLength = 220;     // frames of the tail fade of a loud range end
    std::atomic<bool> samplesLoaded { false };

    //==============================================================================
    // Starts the playing part of box n at start (0 = range start) up to end (0 = the end of the
    // audio), blockOffset frames into the next block, at velocity / 127. A box that is already
    // playing crossfades into the new start. repeat makes the range restart at its end. False when
    // n has no voice, no audio, or an output pair the processor does not have.
    bool playSample (int boxNo, juce::uint8 velocity, int start, int end, int blockOffset, bool repeat);
    // Fades box n out over releaseFadeLength frames.
    void stopSample (int boxNo);
    // The body of stopSample, for callers that hold sampleLock and the voice.
    void releaseVoice (SampleVoice& voice);
    // The same, but the sound ends `frame` frames into the next block (see stopVoice); 0 releases
    // as releaseVoice does.
    void releaseVoiceAt (SampleVoice& voice, int frame);

    // The loop player's start: gain 1, no velocity. A playing voice moved to a new pass at a
    // non-zero offset keeps sounding its old pass up to that frame, fading out so that the fade
    // ends exactly where the new pass begins (over the last releaseFadeLength frames before it, or
    // all of them when fewer): no frame between the two passes falls silent. At offset 0 the new
    // pass simply takes over at start.
    void playLoopVoice (int boxNo, int start, int end, int blockOffset, bool restart);
    // The loop player's stop at a bar line `fade` frames into the next block: 0 silences at once;
    // any other value lets the sound play on to that frame, fading out as playLoopVoice's old pass
    // does, so that what the bar line starts follows without a gap. Kept in the voice's fadeMode.
    void stopVoice (int boxNo, int fade);

    void stopSampleNow (int boxNo); // both parts fall silent at once, without a fade
    void stopAllSamples();          // every voice, at once

    // Audio thread: adds every sounding voice into buffer (cleared by the caller), on channels
    // 2 * output and 2 * output + 1; a voice whose pair the buffer lacks is stopped. Leaves the
    // block's output peaks of channels 0 and 1 in the Context.
    void renderNextBlock (juce::AudioBuffer<float>& buffer);

    // tailFadeLength when the voice's range ends inside the audio on a loud frame (any of its last
    // 32 frames at 0.005 or more), else 0. The caller holds sampleLock.
    int getTailFade (const SampleVoice& voice, const SampleBuffer& buffer) const;

    //==============================================================================
    // The device rate and block size, and the processor's total output channels. Voices whose audio
    // is at another rate are taken off (SampleLoader::takeVoicesOffRate): nothing is resampled here,
    // the loader's jobDeviceRate loads those boxes again; true when voices were taken off. Fade
    // lengths and the check period follow. Called while no block is being rendered (stop all
    // samples first).
    bool prepareToPlay (double newSampleRate, int newBlockSize, int totalOutputChannels);

    // Clears loadPending and sets samplesLoaded when a load of all boxes was pending and the loader
    // no longer runs a job; renderNextBlock makes this test every checkPeriod blocks.
    void checkLoadCompletion();

    //==============================================================================
    // Binds a file to box n on the calling thread, without conversion (the loader's own load).
    bool loadFileIntoBox (const juce::String& path, int boxNo);
    // Message thread, after an undo, a redo or a paste: has the loader's worker load, as a project's
    // boxes load (the box's own description, its volume, pan and output, its error mark set or
    // cleared, a failure in the load log), every sample or loop box of the grid whose voice does not
    // match it: it has none (an undo brought back a box whose audio had been pruned, or a box marked
    // as an error whose file is there again), or its voice plays another file or another conversion
    // (an undo took back a time-stretch). A box marked as an error, without audio, whose file is
    // still missing is left as it is; a box marked as an error whose voice matches it loses the
    // mark (a load that ended after the step marked the document it had read). Nothing is opened or decoded here: it returns at once, and the
    // boxes wait (isAwaitingAudio) until the load has ended. A loader busy with another job delays
    // the load until it is idle. A call while an earlier one still waits or loads is answered by one
    // load that starts after the running job and follows the document as it is then: the boxes end
    // as the last step left the document. Once no load is left to come, the voices no box uses are
    // pruned, the timeline aliases refreshed and the grid told that the boxes changed, and then every
    // onLoaded given meanwhile runs (message thread); when nothing needed loading none of this
    // happens and onLoaded is dropped.
    void loadMissingBoxes (std::function<void()> onLoaded = {});
    // Box n (1-512) waits for the load loadMissingBoxes asked for (message thread).
    bool isAwaitingAudio (int boxNo) const;

    //==============================================================================
    // Queries of the box editors (message thread); a box without a voice answers false or 0.
    bool isSamplePlaying (int boxNo) const;
    int getSamplePosition (int boxNo) const;
    double getSampleLength (int boxNo) const;   // frames of the voice's audio
    double getSampleDuration (int boxNo) const; // seconds of the voice's source file
    double getSourceDuration (int boxNo) const; // seconds of that file before conversion, as its header says

    // The store entry at index, or of box n's voice; an index outside the store, or a box without
    // audio, answers an empty buffer.
    SampleBuffer& getSampleBuffer (int index);
    SampleBuffer& getBoxSampleBuffer (int boxNo);

private:
    SampleVoice* findVoice (int boxNo) const;
    const SampleBuffer* bufferOf (const SampleVoice& voice) const;
    void beginPlaying (SampleVoice& voice, const SampleBuffer& buffer, float gain, int start, int end, int blockOffset);
    void beginRelease (SampleVoice& voice, const SampleBuffer& buffer);
    void beginReleaseEndingAt (SampleVoice& voice, const SampleBuffer& buffer, int frames);
    bool outputAvailable (const SampleVoice& voice) const;
    void renderVoice (SampleVoice& voice, const SampleBuffer& source, juce::AudioBuffer<float>& buffer, float level);

    // Frames of an entry that may be read: its length, never past its audio.
    static int playableLength (const SampleBuffer& buffer);

    // The boxes of the grid whose voice does not match their description (see loadMissingBoxes);
    // a box whose voice matches loses an error mark it has.
    juce::Array<int> boxesToLoad();
    BoxLoadPlan planFor (const juce::var& box) const; // the box's file resolved as the loader resolves it
    void showAwaiting (juce::Array<int> boxes);
    void finishMissingLoads();

    Context* context;
    SampleBuffer noSample; // what the buffer lookups answer when there is nothing to answer

    // The loads loadMissingBoxes asks for, one loader job at a time; gone before the loader.
    static constexpr int missingLoadPollMs = 100;
    ReloadWhenIdle missingLoads { loader, missingLoadPollMs };
    juce::Array<int> awaitingAudio;                       // the boxes the load in hand or to come is for
    std::vector<std::function<void()>> afterMissingLoads; // the onLoaded still to run
    bool missingLoadRan = false;                          // a job of these loads ran since the last end
    bool awaitingShown = false;                           // a box was shown waiting since the last end
    bool errorMarksCleared = false;                       // boxesToLoad cleared a mark since the last end
    // Per box (1-512), the file and conversion whose load a step's load found failing (empty: none):
    // a file that is there but cannot be loaded is tried again only once it changed.
    std::array<juce::String, LaunchpadData::numBoxes + 1> failedLoads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayerProcessor)
};
