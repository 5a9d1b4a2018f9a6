#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include "tqgui/components/PointerActivity.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <initializer_list>
#include <vector>

class AudioActivity;

// How a tool bar's timer spends a quiet program. While what the bar shows can move it ticks at the
// rate it was started at; once the bar reports that it has settled (nothing plays and its display
// has caught up) it drops to idleIntervalMs, and it comes back to its own rate at once when the
// audio starts, the pointer moves over the bar, or one of the settings the bar shows changes. The
// slow tick stays as a safety net: whatever a missed wake leaves behind is shown within a second.
//
// A timer that is not running (a bar its owner stopped) is never started here. Message thread only.
class ToolBarPace : private juce::ValueTree::Listener
{
public:
    static constexpr int idleIntervalMs = 1000;

    // watchedKeys: the settings whose change the bar shows at its next tick.
    ToolBarPace (juce::Timer& timer, juce::Component& bar, AudioActivity& activity, juce::ValueTree settings,
                 std::initializer_list<juce::Identifier> watchedKeys);
    ~ToolBarPace() override;

    // The end of every tick: settled when nothing the bar shows can change until one of the events
    // above. Ignored while the audio plays.
    void tickEnded (bool settled);
    // Back to the bar's own rate, if its timer runs.
    void wake();

    bool isIdle() const { return timer.isTimerRunning() && timer.getTimerInterval() == idleIntervalMs; }
    bool isAudioActive() const;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    juce::Timer& timer;
    juce::Component& bar;
    AudioActivity& activity;
    juce::ValueTree settings;
    std::vector<juce::Identifier> keys;
    tq::PointerActivity pointer;
    int activeIntervalMs = 0; // the rate the owner started the timer at, learnt when it idles
    int startedSubscription = -1;
};
