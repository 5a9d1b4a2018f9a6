// What wakes the message thread when nothing happens: timers that run at related intervals share
// their wake-ups, and the desktop does not poll the display for the pointer where the windows' own
// events already report it or where it is over none of the program's windows. The loop that sleeps
// until something wakes it handles what woke it in the same call, and what the message thread posts
// while it handles messages is handled in the same round, without waking it again.
#include "common/GuiHarness.h"
#include "platform/MessageThreadWake.h"
#include <gtest/gtest.h>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace juce
{
// The framework's own message dispatch: handles what is ready, or (unless told to return) sleeps
// until something is and handles it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
struct CountingTimer final : juce::Timer
{
    explicit CountingTimer (std::function<void()> f) : onTick (std::move (f)) {}
    void timerCallback() override
    {
        last = juce::Time::getMillisecondCounterHiRes();
        if (ticks++ == 0)
            first = last;
        onTick();
    }

    // Whether the timer was called at its interval from its first call to its last, one call lost at
    // most. A process held up for longer than a timer's interval (a loaded machine that leaves it no
    // core) loses calls of that timer: the framework calls a late timer once, and at most once more
    // straight away to catch up, whatever its interval. A faster timer so loses more of its calls
    // than a slower one, and compared with its count, the slower ones' counts seem too high.
    bool keptItsTime (int intervalMs) const { return ticks + 1 >= (int) ((last - first) / intervalMs); }

    std::function<void()> onTick;
    int ticks = 0;
    double first = 0.0, last = 0.0;
};

// Counts the batches timer callbacks run in: the callbacks of one batch run within one message, and
// a call posted from the first of them runs once the batch is over.
struct BatchCounter
{
    void note()
    {
        if (open)
            return;
        open = true;
        ++count;
        juce::MessageManager::callAsync ([this] { open = false; });
    }
    int count = 0;
    bool open = false;
};

// One round of a fast timer at 50 ms and two others, started as startOthers starts them after the
// fast one: counts their calls and the batches (the third timer's calls only when otherInBatches)
// until the fast timer has been called 40 times.
struct TimerRound
{
    int batches = 0, fast = 0, medium = 0, other = 0;
    bool fastKeptItsTime = false;
    double elapsedMs = 0.0;
};

TimerRound measureTimers (const std::function<void (CountingTimer& medium, CountingTimer& other)>& startOthers,
                          bool otherInBatches)
{
    TimerRound round;
    BatchCounter batches;
    auto noteBatch = [&] { batches.note(); };
    CountingTimer fast (noteBatch), medium (noteBatch), other (otherInBatches ? std::function<void()> (noteBatch) : [] {});
    const auto start = juce::Time::getMillisecondCounterHiRes();
    fast.startTimer (50);
    startOthers (medium, other);
    vbtest::pumpUntil ([&] { return fast.ticks >= 40; }, 20000);
    round.elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
    fast.stopTimer();
    medium.stopTimer();
    other.stopTimer();
    vbtest::pumpMessages (20); // the last batch's posted call
    round.batches = batches.count;
    round.fast = fast.ticks;
    round.medium = medium.ticks;
    round.other = other.ticks;
    round.fastKeptItsTime = fast.keptItsTime (50);
    return round;
}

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
// own rate, and never more often than its interval allows, however late the calls come. A machine
// so loaded that the process is held up for longer than the slack in the middle of a batch can put
// a timer out of step, and one that holds it up for longer than the fastest interval makes the
// fastest timer lose calls: the measurement is then taken again (without batches every round has
// about 65 batches for 40 calls of the fastest timer).
TEST (TimerBatches, TimersAtRelatedIntervalsShareTheirWakeUps)
{
    const auto startOthers = [] (CountingTimer& medium, CountingTimer& slow)
    {
        juce::Thread::sleep (3);
        medium.startTimer (100);
        juce::Thread::sleep (4);
        slow.startTimer (200);
    };
    TimerRound round;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        round = measureTimers (startOthers, true);
        // In every round, however late the calls came: called early to join a batch, a timer counts
        // its interval from there, so it never gets more calls than its interval allows.
        EXPECT_LE (round.medium, (int) (round.elapsedMs / 100) + 2);
        EXPECT_LE (round.other, (int) (round.elapsedMs / 200) + 2);
        // At most one batch of their own for the slower timers before they fall into step.
        if (round.fastKeptItsTime && round.batches <= round.fast + 2)
            break;
    }
    ASSERT_GE (round.fast, 40);
    EXPECT_LE (round.batches, round.fast + 2) << round.medium << " and " << round.other << " calls of the slower timers";
    EXPECT_NEAR (round.medium, round.fast / 2, 2);
    EXPECT_NEAR (round.other, round.fast / 4, 2);
}

