#include "editor/ToolBarPace.h"

#include "engine/AudioActivity.h"

#include <algorithm>

ToolBarPace::ToolBarPace (juce::Timer& t, juce::Component& b, AudioActivity& a, juce::ValueTree s,
                          std::initializer_list<juce::Identifier> watchedKeys)
    : timer (t), bar (b), activity (a), settings (std::move (s)), keys (watchedKeys)
{
    pointer.onActivity = [this] { wake(); };
    bar.addMouseListener (&pointer, true);
    if (! keys.empty())
        settings.addListener (this);
    startedSubscription = activity.started.subscribe ([this] { wake(); });
}

ToolBarPace::~ToolBarPace()
{
    activity.started.unsubscribe (startedSubscription);
    settings.removeListener (this);
    bar.removeMouseListener (&pointer);
}

bool ToolBarPace::isAudioActive() const
{
    return activity.isActive();
}

void ToolBarPace::tickEnded (bool settled)
{
    if (! timer.isTimerRunning())
        return;
    const int interval = timer.getTimerInterval();
    // A bar that sees the audio running keeps its rate even when its own display stands still: the
    // wake comes only when the audio starts, so it must not idle through a sound.
    if (settled && ! activity.isActive())
    {
        if (interval != idleIntervalMs)
        {
            activeIntervalMs = interval;
            timer.startTimer (idleIntervalMs);
        }
    }
    else if (interval == idleIntervalMs)
    {
        wake();
    }
}

void ToolBarPace::wake()
{
    if (timer.isTimerRunning() && timer.getTimerInterval() == idleIntervalMs && activeIntervalMs > 0)
        timer.startTimer (activeIntervalMs);
}

void ToolBarPace::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& key)
{
    if (tree == settings && std::find (keys.begin(), keys.end(), key) != keys.end())
        wake();
}
