#include "samples/KeywordTables.h"

namespace
{
// Every sharp and flat is its own root: a name says "Db" or "C#" and keeps what it said.
const char* const roots[] = { "C", "C#", "Db", "D", "D#", "Eb", "E", "F", "F#", "Gb", "G", "G#", "Ab", "A", "A#", "Bb", "B" };

// Alias families in matching order: {suffix written after the root, suffix of the canonical name}.
// A "major7" is a dominant seventh here, as sample libraries use it.
const char* const aliasFamilies[][2] = {
    { "mn", "m" },      { "mn7", "m7" },    { "major", "" },    { "minor", "m" },   { "major7", "7" },
    { "minor7", "m7" }, { "Major", "" },    { "Minor", "m" },   { "Major7", "7" },  { "Minor7", "m7" },
    { "maj", "" },      { "min", "m" },     { "maj7", "7" },    { "min7", "m7" },   { "Maj", "" },
    { "Min", "m" },     { "Maj7", "7" },    { "Min7", "m7" },
};
} // namespace

KeywordTables::KeywordTables()
{
    for (auto* kind : { "", "m", "7", "m7" })
        for (auto* root : roots)
            keyNames.add (juce::String (root) + kind);

    for (auto& family : aliasFamilies)
        for (auto* root : roots)
            keyAliases.push_back ({ juce::String (root) + family[0], juce::String (root) + family[1] });

    for (int i = keyNames.size(); --i >= 0;)
        keyNameIndex.set (keyNames[i], i);
    for (int i = (int) keyAliases.size(); --i >= 0;)
        keyAliasIndex.set (keyAliases[(size_t) i].alias, i);

    extensions = { ".wav", ".aif", ".aiff" };
    classColors = { 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14, 22, 16, 17, 19 };

    // { abbreviation, icon, icon with a key, group, group with a key, own words (removal order) }
    classes = {
    { "DRM",   43,  43, 1, 1, { "drum", "full", "fill", "drm" } }, // 1: drums (full kit, fills, breaks)
    { "GRV",   43, 192, 1, 6, { "groove" } }, // 2: groove
    { "BD",    51,  51, 1, 1, { "kick", "drum", "kik", "bass" } }, // 3: kick
    { "SN",    55,  55, 2, 2, { "snare", "drum", "sd", "snr" } }, // 4: snare
    { "HH",    65,  65, 3, 3, { "hihat", "hats", "hat", "hh" } }, // 5: hi-hat
    { "OHH",   66,  66, 3, 3, { "hihat", "hat", "open", "ohh", "hho", "op" } }, // 6: open hi-hat
    { "CHH",   64,  64, 3, 3, { "hihat", "hat", "closed", "close", "chh", "hhc", "cl" } }, // 7: closed hi-hat
    { "PHH",   65,  65, 3, 3, { "hihat", "hat", "pedal", "phh", "hhp" } }, // 8: pedal hi-hat
    { "HOH",   65,  65, 3, 3, { "hihat", "hats", "hat", "hh", "half", "hlf", "open", "op" } }, // 9: half-open hi-hat
    { "TOM",   60,  60, 4, 4, { "tom" } }, // 10: tom
    { "TOP",   44,  44, 2, 2, { "drum", "top", "no_kick" } }, // 11: top (drums without kick)
    { "PRC",   52,  52, 4, 4, { "percussion", "perc", "full", "mixed" } }, // 12: percussion
    { "INS",  192, 192, 6, 6, {} }, // 13: instrument (never produced by the classifier)
    { "SAX",  180, 180, 6, 6, { "saxophone", "sax" } }, // 14: saxophone
    { "SYN",  168, 168, 6, 6, { "synth", "synt", "syn", "saw" } }, // 15: synth
    { "SBS",  173, 173, 5, 5, { "synth", "synt", "syn", "bass", "sub" } }, // 16: synth bass
    { "BS",   149, 149, 5, 5, { "bass" } }, // 17: bass
    { "GTR",  133, 133, 6, 6, { "guitar", "guit", "gtr" } }, // 18: guitar
    { "GTE",  145, 145, 6, 6, { "guitar", "guit", "gtr", "electric", "elec", "amped" } }, // 19: electric guitar
    { "EPN",  171, 171, 6, 6, { "epiano" } }, // 20: electric piano
    { "PNO",  163, 163, 6, 6, { "piano", "pno" } }, // 21: piano
    { "FX",   229, 229, 8, 8, { "sfx", "fx" } }, // 22: effect
    { "VOX",  240, 240, 7, 7, { "vocal", "vox", "voc", "sung" } }, // 23: vocal
    { "VOX",  202, 202, 7, 7, { "vocal", "vox", "voc", "male", "boy", "mal", "sung" } }, // 24: male vocal
    { "VOX",  204, 204, 7, 7, { "vocal", "vox", "voc", "female", "fem", "girl", "sung" } }, // 25: female vocal
    { "SHK",  122, 122, 3, 3, { "shaker", "shake" } }, // 26: shaker
    { "CNG",   79,  79, 4, 4, { "conga", "perc" } }, // 27: conga
    { "BNG",   76,  76, 4, 4, { "bongo", "perc" } }, // 28: bongo
    { "HRN",  185, 185, 6, 6, { "horn" } }, // 29: horn
    { "DJE",   85,  85, 4, 4, { "djembe", "perc" } }, // 30: djembe
    { "TAB",   88,  88, 4, 4, { "tabla", "perc" } }, // 31: tabla
    { "RHO",  170, 170, 6, 6, { "rhode" } }, // 32: rhodes
    { "TAM",   74,  74, 3, 3, { "tambourine", "tamb" } }, // 33: tambourine
    { "MAR",  156, 156, 6, 6, { "marimba" } }, // 34: marimba
    { "BRU",  100, 100, 1, 1, { "brushed", "brush", "drum", "brsh" } }, // 35: brushed drums
    { "BRK",  100, 100, 1, 1, { "brushed", "brush", "drum", "kick", "kik" } }, // 36: brushed kick
    { "BRT",  100, 100, 3, 3, { "brushed", "brush", "drum", "top" } }, // 37: brushed top
    { "BRS",  100, 100, 2, 2, { "brushed", "brush", "drum", "snare", "snar" } }, // 38: brushed snare
    { "MND",  135, 135, 6, 6, { "mandolin" } }, // 39: mandolin
    { "ORC",  207, 207, 6, 6, { "orchestra", "orch" } }, // 40: orchestra
    { "CYM",   68,  68, 3, 3, { "cymbal", "cymb", "cym", "china" } }, // 41: cymbal
    { "MUS",  192, 192, 6, 6, { "music", "melody", "Melodic" } }, // 42: music (melodic material)
    { "FL",   178, 178, 6, 6, { "flute" } }, // 43: flute
    { "FX",   248, 248, 8, 8, { "siren" } }, // 44: siren
    { "RID",   67,  67, 3, 3, { "ride" } }, // 45: ride
    { "CLP",   61,  61, 2, 2, { "clap", "clp" } }, // 46: clap
    { "CAB",  115, 115, 3, 3, { "cabasa", "cabassa" } }, // 47: cabasa
    { "ARP",  191, 191, 6, 6, { "arp" } }, // 48: arpeggio
    { "SIT",  140, 140, 6, 6, { "sitar" } }, // 49: sitar
    { "PAD",  191, 191, 7, 7, { "pad" } }, // 50: pad
    { "TRM",  182, 182, 6, 6, { "trumpet", "trm" } }, // 51: trumpet
    { "BEL",  106, 106, 3, 6, { "bell" } }, // 52: bell
    { "STR",  130, 130, 6, 6, { "string" } }, // 53: strings
    { "HRM",  160, 160, 6, 6, { "harmonica" } }, // 54: harmonica
    { "ORG",  165, 165, 6, 6, { "organ" } }, // 55: organ
    { "CHR",  206, 206, 7, 7, { "choir" } }, // 56: choir
    { "ACC",  162, 162, 6, 6, { "accordion" } }, // 57: accordion
    { "CAL",  176, 176, 6, 6, { "kalimba" } }, // 58: kalimba
    { "BRS",  184, 184, 6, 6, { "bras" } }, // 59: brass
    { "CR",    70,  70, 3, 3, { "crash" } }, // 60: crash
    { "RS",    56,  56, 1, 1, { "rimshot", "rishot", "rimsh", "rim" } }, // 61: rimshot
    { "STI",  102, 102, 3, 3, { "stick" } }, // 62: stick
    { "CBL",  107, 107, 3, 3, { "cowbell", "cow" } }, // 63: cowbell
    { "SNP",  103, 103, 8, 8, { "snap", "thumbs" } }, // 64: snap
    { "SHOT", 262, 262, 8, 8, { "shot" } }, // 65: shot
    { "VIO",  127, 127, 6, 6, { "violin" } }, // 66: violin
    { "CLV",  101, 101, 3, 3, { "clave" } }, // 67: clave
    { "OHIT", 207, 207, 8, 8, { "orchhit" } }, // 68: orchestra hit
    { "TMP",   92,  92, 4, 4, { "timpani", "timp", "tim" } }, // 69: timpani
    { "ZAP",  261, 261, 8, 8, { "zap" } }, // 70: zap
    { "AGO",  110, 110, 3, 3, { "agogo" } }, // 71: agogo
    { "BL",   104, 104, 3, 3, { "block", "woodblock", "woodbl", "wood", "block", "bl" } }, // 72: block
    { "CLC",  263, 263, 3, 3, { "click" } }, // 73: click
    { "DRB",   86,  86, 3, 3, { "darbuka", "darabuka" } }, // 74: darbuka
    { "CHI",  157, 157, 3, 3, { "chimes", "chime", "chim", "windchimes", "windchime", "windchim", "chms" } }, // 75: chimes
    { "GLS",  111, 111, 3, 3, { "glass" } }, // 76: glass
    { "TRI",  153, 153, 3, 3, { "triangle" } }, // 77: triangle
    { "SUR",   59,  59, 3, 3, { "surdu" } }, // 78: surdo
    { "TKO",   93,  93, 3, 3, { "taiko" } }, // 79: taiko
    { "SP",    68,  68, 3, 3, { "splash" } }, // 80: splash
    { "BOU",   83,  83, 3, 3, { "bougarabou", "boug" } }, // 81: bougarabou
    { "CAS",  121, 121, 3, 3, { "castanets", "castanet" } }, // 82: castanets
    { "CU",   188, 188, 3, 3, { "cuica" } }, // 83: cuica
    { "GNG",   72,  72, 3, 3, { "gong" } }, // 84: gong
    { "GUI",  125, 125, 3, 3, { "guiro" } }, // 85: guiro
    { "HSH",  122, 122, 3, 3, { "hosho" } }, // 86: hosho
    { "MRC",  122, 122, 3, 3, { "maracas" } }, // 87: maracas
    { "NOI",  227, 227, 8, 8, { "noise" } }, // 88: noise
    { "TMB",   53,  53, 3, 3, { "timbales", "timbale" } }, // 89: timbales
    { "VBS",  264, 264, 3, 3, { "vibraslap", "vibra", "slap" } }, // 90: vibraslap
    { "SCR",  239, 239, 4, 4, { "scratch" } }, // 91: scratch
    { "",     149, 149, 5, 5, {} }, // 92: acoustic or upright bass
    { "",     173, 173, 5, 5, {} }, // 93: sub bass
    { "",     168, 168, 6, 6, {} }, // 94: stab or chord
    { "",     127, 127, 6, 6, {} }, // 95: cello
    { "",     130, 130, 6, 6, {} }, // 96: harp (never produced by the classifier)
    { "",     262, 262, 8, 8, {} }, // 97: impact
    { "",     248, 248, 8, 8, {} }, // 98: riser
    { "",     229, 229, 8, 8, {} }, // 99: downlifter
    { "",     227, 227, 8, 8, {} }, // 100: sweep
    { "",     229, 229, 8, 8, {} }, // 101: reverse
    { "",     261, 261, 8, 8, {} }, // 102: glitch
    { "",     239, 239, 8, 8, {} }, // 103: vinyl or tape noise
    { "",     227, 227, 8, 8, {} }, // 104: ambience
    { "",     240, 240, 8, 8, {} }, // 105: crowd
    { "",     240, 240, 7, 7, {} }, // 106: vocal chop (never produced by the classifier)
    };

    jassert (keyNames.size() == 68 && keyAliases.size() == 306 && classes.size() == (size_t) numClasses);
}

