#include "engine/BeatPattern.h"

namespace
{
const juce::Identifier sKey { "s" }, yKey { "y" }, gKey { "g" }, dKey { "d" }, nKey { "n" };
const juce::Identifier sourceKey { "source" }, destKey { "dest" };
constexpr int defaultNote = 36;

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
    events.reserve (maxTracks);
}

void BeatPattern::reset()
{
    hasPattern = false;
    startStep = 0.0;
    stopStep = -1.0;
    scheduled = false;
    events.clear(); // keeps the storage: a reset may run on the audio thread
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
    steps = beat.hasProperty (sKey) ? (int) beat[sKey] : 32;
    name = beat.hasProperty (yKey) ? beat[yKey].toString() : juce::String ("New Beat");

    const auto tracks = beat[gKey];
    if (tracks.isVoid())
        return;

    const auto* list = tracks.getArray();
    trackCount = list != nullptr ? list->size() : 0;
    trackSteps.resize ((size_t) trackCount);
    for (int t = 0; t < trackCount; ++t)
    {
        const auto& track = list->getReference (t);
        auto& row = trackSteps[(size_t) t];
        row.clear();
        if (const auto* d = track[dKey].getArray())
        {
            // Data longer than a track holds is cut: the pattern has 64 entries.
            for (const auto& value : *d)
            {
                const int v = value;
                for (int n = v < 128 ? 1 : v - 127; n > 0 && (int) row.size() < entriesPerTrack; --n)
                    row.push_back (v < 128 ? v : 0); // offsets may be negative
                if ((int) row.size() == entriesPerTrack)
                    break;
            }
        }
        row.resize (entriesPerTrack, 0);
        events.push_back (mapNote (track.getProperty (nKey, defaultNote), noteMap));
    }
    hasPattern = true;
}
