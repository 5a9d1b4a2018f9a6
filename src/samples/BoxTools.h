#pragma once

#include "samples/SampleFile.h"
#include <juce_core/juce_core.h>

class Context;

// Reads and writes the boxes of one context's project document and translates their file paths.
// It keeps no state besides the context: every call reads the current document and settings.
//
// The document belongs to the message thread. These calls take no lock: a worker thread calls them
// only while it holds a juce::MessageManagerLock (the sample loader does), the message thread
// calls them directly.
class BoxTools
{
public:
    explicit BoxTools (Context* context);

    // The live box object (writes change the project). Aliases above 512 stand for box
    // ((n - 1) mod 512) + 1; a number that names no box gets a void stand-in that must not be written.
    juce::var& getBoxVar (int boxNo);

    // The next empty box after boxNo, searching up to 512 (never wrapping to box 1); 0 when there is
    // none or boxNo is outside 1-511. A box without "type" counts as occupied.
    int nextEmptyBox (int boxNo);

    // Whether `bars` bars of the project's time signature at `bpm` last `seconds` (within 0.01 %).
    bool checkLoopLength (double bpm, int bars, double seconds) const;
    static bool loopLengthMatches (int beatsPerBar, double bpm, int bars, double seconds);

    // The folder relative file paths are relative to: the "docFolder" setting when the settings
    // have it (even empty), else the user's Documents folder.
    juce::String getDocFolder() const;

    // The absolute form of a stored "filePath" when the project stores relative paths; the input
    // unchanged otherwise.
    juce::String resolvePath (const juce::String& path) const;

    // The form of a path to store in "filePath": relative to the document folder when the project
    // stores relative paths.
    juce::String makeRelativePath (const juce::String& path) const;

    // Writes a loaded file's description into box boxNo. With keepExisting the box keeps every
    // property it already has (a sample box becoming a loop box keeps the user's settings).
    void applySampleFile (int boxNo, const SampleFile& sf, int type, bool keepExisting);

    Context* context;
};
