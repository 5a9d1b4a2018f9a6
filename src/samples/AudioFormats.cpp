#include "samples/AudioFormats.h"

#include "platform/SndfileAudioFormat.h"

void registerAudioFormats (juce::AudioFormatManager& formats)
{
    formats.registerBasicFormats(); // WAV, AIFF, FLAC, Ogg Vorbis and MP3 with this build's options
    formats.registerFormat (new SndfileAudioFormat(), false);
}
