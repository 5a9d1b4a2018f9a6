#include "platform/ProcessEnd.h"

#include <cstdio>
#include <unistd.h>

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
} // namespace platform
