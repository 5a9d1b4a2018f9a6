#include "platform/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform
{
FileLock::FileLock (const juce::File& lockFile, int timeoutMs)
{
    fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    // flock, not fcntl: fcntl's locks belong to the process, so two instances in one host would
    // both get them.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            held = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        if (juce::Time::getMillisecondCounter() >= end)
            return;
        juce::Thread::sleep (5);
    }
}

FileLock::~FileLock()
{
    if (fd >= 0)
        ::close (fd); // releases the lock
}
} // namespace platform
