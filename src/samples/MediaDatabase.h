#pragma once

#include "samples/MediaExplorerFileData.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct MediaDatabaseEntry
{
    MediaExplorerFileData data;
    juce::int64 modifiedMs = 0; // the file's modification time when stored, ms since 1970 UTC; 0 when unreadable
};

// The media explorer's analysis results, keyed by the file's full path, with the folders it has
// scanned, kept in "mediadb.bin" in the cache folder so that only changed files are analysed again.
//
// Threads: the start-up load (on the database's own thread), the message thread (media explorer,
// settings dialog, saving at shut-down) and the dropped-files worker. Every access to the records
// and known paths holds `lock`; load and save hold it for the whole file.
class MediaDatabase
{
public:
    MediaDatabase();
    ~MediaDatabase(); // stops and joins a running load; does not save

    static constexpr const char* fileName = "mediadb.bin";

    // Reads cacheFolder/"mediadb.bin" on the calling thread, replacing the records (the known
    // paths are added to). A missing, unreadable or foreign file loads nothing; a damaged one keeps
    // the records before the damage. When cacheFolder is not an existing folder nothing happens and
    // save() will not write. Stops early when the calling juce::Thread is asked to exit.
    void load (const juce::File& cacheFolder);

    // Runs load() on the database's own thread; onLoaded runs on that thread when it ends, whatever
    // happened. Without an existing cacheFolder no thread starts: onLoaded runs at once and the
    // result is false.
    bool startLoad (const juce::File& cacheFolder, std::function<void()> onLoaded);

    // Asks a running load to stop and waits for its thread.
    void stopLoad();

    // Writes the file when something changed: to a temporary file of its own beside it, then renamed
    // over it.
    // True when there was nothing to write or the file was replaced; false (the old file kept, the
    // changes still pending) when no load ran, the load was stopped early, or writing failed.
    bool save();

    // The stored entry of exactly this path.
    bool find (const juce::String& path, MediaDatabaseEntry& out) const;

    // results gets one record per path (a default one unless stored and unchanged); returns, in
    // ascending order, the indices of the paths that are not stored or whose file's modification
    // time differs from the stored one.
    std::vector<int> findMany (const std::vector<juce::String>& paths,
                               std::vector<MediaExplorerFileData>& results) const;

    void put (const juce::String& path, const MediaExplorerFileData& data, juce::int64 modifiedMs);

    // The time stamp a record of the file is stored and looked up with: its last modification in ms
    // since 1970 UTC, 0 when it cannot be read.
    static juce::int64 fileStamp (const juce::String& path);

    // Stores many records under one hold of the lock (the results of an analysis run): entry i of
    // each list belongs to paths[i]. The lists have equal lengths.
    void putMany (const std::vector<juce::String>& paths, const std::vector<MediaExplorerFileData>& data,
                  const std::vector<juce::int64>& modifiedMs);

    // Forgets that a folder and the folders below it were scanned (the analysis records stay),
    // except those at or below one of stillListed: the media folders that stay listed, whose
    // scans still hold. Both '/' and '\' separate folders.
    void forgetKnownFolder (const juce::String& folder, const std::vector<juce::String>& stillListed = {});

    // Known paths: the folders whose scan has completed.
    void addKnownFile (const juce::String& path);
    bool isKnownFile (const juce::String& path) const;

    // For each stored file at or below one of the folders (the first that matches, in the given
    // order): one count for its own folder and for every folder above it up to that folder.
    // Both '/' and '\' separate folders.
    std::map<juce::String, int> getFilesInFolders (const std::vector<juce::String>& folders) const;

    // Deletes cacheFolder/"mediadb.bin" and forgets everything, so nothing is written back.
    void clear (const juce::File& cacheFolder);

    int getNumRecords() const;

private:
    class LoadThread;

    mutable juce::CriticalSection lock;
    std::unordered_map<std::string, MediaDatabaseEntry> records; // by the path's UTF-8 bytes
    std::unordered_set<std::string> knownPaths;
    juce::String filePath;             // "mediadb.bin" once a load has run; empty before
    std::atomic<bool> dirty { false }; // set by every change, cleared by load, clear and a successful save
    bool loadStopped = false;          // the last load was stopped early, so the records are incomplete
    std::unique_ptr<LoadThread> loadThread;

    JUCE_DECLARE_NON_COPYABLE (MediaDatabase)
};
