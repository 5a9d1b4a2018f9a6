/*
 * Turns what the players are doing into the pad controller's lights and the matching flags of the
 * box state table. On the audio thread, a periodic refresh takes a snapshot of the players,
 * rebuilds the flashing and pulsing flags from it, moves the device's pads to match, then derives
 * one state per group for the stop boxes and top-row buttons. On the message thread, a page change
 * stores the page number first, then redraws buttons and pads, then the group lights. The two
 * sides meet in the light batch, which guards the device updates and the per-page record of
 * flashing stop boxes.
 */
#include "engine/controller/ControllerLightState.h"

#include "engine/controller/LaunchpadOut.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/Palette.h"
#include <cmath>

namespace
{
constexpr int groupButtonLitCode = 7;

bool isPad (int pad) { return juce::isPositiveAndBelow (pad, ControllerLightState::numPads); }

// Settings and the public page field can hold any number, so it is clamped before it indexes a
// per-page array: 9 becomes 7, -1 becomes 0.
int validPage (int value) { return juce::jlimit (0, ControllerLightState::numPages - 1, value); }
} // namespace

ControllerLightState::ControllerLightState (Context& c, LaunchpadOut& l)
    : context (c), settings (c.settings), boxStates (c.boxStateTable), lights (l)
{
}

void ControllerLightState::setLightPeriod (double sampleRate, int blockSize) noexcept
{
    // An unusable rate or block size leaves the previous period in force and avoids a division by
    // zero.
    if (sampleRate <= 0.0 || blockSize <= 0)
        return;
    // std::round takes halves away from zero; a block longer than 0.1 s still refreshes every block.
    lightPeriod = juce::jmax (1, (int) std::round (lightPeriodSeconds * sampleRate / blockSize));
    // At 48000 Hz with blocks of 512, 0.05 * 48000 / 512 is 4.69, which rounds to 5 blocks, or
    // 2560 frames.
    lightPeriodFrames = lightPeriod.load() * blockSize;
}

int ControllerLightState::currentPage() const noexcept
{
    return validPage (page.load());
}

//==============================================================================
void ControllerLightState::pushColours()
{
    // The page comes from the settings, not from the page field, so a caller that changes page
    // must store pageNo before calling this.
    const int colour = (int) settings.getProperty (IDs::ctrlColor);
    const int shown = validPage ((int) settings.getProperty (IDs::pageNo));

    for (int k = 0; k < numPages; ++k)
        boxStates.pageButtonColours[(size_t) k] = k == shown ? colour : 0;
    boxStates.notifyListeners();
    lights.updatePageButtons();

    const auto pageBoxes = context.project[IDs::pages][shown];
    boxStates.updatePage (pageBoxes);
    lights.updateAllPads();
    if (onPageShown)
        onPageShown (pageBoxes);
}

void ControllerLightState::showPage (int newPage)
{
    // A requested page outside 0-7 is dropped, whereas a stored pageNo outside it is clamped when
    // read.
    if (! juce::isPositiveAndBelow (newPage, numPages))
        return;
    // Set before the property, because a ValueTree calls its listeners inside setProperty and they
    // should already find the new page here.
    page = newPage;
    settings.setProperty (IDs::pageNo, newPage, nullptr);
    pushColours();
    // Comes after pushColours because it looks up the stop boxes among the records of the page now
    // shown.
    updateGroupLights();
}

void ControllerLightState::refreshController()
{
    page = validPage ((int) settings.getProperty (IDs::pageNo));

    boxStates.resetRecords();
    for (auto& colour : boxStates.pageButtonColours)
        colour = 0;
    boxStates.notifyListeners();

    pushColours();
    lights.readLaunchpadType();
    lights.resetDevice();
    // pushColours has already sent pads and page buttons, but that was before the device reset, so
    // both are sent again.
    lights.updateAllPads();
    lights.clearGroupButtons();
    lights.updatePageButtons();
    // The stop boxes and group buttons show their group's state again straight away rather than at
    // the group's next change.
    updateGroupLights();
}

