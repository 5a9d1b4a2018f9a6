/*
 * Drives a sample player block by block, without an audio device, and compares the rendered frames
 * with values worked out from the source audio. The fixture puts audio into the context's store
 * and adds voices that point to it by index; the player starts and stops those voices by box
 * number and mixes them into stereo output pairs. Store and voices are shared state guarded by the
 * context's sample lock. Some tests go past the sound itself: resampling after a rate change,
 * background loading, allocation on the audio thread and calls from two threads at once.
 */
#include <gtest/gtest.h>

#include "common/GuiHarness.h"
#include "common/TestSupport.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/AllocationCounter.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/BoxLoadPlan.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr double rate = 44100.0;
constexpr int releaseFade = 441; // 10 ms at 44.1 kHz
constexpr float tolerance = 1.0e-4f; // float gain ramps accumulate their step

using Generator = std::function<float (int channel, int frame)>;

Generator constant (float value) { return [value] (int, int) { return value; }; }

// Distinct values per frame and channel, so that a frame read from the wrong place shows.
float rampValue (int channel, int frame) { return 0.001f * (float) (frame % 997) + 0.1f * (float) channel - 0.45f; }

// Asks the generator for one value per channel and frame, so a test can work out any expected
// output frame from the same function.
juce::AudioBuffer<float> makeAudio (int channels, int frames, const Generator& generator)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, generator (c, i));
    return audio;
}

// Largest step between neighbouring frames: a click shows as a step far above the signal's own.
float largestStep (const std::vector<float>& frames)
{
    // Fewer than two frames give 0, as there is no pair to compare.
    float step = 0.0f;
    for (size_t i = 1; i < frames.size(); ++i)
        step = std::max (step, std::abs (frames[i] - frames[i - 1]));
    return step;
}

// Members are initialised in the order they are declared, and that order matters: the context
// takes the folder and the player takes the context. The output buffer has 32 channels, which
// makes 16 stereo pairs.
struct SamplePlayerTest : ::testing::Test
{
    vbtest::TempFolder folder;
    Context context { folder.get() };
    SamplePlayerProcessor player { context };
    juce::AudioBuffer<float> out { 32, blockSize };

    SamplePlayerTest()
    {
        // Full master level makes a voice at unit gains and velocity 127 come out at its source
        // value, which the exact comparisons below rely on.
        context.masterLevel = 100.0f;
        player.prepareToPlay (rate, blockSize, 32);
    }

    // A store entry as the loader leaves it; sourceChannels is the file's channel count.
    int addBuffer (juce::AudioBuffer<float> audio, int sourceChannels = 0)
    {
        SampleBuffer entry;
        // The length and channel count are read here, before the audio is moved into the entry.
        entry.length = (juce::uint32) audio.getNumSamples();
        entry.numChannels = sourceChannels > 0 ? sourceChannels : audio.getNumChannels();
        entry.duration = audio.getNumSamples() / rate;
        entry.sampleRate = rate;
        entry.filePath = "/fixtures/sample.wav";
        entry.audio = std::move (audio);
        // The lock is held until the return, so the index is computed from the same store state as
        // the push.
        const juce::ScopedLock sl (context.sampleLock);
        context.sampleStore.push_back (std::move (entry));
        return (int) context.sampleStore.size() - 1;
    }

    // A voice as the loader creates it for a box with volume and pan already applied.
    SampleVoice& addVoice (int boxNo, int bufferIndex, int output = 0, float leftGain = 1.0f, float rightGain = 1.0f)
    {
        SampleVoice voice;
        voice.boxNo = boxNo;
        voice.bufferIndex = bufferIndex;
        voice.output = output;
        voice.leftGain = leftGain;
        voice.rightGain = rightGain;
        // An index outside the store, such as -1 or 99, leaves the end at its default. The test
        // for boxes without audio creates such voices on purpose.
        if (juce::isPositiveAndBelow (bufferIndex, (int) context.sampleStore.size()))
            voice.end = (int) context.sampleStore[(size_t) bufferIndex].length;
        const juce::ScopedLock sl (context.sampleLock);
        context.voices.push_back (voice);
        return context.voices.back();
    }

    SampleVoice& voiceOf (int boxNo) { return context.getSampleVoice (boxNo); }

    const juce::AudioBuffer<float>& render (int channels = 32)
    {
        // The last argument lets a smaller size reuse the memory already there. The clear that
        // follows is needed because rendering keeps what the buffer already holds, as the
        // one-channel mix further down shows.
        out.setSize (channels, blockSize, false, false, true);
        out.clear();
        player.renderNextBlock (out);
        return out;
    }

    // Renders blocks one after the other and returns one channel of them end to end.
    std::vector<float> renderFrames (int blocks, int channel = 0)
    {
        // Blocks are joined without a gap, so a step across a block border counts like one inside
        // a block.
        std::vector<float> frames;
        for (int b = 0; b < blocks; ++b)
        {
            render();
            frames.insert (frames.end(), out.getReadPointer (channel), out.getReadPointer (channel) + blockSize);
        }
        return frames;
    }
};
} // namespace

