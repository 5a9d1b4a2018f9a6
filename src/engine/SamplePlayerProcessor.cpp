#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"

SamplePlayerProcessor::SamplePlayerProcessor (Context& c) : context (c) {}

void SamplePlayerProcessor::prepareToPlay (double rate, int block, int channels)
{
    sampleRate = rate;
    blockSize = block;
    numOutputChannels = channels;
    releaseFadeLength = juce::roundToInt (rate * 0.01);
    tailFadeLength = juce::roundToInt (rate * 0.005);
}

SampleBuffer* SamplePlayerProcessor::bufferOf (const SampleVoice& voice)
{
    if (! juce::isPositiveAndBelow (voice.bufferIndex, (int) context.sampleStore.size()))
        return nullptr;
    return &context.sampleStore[(size_t) voice.bufferIndex];
}

bool SamplePlayerProcessor::playSample (int boxNo, juce::uint8 velocity, int start, int end, int blockOffset, bool repeat)
{
    const juce::ScopedLock sl (context.sampleLock);
    auto& v = context.getSampleVoice (boxNo);
    auto* b = bufferOf (v);
    if (v.boxNo != boxNo || b == nullptr)
        return false;
    v.repeat = repeat;
    if (v.output >= numOutputChannels / 2)
        return false;
    const int length = (int) b->length;
    if (v.playing)
    {
        v.releasing = true;
        v.releasePosition = v.position;
        v.releaseGain = v.gain;
        v.releaseEnd = juce::jmin (length, v.position + releaseFadeLength);
        v.releaseRampEnabled = true;
        v.releaseRamp = 1.0;
    }
    v.playing = true;
    v.position = start;
    v.gain = velocity / 127.0f;
    v.blockOffset = blockOffset;
    v.end = end != 0 ? juce::jmin (end, length) : length;
    v.tailFade = getTailFade (v, *b);
    return true;
}

void SamplePlayerProcessor::stopSample (int boxNo)
{
    const juce::ScopedLock sl (context.sampleLock);
    auto& v = context.getSampleVoice (boxNo);
    if (v.boxNo == boxNo)
        releaseVoice (v);
}

void SamplePlayerProcessor::releaseVoice (SampleVoice& v)
{
    auto* b = bufferOf (v);
    if (! v.playing || b == nullptr)
        return;
    v.releaseGain = v.gain;
    v.playing = false;
    v.releasing = true;
    v.releasePosition = v.position;
    v.fadeMode = 0;
    v.releaseRamp = 1.0;
    v.releaseRampEnabled = true;
    v.releaseEnd = juce::jmin ((int) b->length, v.position + releaseFadeLength);
}

void SamplePlayerProcessor::playLoopVoice (int boxNo, int start, int end, int blockOffset, bool restart)
{
    const juce::ScopedLock sl (context.sampleLock);
    auto& v = context.getSampleVoice (boxNo);
    auto* b = bufferOf (v);
    if (v.boxNo != boxNo || b == nullptr || v.output >= numOutputChannels / 2)
        return;
    const int length = (int) b->length;
    end = juce::jmin (end, length);
    if (v.playing && blockOffset != 0 && ! restart)
    {
        v.releasing = true;
        v.releaseGain = v.gain;
        v.releasePosition = v.position;
        v.releaseEnd = juce::jmin (length, v.position + juce::jmax (start, releaseFadeLength));
        v.releaseRamp = v.tailRamp;
    }
    else
    {
        v.playing = true;
        v.tailRamp = 1.0;
    }
    v.gain = 1.0f;
    v.releaseRampEnabled = true;
    v.position = start;
    v.blockOffset = blockOffset;
    v.end = end != 0 ? end : length;
    v.tailFade = getTailFade (v, *b);
}

void SamplePlayerProcessor::stopVoice (int boxNo, int fade)
{
    auto& v = context.getSampleVoice (boxNo);
    auto* b = bufferOf (v);
    if (v.boxNo != boxNo || b == nullptr)
        return;
    v.playing = false;
    if (fade == 0)
        return;
    v.releaseGain = v.gain;
    v.releasing = true;
    v.releasePosition = v.position;
    v.fadeMode = fade;
    v.releaseRamp = 1.0;
    v.releaseEnd = juce::jmin ((int) b->length, v.position + releaseFadeLength);
}

