#include "project/RenderedAudioWriter.h"
#include "platform/ChildFile.h"
#include <lame/lame.h>
#include <functional>
#include <vector>

namespace RenderedAudio
{
namespace
{
constexpr int streamBufferSize = 32768;
constexpr int mp3ChunkFrames = 1152;
constexpr int mp3BufferBytes = 25024;

// Writes the file through a temporary sibling: `writeTo` fills the temporary file and returns ""
// or an error; only then is it renamed over the target. The temporary file goes in every case.
juce::String writeThroughTemporary (const juce::File& target, const std::function<juce::String (const juce::File&)>& writeTo)
{
    // Named literally beside the target: the framework's own temporary name would turn a target
    // named "~x.wav" into a file of the working directory.
    const auto name = target.getFileNameWithoutExtension() + "_temp"
                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + target.getFileExtension();
    const auto temporary = platform::childFile (target.getParentDirectory(), name);
    if (temporary == juce::File())
        return cannotCreate + target.getFullPathName();
    juce::TemporaryFile temp (target, temporary);
    const auto error = writeTo (temp.getFile());
    if (error.isNotEmpty())
        return error;
    if (! temp.overwriteTargetFileWithTemporary())
        return cannotCreate + target.getFullPathName();
    return {};
}

// The framework writer of the format, on a new file: "" or the error text. When the file cannot be
// opened, openError (if given) receives the system's reason. The audio comes piece by piece, with a
// stop tested between the pieces.
juce::String writeFrameworkFile (juce::AudioFormat& format, int numChannels, int numFrames, double sampleRate,
                                 const juce::File& file, const juce::String& noWriterText, const AudioPieces& pieces,
                                 juce::String* openError = nullptr, const std::function<bool()>& shouldStop = {})
{
    auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferSize);
    if (! stream->openedOk())
    {
        if (openError != nullptr)
            *openError = stream->getStatus().getErrorMessage();
        return cannotOpen;
    }

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        stream.get(), sampleRate, (unsigned int) juce::jmax (1, numChannels), 24, {}, 0));
    if (writer == nullptr)
        return noWriterText;
    stream.release(); // the writer owns it now

    bool written = true;
    for (int offset = 0; written && offset < numFrames; offset += pieceFrames)
    {
        if (shouldStop && shouldStop())
            return writeStopped; // the caller's temporary file goes with the writer's stream
        const int n = juce::jmin (pieceFrames, numFrames - offset);
        const auto piece = pieces (offset, n);
        written = piece.audio != nullptr && writer->writeFromAudioSampleBuffer (*piece.audio, piece.start, n);
    }
    writer.reset(); // finishes the header and closes the file
    if (! written)
        return writeFailed;

    // A full disk shows only when the finished file is read: it must hold every frame.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (file), true));
    const bool exactLength = format.getFormatName() != "Ogg-Vorbis file"; // Ogg pages round the length
    if (reader == nullptr || (exactLength && reader->lengthInSamples != numFrames))
        return writeFailed;
    return {};
}
} // namespace

AudioPieces piecesOf (const juce::AudioBuffer<float>& audio)
{
    return [&audio] (int offset, int) { return Piece { &audio, offset }; };
}

Proposal proposalFor (const juce::String& format)
{
    if (format == "AIF")
        return { ".aiff", "*.aif;*.aiff" };
    if (format == "MP3")
        return { ".mp3", "*.mp3" };
    return { ".wav", "*.wav" };
}

int mp3OutputRate (double sampleRate)
{
    const int rate = (int) sampleRate;
    if (rate <= 48000)
        return rate;
    return rate % 44100 == 0 ? 44100 : 48000;
}