//==============================================================================
TEST_F (SamplePlayerTest, StartsSampleExactlyAtTheBlockOffsetAndStartFrame)
{
    const int index = addBuffer (makeAudio (2, 4000, rampValue));
    addVoice (1, index);

    struct Case { int start; int offset; juce::uint8 velocity; };
    // The offset 511 leaves a single sounding frame in the first block. The last case combines a
    // start frame, an offset and a velocity: 64 / 127 gives a gain of about 0.504.
    for (const auto c : { Case { 0, 0, 127 }, Case { 0, 300, 127 }, Case { 1000, 511, 127 }, Case { 25, 7, 64 } })
    {
        SCOPED_TRACE (juce::String (c.start) + " / " + juce::String (c.offset) + " / " + juce::String (c.velocity));
        // Cuts the previous case without a fade; otherwise its release would be mixed into the
        // frames compared here.
        player.stopAllSamples();
        ASSERT_TRUE (player.playSample (1, c.velocity, c.start, 0, c.offset, false));
        const float gain = c.velocity / 127.0f;

        render();
        EXPECT_EQ (out.getMagnitude (0, 0, c.offset), 0.0f) << "nothing sounds before the offset";
        for (int i = c.offset; i < blockSize; ++i)
        {
            ASSERT_NEAR (out.getSample (0, i), gain * rampValue (0, c.start + i - c.offset), tolerance) << i;
            ASSERT_NEAR (out.getSample (1, i), gain * rampValue (1, c.start + i - c.offset), tolerance) << i;
        }
        EXPECT_EQ (out.getMagnitude (2, 0, blockSize), 0.0f) << "pair 0 only";

        // The offset applies once: the next block continues seamlessly from its first frame.
        const int next = c.start + blockSize - c.offset;
        // For start 25 and offset 7 the first block used 512 - 7 = 505 frames, so this block
        // begins at source frame 530 and leaves the position at 1042.
        render();
        EXPECT_NEAR (out.getSample (0, 0), gain * rampValue (0, next), tolerance);
        EXPECT_EQ (player.getSamplePosition (1), next + blockSize);
    }
}

TEST_F (SamplePlayerTest, RetriggerCrossfadesTheOldSoundIntoTheNewStart)
{
    const int index = addBuffer (makeAudio (2, (int) rate, vbtest::sine (440.0, rate)));
    addVoice (1, index);
    const auto& source = context.sampleStore[(size_t) index].audio;

    ASSERT_TRUE (player.playSample (1, 127, 0, 0, 0, false));
    auto frames = renderFrames (3);
    // Must be read before the retrigger, which moves the voice back to the start. After three
    // blocks it is 3 * 512 = 1536, the frame from which the old sound fades on.
    const int old = player.getSamplePosition (1);

    ASSERT_TRUE (player.playSample (1, 127, 0, 0, 0, false));
    const auto next = renderFrames (1);
    for (int i = 0; i < blockSize; ++i)
    {
        // The old sound falls in a straight line to silence over 441 frames while the new one
        // starts at full level with no fade-in, so the expected frame is simply their sum.
        const float fading = i < releaseFade ? source.getSample (0, old + i) * (1.0f - (float) i / releaseFade) : 0.0f;
        ASSERT_NEAR (next[(size_t) i], fading + source.getSample (0, i), tolerance) << i;
    }
    EXPECT_FALSE (voiceOf (1).releasing) << "the release ends after its fade";

    frames.insert (frames.end(), next.begin(), next.end());
    // One sine steps at most 0.5 * 2 * pi * 440 / 44100, about 0.0313 per frame. Two of them give
    // about 0.0627, and the fade's own slope of 0.5 / 441 adds about 0.001.
    EXPECT_LT (largestStep (frames), 0.08f) << "two overlapping 440 Hz sines at 0.5 step at most 0.064";
}

TEST_F (SamplePlayerTest, StopsFadeOutWhileStopNowAndStopAllCutAtOnce)
{
    const int index = addBuffer (makeAudio (1, 20000, constant (1.0f)));
    addVoice (1, index);
    addVoice (2, index, 1);

    player.playSample (1, 127, 0, 0, 0, false);
    render();
    player.stopSample (1);
    // The box counts as stopped as soon as stopSample returns, although its fade is still to be
    // rendered in the next block.
    EXPECT_FALSE (player.isSamplePlaying (1));
    render();
    for (int i = 0; i < releaseFade; ++i)
        ASSERT_NEAR (out.getSample (0, i), 1.0f - (float) i / releaseFade, tolerance) << i;
    // The fade takes 441 of the block's 512 frames, so the last 71 must be exactly silent.
    EXPECT_EQ (out.getMagnitude (0, releaseFade, blockSize - releaseFade), 0.0f);

    player.playSample (1, 127, 0, 0, 0, false);
    player.playSample (2, 127, 0, 0, 0, false);
    render();
    player.stopSampleNow (1);
    render();
    EXPECT_EQ (out.getMagnitude (0, 0, blockSize), 0.0f) << "stopSampleNow leaves no fade";
    // Box 2 was added on output pair 1, which is channels 2 and 3.
    EXPECT_GT (out.getMagnitude (2, 0, blockSize), 0.9f) << "the other box plays on";

    player.playSample (1, 127, 0, 0, 0, false);
    render();
    // This second start turns the sound already running into a release, so stopAllSamples has to
    // end both the new pass and the fading one.
    player.playSample (1, 127, 0, 0, 0, false); // a release running as well
    player.stopAllSamples();
    render();
    EXPECT_EQ (out.getMagnitude (0, blockSize), 0.0f);
    EXPECT_FALSE (player.anySounding);
}

