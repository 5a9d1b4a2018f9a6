/*
 * Joins a constant table of notes and names with the audio compiled into the program to build the
 * built-in percussion pack. The first getDefault() call runs makeDefaultPack(), which walks the
 * table in order and fetches each row's sound by its note number. Names and categories come from
 * the table alone; an embedded file's name serves only to find its note.
 */
#include "engine/SamplePack.h"

#include "SoundData.h"

namespace
{
// Plain literals let the table be constexpr; they become juce::String only when the pack is built.
struct DefaultEntry
{
    int note;
    const char* category;
    const char* shortName;
    const char* longName;
};

// Names stay exactly as the pack has always shown them, typos and the two "Crash Cymbal"s included:
// beat files and users know the sounds by these texts.
constexpr DefaultEntry defaultEntries[] = {
    { 35, "kick", "AKick", "Acoustic kick" },
    { 36, "kick", "EKick", "Electric kick" },
    { 37, "stick", "Stick", "Stick" },
    { 38, "snare", "Snare", "Snare" },
    { 39, "clap", "Clap", "Clap" },
    { 40, "snare", "ESnar", "Electric snare" },
    { 41, "tom", "Tom 1", "Low floor tom" },
    { 42, "hi-hat", "Cl hH", "Closed hi-hat" },
    { 43, "tom", "Tom 2", "Hi Floor tom" },
    { 44, "hi-hat", "Pe HH", "Pedal Hi-hat" },
    { 45, "tom", "Tom 3", "Low Tom" },
    { 46, "hi-hat", "Op HH", "open Hi-hat" },
    { 47, "tom", "Tom 4", "Low Mid Tom" },
    { 48, "tom", "Tom 5", "Hi Mid Tom" },
    { 49, "cymbal", "CCy 1", "Crash Cymbal" },
    { 50, "tom", "Tom 6", "Hi Tom" },
    { 51, "cymbal", "RCy 1", "Ride Cymbal 1" },
    { 52, "cymbal", "Ch Cy", "Chinese Cymbal" },
    { 53, "bell", "RBell", "Ride Bell" },
    { 54, "unknown", "Tamb", "Tambourine" },
    { 55, "cymbal", "Sp Cy", "Splash Cymbal" },
    { 56, "bell", "CBell", "Cowbell" },
    { 57, "cymbal", "CCy 2", "Crash Cymbal" },
    { 58, "unknown", "VSlap", "Vibra Slap" },
    { 59, "cymbal", "RCy 2", "Ride Cymbal 2" },
    { 60, "unknown", "GBong", "Hi Bongo" },
    { 61, "unknown", "LBong", "Low Bongo" },
    { 62, "unknown", "MHCon", "Muted Hi Conga" },
    { 63, "unknown", "OHCon", "Open Hi Conga" },
    { 64, "unknown", "LoCon", "Low Conga" },
    { 65, "unknown", "HTimb", "Hi Timbale" },
    { 66, "unknown", "LTimb", "Lo Timbale" },
    { 67, "unknown", "HAgog", "Hi Agogo" },
    { 68, "unknown", "LAgog", "Lo Agogo" },
    { 69, "unknown", "Cabas", "Cabasa" },
    { 70, "unknown", "Marak", "Marakas" },
    { 71, "effect", "SWhis", "Short Whistle" },
    { 72, "effect", "LWhis", "Logn Whistle" },
    { 73, "unknown", "SGuir", "Short Guiro" },
    { 74, "unknown", "LGuir", "Long Guiro" },
    { 75, "unknown", "Clav", "Claves" },
    { 76, "stick", "HWood", "Hi Woodblock" },
    { 77, "stick", "LWood", "Lo Woodblock" },
    { 78, "effect", "MCuic", "Muted Cuica" },
    { 79, "effect", "OCuic", "Open Cuica" },
    { 80, "bell", "MTria", "Muted Triangle" },
    { 81, "bell", "OTria", "Open Triangle" },
};

// The embedded sounds are named "<note>_<name>.ogg". A note without one gets empty data, which the
// sampler treats like any stream that does not open.
juce::MemoryBlock embeddedSoundForNote (int note)
{
    // The underscore makes the whole number match: "3_" does not find "35_x.ogg", while "35_"
    // does.
    const auto prefix = juce::String (note) + "_";

    for (int i = 0; i < SoundData::namedResourceListSize; ++i)
    {
        // Both resource lists share the index: the file name is matched here, and the identifier
        // at the same i fetches the bytes below.
        if (! juce::String (SoundData::originalFilenames[i]).startsWith (prefix))
            continue;

        // Filled in by getNamedResource. A null result lets the search go on to the next file.
        int size = 0;
        if (const auto* bytes = SoundData::getNamedResource (SoundData::namedResourceList[i], size))
            return { bytes, (size_t) size };
    }

    return {};
}

SamplePack makeDefaultPack()
{
    SamplePack pack;
    pack.name = "Default sample pack";
    pack.entries.reserve (std::size (defaultEntries));

    // The values are matched to SamplePackEntry's fields by position, long name before short, the
    // reverse of the table. Swapping the two would still compile. The 1.0 is the release in
    // seconds.
    for (const auto& e : defaultEntries)
        pack.entries.push_back ({ e.longName, e.shortName, e.note, 1.0, embeddedSoundForNote (e.note), e.category });

    return pack;
}
} // namespace

const SamplePack& SamplePack::getDefault()
{
    // The first call does all the searching and copying, and callers arriving meanwhile wait for
    // it; later calls only return the reference.
    static const SamplePack pack = makeDefaultPack();
    return pack;
}
