// A WAV file holding an Ogg Vorbis stream, as some programs write them: its format tag says Ogg
// Vorbis, and the framework's WAV reader hands such a file to its Ogg reader.
#pragma once
#include <juce_core/juce_core.h>

namespace vbtest
{
inline juce::MemoryBlock oggInWav (const juce::MemoryBlock& stream, int sampleRate = 44100)
{
    const auto padded = (int) (stream.getSize() + (stream.getSize() & 1));
    juce::MemoryOutputStream wav;
    wav.write ("RIFF", 4);
    wav.writeInt (4 + 24 + 8 + padded);
    wav.write ("WAVEfmt ", 8);
    wav.writeInt (16);
    wav.writeShort (0x6750);
    wav.writeShort (1);
    wav.writeInt (sampleRate);
    wav.writeInt (0);
    wav.writeShort (0);
    wav.writeShort (16);
    wav.write ("data", 4);
    wav.writeInt ((int) stream.getSize());
    wav << stream;
    if (padded != (int) stream.getSize())
        wav.writeByte (0);
    return wav.getMemoryBlock();
}
} // namespace vbtest
