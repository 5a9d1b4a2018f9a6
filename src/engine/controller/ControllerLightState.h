#pragma once

#include "engine/controller/LaunchpadOut.h"
#include "engine/controller/PlayerActivity.h"
#include <juce_data_structures/juce_data_structures.h>
#include <array>
#include <atomic>
#include <bitset>
#include <functional>

class BoxStateTable;
class Context;

// Keeps the controller's lights and the grid's display state in step with the shown page and the
// players: which page the controller shows, which pads flash (a beat or loop waiting for its bar
// line, a stop pending) or pulse (playing), the stop boxes' and top-row buttons' view of their
// group's state.
//
// Threads. pushColours, showPage and refreshController read the settings and the project document
// and so run on the message thread (controller page buttons are handed over to it). refreshLights,
// process and updateGroupLights run on the audio thread once per light period; they write the box
// state table's atomic flags and groupStates, which the grid painter reads. Both sides change the
// light caches and stopFlashPads only while holding the light output's lock; the audio thread only
// tries it and retries at the next block when it is busy.
class ControllerLightState
{
public:
    static constexpr int numPages = 8;
    static constexpr int numPads = 64;
    static constexpr double lightPeriodSeconds = 0.05;

    ControllerLightState (Context& context, LaunchpadOut& lights);

    // Fills the players' activity for a refresh (audio thread; must neither allocate nor wait);
    // false when a player is busy right now, and the refresh is tried again at the next block.
    // Unset, every group reads as idle.
    std::function<bool (PlayerActivity&)> readPlayers;
    // Told (message thread) with the page of the document that pushColours has just shown.
    std::function<void (const juce::var& page)> onPageShown;

    // The light period in blocks for a device rate and block size: 50 ms rounded to whole blocks,
    // never below one block. The refresh counts frames: one comes every period's worth of frames
    // (the period times that block size), whatever the blocks' sizes in between.
    void setLightPeriod (double sampleRate, int blockSize) noexcept;
    int getLightPeriod() const noexcept { return lightPeriod.load(); }

    // Shows the settings' pageNo on the controller: page buttons, box records, pad colours.
    void pushColours();
    // A page button: the controller and the settings move to page 0-7 (others are ignored).
    void showPage (int newPage);
    // Back to a known device and display state (refreshDevice).
    void refreshController();

    // Audio thread, every block of numSamples frames: the periodic light refresh.
    void refreshLights (int numSamples) noexcept;
    // Recomputes groupStates from the players; updates the group lights when one changed.
    void process (const PlayerActivity& activity) noexcept;
    // Stop boxes and top-row buttons from groupStates.
    void updateGroupLights() noexcept;

    // The page the controller shows (0-7).
    std::atomic<int> page { 0 };

private:
    int currentPage() const noexcept;
    void refreshFlags (const PlayerActivity& activity) noexcept;
    void updateDeviceMode (LaunchpadOut::Mode mode) noexcept;

    Context& context;
    juce::ValueTree& settings;
    BoxStateTable& boxStates;
    LaunchpadOut& lights;

    std::atomic<int> lightPeriod { 10 };        // message-write (prepareToPlay), audio-read
    std::atomic<int> lightPeriodFrames { 5120 }; // message-write (prepareToPlay), audio-read
    long long framesSinceRefresh = 0;            // audio thread
    bool refreshDue = false;             // audio thread: a refresh skipped for a busy lock or player
    PlayerActivity activity;             // audio thread, reused each refresh
    // Per page: stop boxes whose group has a stop pending; they flash (under the light lock).
    std::array<std::bitset<numPads>, numPages> stopFlashPads {};
};
