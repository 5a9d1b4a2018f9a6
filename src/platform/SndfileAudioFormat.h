#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reads Core Audio Format (".caf") files through libsndfile, which JUCE cannot read outside macOS.
// Reading only: it makes no writers. Samples are delivered as floats, whatever the file stores.
class SndfileAudioFormat : public juce::AudioFormat
{
public:
    SndfileAudioFormat();

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    // A reader for a stream holding a CAF file (the stream is read through libsndfile's virtual I/O);
    // nullptr for anything else, including other formats libsndfile could read.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;
};