//==============================================================================
void ControllerLightState::refreshLights (int numSamples) noexcept
{
    const int period = juce::jmax (1, lightPeriodFrames.load());
    framesSinceRefresh += juce::jmax (0, numSamples);
    if (framesSinceRefresh < period && ! refreshDue)
        return;
    // Keeps the remainder so that refreshes do not drift: with a period of 5120, a count of 5512
    // leaves 392. A retry arriving below the period leaves the count as it is, so the next refresh
    // still falls on schedule.
    framesSinceRefresh %= period;

    activity = {};
    if (readPlayers && ! readPlayers (activity))
    {
        refreshDue = true; // a player is being changed: try again next block
        return;
    }
    if (! lights.tryBeginBatch())
    {
        refreshDue = true; // the message thread is changing the lights: try again next block
        return;
    }
    refreshDue = false;

    // The flags must be rebuilt before the device is compared with them. process comes last, so a
    // stop box whose group turns to stop pending there starts flashing at the following refresh.
    refreshFlags (activity);
    updateDeviceMode (LaunchpadOut::Mode::flashing);
    updateDeviceMode (LaunchpadOut::Mode::pulsing);
    process (activity);

    lights.endBatch();
}

void ControllerLightState::refreshFlags (const PlayerActivity& a) noexcept
{
    const int shown = currentPage();

    for (auto* flags : { &boxStates.pulsing, &boxStates.flashing })
        for (auto& flag : *flags)
            flag = false;

    // A record without a valid pad number is ignored rather than written outside the flag arrays.
    auto set = [] (auto& flags, int pad) {
        if (isPad (pad))
            flags[(size_t) pad] = true;
    };

    for (int r = 0; r < PlayerActivity::numBeatRecords; ++r)
    {
        const auto& record = a.beats[(size_t) r];
        if (record.page != shown)
            continue;
        const auto state = a.beatState (r);
        // A stopping beat goes on pulsing until it is idle, while a stopping loop slot gets no
        // flag below.
        if (state == PlayerActivity::beatWaiting)
            set (boxStates.flashing, record.box);
        else if (state == PlayerActivity::beatPlaying || state == PlayerActivity::beatStopping)
            set (boxStates.pulsing, record.box);
    }

    auto active = [shown] (const PlayerActivity::LoopSlot& s) {
        return s.page == shown && s.state != PlayerActivity::loopIdle && s.state != PlayerActivity::loopStopping;
    };
    for (int g = 0; g < PlayerActivity::numGroups; ++g)
    {
        if (active (a.currentSlots[(size_t) g]))
            set (boxStates.pulsing, a.currentSlots[(size_t) g].slot);
        if (active (a.pendingSlots[(size_t) g]))
            set (boxStates.flashing, a.pendingSlots[(size_t) g].slot);
    }

    const auto& stopPads = stopFlashPads[(size_t) shown];
    for (int pad = 0; pad < numPads; ++pad)
        if (stopPads[(size_t) pad])
            boxStates.flashing[(size_t) pad] = true;
}

// Brings the device's flashing (or pulsing) pads in line with the table's flags: newly flagged pads
// start in their own colour; pads no longer flagged switch to the other mode when flagged for it,
// else return to their static colour.
void ControllerLightState::updateDeviceMode (LaunchpadOut::Mode mode) noexcept
{
    using Mode = LaunchpadOut::Mode;
    const auto other = LaunchpadOut::otherMode (mode);
    const auto& flags = mode == Mode::flashing ? boxStates.flashing : boxStates.pulsing;
    const auto& otherFlags = mode == Mode::flashing ? boxStates.pulsing : boxStates.flashing;

    const auto flagged = mode == Mode::flashing ? boxStates.getFlashingBoxes() : boxStates.getPulsingBoxes();
    for (int pad : flagged)
    {
        if (lights.isPadIn (mode, pad))
            continue;
        lights.clearPad (pad);
        lights.stopMode (other, pad);
        lights.setMode (mode, pad, true);
        lights.sendPad (LaunchpadOut::channelOf (mode), pad, lights.getPadColour (pad));
    }

    // Every flagged pad is in this mode by now, so equal counts mean that no other pad is left in
    // it and the scan can be skipped. With 3 flagged and 4 in the mode, one pad has to leave.
    const int numFlagged = flagged.size();
    if (lights.countIn (mode) == numFlagged)
        return;

    for (int pad = 0; pad < numPads; ++pad)
    {
        if (! lights.isPadIn (mode, pad) || flags[(size_t) pad])
            continue;
        if (otherFlags[(size_t) pad])
        {
            lights.clearPad (pad);
            lights.stopMode (mode, pad);
            // For a pad going from flashing to pulsing, the flashing pass makes the switch here
            // and the pulsing pass then finds it done and sends nothing more.
            if (! lights.isPadIn (other, pad))
            {
                lights.setMode (other, pad, true);
                lights.sendPad (LaunchpadOut::channelOf (other), pad, lights.getPadColour (pad));
            }
        }
        else
        {
            lights.setPadColour (pad, -1);
        }
    }
}