TEST_F (SamplePlayerTest, EveryRangeFadesToSilenceOverItsLastFrames)
{
    // 1000 frames: the first block plays in full, the second holds 47 full frames and the fade.
    const int index = addBuffer (makeAudio (1, 1000, constant (1.0f)));
    addVoice (1, index);
    player.playSample (1, 127, 0, 0, 0, false);

    // The end argument 0 means the end of the audio. Two blocks hold 1024 frames: 559 at full
    // level, 441 fading, and 24 after the end that must be silent.
    const auto frames = renderFrames (2);
    for (int i = 0; i < 1000 - releaseFade; ++i)
        ASSERT_EQ (frames[(size_t) i], 1.0f) << i;
    for (int i = 0; i < releaseFade; ++i)
        ASSERT_NEAR (frames[(size_t) (1000 - releaseFade + i)], 1.0f - (float) i / releaseFade, tolerance) << i;
    EXPECT_EQ (*std::max_element (frames.begin() + 1000, frames.end()), 0.0f);
    EXPECT_FALSE (player.isSamplePlaying (1));
}

TEST_F (SamplePlayerTest, TailFadeDependsOnHowLoudTheRangeEnds)
{
    // 0.5 throughout, except frames 768-799 which hold `ending`.
    struct Case { const char* name; float ending; int end; int tailFade; };
    // The cases put the threshold at 0.005, which still gets the tail fade, while 0.004 does not.
    // An end of 0 or at the full 2000 frames gives none either, however loud it is. A tail fade of
    // 0 does not mean a hard cut: the test above plays to the end of its audio and still fades
    // over 441 frames.
    const Case cases[] = {
        { "loud end inside the audio", 0.5f, 800, 221 },
        { "level at the threshold", 0.005f, 800, 221 },
        { "near-silent end", 0.004f, 800, 0 },
        { "range to the end of the audio", 0.5f, 0, 0 },
        { "end at the audio's length", 0.5f, 2000, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const float ending = c.ending;
        // Just before frame 800 the level under test sits in channel 1 alone and channel 0 is
        // silent, so a check that looked at the first channel only would miss a loud end.
        const int index = addBuffer (makeAudio (2, 2000, [ending] (int channel, int frame)
                                                { return frame >= 768 && frame < 800 && channel == 1 ? ending
                                                         : frame >= 768 && frame < 800            ? 0.0f
                                                                                                  : 0.5f; }));
        // Buffers pile up in the store over the cases, so adding the index gives each case a box
        // number of its own, from 10 to 14.
        auto& voice = addVoice (10 + index, index);
        ASSERT_TRUE (player.playSample (voice.boxNo, 127, 0, c.end, 0, false));
        EXPECT_EQ (voiceOf (10 + index).tailFade, c.tailFade);
    }
}

TEST_F (SamplePlayerTest, FadesStartFreshOnEveryStartAndReleaseFromTheLevelReached)
{
    // A range shorter than the fade: every start sounds at its full level, not at what the
    // previous pass's fade left behind.
    const int index = addBuffer (makeAudio (1, 20000, constant (1.0f)));
    addVoice (1, index);
    // The range of 100 frames ends within the first block, so each pass starts on a voice whose
    // fade has already run. A gain left over from it would show in frame 0 of the second pass.
    for (int pass = 0; pass < 3; ++pass)
    {
        ASSERT_TRUE (player.playSample (1, 127, 0, 100, 0, false));
        render();
        EXPECT_EQ (out.getSample (0, 0), 1.0f) << "pass " << pass;
    }

    // Stopped inside its end fade, the sound fades on from where it was instead of jumping up.
    player.playSample (1, 127, 0, 700, 0, false);
    // The end fade of a range of 700 frames starts at 700 - 441 = 259, so after 512 frames the
    // voice is well inside it when the stop arrives.
    auto frames = renderFrames (1);
    player.stopSample (1);
    const auto next = renderFrames (1);
    // A release that began again from full level would jump up here by more than half. Continuing
    // from the level reached keeps the two blocks within 0.01 of each other.
    EXPECT_NEAR (next[0], frames.back(), 0.01f);
    frames.insert (frames.end(), next.begin(), next.end());
    EXPECT_LT (largestStep (frames), 0.01f);
}

TEST_F (SamplePlayerTest, RepeatRestartsTheVoicesOwnRangeInTheNextBlock)
{
    const int index = addBuffer (makeAudio (1, 5000, rampValue));
    addVoice (1, index);
    addVoice (blockSize, index, 1); // a box numbered like the block's frame count stays silent

    // Frames 100 to 799 are 700 in all: the first block plays 512 of them and the second the
    // remaining 188.
    ASSERT_TRUE (player.playSample (1, 64, 100, 800, 0, true));
    render();
    render(); // frames 612-799 end the range inside this block
    EXPECT_EQ (out.getMagnitude (0, 188, blockSize - 188), 0.0f) << "the restart waits for the next block";
    EXPECT_TRUE (player.isSamplePlaying (1));
    EXPECT_FALSE (player.isSamplePlaying (blockSize));

    render();
    // The first pass began at frame 100 with velocity 64, so matching the plain source here shows
    // that the repeat takes over neither of the two.
    EXPECT_NEAR (out.getSample (0, 0), rampValue (0, 0), tolerance) << "from frame 0 at full velocity";
    EXPECT_NEAR (out.getSample (0, 100), rampValue (0, 100), tolerance);
    EXPECT_EQ (out.getMagnitude (2, 0, blockSize), 0.0f);
    EXPECT_EQ (voiceOf (1).end, 800);

    // Without repeat the range ends for good.
    player.playSample (1, 127, 0, 800, 0, false);
    // Two blocks are 1024 frames, enough to run past the end at 800. A repeat flag left from the
    // earlier start would keep the voice playing.
    renderFrames (2);
    EXPECT_FALSE (player.isSamplePlaying (1));
}

TEST_F (SamplePlayerTest, OutputPairsRouteAndMissingPairsSilence)
{
    const int index = addBuffer (makeAudio (2, 20000, constant (0.5f)));
    // Output pair n covers channels 2n and 2n + 1, so pair 5 must appear on channels 10 and 11 and
    // nowhere else.
    addVoice (1, index, 5);

    ASSERT_TRUE (player.playSample (1, 127, 0, 0, 0, false));
    render();
    for (int channel = 0; channel < 32; ++channel)
        EXPECT_EQ (out.getMagnitude (channel, 0, blockSize), channel == 10 || channel == 11 ? 0.5f : 0.0f) << channel;

    // A host that left the bus disabled hands fewer channels: the voice is stopped, not misplaced.
    render (2);
    // With two channels there is only pair 0. Playing the voice there would put it on the wrong
    // output, so silence is expected and the voice is stopped without a release.
    EXPECT_EQ (out.getMagnitude (0, blockSize), 0.0f);
    EXPECT_FALSE (player.isSamplePlaying (1));
    EXPECT_FALSE (voiceOf (1).releasing);

    // A pair beyond the processor's outputs does not start at all.
    player.prepareToPlay (rate, blockSize, 2);
    // The check at the start uses the channel count given to prepareToPlay, not the size of the
    // last rendered buffer.
    EXPECT_FALSE (player.playSample (1, 127, 0, 0, 0, false));
    player.prepareToPlay (rate, blockSize, 32);
    EXPECT_TRUE (player.playSample (1, 127, 0, 0, 0, false));
    // With 32 channels the pairs run from 0 to 15, which makes 16 the first number that is
    // refused.
    voiceOf (1).output = 16;
    EXPECT_FALSE (player.playSample (1, 127, 0, 0, 0, false));
}

TEST_F (SamplePlayerTest, MonoFileFeedsBothSidesAndStereoKeepsItsSides)
{
    // Decoded from real files, as the loader would.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Keeps the file's own channel count in the buffer, so a mono file stays at one channel and
    // the player has to spread it over both sides.
    auto decode = [&] (const juce::File& file)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return addBuffer (std::move (audio));
    };
    ASSERT_TRUE (vbtest::writeAudioFile (folder / "mono.wav", rate, 1, 4000, vbtest::sine (300.0, rate)));
    ASSERT_TRUE (vbtest::writeAudioFile (folder / "stereo.wav", rate, 2, 4000,
                                         [] (int channel, int) { return channel == 0 ? 0.25f : -0.5f; }));
    const int mono = decode (folder / "mono.wav");
    const int stereo = decode (folder / "stereo.wav");
    addVoice (1, mono, 3);
    addVoice (2, stereo, 4);

    player.playSample (1, 127, 0, 0, 0, false);
    player.playSample (2, 127, 0, 0, 0, false);
    render();
    const auto& source = context.sampleStore[(size_t) mono].audio;
    for (int i = 0; i < blockSize; ++i)
    {
        // Compares with the decoded buffer instead of the sine function, which keeps the file
        // format's rounding out of it and allows an exact match at unit gain.
        ASSERT_EQ (out.getSample (6, i), source.getSample (0, i)) << i;
        ASSERT_EQ (out.getSample (7, i), source.getSample (0, i)) << i;
    }
    EXPECT_GT (out.getMagnitude (6, 0, blockSize), 0.4f);
    EXPECT_NEAR (out.getSample (8, 100), 0.25f, 1.0e-4f);
    EXPECT_NEAR (out.getSample (9, 100), -0.5f, 1.0e-4f);
}

