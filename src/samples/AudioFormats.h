#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Registers every format the program reads: WAV (the default), AIFF, FLAC, Ogg Vorbis and MP3 through
// JUCE, and ".caf" through libsndfile. The WAV, AIFF, FLAC, Ogg Vorbis and CAF readers get a stream
// only after AudioFileGuard has checked it (chunk sizes bounded by the file, the chunks and markers a
// reader walks bounded, chained Ogg links counted, an Ogg stream ended where its pages end or at a
// stop request, a FLAC stream's mark and metadata checked and its stream ended at a long run of
// zeros, a CAF file's chunks counted), and
// every reader delivers sample values within maxSampleMagnitude, so every reader made through these
// formats, whoever asks, is guarded.
void registerAudioFormats (juce::AudioFormatManager& formats);

// The largest sample value read from a file: 60 dB above full scale, far beyond anything real audio
// holds (a float file's overs stay within a few dB), and far from where the gains and sums of a
// mix overflow or lose the quieter parts to rounding. Larger
// values (a damaged or crafted float file, an infinity) read as this bound with their sign; a value
// that is not a number reads as silence.
constexpr float maxSampleMagnitude = 1000.0f;

// A reader for an audio file from outside, or nullptr. Only a regular file (or a link to one) is
// opened. The formats its extension names are asked first; when they all refuse it, the others
// are, since files are often named for another format than they hold (an AIFF named ".wav" ships in
// sample packs, ".oga" is Ogg Vorbis). The MP3 reader, which hunts for frames anywhere in the data
// instead of checking a header, is asked out of turn only for data that starts like an MP3 (an ID3
// tag or a frame sync), so a damaged file of another format is not decoded as noise.
juce::AudioFormatReader* createAudioReader (juce::AudioFormatManager& formats, const juce::File& file);

// Why the file cannot be opened for reading, in the system's words ("Permission denied"); empty when
// it can. A file the user may not read is not a damaged one, and is reported as such.
juce::String openFailure (const juce::File& file);

// Why the checks the readers run on a file refuse it, in the load error's words ("it holds more
// chunks than ..."); empty when they do not. A file refused there is not called damaged.
juce::String refusalReason (const juce::File& file);

// The frames a reader can really deliver from a file of fileBytes bytes: the length its header
// claims, cut to what the file can hold. A streamed WAV keeps a placeholder size (0xFFFFFFFF) in its
// header, and a crafted one may claim anything: buffers are sized from this, never from the header
// alone, so memory follows the file's real content. Uncompressed WAV and AIFF hold a fixed number
// of bytes per frame; a compressed format is allowed maxCompressedFramesPerByte samples per byte,
// shared among its channels (far beyond what any codec reaches on real sound, digital silence aside).
juce::int64 readableLength (const juce::AudioFormatReader& reader, juce::int64 fileBytes);

constexpr juce::int64 maxCompressedFramesPerByte = 1024;

// Sample rates a file may declare; others are damaged headers (a rate of 1 Hz would make the
// resampling to the device rate ask for billions of frames).
constexpr double minFileSampleRate = 1000.0;
constexpr double maxFileSampleRate = 1536000.0;
bool isPlausibleSampleRate (double sampleRate);
