#pragma once

#include <juce_core/juce_core.h>

// What the sample loader reports for one loaded file, handed by value to user-interface callbacks.
// The loader sets ok on every record it returns, error records included; a record is usable only
// when ok is set and failed is not.
struct SampleFile
{
    SampleFile() = default;

    // An error record: the defaults, with the reason.
    explicit SampleFile (juce::String errorText)
        : ok (true), error (std::move (errorText)), failed (true)
    {
    }

    bool loop = true;                      // taken for a loop; false only for the analyser's effects class
    int boxNo = 0;                         // the box it was loaded into (box key "id")
    bool ok = false;                       // produced by the loader
    juce::String path;                     // as handed to the loader (box key "filePath")
    juce::String error;                    // why loading failed (box key "error")
    bool failed = false;
    bool badLoopLength = false;            // not a whole number of bars at its tempo
    juce::int64 fileSize = 0;              // bytes
    juce::String sizeText { "0" };         // juce::File::descriptionOfSizeInBytes of fileSize
    juce::String name { "new file" };      // file name without folder and extension
    juce::String format { "wav" };         // the loader stores the extension with its dot, or ""
    juce::String label { "new sample" };   // the analyser's pad label (box key "name")
    double lengthInSamples = 1.0;
    double duration = 0.0;                 // seconds
    int fileBpm = 0;                       // tempo from the file's metadata, 0 when none
    int bpm = 120;
    int obpm = 120;                        // tempo before conversion
    int length = 1;                        // loop length in bars
    int group = 1;                         // loop group 1 to 8
    int color = 17;                        // box palette index
    int icon = 0;
    int instrument = 0;                    // instrument code (mapInstrumentCode)
    int key = 0;                           // key code, 0 for none
};
