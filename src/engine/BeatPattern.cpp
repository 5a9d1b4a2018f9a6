/*
 * Turns a beat's stored data into the step rows, settings and notes that the beat player schedules
 * from, and clears a record at a transport start. Both run under the player's patternLock:
 * launchBeat sets pad, state, quantization and output before calling load, which leaves them
 * alone, and applyPending calls reset.
 */
#include "engine/BeatPattern.h"
#include "model/Identifiers.h"

namespace
{
const juce::Identifier sourceKey { "source" }, destKey { "dest" };

// The note a beat's note becomes in the group's layout: the last matching pair decides.
int mapNote (int note, const juce::var& noteMap)
{
    if (const auto* pairs = noteMap.getArray())
    {
        int mapped = note;
        for (const auto& pair : *pairs)
        {
            const int source = pair.getProperty (sourceKey, -1);
            const int dest = pair.getProperty (destKey, -1);
            // Compares with the incoming note, so pairs do not chain: 36 to 38 and 38 to 40 turn
            // 36 into 38. A missing dest reads as -1 and fails the range check.
            if (source == note && juce::isPositiveAndBelow (dest, 128))
                mapped = dest;
        }
        return mapped;
    }
    return note;
}
} // namespace

BeatPattern::BeatPattern()
{
    trackSteps.reserve (maxTracks);
    trackSettings.reserve (maxTracks);
    events.reserve (maxTracks);
}

void BeatPattern::reset()
{
    hasPattern = false;
    startStep = 0.0;
    stopStep = -1.0;
    scheduled = false;
    events.clear(); // keeps the storage: a reset may run on the audio thread
    // Rows are zeroed in place, not freed, for the same reason.
    for (auto& row : trackSteps)
        std::fill (row.begin(), row.end(), 0);
    box = -1;
    page = -1;
    steps = 32;
    quantization = 16;
}

void BeatPattern::load (const juce::var& beat, double start, double stop, const juce::var& noteMap)
{
    startStep = start;
    stopStep = stop;
    lastStep = -1;
    events.clear();
    data = beat;
    steps = BeatFormat::readInt (beat, IDs::s, BeatFormat::defaultSteps);
    name = BeatFormat::readText (beat, IDs::y, BeatFormat::defaultName);
    beatSettings = BeatFormat::readBeatSettings (beat);
    seed = (uint32_t) juce::Random::getSystemRandom().nextInt();

    const auto tracks = beat[IDs::g];
    if (tracks.isVoid())
        return;

    const auto* list = tracks.getArray();
    // A "g" that is not a list counts as no tracks: the pattern still loads, but plays nothing.
    trackCount = list != nullptr ? list->size() : 0;
    trackSteps.resize ((size_t) trackCount);
    trackSettings.resize ((size_t) trackCount);
    BeatFormat::StepRow decoded;
    for (int t = 0; t < trackCount; ++t)
    {
        const auto& track = list->getReference (t);
        const bool text = BeatFormat::isTrackText (track);
        BeatFormat::decodeSteps (text ? BeatFormat::trackTextSteps (track.toString()) : track[IDs::d], decoded);
        trackSteps[(size_t) t].assign (decoded.begin(), decoded.end());
        trackSettings[(size_t) t] = BeatFormat::readTrackSettings (beat, t, beatSettings);
        // One note per track, even when unmapped, so index t finds the same track in all three
        // lists.
        events.push_back (mapNote (trackSettings[(size_t) t].note, noteMap));
    }
    hasPattern = true;
}
