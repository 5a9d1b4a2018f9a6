#pragma once

#include "model/Context.h"
#include "model/Identifiers.h"
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <utility>
#include <vector>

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

// Bars of an arrangement for the document's "timeline": per bar the eight loop cells and,
// optionally, a sample cell {box, velocity} on the first sample track.
inline juce::Array<juce::var> timelineBars (const std::vector<std::vector<int>>& loopCells,
                                            const std::vector<std::pair<int, int>>& sampleCells = {})
{
    juce::Array<juce::var> bars;
    for (size_t b = 0; b < loopCells.size(); ++b)
    {
        juce::Array<juce::var> l;
        for (int g = 0; g < 8; ++g)
            l.add (g < (int) loopCells[b].size() ? loopCells[b][(size_t) g] : 0);
        auto* bar = new juce::DynamicObject();
        bar->setProperty (IDs::l, l);
        if (b < sampleCells.size() && sampleCells[b].first > 0)
        {
            auto* cell = new juce::DynamicObject();
            cell->setProperty (IDs::i, sampleCells[b].first);
            cell->setProperty (IDs::v, sampleCells[b].second);
            cell->setProperty (IDs::s, 0.0);
            juce::Array<juce::var> s { juce::var (cell), juce::var (new juce::DynamicObject()),
                                       juce::var (new juce::DynamicObject()), juce::var (new juce::DynamicObject()) };
            bar->setProperty (IDs::s, s);
        }
        bars.add (bar);
    }
    return bars;
}
} // namespace vbtest
