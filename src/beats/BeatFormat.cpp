/*
 * Translates beats between their stored JSON form and the values playback and editing work with.
 * Track steps come as a run-length array or as older hex text, and both decode into the same row
 * of velocity and offset pairs. The settings readers fill in defaults and let tracks inherit from
 * the beat; computeStep then combines those settings with one step's pair and two random numbers
 * into a hit. In the other direction, compact and toCanonical build new objects and leave the
 * source beat unchanged.
 */
#include "beats/BeatFormat.h"
#include "model/Identifiers.h"
#include <cmath>
#include <limits>

namespace BeatFormat
{
namespace
{
    // The var holds a counted reference, so the object is freed with its last holder.
    juce::var makeObject() { return juce::var (new juce::DynamicObject()); }

    // Writes key into object only when the value read differs from the default.
    void putInt (juce::DynamicObject& object, const juce::Identifier& key, int value, int omitted)
    {
        if (value != omitted)
            object.setProperty (key, value);
    }

    int hexDigit (juce::juce_wchar c)
    {
        if (c >= '0' && c <= '9') return (int) (c - '0');
        if (c >= 'a' && c <= 'f') return (int) (c - 'a') + 10;
        if (c >= 'A' && c <= 'F') return (int) (c - 'A') + 10;
        return -1;
    }

    // A track "d" as the canonical run-length array: arrays deep-copied, hex text converted,
    // anything else silent.
    juce::var canonicalSteps (const juce::var& data)
    {
        // Arrays in a var are shared by reference; without the clone, editing the result would
        // also change the source beat.
        if (data.isArray())
            return data.clone();
        if (data.isString())
            return hexToRunLength (data.toString());
        return juce::var (juce::Array<juce::var>());
    }

    // One element of "g" as a canonical track object: the keys in `keys` copied when present.
    juce::var canonicalTrack (const juce::var& element, std::initializer_list<const juce::Identifier*> keys)
    {
        if (element.isString())
            return trackTextObject (element.toString());
        auto track = makeObject();
        auto& object = *track.getDynamicObject();
        for (const auto* key : keys)
            if (element.hasProperty (*key))
                object.setProperty (*key, element[*key]);
        // The colour is normalised only where the track has one, so a missing colour stays
        // missing.
        if (object.hasProperty (IDs::l))
            object.setProperty (IDs::l, checkedColour (readInt (element, IDs::l, defaultColour)));
        // The note and the steps are written even when the source lacks them, whereas compact
        // leaves a default note out.
        object.setProperty (IDs::n, readInt (element, IDs::n, defaultNote));
        object.setProperty (IDs::d, canonicalSteps (element[IDs::d]));
        return track;
    }
} // namespace

//==============================================================================
int readInt (const juce::var& object, const juce::Identifier& key, int fallback)
{
    // A var that is not an object has no properties, so it ends up with the fallback too.
    if (! object.hasProperty (key))
        return fallback;
    const auto& value = object[key];
    if (value.isVoid() || value.isUndefined())
        return fallback;
    // Converting a double outside the int range is undefined in C++, so it is limited first: 1e12
    // becomes 2147483647. Infinity and NaN give the fallback, and 2.7 is cut to 2.
    if (value.isDouble())
    {
        const double d = value;
        if (! std::isfinite (d))
            return fallback;
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), d);
    }
    return (int) value;
}

bool readBool (const juce::var& object, const juce::Identifier& key)
{
    return object.hasProperty (key) && (bool) object[key];
}

juce::String readText (const juce::var& object, const juce::Identifier& key, const juce::String& fallback)
{
    return object.hasProperty (key) ? object[key].toString() : fallback;
}

