// A WAV reader that tells on the thread it runs on: every open and read on the message thread is
// counted, and every read elsewhere is held (as a file slow to read holds its reader) until the
// test lets it go. Registered first in a format manager, it sees what that manager opens.
#pragma once

#include "samples/AudioFormats.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <atomic>

namespace vbtest
{
// What happened to the slow files: each open and read on the message thread is counted, and each
// read on another thread is held until `released`.
struct SlowReads
{
    std::atomic<int> onMessageThread { 0 };
    std::atomic<bool> held { false };
    juce::WaitableEvent released { true };

    void note()
    {
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++onMessageThread;
        else
        {
            held = true;
            released.wait (10000);
        }
    }
};

// Files of the extension given (".slow" unless said) are WAV files read through SlowReads.
class SlowFormat final : public juce::AudioFormat
{
public:
    explicit SlowFormat (SlowReads& r, const juce::String& extension = ".slow")
        : juce::AudioFormat ("Slow WAV", juce::StringArray { extension }), reads (r) {}

    juce::Array<int> getPossibleSampleRates() override { return { 44100 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails) override
    {
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++reads.onMessageThread;
        auto* wav = juce::WavAudioFormat().createReaderFor (in, deleteStreamIfOpeningFails);
        return wav != nullptr ? new Reader (wav, reads) : nullptr;
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;

private:
    // To whoever reads it, a WAV file as its WAV reader has it: format name and metadata included.
    struct Reader final : juce::AudioFormatReader
    {
        Reader (juce::AudioFormatReader* wav, SlowReads& r) : juce::AudioFormatReader (nullptr, wav->getFormatName()), source (wav), reads (r)
        {
            metadataValues = source->metadataValues;
            sampleRate = source->sampleRate;
            bitsPerSample = source->bitsPerSample;
            lengthInSamples = source->lengthInSamples;
            numChannels = source->numChannels;
            usesFloatingPointData = source->usesFloatingPointData;
        }

        bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int num) override
        {
            reads.note();
            return source->readSamples (dest, numDest, offset, start, num);
        }

        std::unique_ptr<juce::AudioFormatReader> source;
        SlowReads& reads;
    };

    SlowReads& reads;
};

// Puts a SlowFormat for extension first in formats, before the program's own formats.
inline void readSlowly (juce::AudioFormatManager& formats, SlowReads& reads, const juce::String& extension = ".slow")
{
    formats.clearFormats();
    formats.registerFormat (new SlowFormat (reads, extension), false);
    registerAudioFormats (formats);
}
} // namespace vbtest
