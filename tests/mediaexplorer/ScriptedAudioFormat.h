#pragma once

#include "samples/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vbtest
{
// A reader for ".scripted" files whose text is a JSON object saying what the reader reports:
// "rate", "length", "channels", "meta" (an object of metadata values) and, optionally, "exitAt":
// a frame at which reading asks the reading juce::Thread to exit, and "openMs": how long opening
// takes, deaf to exit requests (as on a file system that hangs). The audio is a 441 Hz sine at
// half scale. It stands in for what real files cannot carry: a sample rate of 0, metadata keys no
// writer here stores, an exit request at an exact point.
class ScriptedAudioFormat : public juce::AudioFormat
{
public:
    ScriptedAudioFormat() : juce::AudioFormat ("Scripted", ".scripted") {}

    // The script, padded with spaces to the bytes a compressed file of its length may hold at
    // least: readers believe no more frames than a file's size allows (readableLength).
    static bool write (const juce::File& file, const juce::var& script)
    {
        const auto samples = (juce::int64) script["length"] * juce::jmax (1, (int) script["channels"]);
        const auto text = juce::JSON::toString (script, true);
        const auto padding = juce::jmax ((juce::int64) 0, samples / maxCompressedFramesPerByte + 1 - (juce::int64) text.length());
        return file.replaceWithText (text + juce::String::repeatedString (" ", (int) padding));
    }

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
    {
        const auto script = juce::JSON::parse (stream->readEntireStreamAsString());
        if (! script.isObject())
        {
            if (! deleteStreamIfOpeningFails)
                return nullptr;
            delete stream;
            return nullptr;
        }
        return new Reader (stream, script);
    }

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    class Reader : public juce::AudioFormatReader
    {
    public:
        Reader (juce::InputStream* stream, const juce::var& script) : juce::AudioFormatReader (stream, "Scripted")
        {
            sampleRate = (double) script["rate"];
            lengthInSamples = (juce::int64) script["length"];
            numChannels = (unsigned int) (int) script["channels"];
            bitsPerSample = 32;
            usesFloatingPointData = true;
            exitAt = script.hasProperty ("exitAt") ? (juce::int64) script["exitAt"] : -1;
            if (script.hasProperty ("openMs"))
                juce::Thread::sleep ((int) script["openMs"]);
            if (auto* meta = script["meta"].getDynamicObject())
                for (const auto& [key, value] : meta->getProperties())
                    metadataValues.set (key.toString(), value.toString());
        }

        bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int num) override
        {
            if (exitAt >= 0 && start + num > exitAt)
                if (auto* thread = juce::Thread::getCurrentThread())
                    thread->signalThreadShouldExit();
            for (int c = 0; c < numDest; ++c)
            {
                if (dest[c] == nullptr)
                    continue;
                auto* out = reinterpret_cast<float*> (dest[c]) + offset;
                for (int i = 0; i < num; ++i)
                    out[i] = start + i < lengthInSamples
                                 ? 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 441.0 * (double) (start + i) / 44100.0)
                                 : 0.0f;
            }
            return true;
        }

    private:
        juce::int64 exitAt = -1;
    };
};
} // namespace vbtest
