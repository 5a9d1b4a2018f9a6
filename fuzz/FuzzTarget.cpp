#include "FuzzEntries.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <csignal>

// One libFuzzer program: the build names its entry function (VELBROOK_FUZZ_ENTRY). JUCE comes up
// once, with this thread as its message thread, as in the test programs, and stays up until the
// process ends (libFuzzer ends it with exit(), after which JUCE's own statics are gone).
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    std::signal (SIGPIPE, SIG_IGN);
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    vbfuzz::VELBROOK_FUZZ_ENTRY (data, size);
    return 0;
}
