/*
 * Decodes the shown beat's tracks, whether run-length arrays or older track texts, into a table of
 * numbers, and works out track colours. The beat is held by reference, so compact sees later edits
 * to it, but the table does not: decodeSteps has to run again after step data changes.
 */
#include "beats/BeatEncoder.h"
#include "model/Identifiers.h"
#include "model/Palette.h"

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

juce::uint32 BeatEncoder::trackColour (const juce::var& track, bool anySolo, int defaultNote, const std::vector<int>* noteOrder)
{
    // Muting wins over soloing.
    if (BeatFormat::readBool (track, IDs::mu) || (anySolo && ! BeatFormat::readBool (track, IDs::so)))
        return dimmedColour;

    int position = BeatFormat::checkedColour (BeatFormat::readInt (track, IDs::l, BeatFormat::defaultColour));
    if (position == BeatFormat::defaultColour)
    {
        int note = BeatFormat::readInt (track, IDs::n, defaultNote);
        // The size check keeps the index within the table. Without a table, note 38 gives 38 % 16
        // + 1 = 7.
        if (BeatFormat::isValidNote (note) && noteOrder != nullptr && noteOrder->size() == 128)
            note = (*noteOrder)[(size_t) note];
        position = BeatFormat::isValidNote (note) ? note % 16 + 1 : BeatFormat::fallbackColour;
    }
    return boxPaletteColour (position);
}
