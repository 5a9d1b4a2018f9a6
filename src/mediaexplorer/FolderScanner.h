#pragma once

#include "mediaexplorer/MediaExplorer.h"

#include <juce_core/juce_core.h>
#include <atomic>

// The media explorer's file order: by the file name (the text after the last '/' or '\'), without
// regard to case (characters compared as upper case). Files of equal names keep no defined order.
bool compareFileNames (const juce::String& a, const juce::String& b);

// Sorts full paths with compareFileNames, each name taken out once rather than per comparison.
void sortByFileName (juce::StringArray& paths);

// Whether a file name carries one of the extensions the media explorer lists (".wav", ".ogg",
// ".oga", ".aif", ".aiff", ".caf"), in any letter case.
bool isMediaFileName (const juce::String& fileName);

// The worker that finds every audio file below one folder, or below all media folders at once.
//
// Threads. The start calls and the destructor run on the message thread; they write `folders` only
// after the worker has ended. `results` is written by the worker once, at the end of a complete
// scan, and by the start calls, always under `lock`; the panel's timer copies it there. The
// counters are atomics: worker-write, message-read.
//
// A stop asks the walk to end and waits for it, for a bounded time (WorkerStop): the walk tests for
// the request at every directory entry, so it normally ends within one entry's time. Only regular
// files (and links to them) are listed: a named pipe or a device called "x.wav" is no audio file,
// and opening one for analysis could wait for ever.
class MediaExplorer::FolderScanner : public juce::Thread
{
public:
    FolderScanner();
    ~FolderScanner() override;

    // Stops a running scan (its result is never published), then scans anew. False, and nothing
    // started, when the running scan did not end within stopTimeoutMs.
    bool scanFolder (const juce::String& folder);
    bool scanFolders (const juce::StringArray& list);

    // Asks a running scan to end and waits until it has, at most timeoutMs; `done` is then set and
    // `results` stays empty. False (and logged) when the scan still runs.
    bool stop (int timeoutMs = stopTimeoutMs);

    static constexpr int stopTimeoutMs = 3000;
    static constexpr int destructorTimeoutMs = 5000;

    // A copy of the published result, taken under the lock.
    juce::StringArray getResults() const;

    // Directories deeper than this below a scanned folder are not entered.
    static constexpr int maxDepth = 32;

    juce::StringArray folders;              // message-write while stopped, worker-read
    juce::StringArray results;              // under lock
    std::atomic<int> filesFound { 0 };      // files found so far in the current scan
    std::atomic<bool> running { false };    // from a start until run() ends
    std::atomic<bool> done { false };       // run() ended; cleared by a start and by the collector
    juce::CriticalSection lock;

private:
    void run() override;
    void start();

    // Appends the audio files at any depth below folder to found; false when asked to exit.
    bool walk (const juce::File& folder, juce::StringArray& found);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderScanner)
};
