#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class Context;
struct SampleVoice;
struct SampleBuffer;

// Interim mixer of the context's voices, with the operations the loop player needs; replaced by
// the full sample player when it lands.
class SamplePlayerProcessor
{
public:
    explicit SamplePlayerProcessor (Context& context);

    void prepareToPlay (double sampleRate, int blockSize, int numOutputChannels);

    bool playSample (int boxNo, juce::uint8 velocity, int start, int end, int blockOffset, bool repeat);
    void stopSample (int boxNo);
    void releaseVoice (SampleVoice& voice);
    void playLoopVoice (int boxNo, int start, int end, int blockOffset, bool restart);
    void stopVoice (int boxNo, int fade);
    void stopSampleNow (int boxNo);
    void stopAllSamples();
    void renderNextBlock (juce::AudioBuffer<float>& buffer);
    int getTailFade (const SampleVoice& voice, const SampleBuffer& buffer) const;

    int blockSize = 64;
    double sampleRate = 44100.0;
    int numOutputChannels = 2;
    int releaseFadeLength = 1000;
    int tailFadeLength = 220;

private:
    SampleBuffer* bufferOf (const SampleVoice& voice);

    Context& context;
};