TEST_F (SamplePlayerTest, MasterLevelBalanceAndVelocityScaleTheSidesAndPeaksFollow)
{
    // vol and pan as the loader turns them into gains: vol 100 pan -50 keeps the left side whole.
    struct Case { const char* name; float master; float left; float right; bool velocityScaled; juce::uint8 velocity; float wantLeft; float wantRight; };
    // The expected level is 0.8 * master / 100 * side gain * velocity / 127. For volume 60 and pan
    // 25 that is 0.8 * 0.45 = 0.36 on the left and 0.8 * 0.6 = 0.48 on the right. The velocity 127
    // / 2 is an integer division and gives 63.
    const Case cases[] = {
        { "full level", 100.0f, 1.0f, 1.0f, true, 127, 0.8f, 0.8f },
        { "master 50 halves", 50.0f, 1.0f, 1.0f, true, 127, 0.4f, 0.4f },
        { "pan -50", 100.0f, 1.0f, 0.5f, true, 127, 0.8f, 0.4f },
        { "vol 60 pan 25", 100.0f, 0.45f, 0.6f, true, 127, 0.36f, 0.48f },
        { "master 50, pan -50", 50.0f, 1.0f, 0.5f, true, 127, 0.4f, 0.2f },
        { "velocity scales", 100.0f, 1.0f, 1.0f, true, 127 / 2, 0.8f * 63 / 127, 0.8f * 63 / 127 },
        { "velocity ignored", 100.0f, 1.0f, 1.0f, false, 127 / 2, 0.8f, 0.8f },
    };
    const int index = addBuffer (makeAudio (2, 20000, constant (0.8f)));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removes the last case's voice, so box 1 has one voice with this case's gains and nothing
        // of the old sound is left to mix in.
        context.voices.clear();
        auto& voice = addVoice (1, index, 0, c.left, c.right);
        voice.velocitySensitive = c.velocityScaled;
        context.masterLevel = c.master;
        player.playSample (1, c.velocity, 0, 0, 0, false);
        render();
        EXPECT_NEAR (out.getSample (0, 200), c.wantLeft, tolerance);
        EXPECT_NEAR (out.getSample (1, 200), c.wantRight, tolerance);
        // The expected peak drops from 0.8 to 0.4 between the first two cases, so it has to follow
        // the current block and not hold the highest value seen.
        EXPECT_NEAR (context.peakLeft, c.wantLeft, tolerance);
        EXPECT_NEAR (context.peakRight, c.wantRight, tolerance);
        EXPECT_TRUE (player.anySounding);
    }

    // A one-channel mix reports its one channel on both meters.
    context.masterLevel = 100.0f;
    context.voices.clear();
    addVoice (1, index);
    player.prepareToPlay (rate, blockSize, 2);
    player.playSample (1, 127, 0, 0, 0, false);
    // The start was accepted for two outputs, but the buffer now handed over has one channel. The
    // value already in it still reaches the meters, as a magnitude: -0.9 reads as 0.9.
    juce::AudioBuffer<float> one (1, blockSize);
    one.clear();
    one.setSample (0, 10, -0.9f);
    player.renderNextBlock (one);
    EXPECT_FALSE (player.anySounding) << "its pair has no right channel, so the voice is stopped";
    EXPECT_NEAR (context.peakLeft, 0.9f, tolerance);
    EXPECT_NEAR (context.peakRight, 0.9f, tolerance);
}

