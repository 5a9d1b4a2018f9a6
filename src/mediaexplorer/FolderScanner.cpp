#include "mediaexplorer/FolderScanner.h"
#include "mediaexplorer/MediaExplorerLook.h"
#include "mediaexplorer/WorkerStop.h"
#include "platform/RealPath.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace
{

// A directory as the file system knows it, whatever link led to it: a folder reached a second
// time (through a link back up the tree, or a link to "/") is not walked again.
using FolderIdentity = std::pair<dev_t, ino_t>;

bool identify (const juce::File& folder, FolderIdentity& id)
{
    struct stat info;
    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    id = { info.st_dev, info.st_ino };
    return true;
}

// The folder's path with every link resolved; empty when it cannot be resolved.
juce::String realPathOf (const juce::File& folder)
{
    return platform::realPath (folder.getFullPathName());
}

// A link to the scanned folder or to a folder above it (up to "/") leads back into the tree: it
// would add the whole tree again, and everything beside it, without adding a file of its own.
bool leadsBackUp (const juce::String& linkTarget, const juce::String& realRoot)
{
    if (linkTarget.isEmpty())
        return true;
    return realRoot == linkTarget || realRoot.startsWith (linkTarget.endsWithChar ('/') ? linkTarget : linkTarget + "/");
}
} // namespace

bool compareFileNames (const juce::String& a, const juce::String& b)
{
    return mediaexplorerlook::nameOf (a).compareIgnoreCase (mediaexplorerlook::nameOf (b)) < 0;
}

void sortByFileName (juce::StringArray& paths)
{
    std::vector<std::pair<juce::String, juce::String>> keyed; // name, path
    keyed.reserve ((size_t) paths.size());
    for (auto& path : paths)
        keyed.emplace_back (mediaexplorerlook::nameOf (path), std::move (path));
    std::sort (keyed.begin(), keyed.end(),
               [] (const auto& x, const auto& y) { return x.first.compareIgnoreCase (y.first) < 0; });

    paths.clearQuick();
    paths.ensureStorageAllocated ((int) keyed.size());
    for (auto& entry : keyed)
        paths.add (std::move (entry.second));
}

bool isMediaFileName (const juce::String& fileName)
{
    for (const char* extension : { ".wav", ".ogg", ".oga", ".aif", ".aiff", ".caf" })
        if (fileName.endsWithIgnoreCase (extension))
            return true;
    return false;
}

//==============================================================================
MediaExplorer::FolderScanner::FolderScanner() : juce::Thread ("FolderScanner") {}

MediaExplorer::FolderScanner::~FolderScanner()
{
    WorkerStop::stopBeforeDestruction (*this, destructorTimeoutMs);
}

bool MediaExplorer::FolderScanner::scanFolder (const juce::String& folder)
{
    return scanFolders (juce::StringArray (folder));
}

bool MediaExplorer::FolderScanner::scanFolders (const juce::StringArray& list)
{
    if (! stop())
        return false; // the old scan still reads `folders`
    folders = list;
    start();
    return true;
}

bool MediaExplorer::FolderScanner::stop (int timeoutMs)
{
    return WorkerStop::stopWithin (*this, timeoutMs);
}

juce::StringArray MediaExplorer::FolderScanner::getResults() const
{
    const juce::ScopedLock sl (lock);
    return results;
}

void MediaExplorer::FolderScanner::start()
{
    {
        const juce::ScopedLock sl (lock);
        results.clear();
    }
    filesFound = 0;
    done = false;
    running = true;
    if (! startThread())
    {
        running = false;
        done = true;
    }
}

void MediaExplorer::FolderScanner::run()
{
    juce::StringArray found;
    const bool complete = MediaFolderWalk ([this] { return threadShouldExit(); }).walk (folders, found, &filesFound);

    if (complete && ! threadShouldExit())
    {
        sortByFileName (found);
        const juce::ScopedLock sl (lock);
        results.swapWith (found);
    }
    running = false;
    done = true;
}

//==============================================================================
MediaFolderWalk::MediaFolderWalk (std::function<bool()> stop) : shouldStop (std::move (stop)) {}

bool MediaFolderWalk::walk (const juce::StringArray& roots, juce::StringArray& found, std::atomic<int>* progress)
{
    struct Pending
    {
        juce::File folder;
        int depth;
        int root; // index into realRoots
    };
    std::vector<Pending> toVisit;
    // Folders reached through links wait until the plain trees are done, so a folder that is both
    // linked and really there is listed under its real path.
    std::vector<Pending> linked;
    std::set<FolderIdentity> visited;
    std::vector<juce::String> realRoots;

    // The first root is walked first (the stack takes the last one first).
    for (int i = roots.size(); --i >= 0;)
    {
        const auto& path = roots[i];
        if (! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
            continue;
        realRoots.push_back (realPathOf (juce::File (path)));
        toVisit.push_back ({ juce::File (path), 0, (int) realRoots.size() - 1 });
    }

    // One walk for every extension: a pass per pattern would read each folder five times.
    while (! toVisit.empty() || ! linked.empty())
    {
        auto& from = toVisit.empty() ? linked : toVisit;
        const auto [folder, depth, root] = from.back();
        from.pop_back();

        // A folder reached again (through another link, or below another root) is walked once.
        if (FolderIdentity id; ! identify (folder, id) || ! visited.insert (id).second)
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            if (shouldStop && shouldStop())
                return false;

            const auto& file = entry.getFile();
            if (entry.isDirectory())
            {
                if (depth >= maxDepth)
                    continue;
                const bool isLink = file.isSymbolicLink();
                if (isLink && leadsBackUp (realPathOf (file), realRoots[(size_t) root]))
                    continue;
                (isLink ? linked : toVisit).push_back ({ file, depth + 1, root });
            }
            else if (isMediaFileName (file.getFileName()) && platform::isRegularFile (file))
            {
                found.add (file.getFullPathName());
            }
        }
        if (progress != nullptr)
            *progress = found.size();
    }
    return ! (shouldStop && shouldStop());
}
