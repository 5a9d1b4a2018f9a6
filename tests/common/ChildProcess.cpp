/*
 * Runs a test body in a forked process under memory and time limits and reports how it ended; also
 * drops root's power over file permissions, for a process or for one thread. The child sends its
 * memory growth through a pipe and its result as the exit code. The parent reads the pipe before
 * it waits for the child.
 */
#include "common/ChildProcess.h"

#include <juce_core/juce_core.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vbtest
{
namespace
{
double peakMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    // Linux counts ru_maxrss in kilobytes, as a high-water mark.
    return usage.ru_maxrss / 1024.0;
}

double addressSpaceBytes()
{
    juce::StringArray fields;
    fields.addTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", {});
    return fields[0].getLargeIntValue() * (double) sysconf (_SC_PAGESIZE);
}
} // namespace

ChildOutcome runInChild (const std::function<int()>& body)
{
    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
        return {};
    // A program that maps 3e9 bytes gets a limit of 4e9; one that maps 0.5e9 gets 2e9.
    const auto limit = (rlim_t) juce::jmax (2.0e9, addressSpaceBytes() + 1.0e9);
    const pid_t pid = fork();
    if (pid == 0)
    {
        close (pipeEnds[0]);
        const rlimit addressLimit { limit, limit };
        setrlimit (RLIMIT_AS, &addressLimit);
        alarm (20);
        const double before = peakMegabytes();
        int code = 99;
        try
        {
            code = body();
        }
        catch (...)
        {
            code = 98;
        }
        const double growth = peakMegabytes() - before;
        [[maybe_unused]] auto written = write (pipeEnds[1], &growth, sizeof (growth));
        // Skips the exit handlers and static destructors inherited from the parent.
        _exit (code);
    }
    // With this end open, the read below would wait forever on a child that died before writing.
    close (pipeEnds[1]);
    ChildOutcome outcome;
    if (pid < 0)
    {
        close (pipeEnds[0]);
        return outcome;
    }
    [[maybe_unused]] auto got = read (pipeEnds[0], &outcome.growthMb, sizeof (outcome.growthMb));
    close (pipeEnds[0]);
    int status = 0;
    waitpid (pid, &status, 0);
    outcome.exited = WIFEXITED (status);
    outcome.code = outcome.exited ? WEXITSTATUS (status) : -1;
    outcome.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    return outcome;
}

bool becomeUnprivileged()
{
    return geteuid() != 0 || setuid (65534) == 0;
}

namespace
{
// Sets or clears, in this thread's effective capabilities, root's overrides of read and search
// permission; the permitted set keeps them, so they can be taken back.
bool setFileOverrides (bool on)
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
    if (syscall (SYS_capget, &header, data) != 0)
        return false;
    const auto overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective = on ? (data[0].effective | (data[0].permitted & overrides)) : (data[0].effective & ~overrides);
    return syscall (SYS_capset, &header, data) == 0;
}
} // namespace

PermissionsHoldRoot::PermissionsHoldRoot()
{
    // changed stays false for a user other than root, so the destructor then restores nothing.
    held = geteuid() != 0 || (changed = setFileOverrides (false));
}

PermissionsHoldRoot::~PermissionsHoldRoot()
{
    if (changed)
        setFileOverrides (true);
}
} // namespace vbtest