//==============================================================================
void decodeSteps (const juce::var& data, StepRow& row)
{
    // Zero means silent, so whatever the data does not reach stays silent, and a reused row keeps
    // nothing from the track before.
    row.fill (0);
    if (data.isString())
    {
        // Bit k, counted from the lowest, is step k. The text "11" has bits 0 and 4 set, so
        // entries 0 and 8 get hexVelocity and the offsets stay 0.
        const auto bits = parseHexSteps (data.toString());
        for (int k = 0; k < maxSteps; ++k)
            if ((bits >> k) & 1u)
                row[(size_t) (2 * k)] = hexVelocity;
        return;
    }
    const auto* values = data.getArray();
    if (values == nullptr)
        return;
    int position = 0;
    for (const auto& value : *values)
    {
        if (position >= entriesPerTrack)
            break; // data past the 64 entries of a track is not read
        // Limited before the conversion so that a huge double cannot overflow the int.
        const int v = value.isDouble() ? (int) juce::jlimit (-1.0e9, 1.0e9, (double) value) : (int) value;
        // Values below 128 are entries; from 128 up they stand for a run of v - 127 zeros. [135,
        // 100] skips 8 entries and puts 100 in entry 8, the velocity of step 4. A run is cut off
        // at the end of the row.
        if (v < 128)
            row[(size_t) position++] = v;
        else
            position += juce::jmin (entriesPerTrack - position, v - 127);
    }
}

StepRow decodeSteps (const juce::var& data)
{
    StepRow row;
    decodeSteps (data, row);
    return row;
}

juce::var encodeSteps (const int* entries, int count)
{
    juce::Array<juce::var> out;
    int zeros = 0;
    // Runs of zeros are held back until a non-zero entry follows: 100, 0, 0, 0, 90 becomes [100,
    // 130, 90]. Trailing zeros are dropped, which the decoder makes up for by starting from a
    // cleared row. Entries must be below 128, or they would read back as runs.
    for (int i = 0; i < count; ++i)
    {
        if (entries[i] == 0)
        {
            ++zeros;
            continue;
        }
        if (zeros > 0)
            out.add (127 + zeros);
        zeros = 0;
        out.add (entries[i]);
    }
    return out;
}

uint32_t parseHexSteps (const juce::String& text)
{
    uint32_t value = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        // Characters that are not hex digits are skipped, so "0x11" reads the same as "11".
        const int digit = hexDigit (*p);
        if (digit >= 0)
            value = (value << 4) | (uint32_t) digit; // older digits fall off the top: the last 8 count
    }
    return value;
}

juce::var hexToRunLength (const juce::String& text)
{
    const auto bits = parseHexSteps (text);
    juce::Array<juce::var> out;
    int pending = 0;
    for (int k = 0; k < maxSteps; ++k)
    {
        // Counts the silent entries since the last velocity, two for each empty step. For "11",
        // step 0 leaves 1 pending, steps 1 to 3 raise it to 7, and step 4 writes 134 before its
        // velocity.
        if (((bits >> k) & 1u) == 0)
        {
            pending += 2;
            continue;
        }
        if (pending > 0)
            out.add (pending + 127);
        out.add (hexVelocity);
        pending = 1; // the offset of this hit
    }
    return out;
}

bool isTrackText (const juce::var& track)
{
    return track.isString();
}

int trackTextNote (const juce::String& text)
{
    int note = 0;
    // The first two characters are the note in hex: "26" is 2 * 16 + 6 = 38. A character that is
    // no hex digit counts as 0, and a shorter text uses what it has. The result can reach 255, so
    // it is not necessarily a valid note.
    for (int i = 0; i < 2 && i < text.length(); ++i)
        note = note * 16 + juce::jmax (0, hexDigit (text[i]));
    return note;
}

juce::var trackTextSteps (const juce::String& text)
{
    // The eight characters after the note hold one bit for each of 32 steps.
    return hexToRunLength (text.substring (2, 10));
}

juce::var trackTextObject (const juce::String& text)
{
    auto track = makeObject();
    track.getDynamicObject()->setProperty (IDs::n, trackTextNote (text));
    track.getDynamicObject()->setProperty (IDs::d, trackTextSteps (text));
    return track;
}

