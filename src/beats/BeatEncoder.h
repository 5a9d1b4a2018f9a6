#pragma once

#include "beats/BeatFormat.h"
#include <vector>

// The beat being shown by the beat box editor and the load dialog's preview: its step data decoded
// into a table that painting and editing index directly, and its compact form for the save and
// export dialogs. A plain base of those components; message thread only.
struct BeatEncoder
{
    juce::var emptyObject { juce::JSON::parse ("{}") };
    juce::var emptyArray { juce::JSON::parse ("[]") };
    // One row per track of the beat: 64 decoded entries (2k velocity of step k, 2k + 1 its offset).
    std::vector<std::vector<int>> stepGrid;
    juce::var beat; // the beat last decoded; shares the caller's object

    // Makes `b` the encoder's beat and rebuilds stepGrid from its tracks.
    void decodeSteps (const juce::var& b);

    // A new object: the encoder's beat in compact form (defaults left out).
    juce::var compact() const;

    // The ARGB colour a track's steps are drawn in: grey while it is muted, or while another track
    // is soloed and it is not; else its "l" palette colour, or without one (missing or -1) the
    // palette colour (note % 16) + 1 of its "n" (defaultNote when missing), the note first passed
    // through noteOrder (128 entries) when one is given. A colour or a note from outside data that
    // indexes no entry draws the neutral palette colour.
    static juce::uint32 trackColour (const juce::var& track, bool anySolo, int defaultNote,
                                     const std::vector<int>* noteOrder = nullptr);
    static constexpr juce::uint32 dimmedColour = 0xff808080;
};
