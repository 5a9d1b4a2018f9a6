#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// An exclusive lock on a lock file, held for the object's life, between processes (the standalone
// program and plug-ins in hosts) and between separate locks in one process alike (two plug-in
// instances in one host). The lock file is created when missing and left in place: removing it
// would let a third party lock a new file while the old one is still held.
class FileLock
{
public:
    // Waits at most timeoutMs for the lock.
    FileLock (const juce::File& lockFile, int timeoutMs);
    ~FileLock();

    bool isHeld() const noexcept { return held; }

private:
    int fd = -1;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (FileLock)
};
} // namespace platform
