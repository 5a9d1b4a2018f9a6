#pragma once

#include <juce_events/juce_events.h>
#include <functional>

// A call made once after a delay on the message thread, by a timer its owner holds: destroying the
// owner cancels it (unlike juce::Timer::callAfterDelay, whose call lives on until it fires).
class DelayedCall : private juce::Timer
{
public:
    ~DelayedCall() override { stopTimer(); }

    // Replaces a call still waiting.
    void start (int delayMs, std::function<void()> fn)
    {
        call = std::move (fn);
        startTimer (delayMs);
    }

    void cancel()
    {
        stopTimer();
        call = nullptr;
    }

private:
    void timerCallback() override
    {
        stopTimer();
        auto fn = std::move (call);
        call = nullptr;
        if (fn)
            fn();
    }

    std::function<void()> call;
};