TEST_F (SamplePlayerTest, LoopPassEnteringInsideABlockCrossfadesWithoutAClick)
{
    const int index = addBuffer (makeAudio (2, 2 * (int) rate, vbtest::sine (440.0, rate)));
    addVoice (1, index);

    // Starts the loop voice on the whole file. The later call with offset 200 finds it still
    // sounding, which is what makes a crossfade necessary.
    player.playLoopVoice (1, 0, 0, 0, false);
    auto frames = renderFrames (3);

    // The new pass enters at frame 200; the old one must not break off at frame 0.
    player.playLoopVoice (1, 0, 0, 200, false);
    const auto next = renderFrames (1);
    // The old pass begins to fade at frame 0 of the block, so at frame 100 it still has 1 - 100 /
    // 441, about 0.77 of its level.
    EXPECT_GT (std::abs (next[100]), 0.01f) << "the old pass still sounds before the new one enters";
    frames.insert (frames.end(), next.begin(), next.end());
    EXPECT_LT (largestStep (frames), 0.08f) << "two overlapping 440 Hz sines at 0.5 step at most 0.064";
    // Holds because the release runs from the start of the block and is over after 441 frames.
    // Counted from the entry at frame 200 it would need 641 and outlast the block.
    EXPECT_FALSE (voiceOf (1).releasing);
    // The new pass has played 512 - 200 = 312 frames.
    EXPECT_EQ (player.getSamplePosition (1), blockSize - 200);

    // A restart, or a pass at offset 0, jumps without a release.
    player.playLoopVoice (1, 1000, 0, 0, true);
    EXPECT_FALSE (voiceOf (1).releasing);
    // These values are read before a block is rendered: the jump takes effect inside the call
    // itself.
    EXPECT_EQ (voiceOf (1).position, 1000);
    EXPECT_EQ (voiceOf (1).gain, 1.0f);

    // The loop player's stops: with a fade the sound fades out, without one it ends at once.
    player.stopVoice (1, 2);
    // With a fade mode other than 0 the voice goes into release and remembers the mode; the sound
    // ends in the following block.
    EXPECT_TRUE (voiceOf (1).releasing);
    EXPECT_EQ (voiceOf (1).fadeMode, 2);
    render();
    EXPECT_EQ (out.getMagnitude (0, releaseFade, blockSize - releaseFade), 0.0f);
    player.playLoopVoice (1, 0, 0, 0, false);
    render();
    // Fade mode 0 skips the release, so the next block is silent from its first frame.
    player.stopVoice (1, 0);
    render();
    EXPECT_EQ (out.getMagnitude (0, blockSize), 0.0f);
    player.stopVoice (1, 1);
    EXPECT_FALSE (voiceOf (1).releasing) << "a stopped voice has nothing left to fade";
}

