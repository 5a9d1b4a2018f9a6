#pragma once

#include "model/TimelineClip.h"
#include <juce_core/juce_core.h>
#include <functional>

// The judgement of an arrangement's loop tempos: against each other inside one bar, across the
// whole timeline and against the project's tempo. It is recomputed after every change and never
// stored in the project.
struct TempoVerdict
{
    bool ok = true;           // no error (also true with a warning)
    bool warning = false;
    bool error = false;
    juce::String message;     // empty when all is well
    bool multiLine = false;   // one of the two long texts, laid out on several lines

    static constexpr const char* overlappingTempos = "BPM Conflict: Overlapping Tempos";
    static constexpr const char* missingSamples = "Missing Samples";
    static constexpr const char* multipleTempos = "Multiple Tempos Detected in Timeline";
    static constexpr const char* tempoMismatch = "BPM Mismatch";

    bool operator== (const TempoVerdict& other) const
    {
        return ok == other.ok && warning == other.warning && error == other.error && message == other.message
               && multiLine == other.multiLine;
    }
};

// Walks every clip of every bar: any clip error counts; sample clips and loops whose box states no
// tempo (boxTempo answers 0) are not weighed. The first that holds of: two tempos in one bar, a clip
// error, two tempos in the timeline, a loop off the project tempo.
TempoVerdict judgeTempos (const juce::Array<TimelineRow>& rows, const std::function<int (int boxNo)>& boxTempo,
                          int projectTempo);
