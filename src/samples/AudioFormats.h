#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Registers every format the program reads: WAV (the default), AIFF, FLAC, Ogg Vorbis and MP3 through
// JUCE, and ".caf" through libsndfile.
void registerAudioFormats (juce::AudioFormatManager& formats);