juce::String encodeMp3 (const juce::AudioBuffer<float>& audio, double sampleRate, int bitrate, juce::OutputStream& out)
{
    const int length = audio.getNumSamples();
    if (length <= 0 || audio.getNumChannels() <= 0)
        return bufferEmpty;

    struct Encoder
    {
        lame_t flags = lame_init();
        ~Encoder()
        {
            if (flags != nullptr)
                lame_close (flags);
        }
    } encoder;
    if (encoder.flags == nullptr)
        return lameInitFailed;

    const bool stereo = audio.getNumChannels() >= 2;
    lame_set_in_samplerate (encoder.flags, (int) sampleRate);
    lame_set_out_samplerate (encoder.flags, mp3OutputRate (sampleRate));
    lame_set_num_channels (encoder.flags, stereo ? 2 : 1);
    lame_set_mode (encoder.flags, stereo ? JOINT_STEREO : MONO);
    lame_set_VBR (encoder.flags, vbr_off);
    lame_set_brate (encoder.flags, bitrate);
    lame_set_quality (encoder.flags, 2);
    // The Info frame (LAME's default) tells decoders the encoder's delay and the last frame's
    // padding, so they trim both and the file starts on the render's first frame with its length.
    // LAME writes it empty first and fills it in only after the flush (below).
    lame_set_bWriteVbrTag (encoder.flags, 1);
    if (lame_init_params (encoder.flags) < 0)
        return lameParamsFailed;

    std::vector<unsigned char> mp3 ((size_t) mp3BufferBytes);
    const auto firstFrame = out.getPosition();
    const float* left = audio.getReadPointer (0);
    const float* right = audio.getReadPointer (stereo ? 1 : 0);
    for (int offset = 0; offset < length; offset += mp3ChunkFrames)
    {
        const int n = juce::jmin (mp3ChunkFrames, length - offset);
        const int bytes = lame_encode_buffer_ieee_float (encoder.flags, left + offset, right + offset, n, mp3.data(), mp3BufferBytes);
        if (bytes < 0)
            return "LAME encoding error (code " + juce::String (bytes) + ")";
        if (bytes > 0 && ! out.write (mp3.data(), (size_t) bytes))
            return writeFailed;
    }

    const int bytes = lame_encode_flush (encoder.flags, mp3.data(), mp3BufferBytes);
    if (bytes > 0 && ! out.write (mp3.data(), (size_t) bytes))
        return writeFailed;

    // The finished Info frame goes over the empty one LAME wrote first.
    const auto tagBytes = lame_get_lametag_frame (encoder.flags, mp3.data(), mp3.size());
    if (tagBytes > 0 && tagBytes <= mp3.size())
    {
        const auto end = out.getPosition();
        if (! out.setPosition (firstFrame) || ! out.write (mp3.data(), tagBytes) || ! out.setPosition (end))
            return writeFailed;
    }
    return {};
}

juce::String write (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& target, int bitrate)
{
    if (target.getFileExtension().equalsIgnoreCase (".mp3"))
    {
        if (audio.getNumSamples() <= 0)
            return bufferEmpty;
        return writeThroughTemporary (target, [&] (const juce::File& file) -> juce::String
        {
            juce::FileOutputStream out (file, streamBufferSize);
            if (! out.openedOk())
                return cannotCreate + target.getFullPathName();
            auto error = encodeMp3 (audio, sampleRate, bitrate, out);
            out.flush();
            if (error.isEmpty() && out.getStatus().failed())
                error = writeFailed;
            return error;
        });
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (target.getFileExtension());
    if (format == nullptr)
        return unknownFormat;
    return writeThroughTemporary (target, [&] (const juce::File& file)
    {
        return writeFrameworkFile (*format, audio.getNumChannels(), audio.getNumSamples(), sampleRate, file,
                                   "Failed to create " + format->getFormatName() + " writer", piecesOf (audio));
    });
}
} // namespace RenderedAudio

juce::String writeWavFile (int numChannels, int length, double sampleRate, const juce::File& file,
                           const RenderedAudio::AudioPieces& pieces, const std::function<bool()>& shouldStop)
{
    if (length <= 0 || numChannels <= 0)
        return RenderedAudio::bufferEmpty;

    juce::WavAudioFormat wav;
    return RenderedAudio::writeThroughTemporary (file, [&] (const juce::File& temp)
    {
        juce::String why;
        const auto error = RenderedAudio::writeFrameworkFile (wav, numChannels, length, sampleRate, temp,
                                                              "Failed to create WAV writer", pieces, &why, shouldStop);
        if (error != RenderedAudio::cannotOpen)
            return error;
        return RenderedAudio::cannotCreate + file.getFullPathName() + (why.isNotEmpty() ? " (" + why + ")" : juce::String());
    });
}

juce::String writeWavFile (const SampleBuffer& buffer, const juce::File& file, float gain,
                           const std::function<bool()>& shouldStop)
{
    const int length = juce::jmin ((int) buffer.length, buffer.audio.getNumSamples());
    if (buffer.length == 0 || length <= 0)
        return RenderedAudio::bufferEmpty;

    // The store's audio is written as it is, or scaled piece by piece into a copy.
    if (std::abs (gain - 1.0f) < 0.001f)
        return writeWavFile (buffer.audio.getNumChannels(), length, buffer.sampleRate, file,
                             RenderedAudio::piecesOf (buffer.audio), shouldStop);
    juce::AudioBuffer<float> scaled (buffer.audio.getNumChannels(), juce::jmin (RenderedAudio::pieceFrames, length));
    return writeWavFile (buffer.audio.getNumChannels(), length, buffer.sampleRate, file,
                         [&] (int offset, int n)
                         {
                             for (int ch = 0; ch < scaled.getNumChannels(); ++ch)
                                 scaled.copyFrom (ch, 0, buffer.audio.getReadPointer (ch, offset), n, gain);
                             return RenderedAudio::Piece { &scaled, 0 };
                         },
                         shouldStop);
}
