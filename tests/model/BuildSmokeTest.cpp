/*
 * Constructs the audio processor and checks its sixteen stereo output buses and its single
 * program.
 */
#include <gtest/gtest.h>
#include "engine/KrAudioProcessor.h"

TEST (Processor, HasSixteenStereoOutputsAndNamedProgram)
{
    KrAudioProcessor p;
    EXPECT_EQ (p.getBusCount (false), 16);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 32);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "Default");
}
