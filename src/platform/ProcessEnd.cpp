#include "platform/ProcessEnd.h"

#include <cstdio>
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
    pid_t child = 0;
    return ::posix_spawn (&child, path.toRawUTF8(), nullptr, nullptr, argv.data(), environ) == 0;
}
} // namespace platform