TEST_F (SamplePlayerTest, BoxesWithoutVoiceOrAudioAnswerEmpty)
{
    const int index = addBuffer (makeAudio (1, 44100, constant (0.5f)));
    addVoice (1, index);
    // Two kinds of broken link to the store: -1 for no entry and 99 for an index past its end.
    addVoice (2, -1);
    addVoice (3, 99);

    // Boxes 0, 7 and 4609 were given no voice, while 2 and 3 have one without audio. The calls
    // that return nothing are made as well, because they must cope with such boxes too.
    for (int boxNo : { 0, 2, 3, 7, 4609 })
    {
        SCOPED_TRACE (boxNo);
        EXPECT_FALSE (player.playSample (boxNo, 127, 0, 0, 0, false));
        EXPECT_FALSE (player.isSamplePlaying (boxNo));
        EXPECT_EQ (player.getSampleLength (boxNo), 0.0);
        EXPECT_EQ (player.getSampleDuration (boxNo), 0.0);
        // A box without audio gets an entry of length 0, so callers can read the length without
        // asking first whether there is one.
        EXPECT_EQ (player.getBoxSampleBuffer (boxNo).length, 0u);
        player.playLoopVoice (boxNo, 0, 0, 0, false);
        player.stopSample (boxNo);
        player.stopVoice (boxNo, 1);
    }
    EXPECT_EQ (player.getSampleBuffer (5).length, 0u);

    // A voice whose entry vanished is skipped by the mixer, not stopped.
    voiceOf (2).playing = true;
    render();
    EXPECT_TRUE (voiceOf (2).playing);
    EXPECT_EQ (out.getMagnitude (0, blockSize), 0.0f);

    EXPECT_EQ (player.getSampleLength (1), 44100.0);
    EXPECT_EQ (player.getSampleDuration (1), 1.0);
    // Compares addresses: the caller gets the store's own entry, not a copy, so the audio is not
    // duplicated.
    EXPECT_EQ (&player.getBoxSampleBuffer (1), &context.sampleStore[(size_t) index]);
}

TEST_F (SamplePlayerTest, PrepareFollowsTheDeviceAndSilencesAudioAtAnotherRate)
{
    struct Case { double rate; int block; int releaseLength; int tailLength; int checkPeriod; };
    // The release is 10 ms and the tail fade 5 ms, rounded to whole frames: 220.5 becomes 221 at
    // 44.1 kHz. The check period matches the number of whole blocks in 100 ms: 4410 / 512 gives 8,
    // 4800 / 4096 gives 1 and 9600 / 64 gives 150.
    for (const auto c : { Case { 44100.0, 512, 441, 221, 8 }, Case { 48000.0, 512, 480, 240, 9 },
                          Case { 48000.0, 4096, 480, 240, 1 }, Case { 96000.0, 64, 960, 480, 150 } })
    {
        player.prepareToPlay (c.rate, c.block, 32);
        EXPECT_EQ (player.releaseFadeLength, c.releaseLength) << c.rate;
        EXPECT_EQ (player.tailFadeLength, c.tailLength) << c.rate;
        EXPECT_EQ (player.checkPeriod, c.checkPeriod) << c.rate << " " << c.block;
        EXPECT_EQ (player.numOutputChannels.load(), 32);
    }

    // Boxes 1 and 600 (an alias of box 88) play audio at 44.1 kHz, box 2 audio already at 48 kHz.
    player.prepareToPlay (rate, blockSize, 32);
    const int index = addBuffer (makeAudio (2, 441, vbtest::sine (100.0, rate)));
    const int other = addBuffer (makeAudio (2, 480, vbtest::sine (100.0, rate)));
    // addBuffer labels entries with 44.1 kHz, so the rate is corrected here.
    context.sampleStore[(size_t) other].sampleRate = 48000.0;
    addVoice (1, index);
    addVoice (600, index);
    EXPECT_FALSE (player.prepareToPlay (rate, 256, 32)) << "the same rate takes nothing off";
    EXPECT_TRUE (context.hasSampleVoice (1));
    // Added after the call above, so that call, which expects nothing to be taken off, does not
    // meet audio at 48 kHz on a 44.1 kHz device.
    addVoice (2, other);

    // A new rate resamples nothing on the caller's thread: the boxes at the old rate fall silent.
    EXPECT_TRUE (player.prepareToPlay (48000.0, blockSize, 32));
    EXPECT_FALSE (context.hasSampleVoice (1));
    EXPECT_FALSE (context.hasSampleVoice (600));
    EXPECT_TRUE (context.hasSampleVoice (2));
    // Only the voices are gone. The store entry keeps its length and its rate, so it still
    // describes the audio it holds.
    EXPECT_EQ (context.sampleStore[(size_t) index].length, 441u);
    EXPECT_EQ (context.sampleStore[(size_t) index].sampleRate, rate);
    EXPECT_FALSE (player.playSample (1, 100, 0, 0, 0, false));
    EXPECT_TRUE (player.playSample (2, 100, 0, 0, 0, false));
}