const KeywordTables& KeywordTables::get()
{
    static const KeywordTables tables;
    return tables;
}

juce::String KeywordTables::canonicalKeyName (const juce::String& name) const
{
    return keyAliasIndex.contains (name) ? keyAliases[(size_t) keyAliasIndex[name]].canonical : name;
}

const KeywordTables::ClassInfo* KeywordTables::findClass (int instrumentClass) const
{
    if (instrumentClass < 1 || instrumentClass > (int) classes.size())
        return nullptr;

    return &classes[(size_t) instrumentClass - 1];
}

juce::String KeywordTables::classAbbreviation (int instrumentClass) const
{
    auto* info = findClass (instrumentClass);
    return info != nullptr ? juce::String (info->abbreviation) : juce::String();
}

int KeywordTables::classIcon (int instrumentClass, const juce::String& key) const
{
    auto* info = findClass (instrumentClass);
    return info == nullptr ? 0 : (key.isNotEmpty() ? info->iconWithKey : info->icon);
}

int KeywordTables::classGroup (int instrumentClass, const juce::String& key) const
{
    auto* info = findClass (instrumentClass);
    return info == nullptr ? 1 : (key.isNotEmpty() ? info->groupWithKey : info->group);
}

int KeywordTables::classColor (int instrumentClass) const
{
    return instrumentClass < 0 ? 0 : classColors[(size_t) (instrumentClass % 14)];
}

const juce::StringArray& KeywordTables::classWords (int instrumentClass) const
{
    auto* info = findClass (instrumentClass);
    return info != nullptr ? info->words : noWords;
}
