#pragma once

#include <juce_core/juce_core.h>
#include <functional>

namespace juce
{
class AudioFormatManager;
}

// The box description that sample and loop boxes write into their audio files, so that a file brings
// its name, colour, icon, group, instrument, key, tempo and length into the next box that loads it.
// The description is a one-line JSON object; it travels as the "ISFT" value of a WAV file's RIFF INFO
// list, next to "INAM" and the acid chunk. The key table and its names live in SampleCodes.h.
//
// Only WAV files keep the description: JUCE's Ogg Vorbis writer stores only the comment names it knows,
// and its FLAC and AIFF writers store none of these pairs. Everything here is stateless and runs on
// the caller's thread.

// The description of a box, written as loop or sample as the caller asks (not by the box's type):
// "name", "icon", "color", ("group", "length", "obpm", "loop" for a loop), "instrument", "key", "type".
juce::var makeMetadataObject (const juce::var& box, bool isLoop);
juce::String makeMetadataJson (const juce::var& box, bool isLoop);

// The metadata pairs a ".wav" file carries: "INAM" (only for a named box), "ISFT" = the description,
// the acid tempo, meter and beats for a loop, and the acid root note and one-shot flag.
juce::StringPairArray makeWavMetadata (const juce::var& box, bool isLoop, const juce::String& description);

// The pairs meant for ".ogg" and ".flac" files: "TITLE" (only for a named box), "VELBROOK_DATA" = the
// description, and "BPM" for a loop. JUCE's writers keep none of them (see above).
juce::StringPairArray makeVorbisMetadata (const juce::var& box, bool isLoop, const juce::String& description);

// True for files whose writer keeps the description, which is ".wav" in any case. The editors offer
// their Save Metadata command only for these.
bool supportsMetadata (const juce::File& file);

// 60 + the semitone of the key's root (C 0 ... B 11); 60 for 0 and any code outside the key table.
int getAcidRootNote (int keyCode);

// Rewrites the file with the box's description: the audio is copied sample for sample into a sibling
// "<name>_vbtmp<.ext>", which is read back and checked, then renamed over the file. Returns "" on
// success, else the reason; on any failure the file is left as it was and the temporary file is gone.
// Metadata the file carried that is not the description's (cue points, loops, other INFO texts) is kept.
juce::String writeSampleMetadata (const juce::File& file, const juce::var& box, bool isLoop);
// The same through the given formats (registerAudioFormats' readers), for a worker: shouldStop is
// asked between pieces of the copy, which goes to the disk piece by piece, and a stop gives up at
// once (the file as it was, the temporary file gone, writeStoppedError returned), so that a quit
// never waits for the rest of a large file.
juce::String writeSampleMetadata (const juce::File& file, const juce::var& box, bool isLoop,
                                  juce::AudioFormatManager& formats, const std::function<bool()>& shouldStop);
constexpr const char* writeStoppedError = "The write was stopped";

// A box description read from a file, which may come from anywhere: void unless the text is a JSON
// object. The result is a new object holding only the known keys whose values are usable: "name" and
// "type" ("loop" or "sample") as text, "loop" as bool, "icon", "color", "group" and "length" clamped
// into their tables (0-325, 0-52, 1-8, 1-999 bars), "instrument" and "key" only when their table has
// the code, "obpm" only within 20-999. Anything else is left out. With outOfRangeIndex of 0 or more,
// an "icon" or "color" outside its table takes that value instead of the table's nearest end.
juce::var parseMetadataJson (const juce::String& text, int outOfRangeIndex = -1);

// What the loader keeps of a file's metadata values (keys compared without regard to case).
struct FileMetadata
{
    int tempo = 0;              // "acid tempo", else "tempo" rounded when above 0
    int numerator = 0;          // "acid numerator", else the first number of a "time signature" n/d
    int denominator = 0;        // "acid denominator", else the second one
    int beats = 0;              // "acid beats"
    int rootNote = 0;           // "acid root note"
    juce::String keySignature;  // "key signature", trimmed
    juce::String description;   // "VELBROOK_DATA", else "ISFT" when it is a JSON object (kept untrimmed);
                                // none when it passes 64 KiB
};

FileMetadata readFileMetadata (const juce::StringPairArray& values);
