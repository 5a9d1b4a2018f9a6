# JUCE's timer thread calls a timer the moment its own countdown runs out, so timers that run at
# related rates (the grid every 50 ms, the transport bar every 100 ms, the tempo and left tool bars
# every 200 ms) each wake the message thread, and the timer thread, on their own even when they are
# due within a few milliseconds of each other. Here a timer that is due within a small slack of one
# being called (an eighth of its interval, at most 10 ms) is called in the same batch, a little
# early, and counts its next interval from there: timers with related intervals fall into step
# after their first shared batch and stay there. No timer is called more often than its interval
# allows beyond that slack, and a timer that is due is never held back.

vb_juce_read(timer juce_events timers/juce_Timer.cpp)

vb_replace_once(timer
"            auto& first = timers.front();

            if (first.countdownMs > 0)
                break;
"
"            auto& first = timers.front();

            if (first.countdownMs > batchSlackMs (*first.timer))
                break;
")

vb_replace_once(timer
"    static void add (Timer* tim) noexcept
    {"
"    // How early a timer may be called to share a batch with one that is due.
    static int batchSlackMs (const Timer& t) noexcept
    {
        return jmin (t.timerPeriodMs / 8, 10);
    }

    static void add (Timer* tim) noexcept
    {")

# At the end of a batch the message thread tells the timer thread that the batch was handled while
# it still holds the timers' lock: the timer thread wakes only to wait for that lock, and the message
# thread then has to hand the lock over through the kernel (a priority-inheriting lock), a second
# switch between the threads every batch. The batch now lets go of the lock first.
vb_replace_once(timer
"        const LockType::ScopedLockType sl (lock);

        while (! timers.empty())
        {
            auto& first = timers.front();
"
"        {
        const LockType::ScopedLockType sl (lock);

        while (! timers.empty())
        {
            auto& first = timers.front();
")

vb_replace_once(timer
"                break;
        }

        callbackArrived.signal();
    }"
"                break;
        }
        }

        callbackArrived.signal();
    }")

# A batch also woke the timer thread's own wait each time it put a called timer back in the queue,
# so that the thread would work out its next wait again. The thread is not in that wait during a
# batch: it waits for the batch to end and works out its next wait then anyway. The wake only made
# it go round its loop once more, a second wake-up of the thread for every batch. Timers started or
# reset from a callback still wake it, as before.
vb_replace_once(timer
"            shuffleTimerBackInQueue (0);
            notify();
"
"            shuffleTimerBackInQueue (0);
")

vb_juce_write_patched(timer)
