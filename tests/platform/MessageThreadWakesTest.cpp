// What wakes the message thread when nothing happens: timers that run at related intervals share
// their wake-ups, and the desktop does not poll the display for the pointer where the windows' own
// events already report it or where it is over none of the program's windows.
#include "common/GuiHarness.h"
#include <gtest/gtest.h>

namespace
{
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

// Whether juce::Desktop's pointer poll runs. The desktop is a timer by private inheritance; a C-style
// cast reaches an inaccessible base, which is all this needs.
bool desktopPolls()
{
    return ((juce::Timer*) &juce::Desktop::getInstance())->isTimerRunning();
}

bool desktopRestsFor (int milliseconds)
{
    if (! vbtest::pumpUntil ([] { return ! desktopPolls(); }, 2000))
        return false;
    return ! vbtest::pumpUntil (desktopPolls, milliseconds);
}
} // namespace

// Three timers at 50, 100 and 200 ms, started a few milliseconds apart as components starting on
// different events are: after their first shared batch the slower two are called in the 50 ms
// timer's batches, so the message thread wakes for the fastest alone. Each is still called at its
// own rate. A machine so loaded that the message thread is held up for longer than the slack in the
// middle of a batch can put a timer out of step: the measurement is then taken again (without
// batches every round has about 65 batches for 40 calls of the fastest timer).
TEST (TimerBatches, TimersAtRelatedIntervalsShareTheirWakeUps)
{
    struct Round
    {
        int batches = 0, fast = 0, medium = 0, slow = 0;
    };
    auto measure = []
    {
        Round round;
        bool batchOpen = false;
        // Timer callbacks that run in one batch run within one message; a call posted from the
        // first of them runs once the batch is over.
        auto noteBatch = [&]
        {
            if (batchOpen)
                return;
            batchOpen = true;
            ++round.batches;
            juce::MessageManager::callAsync ([&batchOpen] { batchOpen = false; });
        };
        CountingTimer fast (noteBatch), medium (noteBatch), slow (noteBatch);
        fast.startTimer (50);
        juce::Thread::sleep (3);
        medium.startTimer (100);
        juce::Thread::sleep (4);
        slow.startTimer (200);
        vbtest::pumpUntil ([&] { return fast.ticks >= 40; }, 20000);
        fast.stopTimer();
        medium.stopTimer();
        slow.stopTimer();
        vbtest::pumpMessages (20); // the last batch's posted call
        round.fast = fast.ticks;
        round.medium = medium.ticks;
        round.slow = slow.ticks;
        return round;
    };

    Round round;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        round = measure();
        // At most one batch of their own for the slower timers before they fall into step.
        if (round.batches <= round.fast + 2)
            break;
    }
    ASSERT_GE (round.fast, 40);
    EXPECT_LE (round.batches, round.fast + 2) << round.medium << " and " << round.slow << " calls of the slower timers";
    EXPECT_NEAR (round.medium, round.fast / 2, 2);
    EXPECT_NEAR (round.slow, round.fast / 4, 2);
}

// A window with a text field on it (every juce::TextEditor listens to the whole desktop's mouse):
// with the pointer over none of the program's windows, and with it resting over the window, the
// desktop does not poll the display; moves over the window still reach the desktop's listeners from
// the window's own events, and the poll comes back when the pointer leaves the window.
TEST (PointerPoll, TheDesktopDoesNotPollWhereTheWindowsReportThePointerOrWhereThereIsNoWindow)
{
    vbtest::tolerateBareXServer();
    juce::Component window;
    juce::TextEditor field;
    window.setSize (300, 200);
    field.setBounds (20, 20, 200, 24);
    window.addAndMakeVisible (field);
    window.setTopLeftPosition (900, 40);
    window.addToDesktop (0);
    window.setVisible (true);
    MoveListener listener;
    auto& desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener (&listener);

    ASSERT_TRUE (vbtest::movePointerOnDisplay (1270, 1010)); // over no window
    EXPECT_TRUE (desktopRestsFor (500)) << "the desktop polled the pointer over no window";

    ASSERT_TRUE (vbtest::movePointerOnDisplay (1050, 190)); // over the window
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return desktop.getMainMouseSource().getComponentUnderMouse() == &window; }));
    EXPECT_TRUE (desktopRestsFor (500)) << "the desktop polled the pointer over the window";

    const int moves = listener.moves;
    ASSERT_TRUE (vbtest::movePointerOnDisplay (1060, 180));
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return listener.moves > moves && listener.last == juce::Point<int> (1060, 180); }));

    // The pointer leaves the window: the poll looks once more, finds no window there and rests.
    ASSERT_TRUE (vbtest::movePointerOnDisplay (1270, 1010));
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return desktop.getMainMouseSource().getComponentUnderMouse() == nullptr && desktopPolls(); }));
    EXPECT_TRUE (desktopRestsFor (500));

    desktop.removeGlobalMouseListener (&listener);
    window.removeFromDesktop();
}

// The pointer comes onto a window while the program waits for a reply from the display (here, for
// where the pointer is): the window's events are read into the X library's own queue on the way,
// where the event loop, which only looks at the connection when data arrives, would leave them.
// They are handled all the same, as a click that comes while a paint is being sent must be.
TEST (XEvents, EventsReadWhileWaitingForAReplyAreStillHandled)
{
    vbtest::tolerateBareXServer();
    juce::Component window;
    window.setSize (300, 200);
    window.setTopLeftPosition (400, 300);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (vbtest::movePointerOnDisplay (1270, 1010));
    vbtest::pumpMessages (300);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    ASSERT_EQ (source.getComponentUnderMouse(), nullptr);

    // The display has sent the window's enter and move before the warp's connection closed.
    ASSERT_TRUE (vbtest::movePointerOnDisplay (550, 400));
    EXPECT_EQ (juce::Desktop::getMousePosition(), juce::Point<int> (550, 400));
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return source.getComponentUnderMouse() == &window; }, 2000));

    window.removeFromDesktop();
}
