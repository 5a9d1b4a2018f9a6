#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <cstdint>

// The media explorer's analysis of one audio file, as the media database keeps it. Copied by value.
struct MediaExplorerFileData
{
    bool analysed = false;      // the parser processed the file; only analysed records are stored
    int icon = 17;              // icon number
    int color = 17;             // box palette index
    int bpm = 0;
    juce::String key;           // a key table name ("Am", "F#"), empty when none
    int group = 1;              // loop group 1 to 8
    bool loop = true;           // false: a one-shot
    double duration = 0.0;      // seconds
    juce::String label;         // short display name
    int instrumentClass = 0;    // the file-name analyser's class; shown through mapInstrumentCode
    bool warning = false;       // could not be read, analysed or loaded; warningText says why
    juce::String warningText;

    // One byte per 128th of the file from its start: low four bits the loudest of 16 frequency
    // bands, high four bits the level relative to the file's loudest slice (0-15).
    std::array<std::uint8_t, 128> overview {};
};