TEST_F (SamplePlayerTest, LoadCompletesAtTheFirstCheckAfterTheLoaderWentIdle)
{
    player.prepareToPlay (rate, blockSize, 32); // checkPeriod 8
    // The flags are set by hand, so no real job runs and the test decides when the loader goes
    // idle.
    player.loader.busy = true; // a job accepted but not yet running counts as loading
    player.loadPending = true;
    // Twenty blocks cover at least two check periods of 8, so a check does take place while the
    // loader is busy and must leave the load pending.
    for (int i = 0; i < 20; ++i)
        render();
    EXPECT_TRUE (player.loadPending);
    EXPECT_FALSE (player.samplesLoaded);

    player.loader.busy = false;
    int blocks = 0;
    // The limit of 20 blocks makes a load that never completes fail the test instead of hanging
    // it.
    while (player.loadPending && blocks < 20)
    {
        render();
        ++blocks;
    }
    EXPECT_FALSE (player.loadPending);
    EXPECT_TRUE (player.samplesLoaded);
    // The check counter may stand anywhere in its period when the loader goes idle, so the wait is
    // bounded by one period and not equal to it.
    EXPECT_LE (blocks, player.checkPeriod);
}

TEST_F (SamplePlayerTest, MissingBoxesLoadWithTheirDescriptionAndLoadedOnesStay)
{
    // Four boxes after an undo: a relative sample path (a project saved with relative paths)
    // without a voice, a loop box whose voice is still there (marked as an error by a load that
    // ended after the undo, in the document that load had read), a box whose file is gone, and a
    // box marked as an error whose file is still missing.
    const auto projectFolder = folder.get().getChildFile ("project");
    ASSERT_TRUE (projectFolder.createDirectory());
    const auto file = projectFolder.getChildFile ("kick.wav");
    ASSERT_TRUE (vbtest::writeAudioFile (file, rate, 1, 4410, vbtest::sine (220.0, rate)));
    // With these two settings the bare name "kick.wav" is looked up in the project folder.
    context.settings.setProperty (IDs::docFolder, projectFolder.getFullPathName(), nullptr);
    context.settings.setProperty (IDs::relativePaths, true, nullptr);

    // The returned var shares ownership of the new object by reference count, so nothing has to
    // delete it. Volume 50 with pan 0 is what gives the gain of 0.5 checked below.
    auto makeBox = [] (int id, int type, const juce::String& path)
    {
        auto* box = new juce::DynamicObject();
        box->setProperty (IDs::type, type);
        box->setProperty (IDs::id, id);
        box->setProperty (IDs::filePath, path);
        box->setProperty (IDs::vol, 50);
        box->setProperty (IDs::pan, 0);
        box->setProperty (IDs::out, 2);
        return juce::var (box);
    };
    context.getBoxVar (3) = makeBox (3, 5, "kick.wav");
    context.getBoxVar (4) = makeBox (4, 6, file.getFullPathName());
    context.getBoxVar (4).getDynamicObject()->setProperty (IDs::error, true);
    context.getBoxVar (5) = makeBox (5, 5, "missing.wav");
    context.getBoxVar (6) = makeBox (6, 5, "still missing.wav");
    context.getBoxVar (6).getDynamicObject()->setProperty (IDs::error, true);
    // Holds a constant and not the file's sine, and its index is remembered, so the test can tell
    // whether box 4 kept this entry.
    const int kept = addBuffer (makeAudio (1, 4410, constant (0.25f)));
    // The kept voice holds what box 4 asks for (its file, unconverted); a voice holding anything
    // else is loaded again. Box 3 names the same file, so it may share the kept buffer.
    context.sampleStore[(size_t) kept].conversionHash
        = BoxLoadPlan::make (file.getFullPathName(), context.getBoxVar (4)).conversionHash;
    addVoice (4, kept);

    // Nothing is loaded on this thread: the boxes wait for the loader's worker.
    int loaded = 0;
    player.loadMissingBoxes ([&] { ++loaded; });
    // Directly after the call nothing has arrived yet. Boxes 3 and 5 wait for audio; box 4 has its
    // voice already, and box 6 is not tried again because it is marked as an error.
    EXPECT_FALSE (context.hasSampleVoice (3));
    EXPECT_TRUE (player.isAwaitingAudio (3));
    EXPECT_TRUE (player.isAwaitingAudio (5));
    EXPECT_FALSE (player.isAwaitingAudio (4));
    EXPECT_FALSE (player.isAwaitingAudio (6));
    // The callback is delivered while messages are pumped, so the test has to run the message
    // loop; simply sleeping would not bring it.
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return loaded > 0; }, 10000));
    EXPECT_EQ (loaded, 1);
    EXPECT_FALSE (player.isAwaitingAudio (3));

    ASSERT_TRUE (context.hasSampleVoice (3));
    const auto& voice = context.getSampleVoice (3);
    // The file has the device's rate, so its 4410 frames arrive without resampling.
    EXPECT_EQ (4410, player.getBoxSampleBuffer (3).audio.getNumSamples());
    EXPECT_EQ (2, voice.output);
    EXPECT_FLOAT_EQ (0.5f, voice.leftGain);
    EXPECT_EQ (kept, context.getSampleVoice (4).bufferIndex); // not loaded again
    EXPECT_FALSE (context.getBoxVar (4).hasProperty (IDs::error)) << "a box with its audio is no error";
    EXPECT_FALSE (context.hasSampleVoice (5));
    EXPECT_TRUE ((bool) context.getBoxVar (5)[IDs::error]) << "marked as a project load marks it";
    // This name is also the end of "still missing.wav", so the check alone could be met by box 6.
    // The next one rules that out.
    EXPECT_TRUE (player.loader.getLoadLog().contains ("missing.wav"));
    EXPECT_FALSE (player.loader.getLoadLog().contains ("still missing.wav"));

    // With every box as its description asks, nothing loads and nothing is told.
    player.loadMissingBoxes ([&] { ++loaded; });
    // Boxes 3 and 4 now have voices, and 5 and 6 are marked as errors, so no job is handed to the
    // loader.
    EXPECT_FALSE (player.loader.busy.load());
    // Gives a callback queued by mistake time to arrive before the count is compared.
    vbtest::pumpMessages (50);
    EXPECT_EQ (loaded, 1);
}