// A timer at twice another's interval, started at any point of the other's interval (beyond the
// slack of a few milliseconds), falls into step with it at their first chance: once early by up
// to half the shorter interval, then in the same batches. A timer at an unrelated interval is not
// pulled along: it is called at its own rate.
TEST (TimerBatches, TimersStartedOutOfStepFallIntoStepWhereTheirIntervalsAreRelated)
{
    for (const int offsetMs : { 20, 30, 45 })
    {
        SCOPED_TRACE (offsetMs);
        const auto startOthers = [offsetMs] (CountingTimer& medium, CountingTimer& unrelated)
        {
            unrelated.startTimer (70);
            vbtest::pumpMessages (offsetMs);
            medium.startTimer (100);
        };
        // A process held up for longer than the fastest interval loses calls: the measurement is
        // then taken again.
        TimerRound round;
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            round = measureTimers (startOthers, false);
            EXPECT_LE (round.other, (int) (round.elapsedMs / 70.0) + 1);
            if (round.fastKeptItsTime)
                break;
        }
        ASSERT_GE (round.fast, 40);
        // Out of step, every call of the slower timer would be a batch of its own (some 60).
        EXPECT_LE (round.batches, round.fast + 2) << round.medium << " calls of the slower timer";
        EXPECT_NEAR (round.medium, round.fast / 2, 2);
        EXPECT_GE (round.other, (int) (round.elapsedMs / 70.0) - 3);
    }
}

// The grid at 50 ms and the level meter at 33 ms, and the transport bar at 100 ms started when the
// meter is called two thirds into the grid's interval: its calls fall due a millisecond after the
// meter's, and three meter intervals (99 ms) come within its slack of its own, so it could follow
// the meter's batches rather than the grid's (the meter ahead of it in the queue kept it out of
// them) and paint in wake-ups of its own. It is called in the grid's batches from its second call.
TEST (TimerBatches, ATimerFollowsARelatedIntervalRatherThanANearOne)
{
    struct Round
    {
        int gridTicks = 0, mediumTicks = 0, mediumApart = 0;
        bool gridKeptItsTime = false;
    };
    auto measure = [] (int startAtMeterCall)
    {
        Round round;
        BatchCounter batches;
        int gridBatch = -1;
        CountingTimer grid ([&] { batches.note(); gridBatch = batches.count; }), medium ({});
        CountingTimer meter ([&] {
            batches.note();
            if (meter.ticks == startAtMeterCall)
                medium.startTimer (100);
        });
        medium.onTick = [&] {
            batches.note();
            // A batch calls its timers in the order they fell due: the grid may come after.
            juce::MessageManager::callAsync ([&, mine = batches.count] {
                if (gridBatch != mine)
                    ++round.mediumApart;
            });
        };
        grid.startTimer (50);
        meter.startTimer (33);
        vbtest::pumpUntil ([&] { return grid.ticks >= 60; }, 20000);
        grid.stopTimer();
        medium.stopTimer();
        meter.stopTimer();
        vbtest::pumpMessages (20);
        round.gridTicks = grid.ticks;
        round.mediumTicks = medium.ticks;
        round.gridKeptItsTime = grid.keptItsTime (50);
        return round;
    };

    for (const int startAtMeterCall : { 2, 5 })
    {
        SCOPED_TRACE (startAtMeterCall);
        // A machine so loaded that the message thread is held up beyond a timer's slack can put it
        // out of step for a call or two, and one that holds it up beyond the grid's interval makes
        // the grid lose calls: the measurement is then taken again (out of step, nearly every call
        // of the slower timer comes in a batch of its own).
        Round round;
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            round = measure (startAtMeterCall);
            if (round.mediumApart <= 1 && round.gridKeptItsTime)
                break;
        }
        ASSERT_GE (round.gridTicks, 60);
        EXPECT_NEAR (round.mediumTicks, round.gridTicks / 2, 2);
        EXPECT_LE (round.mediumApart, 1) << "of " << round.mediumTicks << " calls";
    }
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

