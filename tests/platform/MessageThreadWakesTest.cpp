// What wakes the message thread when nothing happens: timers that run at related intervals share
// their wake-ups, and the desktop does not poll the display for the pointer where the windows' own
// events already report it or where it is over none of the program's windows.
#include "common/GuiHarness.h"
#include <gtest/gtest.h>
#include <fstream>
#include <string>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// How often this thread has given up the processor of its own accord: its wake-ups.
long voluntarySwitches()
{
    std::ifstream status ("/proc/thread-self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
            return std::stol (line.substr (line.find (':') + 1));
    return -1;
}

// Runs the message loop as the program does, sleeping until something arrives, for the given time;
// returns the wake-ups it took.
long restAndCountWakes (int milliseconds)
{
    bool done = false;
    juce::Timer::callAfterDelay (milliseconds, [&done] { done = true; });
    const long before = voluntarySwitches();
    while (! done)
        juce::dispatchNextMessageOnSystemQueue (false);
    return voluntarySwitches() - before;
}

struct CountingTimer final : juce::Timer
{
    explicit CountingTimer (std::function<void()> f) : onTick (std::move (f)) {}
    void timerCallback() override
    {
        ++ticks;
        onTick();
    }
    std::function<void()> onTick;
    int ticks = 0;
};

struct MoveListener final : juce::MouseListener
{
    void mouseMove (const juce::MouseEvent& e) override
    {
        ++moves;
        last = e.getScreenPosition();
    }
    int moves = 0;
    juce::Point<int> last;
};
} // namespace

// Three timers at 50, 100 and 200 ms, started a few milliseconds apart as components starting on
// different events are: after their first shared batch the slower two are called in the 50 ms
// timer's batches, so the message thread wakes for the fastest alone. Each is still called at its
// own rate.
TEST (TimerBatches, TimersAtRelatedIntervalsShareTheirWakeUps)
{
    int batches = 0;
    bool batchOpen = false;
    // Timer callbacks that run in one batch run within one message; a call posted from the first of
    // them runs once the batch is over.
    auto noteBatch = [&]
    {
        if (batchOpen)
            return;
        batchOpen = true;
        ++batches;
        juce::MessageManager::callAsync ([&batchOpen] { batchOpen = false; });
    };
    CountingTimer fast (noteBatch), medium (noteBatch), slow (noteBatch);
    fast.startTimer (50);
    juce::Thread::sleep (3);
    medium.startTimer (100);
    juce::Thread::sleep (4);
    slow.startTimer (200);

    ASSERT_TRUE (vbtest::pumpUntil ([&] { return fast.ticks >= 40; }, 20000));
    const int fastTicks = fast.ticks;
    fast.stopTimer();
    medium.stopTimer();
    slow.stopTimer();

    // At most one batch of their own for the slower timers before they fall into step.
    EXPECT_LE (batches, fastTicks + 2) << medium.ticks << " and " << slow.ticks << " calls of the slower timers";
    EXPECT_NEAR (medium.ticks, fastTicks / 2, 2);
    EXPECT_NEAR (slow.ticks, fastTicks / 4, 2);
}

// A window with a text field on it (every juce::TextEditor listens to the whole desktop's mouse):
// with the pointer over none of the program's windows, and with it resting over the window, the
// message thread sleeps; moves over the window still reach the desktop's listeners from the
// window's own events.
TEST (PointerPoll, TheDesktopDoesNotPollWhereTheWindowsReportThePointerOrWhereThereIsNoWindow)
{
    vbtest::tolerateBareXServer();
    juce::Component window;
    juce::TextEditor field;
    window.setSize (300, 200);
    field.setBounds (20, 20, 200, 24);
    window.addAndMakeVisible (field);
    window.setTopLeftPosition (100, 100);
    window.addToDesktop (0);
    window.setVisible (true);
    MoveListener listener;
    juce::Desktop::getInstance().addGlobalMouseListener (&listener);

    auto& desktop = juce::Desktop::getInstance();
    ASSERT_TRUE (vbtest::movePointerOnDisplay (900, 700)); // over no window
    vbtest::pumpMessages (500);
    EXPECT_LE (restAndCountWakes (1500), 8) << "the desktop polled the pointer over no window";

    ASSERT_TRUE (vbtest::movePointerOnDisplay (250, 250)); // over the window
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return desktop.getMainMouseSource().getComponentUnderMouse() == &window; }));
    vbtest::pumpMessages (500);
    EXPECT_LE (restAndCountWakes (1500), 8) << "the desktop polled the pointer over the window";

    const int moves = listener.moves;
    ASSERT_TRUE (vbtest::movePointerOnDisplay (260, 240));
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return listener.moves > moves && listener.last == juce::Point<int> (260, 240); }))
        << listener.moves << " " << moves << " " << listener.last.toString() << " " << desktop.getMousePosition().toString();

    // The pointer leaves the window.
    ASSERT_TRUE (vbtest::movePointerOnDisplay (900, 700));
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return desktop.getMainMouseSource().getComponentUnderMouse() == nullptr; }));

    desktop.removeGlobalMouseListener (&listener);
    window.removeFromDesktop();
}
