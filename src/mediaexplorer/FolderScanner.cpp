#include "mediaexplorer/FolderScanner.h"
#include "mediaexplorer/WorkerStop.h"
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
juce::String fileNameOf (const juce::String& path)
{
    const int slash = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    return path.substring (slash + 1);
}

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
    char resolved[PATH_MAX];
    if (::realpath (folder.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8 (resolved);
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
    return fileNameOf (a).compareIgnoreCase (fileNameOf (b)) < 0;
}

void sortByFileName (juce::StringArray& paths)
{
    std::vector<std::pair<juce::String, juce::String>> keyed; // name, path
    keyed.reserve ((size_t) paths.size());
    for (auto& path : paths)
        keyed.emplace_back (fileNameOf (path), std::move (path));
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
    bool complete = true;
    for (const auto& folder : folders)
    {
        if (threadShouldExit())
        {
            complete = false;
            break;
        }
        const juce::File root (folder);
        if (! juce::File::isAbsolutePath (folder) || ! root.isDirectory())
            continue;
        if (! walk (root, found))
        {
            complete = false;
            break;
        }
    }

    if (complete && ! threadShouldExit())
    {
        sortByFileName (found);
        const juce::ScopedLock sl (lock);
        results.swapWith (found);
    }
    running = false;
    done = true;
}

bool MediaExplorer::FolderScanner::walk (const juce::File& root, juce::StringArray& found)
{
    struct Pending
    {
        juce::File folder;
        int depth;
    };
    std::vector<Pending> toVisit { { root, 0 } };
    // Folders reached through links wait until the plain tree is done, so a folder that is both
    // linked and really there is listed under its real path.
    std::vector<Pending> linked;
    std::set<FolderIdentity> visited;
    const auto realRoot = realPathOf (root);

    // One walk for every extension: a pass per pattern would read each folder five times.
    while (! toVisit.empty() || ! linked.empty())
    {
        auto& from = toVisit.empty() ? linked : toVisit;
        const auto [folder, depth] = from.back();
        from.pop_back();

        // A folder reached again (through another link) is walked once.
        if (FolderIdentity id; ! identify (folder, id) || ! visited.insert (id).second)
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            if (threadShouldExit())
                return false;

            const auto& file = entry.getFile();
            if (entry.isDirectory())
            {
                if (depth >= maxDepth)
                    continue;
                const bool isLink = file.isSymbolicLink();
                if (isLink && leadsBackUp (realPathOf (file), realRoot))
                    continue;
                (isLink ? linked : toVisit).push_back ({ file, depth + 1 });
            }
            else if (isMediaFileName (file.getFileName()) && platform::isRegularFile (file))
            {
                found.add (file.getFullPathName());
            }
        }
        filesFound = found.size();
    }
    return true;
}