int checkedColour (int code)
{
    return code == -1 || juce::isPositiveAndBelow (code, numColours) ? code : fallbackColour;
}

//==============================================================================
BeatSettings readBeatSettings (const juce::var& beat)
{
    BeatSettings s;
    s.steps = juce::jlimit (0, maxSteps, readInt (beat, IDs::s, defaultSteps));
    // Zero or a negative number cannot serve as the divisor of a step's length, so it falls back
    // to the default.
    const int q = readInt (beat, IDs::q, defaultQuantization);
    s.quantization = q > 0 ? q : defaultQuantization; // a step lasts 4 / q beats
    s.velocity = readInt (beat, IDs::v, defaultVelocity);
    s.swing = readInt (beat, IDs::w, defaultSwing);
    s.swingStep = readInt (beat, IDs::st, defaultSwingStep);
    s.swingVelocity = readInt (beat, IDs::sv, defaultSwingVelocity);
    return s;
}

bool anyTrackSoloed (const juce::var& beat)
{
    if (const auto* tracks = beat[IDs::g].getArray())
        for (const auto& track : *tracks)
            if (readBool (track, IDs::so))
                return true;
    return false;
}

TrackSettings readTrackSettings (const juce::var& beat, int index, const BeatSettings& settings)
{
    TrackSettings t;
    const auto* tracks = beat[IDs::g].getArray();
    if (tracks == nullptr || ! juce::isPositiveAndBelow (index, tracks->size()))
    {
        // A missing track comes back inaudible, which makes computeStep return no hit for it.
        t.audible = false;
        return t;
    }
    const auto& track = tracks->getReference (index);
    // A track text has no mute or solo of its own, so it sounds only while no track is soloed. It
    // takes its swing from the beat.
    if (track.isString())
    {
        t.note = trackTextNote (track.toString());
        t.swing = settings.swing;
        t.swingPeriod = juce::jmax (1, 2 * settings.swingStep);
        t.audible = ! anyTrackSoloed (beat);
        return t;
    }
    t.note = readInt (track, IDs::n, defaultNote);
    t.velocity = readInt (track, IDs::v, 100);
    t.velocityHumanising = readInt (track, IDs::e, 0);
    t.timingHumanising = readInt (track, IDs::u, 0);
    // -1 stands for the beat's swing and any other number, 0 included, for the track's own. The
    // swing step works the same way.
    const int swing = readInt (track, IDs::w, defaultTrackSwing);
    t.swing = swing == -1 ? settings.swing : swing;
    const int swingStep = readInt (track, IDs::st, defaultTrackSwingStep);
    // Two swing steps make a period: a step of 2 gives 4. The lower limit of 1 keeps the period
    // usable as a modulus.
    t.swingPeriod = juce::jmax (1, 2 * (swingStep == -1 ? settings.swingStep : swingStep));
    t.swingVelocity = readInt (track, IDs::sv, 100);
    t.shift = readInt (track, IDs::f, 0);
    const bool muted = readBool (track, IDs::mu);
    const bool soloed = readBool (track, IDs::so);
    // Mute wins over solo; a track that is neither plays only while nothing is soloed.
    t.audible = ! muted && (soloed || ! anyTrackSoloed (beat));
    return t;
}

