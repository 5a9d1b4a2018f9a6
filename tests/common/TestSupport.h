#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>
#include <functional>

namespace vbtest
{
// A fresh folder under the system's temporary folder, deleted with everything in it at scope end.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const juce::File& get() const { return folder; }
    juce::File operator/ (const juce::String& relative) const { return folder.getChildFile (relative); }

private:
    juce::File folder;
};

// Writes an audio file (format chosen by the file's extension: wav, aif/aiff, flac, ogg) holding
// numFrames frames of what the generator returns for (channel, frame), with the metadata pairs the
// format's writer keeps. Returns true on success.
bool writeAudioFile (const juce::File& file, double sampleRate, int numChannels, int numFrames,
                     const std::function<float (int channel, int frame)>& generator, int bitsPerSample = 16,
                     const juce::StringPairArray& metadata = {});

// A sine of the given frequency and amplitude, as a generator for writeAudioFile.
std::function<float (int, int)> sine (double frequency, double sampleRate, float amplitude = 0.5f);

// Whether two buffers hold the same channels and samples, bit for bit.
bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// Pumps the message loop for up to timeoutMs, returning early once the condition holds.
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs);
} // namespace vbtest
