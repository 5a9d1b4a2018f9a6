/*
 * Turns writes to an eventfd into calls of a function from JUCE's Linux event loop. The
 * constructor creates and registers the descriptor, wake adds to its counter, and the registered
 * callback drains it before calling out.
 */
#include "platform/MessageThreadWake.h"

#include <juce_events/juce_events.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform
{
MessageThreadWake::MessageThreadWake (std::function<void()> onWake) : callback (std::move (onWake))
{
    fd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return;
    juce::LinuxEventLoop::registerFdCallback (fd, [this] (int)
    {
        eventfd_t wakes = 0;
        if (::eventfd_read (fd, &wakes) == 0 && callback)
            callback();
    });
}

MessageThreadWake::~MessageThreadWake()
{
    if (fd < 0)
        return;
    // Unregistered before the close, so the loop never polls a descriptor number that is closed or
    // already reused.
    juce::LinuxEventLoop::unregisterFdCallback (fd);
    ::close (fd);
}

void MessageThreadWake::wake() noexcept
{
    // Non-blocking: a full counter (2^64 - 2 wakes unread) refuses the write, which changes nothing.
    if (fd >= 0)
        (void) ::eventfd_write (fd, 1);
}
} // namespace platform
