#include "platform/ProcessEnd.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <csignal>
#include <string>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <thread>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
pthread_mutex_t leftHeld = PTHREAD_MUTEX_INITIALIZER;

// A lock taken by a thread that is gone, never given back, and exit-time teardown that takes it, as
// the locale lock that a thread cancelled inside the C library held and a library's finaliser
// took. What it writes to stdout (a file here, so buffered) is still written out.
[[noreturn]] void endWithALockLeftHeld (bool skipTeardown, const std::string& output)
{
    ::alarm (5); // should the end wait for good: killed, not ended
    std::thread ([] { ::pthread_mutex_lock (&leftHeld); }).join();
    std::atexit ([] { ::pthread_mutex_lock (&leftHeld); });
    if (std::freopen (output.c_str(), "w", stdout) != nullptr)
        std::fputs ("saved and ending", stdout);
    if (skipTeardown)
        platform::endProcess (7);
    std::exit (7);
}
} // namespace

// A quit ends, with its status, whatever lock a thread that is gone left held; what the program
// wrote to stdout is not lost. (std::exit, as returning from main does, waits there for good.)
TEST (ProcessEnd, EndsWithItsStatusThoughAThreadThatIsGoneLeftALockHeld)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // Named the same in the child (which runs this test again up to the statement): the test's HOME
    // is the build tree's own.
    const auto output = juce::File ("~").getChildFile ("process-end-test.out");
    const auto path = output.getFullPathName().toStdString();
    EXPECT_EXIT (endWithALockLeftHeld (true, path), ::testing::ExitedWithCode (7), "");
    EXPECT_EQ (output.loadFileAsString(), "saved and ending");
    EXPECT_EXIT (endWithALockLeftHeld (false, path), ::testing::KilledBySignal (SIGALRM), "");
    output.deleteFile();
}

// The program started again after a quit: with its arguments as they are (no shell reads them), in
// this process's environment, going on after this process has ended, and holding none of its
// descriptors but the standard three (a pipe and a socket opened without close-on-exec here: a
// server's connection held by the new program stays open after the old one ends).
TEST (ProcessEnd, StartsAProgramThatOutlivesThisOneWithItsArgumentsAsGiven)
{
    const juce::TemporaryFile written;
    const auto out = written.getFile().getFullPathName();
    ::setenv ("VELBROOK_RESTART_TEST", "inherited", 1);
    const auto child = ::fork();
    ASSERT_NE (child, -1);
    if (child == 0)
    {
        int fds[2];
        if (::pipe (fds) != 0 || ::socket (AF_UNIX, SOCK_STREAM, 0) == -1)
            ::_exit (2);
        // The started program writes once its starter has ended, with the descriptors it holds.
        const bool started = platform::startProgram (juce::File ("/bin/sh"),
            { "-c", "while kill -0 \"$1\" 2>/dev/null; do sleep 0.05; done; out=\"$4\"; text=\"$2|$3|$VELBROOK_RESTART_TEST|\"; "
                    "kept=; for fd in /proc/$$/fd/*; do [ \"${fd##*/}\" -gt 2 ] && [ -e \"$fd\" ] && kept=\"$kept ${fd##*/}\"; done; "
                    "printf '%s%s' \"$text\" \"$kept\" > \"$out\"",
              "sh", juce::String (::getpid()), "a b;$(touch /tmp/velbrook-never)", "*", out });
        ::_exit (started ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    for (int i = 0; i < 200 && written.getFile().getSize() == 0; ++i)
        juce::Thread::sleep (25);
    EXPECT_EQ (written.getFile().loadFileAsString(), "a b;$(touch /tmp/velbrook-never)|*|inherited|");
    EXPECT_FALSE (juce::File ("/tmp/velbrook-never").exists());
    EXPECT_FALSE (platform::startProgram (juce::File ("/nonexistent/velbrook"), {}));
}
