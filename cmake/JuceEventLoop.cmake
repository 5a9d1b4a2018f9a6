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

vb_juce_write_patched(messaging)
