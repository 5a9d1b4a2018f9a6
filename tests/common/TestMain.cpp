#include <csignal>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Every test program brings JUCE up once (message manager, desktop), runs its tests on the main
// thread (which is the message thread) and takes JUCE down again.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    std::signal (SIGPIPE, SIG_IGN); // as hosts do: a closed pipe or socket is an error, not a kill
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