StepHit computeStep (const TrackSettings& track, const BeatSettings& beat, int k, int stepVelocity, int stepOffset,
                     float r, float r2)
{
    StepHit hit;
    if (stepVelocity <= 0 || ! track.audible)
        return hit;

    // Steps on the swing period's grid are pulled earlier, the others pushed later and (by the swing
    // velocities) made softer or louder.
    const bool delayed = (k % juce::jmax (1, track.swingPeriod)) != 0;
    const float e = (float) track.velocityHumanising;
    // Percentages multiply, and r moves the result within the humanising range, with 0.5 as its
    // centre. Step 100, track 80, beat 50 and r 0.5 give 40.
    float velocity = (float) stepVelocity * ((float) track.velocity / 100.0f) * ((float) beat.velocity / 100.0f)
                     * (1.0f + e / 100.0f * (2.0f * r - 1.0f));
    if (delayed)
        velocity *= (float) track.swingVelocity / 100.0f * (float) beat.swingVelocity / 100.0f;
    if (! std::isfinite (velocity))
        return hit;
    // Limited before rounding so the value fits an integer. A result below 0.5 rounds to 0 and
    // gives no hit rather than one of velocity 0.
    const int rounded = (int) std::lround (juce::jlimit (-1.0f, 1000.0f, velocity));
    if (rounded < 1)
        return hit;

    const double swingTerm = track.swing / 200.0;
    // The step's own offset and the track's shift share the 1/200 scale. An offset of 20 with a
    // swing of 20 gives 0.1 + 0.1 = 0.2 on a delayed step and 0 on one that is pulled earlier,
    // before humanising.
    double offset = (stepOffset + (double) track.shift) / 200.0 + track.timingHumanising / 100.0 * (2.0 * r2 - 1.0)
                    + (delayed ? swingTerm : -swingTerm);
    hit.sounds = true;
    hit.velocity = juce::jmin (127, rounded);
    hit.offset = juce::jlimit (-0.75, 0.75, offset);
    return hit;
}

float Lcg48::nextFloat() noexcept
{
    // The product may wrap at 64 bits without harm, because only its low 48 bits are kept. The
    // upper 32 of those form the result, the low bits of such a generator being the least random.
    state = (state * 25214903917ULL + 11ULL) & ((1ULL << 48) - 1);
    const float f = (float) ((double) (uint32_t) (state >> 16) / 4294967296.0);
    return juce::jmin (f, std::nextafter (1.0f, 0.0f)); // the float nearest 2^32 - 1 over 2^32 is 1
}

Lcg48& threadRandom()
{
    // Each thread has its own generator, so no lock is needed. The reference returned should stay
    // on the thread that asked for it.
    thread_local Lcg48 random;
    thread_local bool seeded = false;
    if (! seeded)
    {
        const auto thread = (uint64_t) (juce::pointer_sized_uint) juce::Thread::getCurrentThreadId();
        // The thread id is mixed in so that threads seeding at the same clock tick still get
        // different sequences.
        random.seed ((uint64_t) juce::Time::getHighResolutionTicks() ^ (thread * 0x9E3779B97F4A7C15ULL));
        seeded = true;
    }
    return random;
}

float unitHash (uint32_t seed, uint32_t a, uint32_t b, uint32_t c) noexcept
{
    // Keeps no state: the same four inputs give the same number on any thread, in whatever order
    // the calls come.
    uint64_t x = ((uint64_t) seed << 32 | a) ^ ((uint64_t) b << 40) ^ ((uint64_t) c * 0x9E3779B97F4A7C15ULL);
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 31;
    return (float) (x >> 40) / 16777216.0f; // 24 bits: exact in a float, always below 1
}