void ControllerLightState::process (const PlayerActivity& a) noexcept
{
    bool changed = false;
    for (int i = 0; i < PlayerActivity::numGroups; ++i)
    {
        // Each group owns two neighbouring beat records: group index 3 reads records 6 and 7.
        const int b1 = a.beatState (2 * i);
        const int b2 = a.beatState (2 * i + 1);
        const int current = a.currentSlots[(size_t) i].state;
        const int pending = a.pendingSlots[(size_t) i].state;

        auto either = [b1, b2] (int s) { return b1 == s || b2 == s; };
        // The first match wins: 0 is idle, 1 running, 2 stop pending. One beat stopping while the
        // other waits counts as running, since the group carries on. If nothing matches, as with
        // one beat waiting and all else idle, -1 keeps the group's previous state.
        int state = -1;
        if (b1 == PlayerActivity::beatIdle && b2 == PlayerActivity::beatIdle && current == PlayerActivity::loopIdle)
            state = 0;
        else if (either (PlayerActivity::beatPlaying)
                 || (either (PlayerActivity::beatStopping) && either (PlayerActivity::beatWaiting))
                 || (current == PlayerActivity::loopActive && pending != PlayerActivity::loopStopping))
            state = 1;
        else if (either (PlayerActivity::beatStopping) || pending == PlayerActivity::loopStopping)
            state = 2;

        // exchange stores the new state and returns the old one, so the lights are redone only
        // after a real change.
        if (state >= 0 && boxStates.groupStates[(size_t) i].exchange (state) != state)
            changed = true;
    }

    if (changed)
        updateGroupLights();
}

void ControllerLightState::updateGroupLights() noexcept
{
    lights.beginBatch(); // re-entrant for the audio thread's refresh, which already holds it
    const int shown = currentPage();
    // Only the shown page's bits are rewritten; another page's bits wait until that page is shown
    // and this runs again.
    auto& stopPads = stopFlashPads[(size_t) shown];

    for (int pad = 0; pad < numPads; ++pad)
    {
        const auto state = boxStates.getPadState (pad);
        // A stop box of no group 1-8 (a damaged document) has no group state: it keeps its light.
        if (state.kind != 3 || state.stopGroup < 1 || state.stopGroup > PlayerActivity::numGroups)
        {
            stopPads.reset ((size_t) pad); // a stop box edited into another kind stops flashing
            continue;
        }

        const int groupState = boxStates.groupStates[(size_t) (state.stopGroup - 1)].load();
        if (groupState == 2)
        {
            stopPads.set ((size_t) pad); // the next refresh makes it flash
            continue;
        }
        stopPads.reset ((size_t) pad);
        lights.recolourPad (pad, LaunchpadOut::paletteCode (groupState == 1 ? stopActivePalettePosition
                                                                             : stopIdlePalettePosition));
    }

    // The top-row buttons follow the groups whatever page is shown.
    for (int i = 0; i < PlayerActivity::numGroups; ++i)
    {
        switch (boxStates.groupStates[(size_t) i].load())
        {
            case 1:
                lights.setGroupButtonColour (i, groupButtonLitCode);
                break;
            case 2:
                lights.setGroupButtonColour (i, 0);
                lights.setGroupButtonFlashing (i, true);
                break;
            case 0:
                lights.setGroupButtonFlashing (i, false);
                lights.setGroupButtonColour (i, 0);
                break;
            default:
                break;
        }
    }
    lights.endBatch();
}