// The program's own loop (the one that may sleep) sleeps and handles what woke it in one call:
// a message posted from another thread, or data on a descriptor the loop watches. The loop that must
// not sleep (the one tests and modal waits use) returns at once when nothing is ready.
TEST (MessageLoop, ASleepingLoopHandlesWhatWokeItAndALookingLoopReturnsAtOnce)
{
    int ends[2] = { -1, -1 };
    ASSERT_EQ (::pipe (ends), 0);
    int reads = 0;
    juce::LinuxEventLoop::registerFdCallback (ends[0], [&] (int fd)
                                              {
                                                  char byte = 0;
                                                  if (::read (fd, &byte, 1) == 1)
                                                      ++reads;
                                              });
    vbtest::pumpMessages (50); // whatever start-up left waiting

    struct Case
    {
        const char* name;
        std::function<void()> wake; // from another thread, after the loop has gone to sleep
        std::function<bool()> handled;
    };
    bool ran = false;
    const Case cases[] = {
        { "a message", [&] { juce::MessageManager::callAsync ([&] { ran = true; }); }, [&] { return ran; } },
        { "data on a watched descriptor", [&] { (void) ::write (ends[1], "x", 1); }, [&] { return reads == 1; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::thread waker ([&]
                           {
                               std::this_thread::sleep_for (std::chrono::milliseconds (50));
                               c.wake();
                           });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE (juce::dispatchNextMessageOnSystemQueue (false));
        EXPECT_TRUE (c.handled());
        EXPECT_GE (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (40)); // it slept
        waker.join();
    }

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE (juce::dispatchNextMessageOnSystemQueue (true));
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (500));

    juce::LinuxEventLoop::unregisterFdCallback (ends[0]);
    ::close (ends[0]);
    ::close (ends[1]);
}

// A message posted by the message thread while it handles messages is handled in the same round.
// A loop run from inside a message (as a modal dialog runs one) still handles a message posted
// just before it started, at once, not only when something else happens to wake it.
TEST (MessageLoop, MessagesPostedWhileHandlingMessagesAreHandledInTheSameRoundAndByLoopsRunInside)
{
    vbtest::pumpMessages (50); // whatever start-up left waiting

    std::vector<int> order;
    juce::MessageManager::callAsync ([&]
                                     {
                                         order.push_back (1);
                                         juce::MessageManager::callAsync ([&] { order.push_back (2); });
                                     });
    EXPECT_TRUE (juce::dispatchNextMessageOnSystemQueue (true));
    EXPECT_EQ (order, (std::vector<int> { 1, 2 }));

    bool posted = false, handledInside = false;
    juce::MessageManager::callAsync ([&]
                                     {
                                         juce::MessageManager::callAsync ([&] { posted = true; });
                                         for (int i = 0; i < 10 && ! posted; ++i)
                                             juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
                                         handledInside = posted;
                                     });
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return posted; }, 2000));
    EXPECT_TRUE (handledInside);
}

namespace
{
// A pipe whose read end the loop watches; its callback reads what is there and counts its calls.
struct WatchedPipe
{
    explicit WatchedPipe (std::function<void()> inCall = {}) : onCall (std::move (inCall))
    {
        if (::pipe2 (ends, O_NONBLOCK | O_CLOEXEC) != 0)
            return;
        juce::LinuxEventLoop::registerFdCallback (ends[0], [this] (int fd)
                                                  {
                                                      char bytes[16];
                                                      while (::read (fd, bytes, sizeof (bytes)) > 0) {}
                                                      ++calls;
                                                      if (onCall)
                                                          onCall();
                                                  });
        watched = true;
    }

