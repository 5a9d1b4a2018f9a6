#pragma once

#include "mediaexplorer/MediaExplorer.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>

// The media explorer's file order: by the file name (the text after the path's last separator;
// listed paths are this system's, where '\' is a character of a name), without regard to case
// (characters compared as upper case). Files of equal names keep no defined order.
bool compareFileNames (const juce::String& a, const juce::String& b);

// Sorts full paths with compareFileNames, each name taken out once rather than per comparison.
void sortByFileName (juce::StringArray& paths);

// Whether a file name carries one of the extensions the media explorer lists (".wav", ".ogg",
// ".oga", ".aif", ".aiff", ".caf"), in any letter case.
bool isMediaFileName (const juce::String& fileName);

// The walk that lists the audio files below media folders, for the scanner and for a folder
// dragged before any scan covered it. Only regular files (and links to them) are listed: a named
// pipe or a device called "x.wav" is no audio file, and opening one for analysis could wait for
// ever. Every directory is entered once by its device and inode, whichever link or root leads to
// it, a link back up to a root or above it is not followed, and nothing deeper than maxDepth below
// a root is entered: a tree full of links still lists each file once, and the walk always ends.
class MediaFolderWalk
{
public:
    // shouldStop is asked at every directory entry.
    explicit MediaFolderWalk (std::function<bool()> shouldStop = {});

    // Appends the audio files below the roots (full paths, in no set order) to found; roots that are
    // not absolute paths of existing directories are passed over. A file below two of the roots
    // (nested folders) is listed once. progress, when given, gets the number found so far after
    // every directory. False when asked to stop.
    bool walk (const juce::StringArray& roots, juce::StringArray& found, std::atomic<int>* progress = nullptr);

    // Directories deeper than this below a root are not entered.
    static constexpr int maxDepth = 32;

private:
    std::function<bool()> shouldStop;
};

// The worker that finds every audio file below one folder, or below all media folders at once.
//
// Threads. The start calls and the destructor run on the message thread; they write `folders` only
// after the worker has ended. `results` is written by the worker once, at the end of a complete
// scan, and by the start calls, always under `lock`; the panel's timer copies it there. The
// counters are atomics: worker-write, message-read.
//
// A stop asks the walk (MediaFolderWalk) to end and waits for it, for a bounded time (WorkerStop):
// the walk tests for the request at every directory entry, so it normally ends within one entry's
// time.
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
    static constexpr int maxDepth = MediaFolderWalk::maxDepth;

    juce::StringArray folders;              // message-write while stopped, worker-read
    juce::StringArray results;              // under lock
    std::atomic<int> filesFound { 0 };      // files found so far in the current scan
    std::atomic<bool> running { false };    // from a start until run() ends
    std::atomic<bool> done { false };       // run() ended; cleared by a start and by the collector
    juce::CriticalSection lock;

private:
    void run() override;
    void start();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderScanner)
};
