#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <cstdint>

// The one reading and writing of beat patterns: the compact JSON that beat boxes, the "lastBeat"
// template and the beat library keep, and the step arithmetic that every player of a beat uses.
// Pure functions on juce::vars and plain records; nothing here keeps state.
//
// A beat: {"y" name, "a" category, "b" variant, "c" collection id, "m" mapping id, "sn"/"sd" time
// signature, "t" tempo, "s" steps, "q" steps per whole note, "v" velocity %, "w" swing, "st" swing
// step, "sv" swing velocity %, "g" tracks, "id" library id, "r"/"td" carried flags}. Every key is
// optional; a missing key reads as its default below. A track: {"n" note, "d" step data, "v" %,
// "e" velocity humanising %, "u" timing humanising, "w" swing (-1: the beat's), "f" shift in
// two-hundredths of a step, "mu" mute, "so" solo, "l" palette colour (-1 none), "st", "sv", "na"}.
//
// Step data decodes to 64 ints: entry 2k is the velocity of step k (0 silent), 2k + 1 its offset
// in two-hundredths of a step. Stored as a run-length array (a value below 128 is itself, v >= 128
// stands for v - 127 zeros, trailing zeros left out), as 8 hex digits (bit k = a hit at 100 on step
// k), or, for a whole track, as a 10-digit text: two hex digits of note, then the 8 of steps.
namespace BeatFormat
{
constexpr int maxSteps = 32;
constexpr int entriesPerTrack = 2 * maxSteps;
constexpr int hexVelocity = 100;       // the velocity of a hit written in hex
constexpr int fallbackColour = 51;     // the palette entry that stands in for a colour out of range
constexpr int numColours = 53;

// Defaults of the beat keys.
inline const juce::String defaultName { "New Beat" }, defaultCategory { "Pop" }, defaultVariant { "Verse" },
    defaultCollection { "1" }, defaultMapping { "1" };
constexpr int defaultSignature = 4, defaultTempo = 100, defaultSteps = 32, defaultQuantization = 16,
              defaultVelocity = 100, defaultSwing = 0, defaultSwingStep = 1, defaultSwingVelocity = 100;
// Defaults of the track keys.
constexpr int defaultNote = 36, defaultTrackSwing = -1, defaultTrackSwingStep = -1, defaultColour = -1;

using StepRow = std::array<int, entriesPerTrack>;

//==============================================================================
// Reading keys: a missing key reads as the default; a key of another type as juce::var converts it
// ("110" as 110, a number as its text).
int readInt (const juce::var& object, const juce::Identifier& key, int fallback);
bool readBool (const juce::var& object, const juce::Identifier& key);
juce::String readText (const juce::var& object, const juce::Identifier& key, const juce::String& fallback);

//==============================================================================
// Step data.

// Expands a run-length array into the 64 entries, filling with zeros; data past 64 entries is
// ignored. Hex text (a track "d" written in the older form) decodes as hex; anything else is silent.
void decodeSteps (const juce::var& data, StepRow& row);
StepRow decodeSteps (const juce::var& data);

// The run-length array of decoded entries: zeros before a nonzero entry as one run, trailing zeros
// left out.
juce::var encodeSteps (const int* entries, int count);

// The 32 steps of hex text: hex digits read as an unsigned number, other characters skipped, only
// the last 8 digits counting.
uint32_t parseHexSteps (const juce::String& text);
// Hex text as a run-length array (hits at velocity 100, offset 0).
juce::var hexToRunLength (const juce::String& text);

// A 10-digit track text: its note (the first two hex digits) and its steps (the other eight).
bool isTrackText (const juce::var& track);
int trackTextNote (const juce::String& text);
juce::var trackTextSteps (const juce::String& text);
// The track object a track text stands for: {"n" its note, "d" its steps as a run-length array}.
juce::var trackTextObject (const juce::String& text);

//==============================================================================
// Table indexes read from beats.

// A track colour that indexes the palette: -1 (none) and 0-52 as they are, anything else 51.
int checkedColour (int code);
inline bool isValidNote (int note) { return note >= 0 && note < 128; }

//==============================================================================
// What a step means to a player.

// The beat's keys that the step arithmetic reads, resolved.
struct BeatSettings
{
    int steps = defaultSteps;
    int quantization = defaultQuantization;
    int velocity = defaultVelocity;
    int swing = defaultSwing;
    int swingStep = defaultSwingStep;
    int swingVelocity = defaultSwingVelocity;
};

// One track's keys, resolved against its beat: swing and swing step already replaced by the beat's
// where the track says -1, and `audible` already decided by mute and solo across the beat.
struct TrackSettings
{
    int note = defaultNote;
    int velocity = 100;
    int velocityHumanising = 0; // "e"
    int timingHumanising = 0;   // "u"
    int swing = 0;
    int swingPeriod = 2;        // 2 x swing step, at least 1
    int swingVelocity = 100;    // the track's "sv"
    int shift = 0;              // "f"
    bool audible = true;
};

BeatSettings readBeatSettings (const juce::var& beat);
// Settings of track `index` of the beat's "g" (a track text reads as its note, every other key at
// its default). Muted tracks, and unsoloed tracks while one is soloed, are not audible.
TrackSettings readTrackSettings (const juce::var& beat, int index, const BeatSettings& settings);
bool anyTrackSoloed (const juce::var& beat);

// One step of one track as a player sounds it.
struct StepHit
{
    bool sounds = false;
    int velocity = 0;      // 1-127 when it sounds
    double offset = 0.0;   // in steps from the step's place on the grid, within [-0.75, 0.75]
};

// Step k of the track with its decoded velocity and offset; r and r2 are uniform in [0, 1) and
// drive velocity and timing humanising.
StepHit computeStep (const TrackSettings& track, const BeatSettings& beat, int k, int stepVelocity, int stepOffset,
                     float r, float r2);

// Random numbers for humanising. Lcg48 is a 48-bit linear congruential generator whose floats are
// its upper 32 state bits over 2^32; threadRandom is one per thread, seeded from the clock.
// unitHash gives a repeatable uniform float in [0, 1) for a key, so that a hit looks the same
// whichever block schedules it.
struct Lcg48
{
    uint64_t state = 0;
    void seed (uint64_t s) noexcept { state = (s ^ 0x5DEECE66DULL) & ((1ULL << 48) - 1); }
    float nextFloat() noexcept;
};
Lcg48& threadRandom();
float unitHash (uint32_t seed, uint32_t a, uint32_t b, uint32_t c) noexcept;

//==============================================================================
// Whole beats.

// The compact form: every key that is at its default left out, integers written as integers, a
// track "w" of 0 dropped, keys the format does not know ("id", "st"/"sv"/"na" of tracks, "z") not
// carried. "g" always written, each track's "d" deep-copied.
juce::var compact (const juce::var& beat);

// A canonical copy of a library entry or any older beat: beat keys copied, each track an object
// with "n" always written and "d" a run-length array (hex text and track texts converted); track
// colours out of range become 51. Keys not kept by the format are dropped.
juce::var toCanonical (const juce::var& beat);

// The beat of a new beat box: four silent tracks on notes 36, 38, 50 and 45.
juce::var newBeatTemplate();

// The built-in collections, {"id", "name", "readOnly", "system"}: "1" Default and "2" User.
juce::var builtInCollections();

// The built-in beat list (102 entries, in their list order); every call parses a new copy.
juce::var builtInBeats();
const char* builtInBeatsJson();
} // namespace BeatFormat
