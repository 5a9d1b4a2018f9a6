#include "common/TestSupport.h"
#include <juce_events/juce_events.h>

namespace vbtest
{
TempFolder::TempFolder()
{
    // Test programs run in parallel: the name must be unique across processes, not just unused now.
    const auto tmp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    do
        folder = tmp.getChildFile ("velbrook-test-" + juce::Uuid().toDashedString());
    while (! folder.createDirectory().wasOk() || folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) != 0);
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

bool writeAudioFile (const juce::File& file, double sampleRate, int numChannels, int numFrames,
                     const std::function<float (int, int)>& generator, int bitsPerSample,
                     const juce::StringPairArray& metadata)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
        return false;

    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (c, i, generator (c, i));

    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
    if (out == nullptr)
        return false;
    const int quality = format->getQualityOptions().isEmpty() ? 0 : format->getQualityOptions().size() - 1;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (out.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, metadata, quality));
    if (writer == nullptr)
        return false;
    out.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (buffer, 0, numFrames);
}

std::function<float (int, int)> sine (double frequency, double sampleRate, float amplitude)
{
    return [=] (int, int frame)
    {
        return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * frame / sampleRate);
    };
}

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        mm->runDispatchLoopUntil (10);
    }
    return true;
}
} // namespace vbtest
