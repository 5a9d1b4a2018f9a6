#pragma once

#include "model/Context.h"
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace vbtest
{
// Decodes an audio file into the context's sample store and gives box n a voice on it, on an output
// pair, as the loader leaves a loaded box.
inline void loadFileIntoBox (Context& context, int boxNo, const juce::File& file, int outPair)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    SampleBuffer buffer;
    buffer.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    buffer.sampleRate = reader->sampleRate;
    buffer.length = (juce::uint32) reader->lengthInSamples;
    buffer.duration = (double) reader->lengthInSamples / reader->sampleRate;
    buffer.numChannels = (int) reader->numChannels;
    buffer.filePath = file.getFullPathName();

    const juce::ScopedLock sl (context.sampleLock);
    context.sampleStore.push_back (std::move (buffer));
    SampleVoice voice;
    voice.boxNo = boxNo;
    voice.bufferIndex = (int) context.sampleStore.size() - 1;
    voice.end = (int) context.sampleStore.back().length;
    voice.output = outPair;
    context.voices.push_back (voice);
}
} // namespace vbtest
