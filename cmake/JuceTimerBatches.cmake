# JUCE's timer thread calls a timer the moment its own countdown runs out, so timers that run at
# related rates (the grid every 50 ms, the transport bar every 100 ms, the tempo and left tool bars
# every 200 ms) each wake the message thread, and the timer thread, on their own even when they are
# due within a few milliseconds of each other. Here a timer that is due within a small slack of one
# being called (an eighth of its interval, at most 10 ms) is called in the same batch, a little
# early, and counts its next interval from there: timers with related intervals fall into step
# after their first shared batch and stay there. Timers whose intervals are whole multiples of one
# another (50, 100 and 200 ms) but started out of step would never come within that slack of each
# other: such a timer is called with the other when it is due within half the shorter interval, once
# early by up to that much, and in step from then on. No timer is called more often than its
# interval allows beyond that, and a timer that is due is never held back.

vb_juce_read(timer juce_events timers/juce_Timer.cpp)

vb_replace_once(timer
"            auto& first = timers.front();

            if (first.countdownMs > 0)
                break;

            auto* timer = first.timer;
            first.countdownMs = timer->timerPeriodMs;
            shuffleTimerBackInQueue (0);
"
"            auto& first = timers[pos];

            if (! batch.takes (*first.timer, first.countdownMs))
            {
                ++pos;
                continue;
            }

            auto* timer = first.timer;
            first.countdownMs = timer->timerPeriodMs;
            shuffleTimerBackInQueue (pos);
            pos = 0;
")

vb_replace_once(timer
"    static void add (Timer* tim) noexcept
    {"
"    // How early a timer may be called to share a batch with one that is due.
    static int batchSlackMs (const Timer& t) noexcept
    {
        return jmin (t.timerPeriodMs / 8, 10);
    }

    // The timers a batch calls: a timer that is not due yet joins within its own slack, or, at an
    // interval that is a whole multiple of that of a timer already taken (or a whole part of it),
    // within half the shorter of the two. The whole queue is looked at, again after each timer
    // taken: a timer due later than one that stays out may still join at a related interval (the
    // transport bar's 100 ms behind the meter's 33 ms, in a batch of the grid's 50 ms: stopping at
    // the meter left the transport bar to follow the meter's batches, whose three intervals come
    // within its slack of its own, and to paint in wake-ups of its own).
    struct Batch
    {
        bool takes (const Timer& t, int countdownMs) noexcept
        {
            const auto p = t.timerPeriodMs;
            bool joins = countdownMs <= batchSlackMs (t);

            for (int i = 0; i < numTaken && ! joins; ++i)
            {
                const auto q = periods[i];
                joins = p > 0 && q > 0 && (p % q == 0 || q % p == 0) && countdownMs <= jmin (p, q) / 2;
            }

            if (joins && numTaken < (int) std::size (periods))
                periods[numTaken++] = p;

            return joins;
        }

        int periods[8] {};
        int numTaken = 0;
    };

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
            auto& first = timers[pos];
"
"        {
        const LockType::ScopedLockType sl (lock);
        Batch batch;

        for (size_t pos = 0; pos < timers.size();)
        {
            auto& first = timers[pos];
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
"            shuffleTimerBackInQueue (pos);
            pos = 0;
            notify();
"
"            shuffleTimerBackInQueue (pos);
            pos = 0;
")

# The timer thread posts a batch and then waited for the message thread to say that the batch was
# handled, only to work out how long to sleep until the next timer is due. That told it nothing it
# could not know before: once a batch has been handled, every timer it called is due again one
# interval later and the others as before. The thread now works that out as it posts the batch
# and sleeps until then; the batch's end no longer wakes it (a wake-up of the timer thread, and a
# switch away from the message thread, for every batch). It still waits for the batch at the end
# of its sleep when the batch has not been handled by then, and posts it again after 300 ms, as
# before. A timer started or reset meanwhile wakes it, as always, and so does a batch that stopped
# before calling every timer that was due (it gives up after 100 ms).
vb_replace_once(timer
"                else
                {
                    messageToSend->post();

                    if (! callbackArrived.wait (300))
                    {"
"                else
                {
                    const auto untilNextBatch = getTimeUntilBatchAfterThis();
                    messageToSend->post();
                    wait (jlimit (1, 100, untilNextBatch));

                    if (! callbackArrived.wait (0) && ! callbackArrived.wait (300))
                    {")
vb_replace_once(timer
"            // avoid getting stuck in a loop if a timer callback repeatedly takes too long
            if (Time::getMillisecondCounter() > timeout)
                break;"
"            // avoid getting stuck in a loop if a timer callback repeatedly takes too long
            if (Time::getMillisecondCounter() > timeout)
            {
                notify(); // due timers are left: the timer thread posts another batch
                break;
            }")
vb_replace_once(timer
"    int getTimeUntilFirstTimer (int numMillisecsElapsed)
    {"
"    // How long until the first timer is due once the batch that is due now has been handled: the
    // timers it calls (those at the front of the queue that join it, as callTimers takes them)
    // count a whole interval from now, the others their countdown.
    int getTimeUntilBatchAfterThis()
    {
        const LockType::ScopedLockType sl (lock);
        Batch batch;
        std::vector<bool> taken (timers.size(), false);

        for (bool tookOne = true; tookOne;)
        {
            tookOne = false;

            for (size_t i = 0; i < timers.size(); ++i)
                if (! taken[i] && batch.takes (*timers[i].timer, timers[i].countdownMs))
                    taken[i] = tookOne = true;
        }

        int next = 1000;

        for (size_t i = 0; i < timers.size(); ++i)
            next = jmin (next, taken[i] ? timers[i].timer->timerPeriodMs : timers[i].countdownMs);

        return next;
    }

    int getTimeUntilFirstTimer (int numMillisecsElapsed)
    {")

vb_juce_write_patched(timer)
