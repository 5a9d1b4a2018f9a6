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

# The loop waited with poll(2), which hooks the thread onto every descriptor's wait queue for each
# sleep and unhooks it again after: five descriptors (the message queue's socket, the display's, the
# program's own wake-ups), at every one of the message thread's wake-ups. It now waits with an
# epoll(7) set that keeps the descriptors from their registration to their removal, level-triggered
# as poll is, and reports what it finds in the same pollfd list as before (the same event bits).
# Where a descriptor cannot go into the set (a regular file, say), the loop goes back to poll.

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
"} // namespace juce

#include <sys/epoll.h>

namespace juce
{

// True on the message thread while it takes messages off the queue.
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

vb_replace_once(messaging
"    InternalRunLoop() = default;

    void registerFdCallback (int fd, std::function<void()>&& cb, short eventMask)
    {
        {
            const ScopedLock sl (lock);

            callbacks.emplace (fd, std::make_shared<std::function<void()>> (std::move (cb)));
"
"    InternalRunLoop() = default;

    ~InternalRunLoop()
    {
        if (epollFd >= 0)
            ::close (epollFd);
    }

    void registerFdCallback (int fd, std::function<void()>&& cb, short eventMask)
    {
        {
            const ScopedLock sl (lock);

            callbacks.emplace (fd, std::make_shared<std::function<void()>> (std::move (cb)));

            if (epollFd >= 0)
            {
                epoll_event event {};
                event.events = (uint32_t) (unsigned short) eventMask; // poll's bits are epoll's
                event.data.fd = fd;

                if (::epoll_ctl (epollFd, EPOLL_CTL_ADD, fd, &event) != 0)
                    stopUsingEpoll();
            }
")

vb_replace_once(messaging
"            callbacks.erase (fd);

            const auto iter = getPollfd (fd);
"
"            callbacks.erase (fd);

            // The descriptor may be closed already, which took it out of the set.
            if (epollFd >= 0)
                ::epoll_ctl (epollFd, EPOLL_CTL_DEL, fd, nullptr);

            const auto iter = getPollfd (fd);
")

vb_replace_once(messaging
"        const ScopedLock sl (lock);
        return poll (pfds.data(), static_cast<nfds_t> (pfds.size()), timeoutMs) != 0;
    }"
"        const ScopedLock sl (lock);

        if (epollFd < 0)
            return poll (pfds.data(), static_cast<nfds_t> (pfds.size()), timeoutMs) != 0;

        epoll_event events[16];
        const auto ready = ::epoll_wait (epollFd, events, (int) std::size (events), timeoutMs);

        for (int i = 0; i < ready; ++i)
        {
            const auto iter = getPollfd (events[i].data.fd);

            if (iter != pfds.end() && iter->fd == events[i].data.fd)
                iter->revents = (short) events[i].events;
        }

        return ready != 0;
    }")

vb_replace_once(messaging
"    CriticalSection lock;

    std::map<int, SharedCallback> callbacks;
    std::vector<SharedCallback> callbackStorage;
    std::vector<pollfd> pfds;
"
"    // Back to poll for good, which needs no set.
    void stopUsingEpoll()
    {
        ::close (epollFd);
        epollFd = -1;
    }

    CriticalSection lock;

    std::map<int, SharedCallback> callbacks;
    std::vector<SharedCallback> callbackStorage;
    std::vector<pollfd> pfds;
    int epollFd = ::epoll_create1 (EPOLL_CLOEXEC);
")

# A descriptor's callback may be unregistered on any thread (an owner destroyed off the message
# thread, as a host destroys a plug-in instance on its own thread). The loop copied the callbacks of
# ready descriptors and called them later, so a callback unregistered meanwhile (while one before it
# ran, or while the message thread was on its way to it) was still called, into its destroyed owner.
# Now every call first checks, under the registry's call lock, that the callback is still registered,
# and unregistering waits until a call that runs on another thread has ended: once
# unregisterFdCallback returns, the callback is not running and never runs again. (A callback that
# unregisters its own descriptor goes on to its own end.) The wait is only for that callback: a
# message thread that is inside another descriptor's callback, waiting for the unregistering thread
# (a MessageManagerLock), does not hold it up.
#
# A loop run from inside a callback (a modal one) collected into the same list the outer loop was
# still walking, which it had emptied and filled again; each loop now walks a list of its own.

vb_replace_once(messaging
"            callbacks.emplace (fd, std::make_shared<std::function<void()>> (std::move (cb)));"
"            callbacks.emplace (fd, std::make_shared<RegisteredCallback> (std::move (cb)));")

vb_replace_once(messaging
"    void unregisterFdCallback (int fd)
    {
        {
            const ScopedLock sl (lock);

            callbacks.erase (fd);
"
"    void unregisterFdCallback (int fd)
    {
        SharedCallback removed;

        {
            const ScopedLock sl (lock);

            if (const auto iter = callbacks.find (fd); iter != callbacks.end())
            {
                removed = iter->second;
                callbacks.erase (iter);
            }
")

vb_replace_once(messaging
"            jassert (pfdsAreSorted());
        }

        listeners.call ([] (auto& l) { l.fdCallbacksChanged(); });
    }

    bool dispatchPendingEvents (int timeoutMs = 0)
    {
        callbackStorage.clear();
        getFunctionsToCallThisTime (callbackStorage, timeoutMs);

        // CriticalSection should be available during the callback
        for (auto& fn : callbackStorage)
            (*fn)();

        return ! callbackStorage.empty();
    }
"
"            jassert (pfdsAreSorted());
        }

        if (removed != nullptr)
            stopCalling (*removed);

        listeners.call ([] (auto& l) { l.fdCallbacksChanged(); });
    }

    bool dispatchPendingEvents (int timeoutMs = 0)
    {
        // The kept list is taken while this loop walks it: a loop run from inside a callback starts
        // a list of its own.
        std::vector<SharedCallback> toCall;
        toCall.swap (callbackStorage);
        toCall.clear();
        getFunctionsToCallThisTime (toCall, timeoutMs);

        // CriticalSection should be available during the callback
        for (auto& fn : toCall)
            call (fn);

        const auto found = ! toCall.empty();
        toCall.clear();
        callbackStorage.swap (toCall); // its room serves the next round
        return found;
    }
")

vb_replace_once(messaging
"        // CriticalSection should be available during the callback
        if (auto* callback = fn.get())
            (*callback)();
    }"
"        // CriticalSection should be available during the callback
        if (fn != nullptr)
            call (fn);
    }")

vb_replace_once(messaging
"private:
    using SharedCallback = std::shared_ptr<std::function<void()>>;
"
"private:
    // A registered callback, shared with the rounds that are about to call it.
    struct RegisteredCallback
    {
        explicit RegisteredCallback (std::function<void()>&& f) : function (std::move (f)) {}

        const std::function<void()> function;
        bool registered = true; // under callLock
        int running = 0;        // under callLock: calls in progress, on every thread
    };

    using SharedCallback = std::shared_ptr<RegisteredCallback>;

    // The callbacks this thread is inside, innermost last.
    static std::vector<const RegisteredCallback*>& callsOnThisThread()
    {
        static thread_local std::vector<const RegisteredCallback*> calls;
        return calls;
    }

    // Calls the callback unless it has been unregistered.
    void call (const SharedCallback& callback) const
    {
        {
            const std::lock_guard<std::mutex> l (callLock);

            if (! callback->registered)
                return;

            ++callback->running;
        }

        callsOnThisThread().push_back (callback.get());

        const ScopeGuard ended { [this, &callback]
        {
            callsOnThisThread().pop_back();

            {
                const std::lock_guard<std::mutex> l (callLock);
                --callback->running;
            }

            callEnded.notify_all();
        } };

        callback->function();
    }

    // No call starts after this, and none is left running on another thread when it returns. Calls
    // on this thread (the callback unregistering its own descriptor) are left to end by themselves.
    void stopCalling (RegisteredCallback& callback) const
    {
        const auto& mine = callsOnThisThread();
        const auto onThisThread = (int) std::count (mine.begin(), mine.end(), &callback);

        std::unique_lock<std::mutex> l (callLock);
        callback.registered = false;
        callEnded.wait (l, [&] { return callback.running == onThisThread; });
    }
")

vb_replace_once(messaging
"    CriticalSection lock;

    std::map<int, SharedCallback> callbacks;"
"    CriticalSection lock;
    mutable std::mutex callLock;
    mutable std::condition_variable callEnded;

    std::map<int, SharedCallback> callbacks;")

vb_juce_write_patched(messaging)
