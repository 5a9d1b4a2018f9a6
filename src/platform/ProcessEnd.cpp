#include "platform/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Present only in a program built with AddressSanitizer or LeakSanitizer.
extern "C" void __lsan_do_leak_check() __attribute__ ((weak));

namespace platform
{
void endProcess (int status)
{
    if (::ftrylockfile (stdout) == 0)
    {
        ::fflush_unlocked (stdout);
        ::funlockfile (stdout);
    }

    if (__lsan_do_leak_check != nullptr)
        __lsan_do_leak_check();

    ::_exit (status);
}

bool startProgram (const juce::File& program, const juce::StringArray& arguments)
{
    const auto path = program.getFullPathName();
    std::vector<std::string> texts { path.toStdString() };
    for (const auto& a : arguments)
        texts.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& t : texts)
        argv.push_back (t.data());
    argv.push_back (nullptr);

    // posix_spawn, not fork: this process has threads (some of them possibly inside a library's lock).
    // The program started holds none of this one's descriptors but the standard three, whether or not
    // they were opened close-on-exec: a JACK server that answers this process's pending connection
    // later would otherwise wait on it for good, and the new program and every other client with it.
    // Where closing from 3 up cannot be asked for (or the start fails with it), each descriptor open
    // now is closed instead.
    const auto spawn = [&] (bool closeFrom)
    {
        posix_spawn_file_actions_t actions;
        if (::posix_spawn_file_actions_init (&actions) != 0)
            return false;
        bool ready = closeFrom && ::posix_spawn_file_actions_addclosefrom_np (&actions, 3) == 0;
        if (! closeFrom)
        {
            ready = true;
            if (auto* dir = ::opendir ("/proc/self/fd"))
            {
                const int own = ::dirfd (dir);
                while (auto* entry = ::readdir (dir))
                {
                    const int fd = std::atoi (entry->d_name);
                    if (fd > 2 && fd != own) // a descriptor closed by now is passed over by the close
                        ready = ready && ::posix_spawn_file_actions_addclose (&actions, fd) == 0;
                }
                ::closedir (dir);
            }
            else
            {
                for (long fd = 3, end = ::sysconf (_SC_OPEN_MAX); fd < end && fd < 65536; ++fd)
                    if (::fcntl (static_cast<int> (fd), F_GETFD) != -1)
                        ready = ready && ::posix_spawn_file_actions_addclose (&actions, static_cast<int> (fd)) == 0;
            }
        }
        pid_t child = 0;
        const bool started = ready && ::posix_spawn (&child, path.toRawUTF8(), &actions, nullptr, argv.data(), environ) == 0;
        ::posix_spawn_file_actions_destroy (&actions);
        return started;
    };
    return spawn (true) || spawn (false);
}
} // namespace platform