void SamplePlayerProcessor::stopSampleNow (int boxNo)
{
    const juce::ScopedLock sl (context.sampleLock);
    auto& v = context.getSampleVoice (boxNo);
    if (v.boxNo == boxNo)
        v.playing = v.releasing = false;
}

void SamplePlayerProcessor::stopAllSamples()
{
    const juce::ScopedLock sl (context.sampleLock);
    for (auto& v : context.voices)
        v.playing = v.releasing = false;
}

int SamplePlayerProcessor::getTailFade (const SampleVoice& v, const SampleBuffer& b) const
{
    if (v.end == 0 || v.end >= (int) b.length)
        return 0;
    float peak = 0.0f;
    const int n = juce::jmin (v.end, 32);
    for (int ch = 0; ch < b.audio.getNumChannels(); ++ch)
        peak = juce::jmax (peak, b.audio.getMagnitude (ch, v.end - n, n));
    return peak >= 0.005f ? tailFadeLength : 0;
}

void SamplePlayerProcessor::renderNextBlock (juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedLock sl (context.sampleLock);
    const float level = context.masterLevel.load() / 100.0f;
    const int N = buffer.getNumSamples();

    for (auto& v : context.voices)
    {
        if (! (v.playing || v.releasing))
            continue;
        auto* b = bufferOf (v);
        if (b == nullptr)
            continue;
        const int L = 2 * v.output, R = L + 1;
        if (R >= buffer.getNumChannels())
        {
            v.playing = v.releasing = false;
            continue;
        }
        const int offset = v.blockOffset;
        v.blockOffset = 0;
        const int nc = juce::jmax (1, b->numChannels);
        const int srcL = L % nc, srcR = R % nc;

        if (v.playing)
        {
            float gL = level * v.leftGain, gR = level * v.rightGain;
            if (v.velocitySensitive)
            {
                gL *= v.gain;
                gR *= v.gain;
            }
            const int avail = juce::jmax (0, N - offset);
            const int left = v.end - v.position;
            const int n = juce::jmin (left, avail);
            const int F = juce::jmax (releaseFadeLength, v.tailFade);
            int full = n, fade = 0;
            if (v.end <= (int) b->length && left - avail < F)
            {
                if (left < F)
                {
                    full = 0;
                    fade = n;
                }
                else
                {
                    full = left - F;
                    fade = n - full;
                    v.tailRamp = 1.0;
                }
            }
            if (full > 0)
            {
                buffer.addFrom (L, offset, b->audio, srcL, v.position, full, gL);
                buffer.addFrom (R, offset, b->audio, srcR, v.position, full, gR);
            }
            if (fade > 0)
            {
                const double g0 = v.tailRamp, g1 = juce::jmax (0.0, g0 - (double) fade / F);
                buffer.addFromWithRamp (L, offset + full, b->audio.getReadPointer (srcL, v.position + full), fade,
                                        (float) (gL * g0), (float) (gL * g1));
                buffer.addFromWithRamp (R, offset + full, b->audio.getReadPointer (srcR, v.position + full), fade,
                                        (float) (gR * g0), (float) (gR * g1));
                v.tailRamp = g1;
            }
            v.position += juce::jmax (0, n);
            if (v.position >= v.end)
            {
                v.playing = false;
                if (v.repeat)
                    playSample (v.boxNo, 127, 0, v.end, 0, true);
            }
        }

        if (v.releasing)
        {
            float gL = level * v.leftGain, gR = level * v.rightGain;
            if (v.velocitySensitive)
            {
                gL *= v.releaseGain;
                gR *= v.releaseGain;
            }
            const int m = juce::jmin (v.releaseEnd - v.releasePosition, N);
            if (m <= 0)
            {
                v.releasing = false;
                continue;
            }
            const double g0 = v.releaseRamp;
            const double g1 = v.releaseRampEnabled ? juce::jmax (0.0, g0 - (double) m / releaseFadeLength) : g0;
            buffer.addFromWithRamp (L, 0, b->audio.getReadPointer (srcL, v.releasePosition), m, (float) (gL * g0), (float) (gL * g1));
            buffer.addFromWithRamp (R, 0, b->audio.getReadPointer (srcR, v.releasePosition), m, (float) (gR * g0), (float) (gR * g1));
            v.releaseRamp = g1;
            v.releasePosition += m;
            if (v.releasePosition >= v.releaseEnd)
                v.releasing = false;
        }
    }
}
