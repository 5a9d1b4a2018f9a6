#pragma once

#include "beats/BeatFormat.h"
#include <juce_core/juce_core.h>
#include <vector>

// One beat record of the beat player: the decoded pattern of the beat box that a loop group plays,
// with when it starts and stops, in sixteenth-note steps of the beat transport. Copyable.
//
// The step data of a track decodes to a flat list of 64 entries (BeatFormat): entry 2k is the
// velocity of step k (0 = no hit) and entry 2k + 1 its time offset in two-hundredths of a step.
// What a step sounds like (mute and solo, swing, velocities, humanising, shifts) is BeatFormat's
// step arithmetic over beatSettings and trackSettings, resolved once at load.
struct BeatPattern
{
    enum State : int
    {
        playing = 6,
        idle = 7,
        stopping = 8
    };

    static constexpr int entriesPerTrack = 64;
    static constexpr int maxTracks = 32; // list capacity reserved up front

    BeatPattern();

    float stepLength = 0.25f;     // beats per step
    std::vector<int> events;      // notes of the pattern's tracks in track order (after the group's key map)
    int steps = 32;               // the beat's length in steps
    juce::var data;               // the loaded beat
    juce::String name { "unknown" };
    int trackCount = 0;
    int group = 1;                // 1-8, fixed by the record's index
    int box = -1;                 // pad 0-63 of the beat box; -1 none
    int slot = 0;                 // index in the player's records
    int page = -1;
    int quantization = 16;        // steps per whole note
    int state = idle;
    std::vector<std::vector<int>> trackSteps; // per track, entriesPerTrack decoded entries
    bool hasPattern = false;
    double startStep = 0.0;       // sixteenth-note step at which the pattern starts
    double stopStep = -1.0;       // step at which it stops; -1 loops until stopped
    bool scheduled = false;
    int lastStep = -1;
    int output = 0;               // output pair the pattern sounds on (the beat box's "out")
    BeatFormat::BeatSettings beatSettings;
    std::vector<BeatFormat::TrackSettings> trackSettings; // per track, in track order
    uint32_t seed = 0;            // picks this launch's humanising; the same hit always draws the same numbers

    // Decodes a beat: its steps ("s", 32), name ("y", "New Beat"), and per track of "g" the step data
    // decoded by BeatFormat (64 entries; data past them is not read), the track's settings and the
    // note "n" (36) sent through noteMap when that is a list of {"source", "dest"} pairs. Without "g"
    // the tracks keep what they held.
    void load (const juce::var& beat, double startStep, double stopStep, const juce::var& noteMap = {});

    // Clears what a transport start clears.
    void reset();
};