    ~WatchedPipe()
    {
        unwatch();
        ::close (ends[0]);
        ::close (ends[1]);
    }

    void unwatch()
    {
        if (std::exchange (watched, false))
            juce::LinuxEventLoop::unregisterFdCallback (ends[0]);
    }

    void makeReady() const { (void) ::write (ends[1], "x", 1); }

    int ends[2] = { -1, -1 };
    bool watched = false;
    std::atomic<int> calls { 0 };
    std::function<void()> onCall;
};

bool waitFor (const std::atomic<bool>& flag, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! flag && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    return flag;
}
} // namespace

// A callback unregistered while its descriptor is ready is never called again, however the round
// that found it ready goes on: unregistered by a callback earlier in the round, on another thread
// while the message thread is inside an earlier callback of the round (as a host removes a plug-in
// instance while the instance's message thread is held by the host's lock), or by itself. Once
// unregistering returns on another thread, a call in progress has ended.
TEST (MessageLoop, AnUnregisteredCallbackIsNeverCalledAgainAndUnregisteringWaitsForACallInProgress)
{
    vbtest::pumpMessages (50); // whatever start-up left waiting

    {
        SCOPED_TRACE ("unregistered by an earlier callback of the round");
        WatchedPipe first, later;
        first.onCall = [&] { later.unwatch(); };
        ASSERT_LT (first.ends[0], later.ends[0]) << "the loop calls the lower descriptor first";
        first.makeReady();
        later.makeReady();
        EXPECT_TRUE (juce::dispatchNextMessageOnSystemQueue (true));
        EXPECT_EQ (first.calls, 1);
        EXPECT_EQ (later.calls, 0);
    }
    {
        SCOPED_TRACE ("unregistered on another thread while an earlier callback of the round runs");
        std::atomic<bool> inFirst { false }, laterGone { false };
        WatchedPipe first, later;
        first.onCall = [&] {
            inFirst = true;
            waitFor (laterGone); // unregistering the later one does not wait for this call
        };
        ASSERT_LT (first.ends[0], later.ends[0]);
        first.makeReady();
        later.makeReady();
        std::thread remover ([&] {
            if (waitFor (inFirst))
                later.unwatch();
            laterGone = true;
        });
        EXPECT_TRUE (juce::dispatchNextMessageOnSystemQueue (true));
        remover.join();
        EXPECT_EQ (first.calls, 1);
        EXPECT_EQ (later.calls, 0);
    }
    {
        SCOPED_TRACE ("unregistered on another thread during its own call");
        std::atomic<bool> inCall { false }, callEnded { false }, endedBeforeReturn { false };
        WatchedPipe pipe ([&] {
            inCall = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            callEnded = true;
        });
        pipe.makeReady();
        std::thread remover ([&] {
            if (waitFor (inCall))
                pipe.unwatch();
            endedBeforeReturn = callEnded.load();
        });
        EXPECT_TRUE (juce::dispatchNextMessageOnSystemQueue (true));
        remover.join();
        EXPECT_TRUE (endedBeforeReturn);
        pipe.makeReady();
        EXPECT_FALSE (juce::dispatchNextMessageOnSystemQueue (true));
        EXPECT_EQ (pipe.calls, 1);
    }
    {
        SCOPED_TRACE ("unregistered by itself");
        WatchedPipe pipe;
        pipe.onCall = [&] { pipe.unwatch(); };
        pipe.makeReady();
        EXPECT_TRUE (juce::dispatchNextMessageOnSystemQueue (true));
        pipe.makeReady();
        EXPECT_FALSE (juce::dispatchNextMessageOnSystemQueue (true));
        EXPECT_EQ (pipe.calls, 1);
    }
}