//==============================================================================
juce::var compact (const juce::var& beat)
{
    auto result = makeObject();
    auto& out = *result.getDynamicObject();

    // The omitted value is also the fallback for reading, so a missing key and one spelled out
    // with its default both disappear from the output.
    const auto putText = [&] (const juce::Identifier& key, const juce::String& omitted) {
        const auto value = readText (beat, key, omitted);
        if (value != omitted)
            out.setProperty (key, value);
    };
    const auto putFlag = [&] (const juce::Identifier& key) {
        if (readBool (beat, key))
            out.setProperty (key, true);
    };
    const auto putBeatInt = [&] (const juce::Identifier& key, int omitted) {
        putInt (out, key, readInt (beat, key, omitted), omitted);
    };

    putText (IDs::y, defaultName);
    putText (IDs::a, defaultCategory);
    putText (IDs::b, defaultVariant);
    putText (IDs::c, defaultCollection);
    putFlag (IDs::r);
    putFlag (IDs::td);
    putText (IDs::m, defaultMapping);
    putBeatInt (IDs::sn, defaultSignature);
    putBeatInt (IDs::sd, defaultSignature);
    putBeatInt (IDs::t, defaultTempo);
    putBeatInt (IDs::s, defaultSteps);
    putBeatInt (IDs::q, defaultQuantization);
    putBeatInt (IDs::v, defaultVelocity);
    putBeatInt (IDs::w, defaultSwing);
    putBeatInt (IDs::st, defaultSwingStep);
    putBeatInt (IDs::sv, defaultSwingVelocity);

    juce::Array<juce::var> tracks;
    if (const auto* list = beat[IDs::g].getArray())
    {
        for (const auto& source : *list)
        {
            // An older track text compacts as the object it stands for.
            const auto element = source.isString() ? trackTextObject (source.toString()) : source;
            auto track = makeObject();
            auto& t = *track.getDynamicObject();
            putInt (t, IDs::n, readInt (element, IDs::n, defaultNote), defaultNote);
            putInt (t, IDs::v, readInt (element, IDs::v, 100), 100);
            for (const auto* key : { &IDs::e, &IDs::u, &IDs::w })
            {
                const int value = readInt (element, *key, 0);
                if (value != 0 && value != -1)
                    t.setProperty (*key, value);
            }
            putInt (t, IDs::f, readInt (element, IDs::f, 0), 0);
            if (readBool (element, IDs::mu))
                t.setProperty (IDs::mu, true);
            if (readBool (element, IDs::so))
                t.setProperty (IDs::so, true);
            putInt (t, IDs::l, readInt (element, IDs::l, defaultColour), defaultColour);
            // Steps are written even when empty, and hex text comes out as a run-length array.
            t.setProperty (IDs::d, canonicalSteps (element[IDs::d]));
            tracks.add (track);
        }
    }
    out.setProperty (IDs::g, tracks);
    return result;
}

juce::var toCanonical (const juce::var& beat)
{
    auto result = makeObject();
    auto& out = *result.getDynamicObject();
    // Keys are copied as they are when present, so values equal to a default stay, unlike in
    // compact.
    for (const auto* key : { &IDs::y, &IDs::a, &IDs::b, &IDs::c, &IDs::r, &IDs::td, &IDs::m, &IDs::e, &IDs::u, &IDs::w,
                             &IDs::s, &IDs::q, &IDs::v, &IDs::t, &IDs::sn, &IDs::sd })
        if (beat.hasProperty (*key))
            out.setProperty (*key, beat[*key]);

    juce::Array<juce::var> tracks;
    if (const auto* list = beat[IDs::g].getArray())
        for (const auto& element : *list)
            tracks.add (canonicalTrack (element, { &IDs::v, &IDs::e, &IDs::u, &IDs::w, &IDs::f, &IDs::mu, &IDs::so, &IDs::l }));
    out.setProperty (IDs::g, tracks);
    return result;
}

juce::var newBeatTemplate()
{
    // Four silent tracks. Parsing on each call gives every new beat its own objects, and the
    // settings left out read as their defaults.
    return juce::JSON::parse (R"({"g": [{"n": 36, "d": []}, {"n": 38, "d": []}, {"n": 50, "d": []}, {"n": 45, "d": []}]})");
}

juce::var builtInCollections()
{
    return juce::JSON::parse (R"([{"id": "1", "name": "Default", "readOnly": true, "system": true},
                                  {"id": "2", "name": "User", "readOnly": false, "system": true}])");
}

juce::var builtInBeats()
{
    // Decoded as UTF-8 explicitly, since building a juce::String directly from a char pointer
    // expects plain ASCII.
    return juce::JSON::parse (juce::String::fromUTF8 (builtInBeatsJson()));
}
} // namespace BeatFormat
