#pragma once

#include "samples/ConversionRequest.h"
#include <juce_core/juce_core.h>

// What loading one file into a box derives from the file's path and the box's description: read
// once, when the box's load starts, and handed to every step after it (the store lookup, the
// cache copy, the decoding and conversion), so that each step sees the same request and names.
struct BoxLoadPlan
{
    juce::String path;            // "/" separators
    juce::File file;              // the file at path; none when path is not absolute here
    ConversionRequest request;
    juce::String conversionHash;  // the identity of the converted buffer in the sample store (of the resolved file)
    juce::String cacheFileName;   // the converted copy's name; empty when no copy is wanted or path names no file

    // A time-stretch or transposition: the step whose result the converted-sample cache keeps.
    bool usesCacheCopy() const { return request.hasTranspose || request.hasTempoRatio; }

    // path may use either separator.
    static BoxLoadPlan make (const juce::String& path, const juce::var& box);
    // For the source file as given (its copy is named after its full path exactly as written).
    static BoxLoadPlan make (const juce::File& source, const juce::var& box);

private:
    void derive (const juce::var& box, bool hasFile);
};
