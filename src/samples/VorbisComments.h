#pragma once

#include <juce_core/juce_core.h>

// The Vorbis comments of an Ogg Vorbis or FLAC file ("NAME=value" pairs, names compared without
// regard to case), read from the file's headers alone. JUCE's Ogg reader keeps only a few
// well-known names and its FLAC reader none, so a box description written as "VELBROOK_DATA" would
// otherwise never be seen. Empty for any other file and for a file that cannot be read. The file is
// read as the guarded readers see it (AudioFileGuard: checked first, ending where its pages or its
// metadata end and once the thread is asked to stop), and only as far as its headers.
// Stateless: any thread.
juce::StringPairArray readVorbisComments (const juce::File& file);
