/*
 * Assigns an instrument number to a name by trying keywords in a fixed order and returning at the
 * first match. Most rules look for a substring; short words such as "sd" or "op" are also matched
 * as whole tokens between underscores, because they turn up inside other words. The tempo and key
 * flags decide whether drum words are tried early or only at the end. The numbers are the 1-based
 * positions in the class list of KeywordTables, so the two must change together.
 */
#include "samples/InstrumentClassifier.h"
#include "samples/SampleNameText.h"

#include <initializer_list>
#include <string_view>

static bool isTokenOf (std::string_view text, std::string_view word)
{
    // Goes on after a failed match, since a later one may stand alone: in "sdx_sd" the "sd" at 0
    // is followed by x, but the one at 4 is a token.
    for (auto at = text.find (word); at != std::string_view::npos; at = text.find (word, at + 1))
    {
        const auto end = at + word.size();
        // The position tests come first so that neither index leaves the text.
        if ((at == 0 || text[at - 1] == '_') && (end == text.size() || text[end] == '_'))
            return true;
    }

    return false;
}

bool isToken (const juce::String& text, const juce::String& word)
{
    // Both temporary strings live until the call returns, so the views made from them stay valid.
    return isTokenOf (text.toStdString(), word.toStdString());
}

int classifyInstrument (const juce::String& original, bool hasTempo, bool hasKey)
{
    // Searched as UTF-8 bytes: every keyword is ASCII, and an ASCII byte never occurs inside the
    // encoding of another character, so byte matches are character matches.
    const auto lowered = samplename::toLowerCase (original).toStdString();
    // The view points into lowered, which must therefore stay a named variable that outlives both
    // lambdas.
    const std::string_view text (lowered);

    // Plain substring tests: "rid" matches ride and hybrid, "bell" matches cowbell. The order below
    // is what resolves such overlaps, so a rule must not move without checking every rule above it.
    auto has = [text] (std::initializer_list<std::string_view> words)
    {
        for (auto w : words)
            if (text.find (w) != std::string_view::npos)
                return true;
        return false;
    };
    auto token = [text] (std::string_view word) { return isTokenOf (text, word); };

    if (has ({ "shake" })) return 26;
    if (has ({ "triangle" })) return 77;
    if (has ({ "splash" })) return 80;
    if (has ({ "vibra" })) return 90;
    if (has ({ "scratch" })) return 91;
    if (has ({ "gong" })) return 84;
    if (has ({ "cuica" })) return 83;
    if (has ({ "hosho" })) return 86;
    if (has ({ "timbale" })) return 89;
    if (has ({ "guiro" })) return 85;
    if (has ({ "maracas" })) return 87;
    if (has ({ "guit", "gtr" })) return has ({ "elec", "amp" }) ? 19 : 18;
    if (has ({ "crash" })) return 60;
    if (has ({ "horn" })) return 29;
    if (has ({ "castanet" })) return 82;
    if (has ({ "cong" })) return 27;
    if (has ({ "bong" })) return 28;
    if (has ({ "tamb" })) return 33;
    if (has ({ "cabas" })) return 47;
    if (has ({ "boug" })) return 81;

    // Comes before the drum and synth rules so that the second word can refine it: "bass_drum"
    // gives 3 and "synth_bass" 16. "bass_guitar" never gets here, as the guitar rule above returns
    // 18.
    if (has ({ "bass" }))
    {
        if (has ({ "drum", "kick" })) return 3;
        if (has ({ "syn", "saw" })) return 16;
        if (has ({ "acoustic", "acou", "upright" })) return 92;
        return 17;
    }

    // Must precede the next rule, because "epiano" also contains "pian".
    if (has ({ "epian", "epno" })) return 20;
    if (has ({ "pno", "pian" })) return 21;
    if (has ({ "djembe" })) return 30;
    if (has ({ "rhode" })) return 32;
    if (has ({ "organ" })) return 55;
    if (has ({ "mandolin" })) return 39;
    if (has ({ "flute" })) return 43;
    if (has ({ "siren" })) return 44;
    if (has ({ "rid" })) return 45;
    if (has ({ "agogo" })) return 71;
    if (has ({ "clave" })) return 67;
    if (has ({ "taiko" })) return 79;

    // "fem" is tested first because "female" contains "mal".
    if (has ({ "vox", "voc", "sung" }))
        return has ({ "fem" }) ? 25 : (has ({ "mal" }) ? 24 : 23);

    if (has ({ "bell" })) return 52;
    if (has ({ "block", "wood", "table" })) return 72;

    if (has ({ "brush", "brsh" }))
    {
        // A brushed name with both "kick" and "snare" matches neither single-drum rule and ends as
        // 35, unless it also says "top".
        if (has ({ "kick", "kik" }) && ! has ({ "snar" })) return 36;
        if (has ({ "snar" }) && ! has ({ "kick" })) return 38;
        if (has ({ "top", "no_kick" })) return 37;
        return 35;
    }

    // A tempo-less "sd" anywhere counts (Misdemeanor too); with a tempo only the token does.
    if (has ({ "snar", "snr" }) || (! hasTempo && has ({ "sd" })) || token ("sn") || token ("sd"))
        return (! hasTempo && has ({ "clsd" })) ? 7 : 4;

    // Stands above the kick rule and the drum loop rule, so "drums_no_kick" gives 11 with or
    // without a tempo.
    if (has ({ "top", "no_kick" })) return 11;

    // Without a tempo "drum" waits until the last rule, so a more exact word wins: "tom_drum"
    // gives 10, but 1 with a tempo.
    if (hasTempo && has ({ "drum", "drm" })) return 1;
    // A key turns this rule off: "synth_fill" with a tempo gives 1, but with a key as well it goes
    // on to the synth rule and gives 15.
    if (hasTempo && ! hasKey && has ({ "fill", "break" })) return 1;

    if (has ({ "hihat" }) || token ("hat") || has ({ "hats", "closed", "clsd", "chat", "openhat" }))
    {
        // Tested before "open", so "half_open_hat" gives 9 and not 6.
        if (has ({ "half", "hlf" })) return 9;
        // "op" must be a token here, or the "loop" in "hat_loop" would make it an open hat.
        if (has ({ "open" }) || token ("op") || has ({ "openhat" })) return 6;
        if (has ({ "close" }) || token ("cl") || has ({ "clsd" })) return 7;
        if (has ({ "pedal" })) return 8;
        return 5;
    }

    // This rule and the next two come before plain "hh", which "ohh", "chh" and "phh" all contain.
    if (has ({ "ohh", "hho" })) return 6;
    if (has ({ "chh", "hhc" })) return 7;
    if (has ({ "phh", "hhp" })) return 8;
    if (has ({ "hh" })) return 5;
    if (has ({ "trumpet", "trm" })) return 51;
    // Names with "orch" are kept out of the "hit" test so that "orch_hit" can reach 68 further
    // down.
    if (has ({ "impact", "boom" }) || (has ({ "hit" }) && ! has ({ "hihat", "orch" }))) return 97;
    if (has ({ "riser", "rise", "buildup", "build_up" })) return 98;
    if (has ({ "downlift", "fall", "dropdown" })) return 99;
    if (has ({ "sweep", "whoosh" })) return 100;
    // "reverb" does not itself contain "revers"; the exclusion matters only for names with both
    // words, such as "reverse_reverb".
    if (has ({ "revers" }) && ! has ({ "reverb" })) return 101;
    if (has ({ "glitch" })) return 102;
    if (has ({ "vinyl", "tape", "crackle" })) return 103;
    if (has ({ "crowd", "audienc" })) return 105;
    if (has ({ "ambi", "atmos", "texture", "drone" })) return 104;
    if (has ({ "fx", "sfx" })) return 22;
    if (has ({ "marimb" })) return 34;
    if (has ({ "cym", "china" })) return 41;
    if (has ({ "clap" })) return 46;
    if (has ({ "tom" })) return 10;
    if (has ({ "boy", "male" })) return 24;
    if (has ({ "girl" })) return 25;
    if (has ({ "chim", "windchim", "chms" })) return 75;
    if (has ({ "sax" })) return 14;
    if (has ({ "arp" })) return 48;
    if (has ({ "sitar" })) return 49;
    if (has ({ "pad" })) return 50;
    if (has ({ "tabl" })) return 31;
    if (has ({ "cello" })) return 95;
    if (has ({ "string" })) return 53;
    if (has ({ "groove" })) return 2;
    if (has ({ "harmonica" })) return 54;
    if (has ({ "accordion" })) return 57;
    if (has ({ "choir" })) return 56;
    if (has ({ "kalimba" })) return 58;
    if (has ({ "bras" })) return 59;
    if (has ({ "kick", "kik" }) || token ("bd")) return 3;
    // Comes before the "shot" rule, which would otherwise take "rimshot".
    if (has ({ "rishot", "rim" })) return 61;
    if (has ({ "stick" })) return 62;
    if (has ({ "cow" })) return 63;
    if (has ({ "music", "melod" })) return 42;
    if (has ({ "snap", "thumbs" })) return 64;
    if (has ({ "shot" })) return 65;
    if (has ({ "violin" })) return 66;
    if (has ({ "timpani", "timp", "tim" })) return 69;
    if (has ({ "zap" })) return 70;
    if (has ({ "click" })) return 73;
    if (has ({ "glass" })) return 76;
    if (has ({ "surdu" })) return 78;
    if (has ({ "darbuka", "darabuka" })) return 74;
    // "chord" alone is not enough. This must stay above the synth rule, or "synth_chord" would
    // give 15 instead of 94.
    if (has ({ "stab" }) || (has ({ "chord" }) && has ({ "syn", "key" }))) return 94;
    if (has ({ "syn", "keys", "saw" })) return 15;
    if (has ({ "sub" })) return 93;
    if (has ({ "noise" })) return 88;
    if (has ({ "perc" })) return 12;
    if (has ({ "orchhit", "orch_hit" })) return 68; // kept in place although "chh" above takes "orchhit"
    if (has ({ "orch" })) return 40;
    if (has ({ "flam" })) return 4;
    if (has ({ "beat", "full" })) return 1;

    // A name with a tempo and no instrument word is a loop of unknown kind, not a drum loop.
    if (hasTempo) return 0;
    // Reached only without a tempo, after every instrument word has had its chance.
    if (has ({ "drum", "fill", "drm", "break" })) return 1;
    return 0;
}
