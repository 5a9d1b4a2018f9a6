#include "beats/BeatEncoder.h"
#include "model/Identifiers.h"

void BeatEncoder::decodeSteps (const juce::var& b)
{
    beat = b;
    std::vector<std::vector<int>> table;
    if (const auto* tracks = beat[IDs::g].getArray())
    {
        BeatFormat::StepRow row;
        for (const auto& track : *tracks)
        {
            BeatFormat::decodeSteps (BeatFormat::isTrackText (track) ? BeatFormat::trackTextSteps (track.toString())
                                                                    : track[IDs::d],
                                     row);
            table.emplace_back (row.begin(), row.end());
        }
    }
    stepGrid = std::move (table);
}

juce::var BeatEncoder::compact() const
{
    return BeatFormat::compact (beat);
}