TEST_F (SamplePlayerTest, AudioThreadWorkAllocatesNothing)
{
    const int stereo = addBuffer (makeAudio (2, 3000, vbtest::sine (440.0, rate)));
    const int mono = addBuffer (makeAudio (1, 3000, vbtest::sine (220.0, rate)));
    // Box numbers modulo 16 spread the 64 voices over the 16 pairs, and even and odd boxes
    // alternate between stereo and mono audio, so both ways of mixing run.
    for (int boxNo = 1; boxNo <= 64; ++boxNo)
        addVoice (boxNo, boxNo % 2 == 0 ? stereo : mono, boxNo % 16);
    addVoice (700, stereo, 3);
    juce::AudioBuffer<float> wide (32, blockSize), narrow (2, blockSize);

    // Counting starts here and lasts to the end of the test. Buffers and voices are set up before
    // it, and the loop has no assertions or strings, which could allocate by themselves.
    const vbtest::ScopedAllocationCount allocations;
    for (int block = 0; block < 40; ++block)
    {
        // Handles 16 of the 64 boxes per block, beginning one box further each time. In turn they
        // are started, stopped or left alone, so retriggers, releases and plain playback overlap.
        for (int boxNo = 1 + block % 4; boxNo <= 64; boxNo += 4)
        {
            if (block % 3 == 0)
                player.playSample (boxNo, 100, block, 0, block * 7 % blockSize, boxNo % 8 == 0); // retriggers, repeats
            else if (block % 3 == 1)
                player.stopSample (boxNo);
        }
        // The offset of 128 lets a pass enter inside the block, so a loop still sounding goes
        // through the crossfade as well.
        if (block % 5 == 0)
            player.playLoopVoice (700, 0, 2000, 128, false);
        if (block % 7 == 0)
            player.stopVoice (700, 1);
        if (block == 20)
        {
            // Outputs are changed under the lock because the mixer reads the voices under it.
            const juce::ScopedLock sl (context.sampleLock);
            voiceOf (10).output = 15;
            voiceOf (11).output = 40; // a pair the mix does not have
        }
        // Every tenth block has just two channels, so voices on other pairs take the path for a
        // missing pair, which must not allocate either.
        auto& mix = block % 10 == 9 ? narrow : wide;
        mix.clear();
        player.renderNextBlock (mix);
        // The block number serves as box number here, so the first call asks for box 0, which has
        // no voice.
        player.isSamplePlaying (block);
    }
    player.stopAllSamples();
    player.renderNextBlock (wide);
    // The count is compared after the final stop and one more block, so ending all voices is
    // covered too.
    EXPECT_EQ (allocations.count(), 0);
}

TEST_F (SamplePlayerTest, StartsAndStopsFromOtherThreadsMeetTheMixerUnderItsLock)
{
    const int index = addBuffer (makeAudio (2, 5000, vbtest::sine (440.0, rate)));
    for (int boxNo = 1; boxNo <= 8; ++boxNo)
        addVoice (boxNo, index, boxNo);

    std::atomic<bool> done { false };
    // Plays the part of the audio device, with blocks of 256 frames although 512 were announced.
    // It also starts box 8 and stops box 7 itself, so the player is changed from both threads, not
    // just read by one.
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (32, 256);
                           while (! done)
                           {
                               buffer.clear();
                               player.renderNextBlock (buffer);
                               player.playLoopVoice (8, 0, 0, 17, false);
                               player.stopVoice (7, 1);
                           }
                       });
    // The offsets i % 256 stay inside the other thread's block. Boxes 1 to 7 are started here; box
    // 7 is also stopped over there, and stopAllSamples reaches the looping box 8.
    for (int i = 0; i < 3000; ++i)
    {
        const int boxNo = 1 + i % 7;
        player.playSample (boxNo, 127, 0, 0, i % 256, i % 5 == 0);
        if (i % 3 == 0)
            player.stopSample (boxNo);
        if (i % 11 == 0)
            player.stopSampleNow (boxNo);
        if (i % 101 == 0)
            player.stopAllSamples();
        (void) player.isSamplePlaying (boxNo);
        (void) player.getSamplePosition (boxNo);
        (void) player.anySounding.load();
        (void) context.peakLeft.load();
    }
    // The thread has to be joined before the flag and the player go out of scope; destroying a
    // std::thread that is still joinable ends the program.
    done = true;
    audio.join();
    // No sound is compared, since the order of calls differs from run to run. A deadlock would
    // show as a hang and broken state as a crash; a data race may need a tool such as
    // ThreadSanitizer to become visible.
    SUCCEED();
}
