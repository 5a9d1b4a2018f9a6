#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// Ends the process with `status` at once, without the C library's exit-time teardown: no atexit
// handlers, no destructors of static objects, no finalisers of the shared libraries.
//
// For the end of a quit, once the program has torn itself down and saved its state. What exit()
// runs after that saves nothing, but it takes locks of the C library (the locale's, the stdio
// streams', the dynamic loader's) and of other libraries, and a lock left held by a thread that is
// gone is never given back: libjack ends its threads by cancelling them asynchronously, at any
// instruction, the C library's included, and a quit was seen waiting for good in a library's
// finaliser for the locale lock such a thread had held. A thread still inside a call that does
// not return (a JACK client left behind) ends with the process too.
//
// Before it ends the process, it writes out what is still buffered for stdout, unless another
// thread holds that stream (it does not wait for it), and under LeakSanitizer it runs the leak check
// that exit() would have run, with its verdict (a leak ends the process with the sanitizer's
// status). Under ThreadSanitizer, _exit itself reports as exit() would.
[[noreturn]] void endProcess (int status);

// Starts `program` with `arguments` (never through a shell) as a process that outlives this one, in
// this one's environment: the program started again at the end of a quit. False when it could not be
// started.
bool startProgram (const juce::File& program, const juce::StringArray& arguments);
} // namespace platform
