#pragma once

#include "samples/SampleBuffer.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <functional>

// Writers of audio the program made: the rendered arrangement (by the target's extension: MP3
// through LAME, or any format of the framework's basic set that can write, at 24 bits) and one
// sample buffer as a 24-bit WAV file (the project export). Every writer writes a temporary file
// beside the target and renames it over the target only once the whole file was written and
// checked, so a failure leaves an old file as it was and no half-written one behind.
//
// Stateless; they run on the caller's thread and block it while they write.
namespace RenderedAudio
{
// What the save chooser proposes for the render dialog's format text (compared case-sensitively;
// any text it does not know counts as "WAV").
struct Proposal
{
    juce::String extension; // ".wav", ".aiff" or ".mp3"
    juce::String pattern;   // the chooser's file patterns
};
Proposal proposalFor (const juce::String& format);

// The rate an MP3 of audio at sampleRate is written at. MPEG audio goes up to 48 kHz: above it
// LAME resamples, to 44.1 kHz for multiples of 44.1 kHz and to 48 kHz for everything else.
int mp3OutputRate (double sampleRate);

// Encodes the audio (channel 0, and channel 1 as the right side when there is one) as constant
// bit rate MP3 at `bitrate` kbps into the stream, with LAME's Info frame first (encoder delay and
// padding, so decoders give back the render's frames exactly). The stream must be able to go back
// to where the audio began, to fill that frame in at the end. Returns "" or the error text.
juce::String encodeMp3 (const juce::AudioBuffer<float>& audio, double sampleRate, int bitrate, juce::OutputStream& out);

// Writes the rendered audio into target: MP3 when its extension is ".mp3" in any letter case,
// otherwise the framework format its extension names, 24-bit, without metadata. Returns "" on
// success, else the message the "Save Error" box shows.
juce::String write (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& target, int bitrate);

// A piece of audio to write: the frames from `start` on of `audio`, or no audio when the source
// is gone (the write fails).
struct Piece
{
    const juce::AudioBuffer<float>* audio = nullptr;
    int start = 0;
};
// Hands the frames [offset, offset + n) of the audio being written, n at most pieceFrames.
using AudioPieces = std::function<Piece (int offset, int n)>;
constexpr int pieceFrames = 65536;
// The pieces of a whole buffer, read in place (the buffer outlives the write).
AudioPieces piecesOf (const juce::AudioBuffer<float>& audio);

// Error texts.
inline const juce::String cannotOpen { "Could not open file for writing." };
inline const juce::String unknownFormat { "Unknown audio format." };
inline const juce::String bufferEmpty { "Buffer is empty" };
inline const juce::String lameInitFailed { "Failed to initialise LAME encoder" };
inline const juce::String lameParamsFailed { "LAME parameter initialisation failed" };
inline const juce::String cannotCreate { "Cannot create output file: " }; // + the target's full path
inline const juce::String writeFailed { "Failed writing audio data" };
inline const juce::String writeStopped { "Stopped before the end" };
} // namespace RenderedAudio

// Writes the sample buffer (its first `length` frames, every channel, at its own sample rate) as a
// 24-bit WAV file, multiplied by gain unless the gain is within 0.001 of 1 (the store's audio is
// never changed). Returns "" on success, else "Buffer is empty", "Cannot create output file: " +
// path + the system's reason in brackets, "Failed to create WAV writer" or "Failed writing audio data".
// shouldStop, when given, is asked between pieces of the audio: a stop leaves the target as it was
// and answers "Stopped before the end". Any thread; the buffer must not change meanwhile.
juce::String writeWavFile (const SampleBuffer& buffer, const juce::File& file, float gain,
                           const std::function<bool()>& shouldStop = {});
// The same from audio handed piece by piece (numChannels channels, length frames at sampleRate):
// for audio that may only be read a piece at a time, under a lock.
juce::String writeWavFile (int numChannels, int length, double sampleRate, const juce::File& file,
                           const RenderedAudio::AudioPieces& pieces, const std::function<bool()>& shouldStop);
