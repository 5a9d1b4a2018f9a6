# The message thread's loop asked the system three times for every wake-up: whether anything was
# ready (it was: that is what woke it), then, after handling it, whether anything more was ready, and
# then it slept in a third call until something was. A sleep that finds something ready returns at
# once, so a loop that may sleep now sleeps, and handles what woke it, in one call; one that must
# not sleep (returnIfNoPendingMessages) still only looks.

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

vb_juce_write_patched(messaging)