// A loop run from inside a callback (as a modal dialog runs one) handles what is ready then, and
// the outer round then goes on with the list it found: it calls each of the others once more (the
// read finds the pipe empty by then), and nothing it did not find.
TEST (MessageLoop, ALoopRunInsideACallbackLeavesTheOuterRoundIntact)
{
    vbtest::pumpMessages (50);
    WatchedPipe first ([] { juce::dispatchNextMessageOnSystemQueue (true); }), second, third;
    ASSERT_LT (first.ends[0], second.ends[0]);
    ASSERT_LT (second.ends[0], third.ends[0]);
    first.makeReady();
    second.makeReady();
    third.makeReady();
    EXPECT_TRUE (juce::dispatchNextMessageOnSystemQueue (true));
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 2);
    EXPECT_EQ (third.calls, 2);
}

// Wakes destroyed on another thread while the message thread handles their wake-ups, as a host
// removes a plug-in instance on its own thread while the instance's audio thread wakes its message
// thread: once a wake's destructor has returned, its onWake is neither running nor called again.
// Batches of wakes are woken at once, so the message thread finds many ready in a round while the
// other thread destroys them one after another.
TEST (MessageThreadWake, AWakeDestroyedOnAnotherThreadIsNeverCalledAfterwards)
{
    constexpr int batch = 48;
    std::atomic<int> calls { 0 }, lateCalls { 0 };
    for (int round = 0; round < 40; ++round)
    {
        std::array<std::atomic<bool>, batch> gone {};
        std::array<std::unique_ptr<platform::MessageThreadWake>, batch> wakes;
        for (int i = 0; i < batch; ++i)
        {
            wakes[(size_t) i] = std::make_unique<platform::MessageThreadWake> ([&, i] {
                // Late: called after the destructor returned, or still running when it did.
                if (gone[(size_t) i])
                    ++lateCalls;
                ++calls;
                std::this_thread::sleep_for (std::chrono::microseconds (50)); // a call takes a while
                if (gone[(size_t) i])
                    ++lateCalls;
            });
            ASSERT_TRUE (wakes[(size_t) i]->isWatched());
        }

        std::atomic<bool> done { false };
        std::thread remover ([&] {
            for (auto& wake : wakes)
                wake->wake();
            for (int i = 0; i < batch; ++i)
            {
                if (i % 8 == round % 8)
                    std::this_thread::sleep_for (std::chrono::microseconds (50 + 30 * (round % 5)));
                wakes[(size_t) i].reset();
                gone[(size_t) i] = true;
            }
            done = true;
        });
        while (! done)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::yield();
        remover.join();
        juce::dispatchNextMessageOnSystemQueue (true);
    }
    EXPECT_GT (calls, 0) << "the wakes reached the message thread";
    EXPECT_EQ (lateCalls, 0);
}

// The loop keeps its descriptors in an epoll set, which refuses a regular file; poll reports a
// regular file as always readable, and so must the loop once such a file is watched, while the
// descriptors it watched before still wake it. (The loop waits with poll from then on, so this runs
// last among the loop's tests.)
TEST (MessageLoop, ADescriptorTheSetRefusesIsWatchedAsPollWatchesIt)
{
    int ends[2] = { -1, -1 };
    ASSERT_EQ (::pipe (ends), 0);
    int pipeReads = 0, fileCalls = 0;
    juce::LinuxEventLoop::registerFdCallback (ends[0], [&] (int fd)
                                              {
                                                  char byte = 0;
                                                  if (::read (fd, &byte, 1) == 1)
                                                      ++pipeReads;
                                              });
    const juce::TemporaryFile file;
    ASSERT_TRUE (file.getFile().replaceWithText ("x"));
    const int fileFd = ::open (file.getFile().getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (fileFd, 0);
    juce::LinuxEventLoop::registerFdCallback (fileFd, [&] (int) { ++fileCalls; });

    (void) ::write (ends[1], "x", 1);
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return pipeReads == 1 && fileCalls > 0; }, 2000));

    juce::LinuxEventLoop::unregisterFdCallback (fileFd);
    juce::LinuxEventLoop::unregisterFdCallback (ends[0]);
    ::close (fileFd);
    ::close (ends[0]);
    ::close (ends[1]);
}
