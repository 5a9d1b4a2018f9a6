# The message thread's loop asked the system three times for every wake-up: whether anything was
# ready (it was: that is what woke it), then, after handling it, whether anything more was ready, and
# then it slept in a third call until something was. A sleep that finds something ready returns at
# once, so a loop that may sleep now sleeps, and handles what woke it, in one call; one that must
# not sleep (returnIfNoPendingMessages) still only looks.

# A message that the message thread posts while it takes messages off the queue (a repaint asked
# for by a timer, say) wrote a byte to the queue's socket to wake the thread, which then read it back
# before handling the message: two system calls for a thread that was awake and would take that
# message next anyway, since it empties the queue before it looks at its descriptors again. Such a
# message is now only queued. A loop run from inside a message (a modal one) starts by making sure
# the socket holds a byte for whatever waits in the queue, so it sees those messages as before.

vb_juce_read(messaging juce_events native/juce_linux_Messaging.cpp)

vb_replace_once(messaging
"    bool dispatchPendingEvents()
    {
        callbackStorage.clear();
        getFunctionsToCallThisTime (callbackStorage);"
"    bool dispatchPendingEvents (int timeoutMs = 0)
    {
        callbackStorage.clear();
        getFunctionsToCallThisTime (callbackStorage, timeoutMs);")

vb_replace_once(messaging
"    void getFunctionsToCallThisTime (std::vector<SharedCallback>& functions)
    {
        const ScopedLock sl (lock);

        if (! sleepUntilNextEvent (0))
            return;"
"    void getFunctionsToCallThisTime (std::vector<SharedCallback>& functions, int timeoutMs)
    {
        const ScopedLock sl (lock);

        if (! sleepUntilNextEvent (timeoutMs))
            return;")

vb_replace_once(messaging
"            if (runLoop->dispatchPendingEvents())
                break;

            if (returnIfNoPendingMessages)
                return false;

            runLoop->sleepUntilNextEvent (2000);"
"            if (runLoop->dispatchPendingEvents (returnIfNoPendingMessages ? 0 : 2000))
                break;

            if (returnIfNoPendingMessages)
                return false;")

vb_replace_once(messaging
"//==============================================================================
class InternalMessageQueue
{"
"// True on the message thread while it takes messages off the queue.
static thread_local bool drainingMessageQueue = false;

//==============================================================================
class InternalMessageQueue
{")

vb_replace_once(messaging
"                                            [this] (int fd)
                                            {
                                                while (auto msg = popNextMessage (fd))"
"                                            [this] (int fd)
                                            {
                                                const ScopedValueSetter<bool> draining (drainingMessageQueue, true);

                                                while (auto msg = popNextMessage (fd))")

vb_replace_once(messaging
"        ScopedLock sl (lock);
        queue.add (msg);

        if (bytesInSocket < maxBytesInSocketQueue)"
"        ScopedLock sl (lock);
        queue.add (msg);

        // Taken off the queue before the message thread looks at its descriptors again.
        if (drainingMessageQueue)
            return;

        if (bytesInSocket < maxBytesInSocketQueue)")

vb_replace_once(messaging
"    //==============================================================================
    JUCE_DECLARE_SINGLETON (InternalMessageQueue, false)"
"    // Makes sure the socket holds a byte while messages wait in the queue.
    void wakeForQueuedMessages() noexcept
    {
        ScopedLock sl (lock);

        if (bytesInSocket == 0 && ! queue.isEmpty())
        {
            bytesInSocket++;

            ScopedUnlock ul (lock);
            unsigned char x = 0xff;
            [[maybe_unused]] auto numBytes = write (getWriteHandle(), &x, 1);
        }
    }

    //==============================================================================
    JUCE_DECLARE_SINGLETON (InternalMessageQueue, false)")

vb_replace_once(messaging
"bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages)
{"
"bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages)
{
    // Run from inside a message: what the message thread queued meanwhile has no byte of its own.
    const bool wasDraining = drainingMessageQueue;
    const ScopedValueSetter<bool> notDraining (drainingMessageQueue, false);

    if (wasDraining)
        if (auto* queue = InternalMessageQueue::getInstanceWithoutCreating())
            queue->wakeForQueuedMessages();
")

vb_juce_write_patched(messaging)
